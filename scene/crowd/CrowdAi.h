#pragma once
// The mood of the two sets of supporters, home (side 0) and away (side 1).
// Match events raise named triggers; a trigger starts short envelopes on the
// happy, anger and excite channels of each side and nudges two slow
// accumulators. Every frame the crowd manager asks for each side's
// excitement (0-40), happiness (0-50) and anger (0-10); the walla reads them
// too. The same handlers ask the crowd manager for crowd animations and the
// sound for crowd reactions.
//
// Tuning: "resources/entity/crowd/CrowdAiVariables.xml" (one element per
// variable with a `Value` child) and the `Walla` section of the walla
// document (the channels' combine modes and the 25 trigger rows).
#include <cstdint>

#include "scene/crowd/CrowdEnvelope.h"

class XmlNode;
struct BallContactEvent;
struct BallKickedEvent;
struct CutsceneEvent;
struct KeeperActionEvent;
struct MatchPhaseEvent;
struct PlayerStrikeEvent;
struct RefereeIncidentEvent;
struct ShotEvent;
struct SpecialMoveEvent;
struct SubstitutionEvent;
struct TackleEvent;
struct WhistleEvent;

class CrowdAi {
public:
    static constexpr const char* kVariablesDocument = "resources/entity/crowd/CrowdAiVariables.xml";
    static constexpr const char* kWallaDocument = "/sound/WallaModule.xml";
    static constexpr int kTriggers = 25;
    static constexpr int kTriggerValues = 12;

    enum Trigger : int32_t {
        kGoalOverTwoAhead, kGoalTwoAhead, kGoalOneAhead, kGoalDraw, kGoalOneBehind, kGoalTwoBehind,
        kGoalOverTwoBehind, kMissedEasyGoal, kDeliberateFoul, kDeliberateDive, kRedCard, kPenaltyMissedWinning,
        kPenaltyMissedDraw, kPenaltyMissedDownOne, kPenaltyMissedDownOverOne, kConseqPasses, kBadPasses, kSaved,
        kCorner, kPressure, kYellowCard, kPlayerDodge, kWalkOut, kKickOff, kFoul
    };
    // The row's values, in document order: the side's happy, excite, anger,
    // attack, hold, release, then the same for the other side.
    enum Value : int32_t {
        kHomeHappy, kHomeExcite, kHomeAnger, kHomeAttack, kHomeHold, kHomeRelease,
        kAwayHappy, kAwayExcite, kAwayAnger, kAwayAttack, kAwayHold, kAwayRelease
    };
    static const char* const kTriggerNames[kTriggers];

    // The tuning variables, 0 until read.
    struct Variables {
        int32_t passesToCheer = 0, passesToOle = 0, defensivePassesToSlowClap = 0, secondsAngryAtPlayer = 0;
        int32_t goalsUpBigCheer = 0, goalsDownBigCheer = 0, shotNearMiss = 0, shotQuiteNearMiss = 0;
        float keeperSaveHigh = 0.0f, keeperSaveGood = 0.0f, keeperSaveOk = 0.0f;
        int32_t passFailAnnoy = 0, goodTacklesLevel = 0, failedTacklesAnnoy = 0, booedPlayerTime = 0;
        int32_t passagePassPoints = 0, passageCrossPoints = 0, passageLongPassPoints = 0, passageFailedTackle = 0;
        int32_t goodPassageThreshold = 0;
        float clapShimmyDistance = 0.0f;
    };

    // Where the handlers' crowd reactions go (side, trigger number).
    using ReactionPlayer = void (*)(int32_t side, int32_t reaction);

    static inline CrowdAi* m_instance = nullptr;

    // Reads both documents from the disc.
    CrowdAi();
    // From documents already loaded; `wallaName` names the walla document in
    // messages.
    CrowdAi(const XmlNode* variables, const XmlNode* walla);
    ~CrowdAi();
    CrowdAi(const CrowdAi&) = delete;
    CrowdAi& operator=(const CrowdAi&) = delete;

    // Resets the mood and connects the twelve match-event handlers; End
    // resets it and disconnects them (once each, however often called).
    void Start();
    void End();
    void ResetAi();
    void ApplyTriggerToSide(int trigger, int side);
    void ApplyTriggerBothSides(int trigger);
    // Once a frame, from the crowd manager.
    void Update();
    bool CheckGoodPassage(int side, bool force);

    float GetExcitement(int side) const { return m_excitement[Side(side)]; }
    float GetHappiness(int side) const { return m_happiness[Side(side)]; }
    float GetAnger(int side) const { return m_anger[Side(side)]; }
    bool IsStarted() const { return m_started; }
    const Variables& GetVariables() const { return m_vars; }
    int16_t GetTriggerValue(int trigger, int value) const { return m_triggers[trigger][value]; }
    int16_t GetBooedPlayer(int side) const { return m_booedPlayer[Side(side)]; }
    CrowdMoodChannel& HappyChannel(int side) { return *m_happy[Side(side)]; }
    CrowdMoodChannel& AngerChannel(int side) { return *m_angerChannel[Side(side)]; }
    CrowdMoodChannel& ExciteChannel(int side) { return *m_excite[Side(side)]; }
    float GetExciteAccumulator(int side) const { return m_exciteAccumulator[Side(side)]; }
    float GetHappyAccumulator(int side) const { return m_happyAccumulator[Side(side)]; }

    // Tests: the reactions go to `player` instead of the sound.
    void SetReactionPlayer(ReactionPlayer player) { m_playReaction = player; }

    // The handlers, in the order Start connects them.
    void OnRefereeIncident(const RefereeIncidentEvent& e);
    void OnTackle(const TackleEvent& e);
    void OnPlayerStrike(const PlayerStrikeEvent& e);
    void OnMatchPhase(const MatchPhaseEvent& e);
    void OnCutscene(const CutsceneEvent& e);
    void OnWhistle(const WhistleEvent& e);
    void OnKeeperAction(const KeeperActionEvent& e);
    void OnSubstitution(const SubstitutionEvent& e);
    void OnBallContact(const BallContactEvent& e);
    void OnShot(const ShotEvent& e);
    void OnBallKicked(const BallKickedEvent& e);
    void OnSpecialMove(const SpecialMoveEvent& e);

private:
    static int Side(int side) { return side == 1 ? 1 : 0; }
    void ReadVariables(const XmlNode* root);
    void ReadWalla(const XmlNode* root);
    void ResetSide(int side);
    void Connect(bool on);
    void Reaction(int side, int reaction) const;
    // The score trigger of a shot; goals counts the side's goals after the shot.
    void ShotScoreTrigger(int side, int outcome, int flag, int goals, int otherGoals);
    void AdjustDecay(int favoured);
    void AddExcite(int side, float amount);
    void AddHappy(int side, float amount);
    void Trace() const;

    int16_t m_triggers[kTriggers][kTriggerValues] = {};
    CrowdMoodChannel* m_happy[2] = {};
    CrowdMoodChannel* m_angerChannel[2] = {};
    CrowdMoodChannel* m_excite[2] = {};
    float m_excitement[2] = {};
    float m_happiness[2] = {};
    float m_anger[2] = {};
    int32_t m_pressureCoolDown = 0;
    float m_attackPressure = 0.0f;
    int16_t m_booedPlayer[2] = {-1, -1};
    int32_t m_booedTime[2] = {};
    float m_exciteAccumulator[2] = {};
    float m_exciteDecay[2] = {};
    float m_exciteGain[2] = {};
    float m_happyAccumulator[2] = {};
    int32_t m_lastIncidentKind = -1;
    int32_t m_lastIncidentSide = 0;
    int32_t m_consecutivePasses = 0;
    int32_t m_defensivePasses = 0;
    int32_t m_passagePoints = 0;
    int32_t m_goodTackles = 0;
    int32_t m_failedTackles = 0;
    int32_t m_badPasses[2] = {};
    bool m_clap = false;
    bool m_started = false;
    int32_t m_traceFrames = 0;
    Variables m_vars;
    ReactionPlayer m_playReaction;
};
