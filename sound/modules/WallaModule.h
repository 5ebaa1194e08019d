#pragma once
// The crowd's walla: the continuous murmur of the two halves of the crowd
// during a match. Each row (0 home, 1 away) streams one looping sample at a
// time from a category that follows its side's mood as the crowd's mood
// reports it; when the mood moves to another category the old stream fades
// out and a new one fades in, and a goal holds the scoring row on a
// celebration category for seven seconds. Code 5 starts the crowd's mood
// with the match sound, code 7 ends it.
//
// "/sound/WallaModule.xml": `Faders` (the rows' faders), `XFader` (the
// cross-fade's attack and release), the `Sample` named "DEFAULT",
// `WallaCats`/`WallaCat` with their `Samples`, and `Moods`/`Mood`: the 75
// mood entries for each stadium offset (`POS` = entry + offset, `CatOne` the
// category's id). The sound teams document's "Asian" team category makes a
// linked team's row play at pitch 2288.
#include <cstdint>
#include <memory>
#include <vector>

#include "sound/SoundInterface.h"
#include "sound/SoundModule.h"

class StreamChannel;
class WallaModule;
struct ShotEvent;

namespace Sound {
struct Event;
struct LostStreamChannel;
}  // namespace Sound

class WallaSample : public SoundSample {
public:
    static constexpr int kDefaultPitch = 3763;
    static constexpr int kDefaultVolume = 14000;

    // The built-in defaults.
    explicit WallaSample(const WallaModule* module);
    // `defaults` (null: the built-in ones) overridden by the element's
    // attributes.
    WallaSample(const XmlNode* element, const WallaSample* defaults, const WallaModule* module);

    // The cross-fade's, which the module holds for every sample.
    int GetAttack() const override;
    int GetRelease() const override;
    bool IsLooping() const override { return true; }
    int GetLoopCount() const override { return -1; }

    int GetBasePitch() const { return m_Envelope.pitch; }
    int GetBaseVolume() const { return m_Envelope.volume; }

private:
    const WallaModule* m_Module;
};

class WallaModule : public SoundModule {
public:
    static constexpr const char* kPolicyName = "WALLA_MODULE";
    static constexpr const char* kTeamsPattern = "%sTeams.xml";
    static constexpr int kMoods = 75;
    static constexpr int kRows = 2;
    static constexpr int kNameBytes = 32;
    static constexpr int kAsianPitch = 2288;
    static constexpr int kGoalHoldSeconds = 7;
    // The mood entries a row starts on: the forced one, and the current one
    // it is not yet.
    static constexpr int kStartForced = 8;
    static constexpr int kStartCurrent = 10;

    struct Category {
        int16_t first = 0;
        int16_t count = 0;
        int16_t id = 0;
        char name[kNameBytes] = {};
    };
    struct MoodEntry {
        int16_t category = -1;  // index into the categories, -1 none
        float volume = 1.0f;
    };
    struct Slot {
        StreamChannel* channel = nullptr;
        int16_t category = -1;  // the category's id
        int16_t sample = -1;    // within its category
    };
    enum SlotIndex { kPlaying = 0, kLayer = 1, kReplaced = 2, kSlots = 3 };
    enum State : int32_t { kIdle = -1, kStartNew = 0, kSteady = 1, kSwitching = 2 };
    struct Row {
        int32_t state = kIdle;
        int16_t hold = 0;
        int16_t forced = kStartForced;
        int16_t current = kStartCurrent;
        Sound::Pan pan = {1, 1, 1, 1};
        int32_t pitchOverride = -1;
        Slot slots[kSlots];
    };

    explicit WallaModule(const char* document);
    ~WallaModule() override;

    void Init() override;
    void Configure() override;

    // The mood entry for happiness a, excitement b and anger c.
    static int MoodCategory(float a, float b, float c);
    // The forced entry of a goal: the lead d after it and whether the other
    // side's crowd is calm.
    static int GoalCategory(int lead, bool otherCalm);
    // The stadium's offset into the mood table.
    static int MoodOffset(int stadiumKind, int stadiumId, bool municipal, bool farm, int gameType);

    // The documents' parts, for the match banks and for tests.
    void ReadSamples(const XmlNode* root);
    void ReadMoods(const XmlNode* root, int offset);
    void ReadTeamLinks(const XmlNode* teamsRoot, int homeTeam, int awayTeam);
    void FreeSamples();
    // The configuration from a document already loaded (its name, for
    // messages, is the module's document). A category name over 31
    // characters stops the program naming the document.
    void ConfigureFrom(const XmlNode* root);
    // A row starts over (state 0, its categories back to the start's).
    void StartRows();
    void Update();
    // A new stream for the row from its forced mood entry's category.
    void StartWalla(int row);

    int GetAttack() const { return m_Attack; }
    int GetRelease() const { return m_Release; }
    int GetCategoryCount() const { return static_cast<int>(m_Categories.size()); }
    const Category& GetCategory(int index) const { return m_Categories[static_cast<size_t>(index)]; }
    const MoodEntry& GetMood(int index) const { return m_Moods[index]; }
    const Row& GetRow(int row) const { return m_Rows[row]; }
    // Tests: a row's forced mood entry and its hold.
    void ForceMood(int row, int mood, int hold) {
        m_Rows[row].forced = static_cast<int16_t>(mood);
        m_Rows[row].hold = static_cast<int16_t>(hold);
    }
    int GetSampleCount() const { return static_cast<int>(m_Samples.size()); }
    WallaSample* GetSample(int index) const { return m_Samples[static_cast<size_t>(index)].get(); }
    const WallaSample& GetDefault() const { return *m_Default; }
    bool HasSamples() const { return !m_Samples.empty(); }

    // Tests: the document to read, and the connection state.
    void SetDocument(const char* document);
    void Disconnect();

private:
    void OnSoundEvent(const Sound::Event& event);
    void OnLostChannel(const Sound::LostStreamChannel& lost);
    void OnShot(const ShotEvent& event);
    void LoadMatchBanks();
    void ReleaseAll();
    void ForEachStream(void (StreamChannel::*operation)());
    int FindCategory(int id) const;
    bool SamplePlays(int categoryId, int sample) const;

    char m_Document[64] = {};
    int16_t m_Attack = 32;
    int16_t m_Release = 5;
    int32_t m_HomeFader = -1;
    int32_t m_AwayFader = -1;
    std::unique_ptr<WallaSample> m_Default;
    std::vector<Category> m_Categories;
    std::vector<std::unique_ptr<WallaSample>> m_Samples;
    MoodEntry m_Moods[kMoods];
    Row m_Rows[kRows];
    int32_t m_MoodOffset = 0;
    bool m_Connected = false;
};
