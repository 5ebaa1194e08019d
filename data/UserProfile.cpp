/*
 * Holds the user profile (settings, user records, head-to-head results, high scores, tokens and
 * rewards) and converts it to and from one fixed-size little-endian save image. Saving runs
 * PrepareForSave, which calls the optional hook, serialises and then seals the header; loading
 * fetches the image and lets Deserialise check it in a copy before anything is replaced. The user
 * records and the head-to-head table refer to each other by index, so resets, match results and
 * loading must keep both sides in step. ResetValues sets up the defaults, and the constructor uses
 * it as well.
 */
#include "data/UserProfile.h"

#include <cmath>
#include <cstring>

#include "core/FileSystem.h"
#include "core/Keyboard.h"
#include "core/MathUtil.h"
#include "data/StatsDatabase.h"
#include "data/Trophies.h"
#include "platform/ByteOrder.h"
#include "platform/MemCard.h"
#include "platform/Print.h"

// Constructed during static initialisation, which already runs ResetValues. Nothing on that path
// may depend on a global of another source file that needs a constructor of its own.
UserProfile gUserProfile;
// While null, PrepareForSave goes straight to writing the image.
UserProfile::PrepareForSaveHook UserProfile::ms_prepareForSaveHook = nullptr;

// ---- Image layout (little-endian byte offsets) ----
namespace {

// These offsets are the format of existing saves: moving one makes older images unreadable. The
// assertions below tie the offsets to the array sizes, so a changed count or record size fails to
// build.
constexpr size_t kSettingsAt = 8;
constexpr size_t kRecordsAt = 168;
constexpr size_t kInUseCountAt = 39592;
constexpr size_t kHeadToHeadAt = 39596;
constexpr size_t kHeadToHeadSize = 36;
constexpr size_t kHighScoresAt = 40608;
constexpr size_t kHighScoreSize = 28;
constexpr size_t kNumHighScoresAt = 40888;
constexpr size_t kTokensAt = 40892;
constexpr size_t kRewardsAt = 40896;
constexpr size_t kNumRewardsAt = 41296;
constexpr size_t kRecentAt = 41300;
constexpr size_t kNumRecentAt = 41320;
constexpr size_t kTailAt = 41324;
constexpr size_t kUnwrittenTailAt = 41332;
static_assert(kRecordsAt + kNumUserRecords * kUserRecordSize == kInUseCountAt);
// The extra 4 is a gap between the last head-to-head entry, which ends at 40604, and the high
// scores. Serialise leaves it 0.
static_assert(kHeadToHeadAt + kNumHeadToHead * kHeadToHeadSize + 4 == kHighScoresAt);
static_assert(kUnwrittenTailAt + 4 == kUserProfileImageSize);

// In a user record.
constexpr size_t kRecTrophiesAt = 60;
constexpr size_t kRecNumTrophiesAt = 2100;
constexpr size_t kRecStatsAt = 2104;
constexpr size_t kRecNumStatsAt = 4904;
static_assert(kRecTrophiesAt + kMaxTrophySaves * 6 == kRecNumTrophiesAt);
static_assert(kRecStatsAt + kManagementStatSlots * kManagementStatSize == kRecNumStatsAt);

// Ten invented names for the default high-score table.
constexpr const char* kDefaultHighScoreNames[kNumHighScores] = {"ACE", "BOLT", "CLEM", "DEX",  "EDDA",
                                                                "FINN", "GUS", "HAL", "IVY", "JOJO"};

// Fills exactly `chars` words: at most chars - 1 characters, then zeros, so the result always ends
// in a terminator. With 4 words "ABCD" becomes A, B, C, 0. The cast to uint8_t stops a character
// above 127 from being sign-extended.
void AsciiTo16(const char* text, uint16_t* out, int chars) {
    int i = 0;
    for (; i < chars - 1 && text[i]; ++i) out[i] = static_cast<uint8_t>(text[i]);
    for (; i < chars; ++i) out[i] = 0;
}

using platform::ReadS16LE;
using platform::ReadS32LE;
using platform::ReadU16LE;
using platform::ReadU32LE;
using platform::WriteS16LE;
using platform::WriteS32LE;
using platform::WriteU16LE;
using platform::WriteU32LE;

// Writes a record's slots in full, also those past numTrophies and numManagementStats. ReadRecord
// uses the same offsets and must change with it.
void WriteRecord(const UserRecord& r, uint8_t* p) {
    for (int i = 0; i < 4; ++i) WriteU16LE(p + 2 * i, r.name[i]);
    WriteS32LE(p + 8, r.inUse);
    for (int i = 0; i < 7; ++i) WriteS32LE(p + 12 + 4 * i, r.headToHead[i]);
    WriteS32LE(p + 40, r.played);
    WriteS32LE(p + 44, r.won);
    WriteS32LE(p + 48, r.lost);
    WriteS32LE(p + 52, r.goalsFor);
    WriteS32LE(p + 56, r.goalsAgainst);
    for (int i = 0; i < kMaxTrophySaves; ++i) {
        uint8_t* t = p + kRecTrophiesAt + 6 * i;
        WriteS16LE(t, r.trophies[i].competition);
        WriteU16LE(t + 2, r.trophies[i].difficulty);
        WriteS16LE(t + 4, r.trophies[i].count);
    }
    WriteS32LE(p + kRecNumTrophiesAt, r.numTrophies);
    for (int i = 0; i < kManagementStatSlots; ++i)
        std::memcpy(p + kRecStatsAt + kManagementStatSize * i, r.managementStats[i].bytes, kManagementStatSize);
    WriteS32LE(p + kRecNumStatsAt, r.numManagementStats);
    WriteS32LE(p + 4908, r.setting4908);
    WriteS32LE(p + 4912, r.controlConfig);
    WriteS32LE(p + 4916, r.optionWord);
    WriteS32LE(p + 4920, r.vibration);
    WriteU32LE(p + 4924, r.unwritten);
}

// False with a reason when a count or id is out of range.
bool ReadRecord(const uint8_t* p, int index, UserRecord& r, std::string* error) {
    // Gets the reason of the first failed check; longer text is cut to fit.
    char what[96];
    for (int i = 0; i < 4; ++i) r.name[i] = ReadU16LE(p + 2 * i);
    r.name[3] = 0;  // always terminated, whatever the card holds
    r.inUse = ReadS32LE(p + 8);
    for (int i = 0; i < 7; ++i) r.headToHead[i] = ReadS32LE(p + 12 + 4 * i);
    r.played = ReadS32LE(p + 40);
    r.won = ReadS32LE(p + 44);
    r.lost = ReadS32LE(p + 48);
    r.goalsFor = ReadS32LE(p + 52);
    r.goalsAgainst = ReadS32LE(p + 56);
    for (int i = 0; i < kMaxTrophySaves; ++i) {
        const uint8_t* t = p + kRecTrophiesAt + 6 * i;
        r.trophies[i].competition = ReadS16LE(t);
        r.trophies[i].difficulty = ReadU16LE(t + 2);
        r.trophies[i].count = ReadS16LE(t + 4);
    }
    r.numTrophies = ReadS32LE(p + kRecNumTrophiesAt);
    for (int i = 0; i < kManagementStatSlots; ++i)
        std::memcpy(r.managementStats[i].bytes, p + kRecStatsAt + kManagementStatSize * i, kManagementStatSize);
    r.numManagementStats = ReadS32LE(p + kRecNumStatsAt);
    r.setting4908 = ReadS32LE(p + 4908);
    r.controlConfig = ReadS32LE(p + 4912);
    r.optionWord = ReadS32LE(p + 4916);
    r.vibration = ReadS32LE(p + 4920);
    r.unwritten = ReadU32LE(p + 4924);

    // Empty means no fault so far. The loops below test it as well, so they stop at the first
    // fault and its text is the one reported.
    what[0] = 0;
    if (r.inUse != 0 && r.inUse != 1) {
        std::snprintf(what, sizeof what, "user %d: in-use flag %d", index, r.inUse);
    } else if (r.numTrophies < 0 || r.numTrophies > kMaxTrophySaves) {
        std::snprintf(what, sizeof what, "user %d: %d trophy saves", index, r.numTrophies);
    } else if (r.numManagementStats < 0 || r.numManagementStats > kMaxManagementStats) {
        std::snprintf(what, sizeof what, "user %d: %d management records", index, r.numManagementStats);
    } else {
        // These values later index the head-to-head table directly, so they must be within it.
        // Whether each one really names a pair of this user can only be seen once the table is
        // read, and Deserialise checks that.
        for (int i = 0; i < 7 && !what[0]; ++i)
            if (r.headToHead[i] < 0 || r.headToHead[i] >= kNumHeadToHead)
                std::snprintf(what, sizeof what, "user %d: head-to-head index %d", index, r.headToHead[i]);
        // Just the saves in use are checked. One exists only after a win, so its count is at least
        // 1.
        for (int i = 0; i < r.numTrophies && !what[0]; ++i)
            if (r.trophies[i].competition < 0 || r.trophies[i].count < 1)
                std::snprintf(what, sizeof what, "user %d: trophy save %d (competition %d, count %d)", index, i,
                              r.trophies[i].competition, r.trophies[i].count);
        for (int i = 0; i < r.numManagementStats && !what[0]; ++i) {
            // A team of -1 is accepted; anything else must be a team index below kMaxTeams.
            const int team = r.managementStats[i].TeamId();
            if (team < -1 || team >= kMaxTeams)
                std::snprintf(what, sizeof what, "user %d: management record %d names team %d", index, i, team);
        }
    }
    if (what[0]) {
        *error = what;
        return false;
    }
    return true;
}

}  // namespace

// ---- Records ----

int16_t ManagementStatRecord::TeamId() const { return ReadS16LE(bytes); }
// The id is the first two bytes of the record; the rest of the bytes stay as they are.
void ManagementStatRecord::SetTeamId(int16_t team) { WriteS16LE(bytes, team); }

// A difficulty of -1 takes the competition's first save, whatever its difficulty. Otherwise the
// low 8 bits alone are compared, so a stored 0x0102 matches 2. The pointer leads into the record
// itself, so changes through it are changes to the profile.
TrophySave* UserRecord::GetTrophySave(int competition, int difficulty) {
    for (int i = 0; i < numTrophies && i < kMaxTrophySaves; ++i) {
        TrophySave& s = trophies[i];
        if (s.competition != competition) continue;
        if (difficulty == -1 || (s.difficulty & 0xFF) == (difficulty & 0xFF)) return &s;
    }
    return nullptr;
}

// Returns a slot for the caller to fill, without clearing it: the bytes of an earlier record may
// still be there. Once the list is full the slot is one already in use, the one that `older`
// places before all others, and filling it drops that record. Without an order this is slot 0.
ManagementStatRecord* UserRecord::AddTotalManagementStat(StatOrder older) {
    if (numManagementStats < kMaxManagementStats) return &managementStats[numManagementStats++];
    ManagementStatRecord* lowest = &managementStats[0];
    if (older)
        for (int i = 1; i < kMaxManagementStats; ++i)
            if (older(managementStats[i], *lowest)) lowest = &managementStats[i];
    return lowest;
}

// ---- Profile ----

UserProfile::UserProfile() {
    settings.Reset();
    option56 = 5;
    option60 = 1;
    option64 = 3;
    option65 = 15;
    option66 = 5;
    for (int32_t& r : m_rewards) r = -1;
    // Language 1 with game version 0 gives keyboard layout 4 and the teams 718 (A) and 831 (B).
    ResetValues(1, 0);
}

// Language 1 alone depends on the game version. Every result lies within the 0 to 13 that
// LoadKeyboardLayout accepts, and a language without a case gets 0.
int UserProfile::KeyboardLayoutForLanguage(int language, int gameVersion) {
    switch (language) {
    case 1:
        return gameVersion == 9 ? 0 : 4;
    case 2:
    case 9:
        return 6;
    case 3:
        return 12;
    case 4:
        return 7;
    case 5:
        return 8;
    case 6:
        return 3;
    case 7:
        return 11;
    case 10:
    case 11:
        return 1;
    case 12:
        return 10;
    default:
        return 0;
    }
}

const char* UserProfile::KeyboardLayoutFile(int layout) { return KeyboardLayoutFileName(layout); }

bool UserProfile::LoadKeyboardLayout() {
    // Deserialise takes the stored layout unchecked, so a number outside 0 to 13 is replaced here.
    // The field itself keeps its value.
    const int layout = keyboardLayout >= 0 && keyboardLayout <= 13 ? keyboardLayout : 0;
    // Saves reading the same file again; a profile loaded with another layout gets past this test.
    if (layout == m_loadedKeyboardLayout) return true;
    if (!FileSystem::IsEnabled(FileSystem::LOAD_TYPE_0)) return false;
    if (FileSystem::LoadIntoPool(KeyboardLayoutFile(layout), FileSystem::LOAD_TYPE_0) == 0) {
        platform::Printf("User profile: no keyboard layout %s on the disc\n", KeyboardLayoutFile(layout));
        return false;
    }
    // Noted only after a successful read, so a failed one is tried again at the next call.
    m_loadedKeyboardLayout = layout;
    return true;
}

void UserProfile::SetDefaultTeams(int language, int gameVersion) {
    // Team B comes first in each pair: {819, 797} makes 819 team B and 797 team A.
    struct Pair {
        int16_t b, a;
    };
    auto set = [this](Pair p) {
        defaultTeamB = p.b;
        defaultTeamA = p.a;
    };
    switch (gameVersion) {
    case 1: return set({819, 797});
    case 2: return set({729, 783});
    // Only languages 10 and 11 have a pair in this version; with any other the teams stay as they
    // were.
    case 3:
        if (language == 10) set({797, 822});
        if (language == 11) set({730, 822});
        return;
    case 4: return set({819, 756});
    case 5: return set({800, 782});
    case 8: return set({819, 785});
    case 9: return set({711, 825});
    case 10: return set({743, 770});
    case 11: return set({819, 743});
    // Languages 13 to 15 have their own pairs; the rest share the last one.
    case 12:
        if (language == 13) return set({89, 228});
        if (language == 14) return set({259, 258});
        if (language == 15) return set({66, 419});
        return set({805, 755});
    default:
        break;
    }
    // Serves the game versions without a case above, indexed by language. Entry 0 stands in for
    // languages outside 1 to 7.
    static const Pair kByLanguage[8] = {{819, 785}, {831, 718}, {822, 797}, {735, 721},
                                        {772, 819}, {721, 772}, {799, 730}, {800, 735}};
    set(language >= 1 && language <= 7 ? kByLanguage[language] : kByLanguage[0]);
}

// User numbers start at 0 and the digit at 1: user 0 in language 2 is "J1", user 7 in language 4
// is "SP8". That longest name and its terminator just fill the 4 words. Languages without a prefix
// of their own use "PL".
void UserProfile::DefaultUserName(int user, int language, uint16_t out[4]) {
    const char* prefix = "PL";
    if (language == 4) prefix = "SP";
    else if (language == 2 || language == 3 || language == 7) prefix = "J";
    else if (language == 5) prefix = "G";
    else if (language == 6 || language == 12) prefix = "S";
    // Users are 0 to 7, so the name is at most "SP8": one digit.
    char text[16];
    std::snprintf(text, sizeof text, "%s%d", prefix, (user & 7) + 1);
    AsciiTo16(text, out, 4);
}

void UserProfile::ResetValues(int language, int gameVersion, uint8_t optionByte) {
    // Kept because ClearUserRecord needs the language later to rebuild a default name. The save
    // image does not hold it.
    m_language = language;
    settings.Reset();
    // Must follow the Reset above, which could otherwise overwrite it.
    settings.sleeves = 0;
    option56 = 5;
    option60 = 1;
    option64 = 3;
    option65 = 15;
    option66 = 5;
    programOption = optionByte;
    camera = 9;
    cameraOverhead = 0;
    option96 = 1;
    for (int32_t& v : infoPanels) v = 1;
    autoReplays = 1;
    announcements = 1;
    wideScreen = 0;
    for (int32_t& v : options124) v = 1;
    keyboardLayout = KeyboardLayoutForLanguage(language, gameVersion);
    keyboardLayout2 = keyboardLayout;
    commentaryVolume = 0.0f;
    mainVolume = 1.0f;
    menuMusicVolume = 1.0f;
    soundMode = 2;
    SetDefaultTeams(language, gameVersion);
    // Leaves all eight users in use with default names. Management records are dropped by their
    // count alone; their bytes stay. The users' head-to-head indices are not touched here but
    // rebuilt by ResetHeadToHead below.
    for (int i = 0; i < kNumUserRecords; ++i) {
        UserRecord& r = m_records[i];
        r.inUse = 1;
        DefaultUserName(i, language, r.name);
        r.played = r.won = r.lost = r.goalsFor = r.goalsAgainst = 0;
        r.numTrophies = 0;
        for (TrophySave& t : r.trophies) t = TrophySave();
        r.numManagementStats = 0;
        r.setting4908 = 0xFFFF;
        r.controlConfig = 0;
        r.optionWord = 0;
        r.vibration = 0;
    }
    ResetHighScores();
    ResetHeadToHead();
    // Has to come after the loop over the records, whose in-use flags it counts.
    UpdateInUseCount();
    m_tokens = 0;
    ClearProfileRewards();
    m_numRecent = 0;
    for (int16_t& t : m_recent) t = 0;
    tail[0] = tail[1] = 0;
}

void UserProfile::ResetHighScores() {
    for (int k = 0; k < kNumHighScores; ++k) {
        HighScoreEntry& e = m_highScores[k];
        e = HighScoreEntry();
        AsciiTo16(kDefaultHighScoreNames[k], e.name, 10);
        // Falls from 1000 to 100 in steps of 100. InsertHighScore relies on this order, highest
        // first.
        e.score = static_cast<uint32_t>(1000 - 100 * k);
        // The argument shrinks down the table, from 11 / 2 = 5 for the first entry to 2 / 2 = 1
        // for the last. The second value is drawn with the first as its argument, so the two lines
        // cannot change places.
        e.extra[0] = static_cast<uint8_t>(MathUtil::IntFastRand(static_cast<unsigned>((11 - k) / 2)));
        e.extra[1] = static_cast<uint8_t>(MathUtil::IntFastRand(e.extra[0]));
    }
    m_numHighScores = kNumHighScores;
}

// Maps a pair of users, in either order, to its place in the 28 entries; the same user twice or a
// user out of range gives -1. Row a starts at a * (15 - a) / 2: (0,7) is 0 + 6 = 6, (1,2) is 7 + 0
// = 7 and (6,7) is 27 + 0 = 27. The division is exact because one of a and 15 - a is even.
int UserProfile::HeadToHeadIndex(int a, int b) {
    // After the swap a is the smaller, so testing a against 0 and b against the upper limit covers
    // both users.
    if (a > b) std::swap(a, b);
    if (a < 0 || b >= kNumUserRecords || a == b) return -1;
    // Pairs (0,1) .. (0,7), (1,2) .. (6,7) in order.
    return a * (2 * kNumUserRecords - a - 1) / 2 + (b - a - 1);
}

void UserProfile::ResetHeadToHead() {
    // The next free place in each user's list of seven. Each user is in seven pairs, so every list
    // ends up full: user 2 gets the indices 1, 7, 13, 14, 15, 16 and 17.
    int filled[kNumUserRecords] = {};
    for (int a = 0; a < kNumUserRecords; ++a)
        for (int b = a + 1; b < kNumUserRecords; ++b) {
            const int index = HeadToHeadIndex(a, b);
            HeadToHeadEntry& e = m_headToHead[index];
            e = HeadToHeadEntry();
            e.userA = static_cast<int16_t>(a);
            e.userB = static_cast<int16_t>(b);
            m_records[a].headToHead[filled[a]++] = index;
            m_records[b].headToHead[filled[b]++] = index;
        }
}

// Counts used records wherever they stand, while UpdateInUseCount stops at the first free one.
// With the flags 1, 1, 0, 1 and the rest 0 this gives 3 and m_inUseCount is 2.
int UserProfile::GetNumUserRecords() const {
    int n = 0;
    for (const UserRecord& r : m_records) n += r.inUse != 0;
    return n;
}

// Must run after any change of an in-use flag: Deserialise refuses an image whose stored count
// differs from this one.
void UserProfile::UpdateInUseCount() {
    m_inUseCount = 0;
    while (m_inUseCount < kNumUserRecords && m_records[m_inUseCount].inUse) ++m_inUseCount;
}

// Puts a user back to defaults; the record stays in use under its default name. `user` counts from
// 0, while controllers store user + 1 and 0 for none. Nothing happens when there is no such
// record.
int UserProfile::ClearUserRecord(int user, MatchData& match) {
    UserRecord* r = GetUserRecord(user);
    if (r == nullptr) return 0;
    for (int i = 0; i < 7; ++i) {
        // The entry is shared with the opponent, so the results of the pair vanish for both. The
        // opponent's own totals of matches and goals are kept.
        HeadToHeadEntry& e = m_headToHead[r->headToHead[i]];
        e.winsA = e.lossesA = e.goalsA = e.winsB = e.lossesB = e.goalsB = e.played = 0;
    }
    r->inUse = 1;
    r->setting4908 = 0xFFFF;
    r->played = r->won = r->lost = r->goalsFor = r->goalsAgainst = 0;
    r->numManagementStats = 0;
    r->numTrophies = 0;
    for (TrophySave& t : r->trophies) t = TrophySave();
    DefaultUserName(user, m_language, r->name);
    for (int c = 0; c < MatchData::kNumControllers; ++c) {
        if (match.GetControllerUser(c) != user + 1) continue;
        // Unlinked while its settings are reset, so that they reach no record.
        match.SetControllerUser(c, 0);
        // The first controller goes back to the home side, the others to not playing.
        match.SetControllerSide(c, c == 0 ? MatchData::kSideHome : MatchData::kSideNotPlaying);
        match.SetControllerOption(c, 0);
        match.SetControlConfig(c, 0);
        match.SetControllerVibration(c, false, false, false);
        // Linked again only after the settings are reset: the first controller to user 1, the
        // others to nobody.
        match.SetControllerUser(c, c == 0 ? 1 : 0);
    }
    UpdateInUseCount();
    return 0;
}

// Null for a user paired with itself or out of range. The order of the two does not matter, but
// the entry always holds the lower user as userA.
HeadToHeadEntry* UserProfile::GetUserRecordStat(int a, int b) {
    const int index = HeadToHeadIndex(a, b);
    return index < 0 ? nullptr : &m_headToHead[index];
}

// Adds one result to the pair's entry and to both users' totals. RecordMatch(5, 2, 3, 1) finds the
// entry of users 2 and 5, so the goals are swapped to forA = 1 and forB = 3, and the win goes to
// userB, user 5. A draw changes only goals and matches played. Without such a pair it returns
// false before changing anything.
bool UserProfile::RecordMatch(int userA, int userB, int goalsA, int goalsB) {
    HeadToHeadEntry* e = GetUserRecordStat(userA, userB);
    if (e == nullptr) return false;
    // The entry holds the lower user first.
    const bool swapped = e->userA != userA;
    const int forA = swapped ? goalsB : goalsA, forB = swapped ? goalsA : goalsB;
    // Taken from the entry and not from the arguments, so that a and b match forA and forB.
    UserRecord& a = m_records[e->userA];
    UserRecord& b = m_records[e->userB];
    e->goalsA += forA;
    e->goalsB += forB;
    ++e->played;
    ++a.played;
    ++b.played;
    a.goalsFor += forA;
    a.goalsAgainst += forB;
    b.goalsFor += forB;
    b.goalsAgainst += forA;
    if (forA > forB) {
        ++e->winsA;
        ++e->lossesB;
        ++a.won;
        ++b.lost;
    } else if (forB > forA) {
        ++e->winsB;
        ++e->lossesA;
        ++b.won;
        ++a.lost;
    }
    return true;
}

// A negative user walks through all 28 entries, a user from 0 to 7 through the seven of its own
// list, and a higher one gets null at once. Null also marks the end.
HeadToHeadEntry* UserProfile::UserRecordStatIterator::GetNextRecordStat() {
    const int end = m_user < 0 ? kNumHeadToHead : 7;
    const UserRecord* own = m_user >= 0 && m_user < kNumUserRecords ? &m_profile.m_records[m_user] : nullptr;
    if (m_user >= 0 && own == nullptr) return nullptr;
    while (m_next < end) {
        HeadToHeadEntry& e = m_profile.m_headToHead[own ? own->headToHead[m_next] : m_next];
        // Advanced before the test, so a skipped pair is not looked at again and the next call
        // goes on behind the returned one.
        ++m_next;
        // Pairs with a user not in use are passed over. Using the entry's users as indices relies
        // on ResetHeadToHead and Deserialise, which keep each entry to the pair of its place.
        if (m_profile.m_records[e.userA].inUse && m_profile.m_records[e.userB].inUse) return &e;
    }
    return nullptr;
}

// Equal counts as enough, in line with InsertHighScore: against a full default table, whose lowest
// score is 100, a score of 100 qualifies.
bool UserProfile::QualifiesForHighScore(uint32_t score) const {
    if (m_numHighScores < kNumHighScores) return true;
    for (int i = 0; i < m_numHighScores; ++i)
        if (score >= m_highScores[i].score) return true;
    return false;
}

// Returns the place from 0, or -1 when a full table has only higher scores. A new entry goes ahead
// of equal ones: 700 in the default table stops behind 1000, 900 and 800 at place 3, the old 700
// moves to 4 and the last entry drops out.
int UserProfile::InsertHighScore(const HighScoreEntry& entry) {
    int place = 0;
    while (place < m_numHighScores && m_highScores[place].score > entry.score) ++place;
    if (place == kNumHighScores) return -1;
    // The last place the shift fills: the first free one while the table grows, otherwise the
    // final one, whose entry is lost.
    const int last = m_numHighScores < kNumHighScores ? m_numHighScores : kNumHighScores - 1;
    // Runs from the end down, so that each entry is copied before it is overwritten.
    for (int i = last; i > place; --i) m_highScores[i] = m_highScores[i - 1];
    m_highScores[place] = entry;
    if (m_numHighScores < kNumHighScores) ++m_numHighScores;
    return place;
}

void UserProfile::ClearProfileRewards() {
    // Free places hold -1, and Serialise writes them out too.
    for (int32_t& r : m_rewards) r = -1;
    m_numRewards = 0;
}

// Appends without looking for the same id among those already held. A full list is left unchanged
// and gives false.
bool UserProfile::AddProfileReward(int32_t id) {
    if (m_numRewards >= kMaxBoughtRewards) return false;
    m_rewards[m_numRewards++] = id;
    return true;
}

// Records a won trophy and pays its tokens, returning 1, or returns 0 with nothing changed. That
// happens for an unknown competition or user, for an id too large for the 16 bits of a save, and
// when a new save is needed but the list is full.
int UserProfile::AwardTrophy(int user, int competition, int difficulty, int16_t team, const TrophyRewardTerms& terms,
                             const TrophyStore& store) {
    const TrophyInfo* trophy = store.GetTrophyInfo(competition);
    UserRecord* r = GetUserRecord(user);
    if (trophy == nullptr || r == nullptr || competition > TrophyStore::kMaxCompetitionId) return 0;
    if (TrophySave* save = r->GetTrophySave(competition, difficulty)) {
        // The count is 16 bits; a wrapped one would make the profile unreadable.
        if (save->count < INT16_MAX) ++save->count;
    } else {
        // Tested before the tokens are paid, so a trophy that cannot be stored earns nothing.
        if (r->numTrophies >= kMaxTrophySaves) return 0;
        TrophySave& s = r->trophies[r->numTrophies++];
        s.competition = static_cast<int16_t>(competition);
        s.difficulty = static_cast<uint16_t>(difficulty);
        s.count = 1;
    }
    // The rating is taken off and the bonus added before the factor applies, so both are scaled as
    // well. An award of 500 with a rating of 80, a bonus of 50 and a factor of 1.5 pays 470 * 1.5
    // = 705. Fractions are rounded up: 151.5 pays 152.
    float tokens = static_cast<float>(trophy->tokenAward);
    // The range test keeps a team outside the database from being looked up; the award then stays
    // whole.
    if (trophy->SubtractsTeamRating() && team >= 0 && team < gStatsDatabase.NumTeams())
        tokens -= static_cast<float>(gStatsDatabase.GetTeamRating(team));
    if (trophy->HasCustomCompetitionBonus()) tokens += static_cast<float>(terms.customCompetitionBonus);
    m_tokens += static_cast<int32_t>(std::ceil(tokens * terms.difficultyFactor));
    return 1;
}

// Moves the team to the front and keeps each team once. Adding 9 to 5, 7, 9 finds it at place 2
// and gives 9, 5, 7.
void UserProfile::AddOfflineExhibitionFavourite(int16_t team) {
    int at = 0;
    while (at < m_numRecent && m_recent[at] != team) ++at;
    if (at == m_numRecent) {
        // Not in the list: it grows, or its oldest entry drops out.
        if (m_numRecent < kMaxRecentTeams) ++m_numRecent;
        // The shift below overwrites this last place: a new empty one while the list grows, the
        // oldest team once it is full.
        at = m_numRecent - 1;
    }
    for (int i = at; i > 0; --i) m_recent[i] = m_recent[i - 1];
    m_recent[0] = team;
}

// Place 0 is the latest team; a place outside the list gives 0.
int16_t UserProfile::GetOfflineExhibitionFavourite(int i) const {
    return i >= 0 && i < m_numRecent ? m_recent[i] : 0;
}

// ---- The save image ----
//
//      0   8  header ("P30N", checksum of bytes 8 on)
//      8  48  match settings, 12 words
//     56   1  option (5)      60  4 option (1)     64  1 option (3)
//     65   1  option (15)     66  1 option (5)     68  1 program option copy
//     69  15  not written by the reset
//     84   2  default team A  86  2 default team B
//     88   4  camera          92  4 camera overhead flag   96  4 option
//    100  12  information panels   112 4 automatic replays  116 4 announcements
//    120   4  wide screen    124  12 three options   136 8 screen position x, y
//    144   4  keyboard layout 148 4 second layout    152-163 volumes (floats)
//    164   4  sound output mode
//    168  8 x 4928 user records         39592 4 in-use count
//  39596  28 x 36 head-to-head entries  40608 10 x 28 high scores
//  40888   1  high-score count          40892 4 tokens
//  40896  100 x 4 bought rewards        41296 4 their count
//  41300  10 x 2 recent teams           41320 4 their count
//  41324   8  two words                 41332 4 not written
// Padding bytes are written as 0.
void UserProfile::Serialise(uint8_t image[kUserProfileImageSize]) const {
    // Clears the padding too, such as bytes 57-59 and the gap before the high scores. Equal
    // profiles then give equal bytes, which matters because the checksum covers everything from
    // byte 8 on.
    std::memset(image, 0, kUserProfileImageSize);
    std::memcpy(image, m_header.Magic(), 4);
    // This is the checksum the header already had; PrepareForSave seals the image once all its
    // bytes are in place.
    WriteU32LE(image + 4, m_header.Checksum());
    int32_t words[MatchSettings::kNumWords];
    settings.ToWords(words);
    for (int i = 0; i < MatchSettings::kNumWords; ++i) WriteS32LE(image + kSettingsAt + 4 * i, words[i]);
    image[56] = option56;
    WriteS32LE(image + 60, option60);
    image[64] = option64;
    image[65] = option65;
    image[66] = option66;
    image[68] = programOption;
    // Carried through unchanged, so that bytes 69 to 83 of a loaded image are the same when it is
    // saved again.
    std::memcpy(image + 69, unwritten69, sizeof unwritten69);
    WriteS16LE(image + 84, defaultTeamA);
    WriteS16LE(image + 86, defaultTeamB);
    WriteS32LE(image + 88, camera);
    WriteS32LE(image + 92, cameraOverhead);
    WriteS32LE(image + 96, option96);
    for (int i = 0; i < 3; ++i) WriteS32LE(image + 100 + 4 * i, infoPanels[i]);
    WriteS32LE(image + 112, autoReplays);
    WriteS32LE(image + 116, announcements);
    WriteS32LE(image + 120, wideScreen);
    for (int i = 0; i < 3; ++i) WriteS32LE(image + 124 + 4 * i, options124[i]);
    WriteS32LE(image + 136, screenX);
    WriteS32LE(image + 140, screenY);
    WriteS32LE(image + 144, keyboardLayout);
    WriteS32LE(image + 148, keyboardLayout2);
    platform::WriteF32LE(image + 152, commentaryVolume);
    platform::WriteF32LE(image + 156, mainVolume);
    platform::WriteF32LE(image + 160, menuMusicVolume);
    WriteS32LE(image + 164, soundMode);
    for (int i = 0; i < kNumUserRecords; ++i) WriteRecord(m_records[i], image + kRecordsAt + kUserRecordSize * i);
    WriteS32LE(image + kInUseCountAt, m_inUseCount);
    for (int i = 0; i < kNumHeadToHead; ++i) {
        uint8_t* p = image + kHeadToHeadAt + kHeadToHeadSize * i;
        const HeadToHeadEntry& e = m_headToHead[i];
        // Each user id takes 2 bytes and leaves 2 of padding before the 32-bit counts. That is why
        // the offsets go from 0 to 4 and from 16 to 20.
        WriteS16LE(p, e.userA);
        WriteS32LE(p + 4, e.winsA);
        WriteS32LE(p + 8, e.lossesA);
        WriteS32LE(p + 12, e.goalsA);
        WriteS16LE(p + 16, e.userB);
        WriteS32LE(p + 20, e.winsB);
        WriteS32LE(p + 24, e.lossesB);
        WriteS32LE(p + 28, e.goalsB);
        WriteS32LE(p + 32, e.played);
    }
    for (int i = 0; i < kNumHighScores; ++i) {
        uint8_t* p = image + kHighScoresAt + kHighScoreSize * i;
        for (int c = 0; c < 10; ++c) WriteU16LE(p + 2 * c, m_highScores[i].name[c]);
        // Bytes 22 and 23 are padding before the 32-bit score.
        p[20] = m_highScores[i].extra[0];
        p[21] = m_highScores[i].extra[1];
        WriteU32LE(p + 24, m_highScores[i].score);
    }
    // A single byte; the three after it are padding.
    image[kNumHighScoresAt] = m_numHighScores;
    WriteS32LE(image + kTokensAt, m_tokens);
    for (int i = 0; i < kMaxBoughtRewards; ++i) WriteS32LE(image + kRewardsAt + 4 * i, m_rewards[i]);
    WriteS32LE(image + kNumRewardsAt, m_numRewards);
    for (int i = 0; i < kMaxRecentTeams; ++i) WriteS16LE(image + kRecentAt + 2 * i, m_recent[i]);
    WriteS32LE(image + kNumRecentAt, m_numRecent);
    WriteS32LE(image + kTailAt, tail[0]);
    WriteS32LE(image + kTailAt + 4, tail[1]);
    WriteU32LE(image + kUnwrittenTailAt, unwrittenTail);
}

// Takes over an image only if every check passes; otherwise it returns false with a reason. The 8
// header bytes are not looked at here. What the image does not hold, such as the language and the
// layout last loaded, keeps its present value.
bool UserProfile::Deserialise(const uint8_t* image, size_t size, std::string* error) {
    if (size != kUserProfileImageSize) {
        *error = "the image is " + std::to_string(size) + " bytes, not " + std::to_string(kUserProfileImageSize);
        return false;
    }
    // Read into a copy, so a refused image leaves this profile untouched.
    auto* p = new UserProfile(*this);
    // Frees the copy, so each refusal from here on must go through it.
    auto fail = [&](const std::string& why) {
        delete p;
        *error = why;
        return false;
    };
    int32_t words[MatchSettings::kNumWords];
    for (int i = 0; i < MatchSettings::kNumWords; ++i) words[i] = ReadS32LE(image + kSettingsAt + 4 * i);
    p->settings.FromWords(words);
    p->option56 = image[56];
    p->option60 = ReadS32LE(image + 60);
    p->option64 = image[64];
    p->option65 = image[65];
    p->option66 = image[66];
    p->programOption = image[68];
    std::memcpy(p->unwritten69, image + 69, sizeof p->unwritten69);
    p->defaultTeamA = ReadS16LE(image + 84);
    p->defaultTeamB = ReadS16LE(image + 86);
    // Tested on the copy like all the rest, so a refusal here does not leave the settings half
    // replaced.
    if (p->defaultTeamA < 0 || p->defaultTeamA >= kMaxTeams || p->defaultTeamB < 0 || p->defaultTeamB >= kMaxTeams)
        return fail("default teams " + std::to_string(p->defaultTeamA) + " and " + std::to_string(p->defaultTeamB));
    p->camera = ReadS32LE(image + 88);
    p->cameraOverhead = ReadS32LE(image + 92);
    p->option96 = ReadS32LE(image + 96);
    for (int i = 0; i < 3; ++i) p->infoPanels[i] = ReadS32LE(image + 100 + 4 * i);
    p->autoReplays = ReadS32LE(image + 112);
    p->announcements = ReadS32LE(image + 116);
    p->wideScreen = ReadS32LE(image + 120);
    for (int i = 0; i < 3; ++i) p->options124[i] = ReadS32LE(image + 124 + 4 * i);
    p->screenX = ReadS32LE(image + 136);
    p->screenY = ReadS32LE(image + 140);
    // Not range-checked here, since LoadKeyboardLayout falls back to layout 0 by itself.
    p->keyboardLayout = ReadS32LE(image + 144);
    p->keyboardLayout2 = ReadS32LE(image + 148);
    p->commentaryVolume = platform::ReadF32LE(image + 152);
    p->mainVolume = platform::ReadF32LE(image + 156);
    p->menuMusicVolume = platform::ReadF32LE(image + 160);
    p->soundMode = ReadS32LE(image + 164);
    // Has to come before the in-use count and the head-to-head checks, which both read the
    // records.
    for (int i = 0; i < kNumUserRecords; ++i) {
        std::string why;
        if (!ReadRecord(image + kRecordsAt + kUserRecordSize * i, i, p->m_records[i], &why)) return fail(why);
    }
    p->m_inUseCount = ReadS32LE(image + kInUseCountAt);
    // The count is worked out anew and must equal the stored one: the flags 1, 1, 0, 1 call for a
    // stored 2.
    const int32_t storedInUse = p->m_inUseCount;
    p->UpdateInUseCount();
    if (storedInUse != p->m_inUseCount)
        return fail("in-use count " + std::to_string(storedInUse) + " does not match the records");
    // The table is addressed by place, so entry 7 has to be users 1 and 2. HeadToHeadIndex accepts
    // both orders; the extra test for userA above userB refuses a swapped pair, which RecordMatch
    // could not tell apart.
    for (int i = 0; i < kNumHeadToHead; ++i) {
        const uint8_t* q = image + kHeadToHeadAt + kHeadToHeadSize * i;
        HeadToHeadEntry& e = p->m_headToHead[i];
        e.userA = ReadS16LE(q);
        e.winsA = ReadS32LE(q + 4);
        e.lossesA = ReadS32LE(q + 8);
        e.goalsA = ReadS32LE(q + 12);
        e.userB = ReadS16LE(q + 16);
        e.winsB = ReadS32LE(q + 20);
        e.lossesB = ReadS32LE(q + 24);
        e.goalsB = ReadS32LE(q + 28);
        e.played = ReadS32LE(q + 32);
        // The entries' pairs are fixed by their place.
        if (HeadToHeadIndex(e.userA, e.userB) != i || e.userA > e.userB)
            return fail("head-to-head entry " + std::to_string(i) + " names users " + std::to_string(e.userA) +
                        " and " + std::to_string(e.userB));
    }
    // Checks the links the other way: each index in a user's list must lead to a pair with that
    // user. ReadRecord has already limited the indices to the table, so this lookup stays inside
    // it.
    for (int u = 0; u < kNumUserRecords; ++u)
        for (int k = 0; k < 7; ++k) {
            const HeadToHeadEntry& e = p->m_headToHead[p->m_records[u].headToHead[k]];
            if (e.userA != u && e.userB != u)
                return fail("user " + std::to_string(u) + "'s head-to-head index " +
                            std::to_string(p->m_records[u].headToHead[k]) + " is not one of its pairs");
        }
    for (int i = 0; i < kNumHighScores; ++i) {
        const uint8_t* q = image + kHighScoresAt + kHighScoreSize * i;
        for (int c = 0; c < 10; ++c) p->m_highScores[i].name[c] = ReadU16LE(q + 2 * c);
        p->m_highScores[i].extra[0] = q[20];
        p->m_highScores[i].extra[1] = q[21];
        p->m_highScores[i].score = ReadU32LE(q + 24);
    }
    // An unsigned byte, so only the upper limit needs a test.
    p->m_numHighScores = image[kNumHighScoresAt];
    if (p->m_numHighScores > kNumHighScores) return fail(std::to_string(p->m_numHighScores) + " high scores");
    p->m_tokens = ReadS32LE(image + kTokensAt);
    for (int i = 0; i < kMaxBoughtRewards; ++i) p->m_rewards[i] = ReadS32LE(image + kRewardsAt + 4 * i);
    // Must lie within the array, since AddProfileReward writes at this index.
    p->m_numRewards = ReadS32LE(image + kNumRewardsAt);
    if (p->m_numRewards < 0 || p->m_numRewards > kMaxBoughtRewards)
        return fail(std::to_string(p->m_numRewards) + " bought rewards");
    for (int i = 0; i < kMaxRecentTeams; ++i) p->m_recent[i] = ReadS16LE(image + kRecentAt + 2 * i);
    p->m_numRecent = ReadS32LE(image + kNumRecentAt);
    if (p->m_numRecent < 0 || p->m_numRecent > kMaxRecentTeams)
        return fail(std::to_string(p->m_numRecent) + " recent teams");
    // Places past the count are read but not checked, because GetOfflineExhibitionFavourite does
    // not return them.
    for (int i = 0; i < p->m_numRecent; ++i)
        if (p->m_recent[i] < 0 || p->m_recent[i] >= kMaxTeams)
            return fail("recent team " + std::to_string(p->m_recent[i]));
    // Nothing after this point can refuse the image, so the whole copy is assigned at once below.
    p->tail[0] = ReadS32LE(image + kTailAt);
    p->tail[1] = ReadS32LE(image + kTailAt + 4);
    p->unwrittenTail = ReadU32LE(image + kUnwrittenTailAt);
    *this = *p;
    delete p;
    return true;
}

// The order matters: the hook runs first so that its changes reach the image, and sealing comes
// last because the checksum depends on the finished bytes.
std::vector<uint8_t> UserProfile::PrepareForSave() {
    if (ms_prepareForSaveHook != nullptr) ms_prepareForSaveHook(*this);
    std::vector<uint8_t> image(kUserProfileImageSize);
    Serialise(image.data());
    m_header.Seal(image.data(), image.size());
    return image;
}

// Any result but Loaded leaves the profile as it was, so the defaults named in the message are the
// values it already holds. An image that was read but fails a check in Deserialise is reported and
// gives Rejected.
McLoadResult UserProfile::Load(const platform::MemCard& card, const char* name) {
    std::vector<uint8_t> image(kUserProfileImageSize);
    const McLoadResult result = LoadMcImage(card, name, image.data(), image.size());
    if (result != McLoadResult::Loaded) return result;
    std::string why;
    if (!Deserialise(image.data(), image.size(), &why)) {
        platform::HostError("memory card file \"%s\" rejected: %s; using defaults\n", card.PathOf(name).c_str(),
                         why.c_str());
        return McLoadResult::Rejected;
    }
    // Brings the header in line with the image just taken over, as PrepareForSave does for a new
    // one.
    m_header.Seal(image.data(), image.size());
    return McLoadResult::Loaded;
}

bool UserProfile::Save(const platform::MemCard& card, const char* name) {
    // The hook therefore runs on every save, even one that then fails to reach the card.
    std::vector<uint8_t> image = PrepareForSave();
    return SaveMcImage(card, name, &m_header, image.data(), image.size());
}
