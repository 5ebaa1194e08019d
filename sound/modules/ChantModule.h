#pragma once
// The supporters' songs. Each side keeps a mood (0..20) that match events
// raise and lower through the named triggers of "/sound/ChantModule.xml";
// a side at 20 chants: one of its chant groups, picked at random, plays a
// sample on a stream channel while that side's crowd performs a chant.
// Special groups answer particular moments (a comeback, a 4-0, the referee
// fooled by a dive), anthems play for the cutscenes, and two replacements
// take over the whole track (the comedy chant, one stadium's ambience).
// The chant groups a team sings are chosen by its chant team id in the
// sound teams document.
#include <cstdint>
#include <vector>

#include "sound/SoundInterface.h"
#include "sound/SoundModule.h"

class StreamChannel;
class XmlNode;
struct AttackKindEvent;
struct BallKickedEvent;
struct MatchPhaseEvent;
struct PlayerStrikeEvent;
struct RefereeIncidentEvent;
struct ShotEvent;

namespace Sound {
struct Event;
struct LostStreamChannel;
}  // namespace Sound

// A chant sample: streamed out of its pack, played MaxLoop times at most;
// its rate is its play length in frames.
class ChantSample : public SoundSample {
public:
    static constexpr int kDefaultPitch = 3763, kDefaultAttack = 50, kDefaultRelease = 15, kDefaultVolume = 12000,
                         kDefaultMaxLoop = 6;

    // The built-in default, no sample.
    ChantSample();
    // Reads `element`: unless it is the DEFAULT element it first takes every
    // value of `defaults`. A sample other than the DEFAULT one whose pitch
    // gives no byte rate stops the program naming `fileName`.
    ChantSample(const XmlNode* element, const ChantSample& defaults, const char* fileName);

    bool IsLooping() const override { return m_MaxLoop > 1; }
    int GetLoopCount() const override { return m_MaxLoop < 2 ? 1 : m_MaxLoop; }
    // The chants are read when the teams are known, before the match's
    // banks are loaded: a sample takes its slot id once its pack is there.
    void FindSlot() {
        if (m_SlotId == -1 && KnowsPack(m_PackId)) m_SlotId = static_cast<int16_t>(PeekFreeSlotId());
    }

private:
    uint8_t m_MaxLoop = kDefaultMaxLoop;
};

struct ChantGroup {
    int16_t firstSample = 0;
    uint8_t sampleCount = 0;
    uint8_t probability = 80;
    uint8_t baseProbability = 80;
    uint8_t maxPlays = 255;
    uint8_t plays = 0;
    int8_t coolDown = 0;
    int8_t cursor = 0;

    void Reset();
    // No once more than MaxPlay plays were made (255: no limit); no while
    // cooling down, counting the cool-down down; else yes.
    bool CanPlay();
    // The sample index of this play; each play lowers the chance of the
    // next, never below 10 per cent.
    int NextSample();
};

struct ChantTrigger {
    int8_t team = 0;
    int8_t opposition = 0;
    int16_t delay = 0;
};

class ChantModule : public SoundModule {
public:
    static constexpr const char* kDocument = "/sound/ChantModule.xml";
    static constexpr const char* kTeamsPattern = "%sTeams.xml";
    static constexpr const char* kSoundFolder = "/sound/";
    static constexpr const char* kModuleName = "CHANT_MODULE";
    static constexpr int kTriggers = 16;
    static constexpr int kSpecials = 32;
    static constexpr int kMaxTimer = 1200;
    static constexpr int kTopMood = 20;
    enum Trigger : int {
        kGoalWin4, kGoalWin3, kGoalWin2, kGoalWin1, kGoalDraw, kGoalLoose1, kGoalLoose2, kGoalLoose3, kGoalLoose4,
        kPressure, kNearMiss, kBoxTackle, kMissedEasy, kMissedPen, kChantPlayed, kPass
    };
    enum Special : int {
        kRefsAW = 4, kNotSing = 5, kAnswer = 9, kFourNil = 11, kTwoNil = 12, kComedyChant = 16, kCastleAmbience = 17,
        kFirstAnthem = 20
    };

    ChantModule();
    ~ChantModule() override;
    // Null until made; the crowd reactions and the cutscenes may find none.
    static ChantModule* Instance() { return ms_instance; }

    void Init() override;
    void Configure() override;

    static const char* TriggerName(int trigger);
    static const char* SpecialId(int special);

    // The crowd reactions' bracket around a goal roar that no chant may cover.
    static void PauseForCrowdReaction();
    static void ResumeAfterCrowdReaction();
    static bool IsPausedForCrowdReaction() { return ms_reactionPause != 0; }

    void PlayAnthem(int side);
    bool TeamHasAnthem(int side) const;
    void StopAnthem();

    void LoadMatchChants();
    // Reads the triggers and the chant groups from `root` (the chant
    // document's) for the current chant team ids.
    void ReadChants(const XmlNode* root, const char* fileName);
    void ApplyTrigger(int trigger, int side);
    ChantGroup* PickGroup(int side);
    void PlayGroup(ChantGroup* group, int side);
    void PlaySpecial(int side, int special);
    void Update();
    void StartMatch();
    void EndMatch();
    void StopAll();

    // The handlers (public for the tests' direct calls).
    void OnSoundEvent(const Sound::Event& event);
    void OnLostStreamChannel(const Sound::LostStreamChannel& lost);
    void OnPeriodStart(const MatchPhaseEvent& event);
    void OnShot(const ShotEvent& event);
    void OnRefereeIncident(const RefereeIncidentEvent& event);
    void OnStrike(const PlayerStrikeEvent& event);
    void OnBallKicked(const BallKickedEvent& event);
    // A spell of pressure that ends in a shot lifts its side's crowd.
    void OnAttackKind(const AttackKindEvent& event);

    int GetMood(int side) const { return m_Mood[side & 1]; }
    void SetMood(int side, int mood) { m_Mood[side & 1] = static_cast<int16_t>(mood); }
    int GetTimer() const { return m_Timer; }
    void SetTimer(int timer) { m_Timer = static_cast<int16_t>(timer); }
    int GetChannel() const { return m_Channel; }
    int GetPendingSpecial() const { return m_PendingSpecial; }
    int GetLastSpecial() const { return m_LastSpecial; }
    int GetLastSide() const { return m_LastSide; }
    bool IsGoalLocked() const { return m_GoalLock != 0; }
    bool AreChantsOff() const { return m_ChantsOff != 0; }
    int GetChantTeamId(int side) const { return m_TeamIds[side & 1]; }
    void SetChantTeamId(int side, int id) { m_TeamIds[side & 1] = id; }
    const ChantTrigger& GetTrigger(int trigger) const { return m_Triggers[trigger]; }
    int GetGroupCount() const { return static_cast<int>(m_Groups.size()); }
    ChantGroup& GetGroup(int index) { return m_Groups[static_cast<size_t>(index)]; }
    const ChantGroup* GetCurrentGroup() const { return m_Current; }
    int GetGeneralCount(int side) const { return static_cast<int>(m_General[side & 1].size()); }
    bool HasSpecial(int special, int side) const { return m_SpecialPresent[special][side & 1] != 0; }
    int GetSpecialGroup(int special, int side) const { return m_SpecialIndex[special][side & 1]; }

private:
    // One pass over the ChantGroup elements: counting (`fill` false) or
    // filling the groups, samples, lists and specials.
    void GroupPass(const XmlNode* chants, bool fill, const char* fileName);
    void UnloadChants();
    void ClearChannel();
    void ReleaseChannel();
    void FadeOut();
    void Pause();
    void Resume();
    // A goal's trigger and special, read once the match administration
    // holds its score (it counts the goal after the shot event).
    void ScoreGoal(int side);
    void Connect(bool on);

    std::vector<ChantGroup> m_Groups;
    std::vector<ChantSample> m_Samples;
    std::vector<int16_t> m_General[2];
    int16_t m_SpecialIndex[kSpecials][2] = {};
    int32_t m_SpecialPresent[kSpecials][2] = {};
    uint8_t m_Faders[2] = {0, 0};
    int8_t m_Channel = -1;
    int16_t m_Timer = 0;
    int16_t m_Mood[2] = {10, 10};
    int16_t m_PendingSpecial = -1;
    int16_t m_PendingSide = 0;
    int16_t m_LastSpecial = -1;
    int16_t m_LastSide = 0;
    ChantTrigger m_Triggers[kTriggers];
    int32_t m_TeamIds[2] = {-1, -1};
    ChantGroup* m_Current = nullptr;
    StreamChannel* m_Record = nullptr;
    // The levels a chant plays with (home, away, both ends) as made, and as
    // the faders scale them.
    Sound::Pan m_BaseLevels[3];
    Sound::Pan m_Levels[3];
    int32_t m_GoalLock = 0;
    int32_t m_TwoDown[2] = {0, 0};
    int32_t m_ChantsOff = 0;
    int32_t m_FirstKickPending = 0;
    // The side of a goal whose score is still to be read (-1 none).
    int8_t m_GoalSide = -1;
    bool m_Connected = false;
    ChantSample m_Default;

    static inline ChantModule* ms_instance = nullptr;
    static inline int32_t ms_reactionPause = 0;
};
