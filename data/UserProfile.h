#pragma once
// The user profile: the one thing saved on the memory card. Options, the
// language's default teams and keyboard layout, eight named users with their
// results, trophies and management records, the head-to-head results of every
// pair of users, a high-score table, tokens and bought rewards, and the recent
// exhibition teams.
//
// It is kept as typed fields and turned into its 41336-byte save image (and
// back) by an explicit serialiser; the image's layout is listed at
// UserProfile::Serialise. A loaded image is outside input: every count and id
// is checked, and an image that fails is refused whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/MemCard.h"
#include "data/MatchData.h"
#include "data/Trophies.h"

namespace platform {
class MemCard;
}
class MatchData;

inline constexpr size_t kUserProfileImageSize = 41336;
inline constexpr size_t kUserRecordSize = 4928;
inline constexpr int kNumUserRecords = 8;
inline constexpr int kNumHeadToHead = 28;  // one per pair of users
inline constexpr int kNumHighScores = 10;
inline constexpr int kMaxBoughtRewards = 100;
inline constexpr int kMaxRecentTeams = 10;
inline constexpr int kMaxTrophySaves = 340;
inline constexpr int kManagementStatSlots = 50;
inline constexpr int kMaxManagementStats = 49;
inline constexpr size_t kManagementStatSize = 56;
// The card file the profile is saved in.
inline constexpr const char kUserProfileFileName[] = "profile.sav";

struct TrophySave {
    int16_t competition = -1;  // -1 free
    uint16_t difficulty = 0;   // only the low byte is compared
    int16_t count = 0;
};

// The management game's 56-byte record, kept as it is saved; only the team
// id (bytes 0-1, -1 when empty) is read here.
struct ManagementStatRecord {
    uint8_t bytes[kManagementStatSize] = {0xFF, 0xFF};
    int16_t TeamId() const;
    void SetTeamId(int16_t team);
};

struct UserRecord {
    uint16_t name[4] = {};  // up to three characters and a terminating 0
    int32_t inUse = 0;
    int32_t headToHead[7] = {};  // indices of this user's entries
    int32_t played = 0, won = 0, lost = 0, goalsFor = 0, goalsAgainst = 0;
    TrophySave trophies[kMaxTrophySaves];
    int32_t numTrophies = 0;
    ManagementStatRecord managementStats[kManagementStatSlots];
    int32_t numManagementStats = 0;
    int32_t setting4908 = 0xFFFF;
    int32_t controlConfig = 0;
    int32_t optionWord = 0;
    int32_t vibration = 0;
    uint32_t unwritten = 0;  // kept as loaded

    // The first used save of the competition at that difficulty (any
    // difficulty for -1); null when none.
    TrophySave* GetTrophySave(int competition, int difficulty);
    ManagementStatRecord* GetTotalManagementStatsBegin() { return managementStats; }
    ManagementStatRecord* GetTotalManagementStatsEnd() { return managementStats + numManagementStats; }
    int GetNumTotalManagementStats() const { return numManagementStats; }
    // The next free entry; when 49 are used, the one that orders lowest by
    // `older` (a before b: a is older) is handed back for reuse.
    using StatOrder = bool (*)(const ManagementStatRecord& a, const ManagementStatRecord& b);
    ManagementStatRecord* AddTotalManagementStat(StatOrder older = nullptr);

    // The team the user last managed (the word at 4908, 0xFFFF for none).
    void SetManagedTeam(int16_t team) { setting4908 = uint16_t(team); }
    int16_t GetManagedTeam() const { return int16_t(uint16_t(setting4908)); }

    void SetControlConfig(int32_t v) { controlConfig = v; }
    int32_t GetControlConfig() const { return controlConfig; }
    void SetVibration(int32_t v) { vibration = v; }
    int32_t GetVibration() const { return vibration; }
    void SetSetting4908(int32_t v) { setting4908 = v; }
    int32_t GetSetting4908() const { return setting4908; }
    void SetOptionWord(int32_t v) { optionWord = v; }
    int32_t GetOptionWord() const { return optionWord; }
};

struct HeadToHeadEntry {
    int16_t userA = 0;
    int32_t winsA = 0, lossesA = 0, goalsA = 0;
    int16_t userB = 0;
    int32_t winsB = 0, lossesB = 0, goalsB = 0;
    int32_t played = 0;
};

struct HighScoreEntry {
    uint16_t name[10] = {};
    uint8_t extra[2] = {};
    uint32_t score = 0;
};

// What the management game adds to a trophy's token award.
struct TrophyRewardTerms {
    float difficultyFactor = 1.0f;  // the reward handler's factor for the difficulty
    int customCompetitionBonus = 0; // the running season's bonus
};

class UserProfile {
public:
    // Defaults for language 1 of game version 0 (ResetValues sets the rest).
    UserProfile();

    // The defaults of a language and game version. `optionByte` is the
    // program-wide option byte copied at reset time.
    void ResetValues(int language, int gameVersion, uint8_t optionByte = 0);
    void SetDefaultTeams(int language, int gameVersion);
    static int KeyboardLayoutForLanguage(int language, int gameVersion);
    static const char* KeyboardLayoutFile(int layout);
    // Queues the file of the profile's keyboard layout into the permanent
    // load pool (0); the keyboard library takes it as the read completes.
    // That pool is never emptied, so the layout loaded last is not read
    // again. False when the pool is off or the disc lacks the file.
    bool LoadKeyboardLayout();

    // ---- The save image ----
    void Serialise(uint8_t image[kUserProfileImageSize]) const;
    // Reads an image (header not checked here: see Load). False with a reason
    // when a count or id is out of range; the profile is then unchanged.
    bool Deserialise(const uint8_t* image, size_t size, std::string* error);
    // The reward store written by the save hook first (the management game
    // installs it: its reward handler keeps the balance and the bought
    // rewards); then the image with its header sealed.
    std::vector<uint8_t> PrepareForSave();
    using PrepareForSaveHook = void (*)(UserProfile& profile);
    // Null removes it.
    static void SetPrepareForSaveHook(PrepareForSaveHook hook) { ms_prepareForSaveHook = hook; }
    McChecksumFile& Header() { return m_header; }

    // Loads the profile from the card; a missing file keeps the profile, a
    // bad one is reported and keeps it too.
    McLoadResult Load(const platform::MemCard& card, const char* name = kUserProfileFileName);
    // Saves atomically; false (reported) when the card refused it.
    bool Save(const platform::MemCard& card, const char* name = kUserProfileFileName);

    // ---- Users ----
    UserRecord& Record(int user) { return m_records[user]; }
    const UserRecord& Record(int user) const { return m_records[user]; }
    // Null for an index outside 0-7.
    UserRecord* GetUserRecord(int user) { return user >= 0 && user < kNumUserRecords ? &m_records[user] : nullptr; }
    int GetNumUserRecords() const;
    // The stored count: the leading run of records in use.
    int32_t StoredInUseCount() const { return m_inUseCount; }
    void UpdateInUseCount();
    int ClearUserRecord(int user, MatchData& match);
    static void DefaultUserName(int user, int language, uint16_t out[4]);

    // ---- Head to head ----
    static int HeadToHeadIndex(int a, int b);  // -1 for no such pair
    HeadToHeadEntry* GetUserRecordStat(int a, int b);
    const HeadToHeadEntry& HeadToHead(int index) const { return m_headToHead[index]; }
    // A match between two different users: false (nothing recorded) for an
    // invalid pair.
    bool RecordMatch(int userA, int userB, int goalsA, int goalsB);

    class UserRecordStatIterator {
    public:
        // One user's seven entries, or all 28 for -1.
        UserRecordStatIterator(UserProfile& profile, int user = -1) : m_profile(profile), m_user(user) {}
        // The next entry whose two users are both in use; null at the end.
        HeadToHeadEntry* GetNextRecordStat();

    private:
        UserProfile& m_profile;
        int m_user;
        int m_next = 0;
    };

    // ---- High scores ----
    int NumHighScores() const { return m_numHighScores; }
    const HighScoreEntry& HighScore(int i) const { return m_highScores[i]; }
    bool QualifiesForHighScore(uint32_t score) const;
    // The entry's place, or -1 when it did not reach the table.
    int InsertHighScore(const HighScoreEntry& entry);

    // ---- Tokens and rewards ----
    void SetProfileTokens(int32_t tokens) { m_tokens = tokens; }
    int32_t Tokens() const { return m_tokens; }
    void ClearProfileRewards();
    // False when the list is full.
    bool AddProfileReward(int32_t id);
    int NumBoughtRewards() const { return m_numRewards; }
    int32_t BoughtReward(int i) const { return m_rewards[i]; }
    // Awards a catalogued trophy to a user; 0 when the competition has no
    // trophy, the user is out of range or every save is taken.
    int AwardTrophy(int user, int competition, int difficulty, int16_t team, const TrophyRewardTerms& terms,
                    const TrophyStore& store = TrophyStore::Instance());

    // ---- Recent exhibition teams ----
    void AddOfflineExhibitionFavourite(int16_t team);
    int16_t GetOfflineExhibitionFavourite(int i) const;
    int GetNumberOfOfflineExhibitionFavourites() const { return m_numRecent; }

    void AssertOutGame() const {}

    // ---- Options (names by what reads them) ----
    MatchSettings settings;
    uint8_t option56 = 5;
    int32_t option60 = 1;
    uint8_t option64 = 3, option65 = 15, option66 = 5;
    uint8_t programOption = 0;
    uint8_t unwritten69[15] = {};
    int16_t defaultTeamA = 785, defaultTeamB = 819;
    int32_t camera = 9;
    int32_t cameraOverhead = 0;
    int32_t option96 = 1;
    int32_t infoPanels[3] = {1, 1, 1};
    int32_t autoReplays = 1;
    int32_t announcements = 1;
    int32_t wideScreen = 0;
    int32_t options124[3] = {1, 1, 1};
    int32_t screenX = 0, screenY = 0;
    int32_t keyboardLayout = 0;
    int32_t keyboardLayout2 = 0;
    float commentaryVolume = 0.0f;
    float mainVolume = 1.0f;
    float menuMusicVolume = 1.0f;
    int32_t soundMode = 2;
    int32_t tail[2] = {};
    uint32_t unwrittenTail = 0;

private:
    static PrepareForSaveHook ms_prepareForSaveHook;

    void ResetHighScores();
    void ResetHeadToHead();

    McChecksumFile m_header;
    int m_language = 1;  // of the default names; not saved
    UserRecord m_records[kNumUserRecords];
    int32_t m_inUseCount = 0;
    HeadToHeadEntry m_headToHead[kNumHeadToHead];
    HighScoreEntry m_highScores[kNumHighScores];
    uint8_t m_numHighScores = 0;
    int32_t m_tokens = 0;
    int32_t m_rewards[kMaxBoughtRewards];
    int32_t m_numRewards = 0;
    int16_t m_recent[kMaxRecentTeams] = {};
    int32_t m_numRecent = 0;
    int32_t m_loadedKeyboardLayout = -1;  // not saved
};

// The program's one profile (the game settings' user profile).
extern UserProfile gUserProfile;
