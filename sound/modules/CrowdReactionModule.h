#pragma once
// The crowd's short reactions: cheers, goal roars, oohs, groans, gasps,
// applause, whistles and slow claps. The crowd's mood asks for one of 26
// triggers for a side; at each match start every trigger finds its category
// of "/sound/GameSfx.xml" by the stadium's crowd table and any crowd reward,
// and plays a sample of it as a stream (one reaction stream per side parity
// at a time) or, when its pack is resident, on the crowd's resident voices.
#include <cstdint>
#include <vector>

#include "sound/SoundInterface.h"
#include "sound/SoundModule.h"
#include "sound/modules/ResidentManager.h"

class StreamChannel;
class XmlNode;

namespace Sound {
struct Event;
struct LostStreamChannel;
}  // namespace Sound

// A streamed reaction record: its pack, offset and size, pitch, envelope and
// volume with their variations. It defines no driver sample.
class CrowdReactionSample : public SoundSample {
public:
    static constexpr int kDefaultPitch = 1881, kDefaultAttack = 4, kDefaultRelease = 16, kDefaultVolume = 14000;

    // Built-in defaults, no sample.
    CrowdReactionSample();
    // Reads `element`. A record with a slot id that is not the DEFAULT one
    // starts from `defaults` (when given), the others from the built-in
    // values; the attributes then override.
    CrowdReactionSample(const XmlNode* element, const CrowdReactionSample* defaults);

    bool IsLooping() const override { return false; }
    int GetLoopCount() const override { return 0; }

    // Bytes a second of play x 3: size x 3 x frame rate / byte rate, in 64
    // bits (a large sample at 50 frames a second passes 2^31); 0 for a byte
    // rate of 0.
    static float RateOf(uint32_t size, int framesPerSecond, int byteRate);
};

// The records of one category; a pick never repeats the one before when
// there is a choice.
class CrowdSampleList {
public:
    CrowdSampleList() = default;
    ~CrowdSampleList() { Clear(); }
    CrowdSampleList(const CrowdSampleList&) = delete;
    CrowdSampleList& operator=(const CrowdSampleList&) = delete;

    void Read(const XmlNode* category, const CrowdReactionSample* defaults);
    void Clear();
    // None for an empty list, the only record of one, else a uniformly
    // random other record than the last (drawn again until it differs).
    CrowdReactionSample* Pick();
    int GetCount() const { return static_cast<int>(m_Samples.size()); }

private:
    std::vector<CrowdReactionSample*> m_Samples;
    // None at first, so the first pick may be any record.
    uint8_t m_Last = 0xFF;
};

class CrowdReactionModule : public SoundModule {
public:
    static constexpr int kTriggers = 26;
    static constexpr const char* kDocument = "/sound/GameSfx.xml";
    static constexpr const char* kModuleName = "CROWDREACTION_MODULE";
    enum Kind : uint8_t { kStreamed = 0, kResident = 1, kEmpty = 2 };
    enum Reward : uint8_t { kNoReward = 0, kFarm = 1, kCircus = 2, kToilet = 3 };
    enum Table : uint8_t { kNormal = 0, kMunicipal = 1, kSchool = 2, kJungle = 3, kStadium19 = 4 };

    CrowdReactionModule();
    ~CrowdReactionModule() override;
    static CrowdReactionModule* Instance() { return ms_instance; }

    void Init() override;
    void Configure() override;

    // Plays `trigger` for `side` (0 home, 1 away, 2 both ends) unless the
    // match's sound is on and the game is in its automatic replay.
    void Play(int side, int trigger);
    // The same with the game state's id given.
    void PlayInState(int side, int trigger, int stateId);

    // The category a trigger uses with this reward and table, null for none.
    static const char* CategoryName(int trigger, int reward, int table);
    // The stadium's crowd table: by kind, id and municipal flag.
    static int ChooseTable(int stadiumKind, int stadiumId, bool municipal);
    // The crowd reward of a match (game type 1 only), the farm first.
    static int ChooseReward(int gameType, bool farm, bool comedy, bool toilet);

    int GetKind(int trigger) const {
        return trigger >= 0 && trigger < kTriggers ? static_cast<int>(m_Triggers[trigger].kind) : int{kEmpty};
    }
    int GetTable() const { return m_Table; }
    int GetReward() const { return m_Reward; }
    // The channel the side parity's stream holds, -1 none.
    int GetStreamChannel(int parity) const { return m_Streams[parity & 1].index; }
    const Sound::Pan& GetPan(int side) const { return m_Pans[side]; }

    // Tests: the reward and table of the next Configure, as a match start
    // would set them.
    void SetMatch(int reward, int table) {
        m_Reward = static_cast<uint8_t>(reward);
        m_Table = static_cast<uint8_t>(table);
    }

    void OnSoundEvent(const Sound::Event& event);
    void OnLostStreamChannel(const Sound::LostStreamChannel& lost);

private:
    struct Trigger {
        uint8_t kind = kEmpty;
        CrowdSampleList streamed;
        ResidentSampleSet resident;
    };
    struct Stream {
        StreamChannel* channel = nullptr;
        int index = -1;
        int16_t trigger = 0;
    };

    void StartMatch();
    void ReleaseAll();
    void ReleaseStreams();
    void PlayStreamed(Trigger& trigger, int side, int number);
    static bool IsGoalTrigger(int trigger) { return trigger >= 2 && trigger <= 4; }

    Trigger m_Triggers[kTriggers];
    // The side pans (home, away, both ends) as made, and as the faders scale
    // them for this match: scaled afresh from the made ones at each
    // configuration, never in place.
    Sound::Pan m_BasePans[3];
    Sound::Pan m_Pans[3];
    uint8_t m_Faders[2] = {0, 0};
    Stream m_Streams[2];
    uint8_t m_Reward = kNoReward;
    uint8_t m_Table = kNormal;
    uint8_t m_VoiceCounters[2] = {0, 0};
    CrowdReactionSample* m_Default = nullptr;
    ResidentSample* m_ResidentDefault = nullptr;

    static inline CrowdReactionModule* ms_instance = nullptr;
};
