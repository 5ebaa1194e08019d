// The user profile: defaults, records, head-to-head, high scores, recent
// teams, and its save image on a memory card (a temporary directory).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdlib.h>
#include <string>
#include <vector>

#include "core/FileSystem.h"
#include "core/Keyboard.h"
#include "core/MemCard.h"
#include "data/UserProfile.h"
#include "platform/ByteOrder.h"
#include "platform/MemCard.h"
#include "tests/core/DiscFixture.h"

namespace {

// Checks a user profile through its own calls, with tests that start from a fresh profile, change
// it and read the result back. The plain tests stay in memory; the ones on the card fixture also
// pass the profile through its packed byte image, first checking fixed offsets, then feeding
// damaged copies back to the loader. The byte offsets and limits written out here pin the save
// format, so a change to the profile's stored layout has to be matched in these numbers.
std::unique_ptr<UserProfile> NewProfile() { return std::make_unique<UserProfile>(); }

// Gives a test its own empty directory to act as the memory card, so a file saved by one test
// can't be found by another. No card object is kept: only the path is shared, and state passes
// from one call to the next through the files in that directory.
class ProfileOnCard : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = ::testing::TempDir() + "profile.XXXXXX";
        // mkdtemp replaces the six X characters in place, so m_dir holds the real path only after
        // this call. A fatal failure here keeps the test body from running without a card.
        ASSERT_NE(mkdtemp(m_dir.data()), nullptr);
    }
    // The quotes keep a temporary path with spaces in it as one argument to rm.
    void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }
    platform::MemCard Card() const { return platform::MemCard(m_dir); }
    // Puts the bytes on the card exactly as given, under the name the profile loads from. It does
    // not go through the profile's Save, so a test can store an image with a wrong checksum or
    // length. A failed ASSERT returns only from this helper; the calling test is marked failed but
    // runs on.
    void WriteFile(const std::vector<uint8_t>& bytes) {
        std::string error;
        ASSERT_TRUE(Card().Write(kUserProfileFileName, bytes.data(), bytes.size(), &error)) << error;
    }
    std::string m_dir;
};

// Narrows a zero-terminated string of 16-bit characters by cutting each to one byte. That is
// enough for the plain ASCII default names compared here; other characters would be mangled.
std::string Name(const uint16_t* chars) {
    std::string s;
    for (; *chars; ++chars) s += static_cast<char>(*chars);
    return s;
}

TEST(UserProfile, DefaultsAfterAReset) {
    auto p = NewProfile();
    // The arguments are the language, then the version, as in the table of cases below.
    p->ResetValues(4, 0);
    EXPECT_EQ(p->GetNumUserRecords(), 8);
    EXPECT_EQ(p->StoredInUseCount(), 8);
    EXPECT_EQ(Name(p->Record(0).name), "SP1");
    EXPECT_EQ(Name(p->Record(7).name), "SP8");
    EXPECT_EQ(p->Record(3).setting4908, 0xFFFF);
    EXPECT_EQ(p->keyboardLayout, 7);
    EXPECT_EQ(p->defaultTeamB, 772);
    EXPECT_EQ(p->defaultTeamA, 819);
    EXPECT_EQ(p->settings.sleeves, 0);
    // Eight users make 8 * 7 / 2 = 28 pairs, stored with the lower user first. Pairs (0,1) to
    // (0,7) take entries 0 to 6, so (1,2) is entry 7 and (6,7) is entry 27. The index computed
    // from an entry's two users must lead back to that same entry.
    for (int i = 0; i < kNumHeadToHead; ++i) {
        const HeadToHeadEntry& e = p->HeadToHead(i);
        EXPECT_EQ(UserProfile::HeadToHeadIndex(e.userA, e.userB), i);
        EXPECT_EQ(e.played + e.winsA + e.goalsB, 0);
    }
    EXPECT_EQ(p->HeadToHead(0).userB, 1);
    EXPECT_EQ(p->HeadToHead(7).userA, 1);
    EXPECT_EQ(p->HeadToHead(27).userA, 6);
    ASSERT_EQ(p->NumHighScores(), 10);
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(p->HighScore(k).score, 1000u - 100u * k);
        // The bound shrinks down the table: (11 - k) / 2 is 5 for the first entry, so its value is
        // at most 4, and 1 for the last, so its value must be 0.
        EXPECT_LT(p->HighScore(k).extra[0], (11 - k) / 2 > 0 ? (11 - k) / 2 : 1);
        EXPECT_LE(p->HighScore(k).extra[1], p->HighScore(k).extra[0]);
    }
    // Keyboard layouts and default teams by language and edition.
    const struct {
        int language, version, layout, teamA, teamB;
    } cases[] = {{1, 0, 4, 718, 831}, {1, 9, 0, 825, 711}, {2, 0, 6, 797, 822}, {13, 12, 0, 228, 89},
                 {8, 0, 0, 785, 819}, {12, 0, 10, 785, 819}};
    // One profile is reused on purpose: each reset must replace what the previous language and
    // version left behind. Language 1 appears twice to show that the version alone changes both
    // the layout and the teams.
    for (const auto& c : cases) {
        p->ResetValues(c.language, c.version);
        EXPECT_EQ(p->keyboardLayout, c.layout) << c.language;
        EXPECT_EQ(p->defaultTeamA, c.teamA) << c.language << " " << c.version;
        EXPECT_EQ(p->defaultTeamB, c.teamB) << c.language << " " << c.version;
    }
    EXPECT_STREQ(UserProfile::KeyboardLayoutFile(13), "keyboard/Swedish.kbdt");
    // A layout number with no file of its own falls back to the American file.
    EXPECT_STREQ(UserProfile::KeyboardLayoutFile(99), "keyboard/American.kbdt");
}

TEST(UserProfile, HeadToHeadForTwoUsers) {
    auto p = NewProfile();
    // A 2-2 draw: played and goals on both sides, no wins or losses.
    ASSERT_TRUE(p->RecordMatch(0, 1, 2, 2));
    // User 5 beats user 3 3-1: the entry holds user 3 first.
    ASSERT_TRUE(p->RecordMatch(5, 3, 3, 1));
    // A user can't play against himself, and 8 is one past the last user; both are refused.
    EXPECT_FALSE(p->RecordMatch(2, 2, 1, 0));
    EXPECT_FALSE(p->RecordMatch(0, 8, 1, 0));
    // The lookup takes the two users in either order, so (1,0) finds the entry stored as (0,1).
    const HeadToHeadEntry* draw = p->GetUserRecordStat(1, 0);
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->played, 1);
    EXPECT_EQ(draw->goalsA, 2);
    EXPECT_EQ(draw->goalsB, 2);
    EXPECT_EQ(draw->winsA + draw->winsB + draw->lossesA + draw->lossesB, 0);
    const HeadToHeadEntry* win = p->GetUserRecordStat(3, 5);
    EXPECT_EQ(win->userA, 3);
    EXPECT_EQ(win->goalsA, 1);
    EXPECT_EQ(win->lossesA, 1);
    EXPECT_EQ(win->winsB, 1);
    EXPECT_EQ(p->Record(5).won, 1);
    EXPECT_EQ(p->Record(3).lost, 1);
    EXPECT_EQ(p->Record(5).goalsAgainst, 1);
    EXPECT_EQ(p->Record(0).played, 1);
    EXPECT_EQ(p->Record(0).won + p->Record(0).lost, 0);
    EXPECT_EQ(p->GetUserRecordStat(4, 4), nullptr);

    // Iteration skips pairs with a user not in use.
    p->Record(7).inUse = 0;
    // With user 7 out, seven users remain, which leaves 7 * 6 / 2 = 21 of the 28 pairs.
    UserProfile::UserRecordStatIterator all(*p);
    int n = 0;
    while (all.GetNextRecordStat()) ++n;
    EXPECT_EQ(n, 21);
    // Given a user, the iterator returns just the pairs with him on either side: user 3 has six
    // opponents left.
    UserProfile::UserRecordStatIterator mine(*p, 3);
    n = 0;
    while (HeadToHeadEntry* e = mine.GetNextRecordStat()) {
        EXPECT_TRUE(e->userA == 3 || e->userB == 3);
        ++n;
    }
    EXPECT_EQ(n, 6);
    p->UpdateInUseCount();
    EXPECT_EQ(p->StoredInUseCount(), 7);
    p->Record(2).inUse = 0;
    p->UpdateInUseCount();
    // The stored count stops at the first record not in use. With records 2 and 7 free it is 2,
    // for records 0 and 1, while GetNumUserRecords counts the flags wherever they stand and gives
    // 6.
    EXPECT_EQ(p->StoredInUseCount(), 2);
    EXPECT_EQ(p->GetNumUserRecords(), 6);
}

TEST(UserProfile, HighScoresRecentTeamsAndManagementStats) {
    auto p = NewProfile();
    HighScoreEntry e;
    e.score = 900;
    // The default table runs 1000, 900, down to 100. The new 900 goes in at place 1, pushes the
    // old 900 to place 2 and drops the 100 off the end, so the last entry is now 200 and a score
    // of 199 no longer qualifies.
    EXPECT_EQ(p->InsertHighScore(e), 1);  // equal to an entry: above it
    EXPECT_EQ(p->HighScore(2).score, 900u);
    EXPECT_EQ(p->HighScore(9).score, 200u);
    EXPECT_FALSE(p->QualifiesForHighScore(199));
    e.score = 150;
    EXPECT_EQ(p->InsertHighScore(e), -1);
    // As a signed number this would be -16 and would not get into the table.
    e.score = 0xFFFFFFF0u;  // compared unsigned
    EXPECT_EQ(p->InsertHighScore(e), 0);

    p->AddOfflineExhibitionFavourite(10);
    p->AddOfflineExhibitionFavourite(20);
    // Adding a team already in the list moves it to the front and makes no second entry: 10, 20,
    // 10 leaves 10 then 20. Reading past the end gives 0.
    p->AddOfflineExhibitionFavourite(10);
    EXPECT_EQ(p->GetNumberOfOfflineExhibitionFavourites(), 2);
    EXPECT_EQ(p->GetOfflineExhibitionFavourite(0), 10);
    EXPECT_EQ(p->GetOfflineExhibitionFavourite(1), 20);
    EXPECT_EQ(p->GetOfflineExhibitionFavourite(2), 0);
    // Twelve more teams go into a list of ten. The newest stands first, so 111 down to 102 remain,
    // and 100, 101 and the two earlier teams fall out.
    for (int16_t t = 100; t < 112; ++t) p->AddOfflineExhibitionFavourite(t);
    EXPECT_EQ(p->GetNumberOfOfflineExhibitionFavourites(), 10);
    EXPECT_EQ(p->GetOfflineExhibitionFavourite(0), 111);
    EXPECT_EQ(p->GetOfflineExhibitionFavourite(9), 102);

    UserRecord& r = p->Record(0);
    // Fills the list to its limit with teams 0 to 48, so the next request finds no free entry.
    for (int i = 0; i < kMaxManagementStats; ++i) r.AddTotalManagementStat()->SetTeamId(static_cast<int16_t>(i));
    // The fiftieth request hands back the entry that orders lowest.
    auto byTeamDescending = [](const ManagementStatRecord& a, const ManagementStatRecord& b) {
        return a.TeamId() > b.TeamId();
    };
    // The ordering passed in puts the highest team id first, so team 48's entry is the one handed
    // back. It still carries its old team id, so a caller reusing it must overwrite what it holds.
    // The count stays at 49.
    EXPECT_EQ(r.AddTotalManagementStat(byTeamDescending)->TeamId(), 48);
    EXPECT_EQ(r.AddTotalManagementStat()->TeamId(), 0);
    EXPECT_EQ(r.GetNumTotalManagementStats(), 49);
}

TEST_F(ProfileOnCard, ImageIsExactAndRoundTrips) {
    auto p = NewProfile();
    // Each change made here is looked for again below, either at its offset in the image or in the
    // profile loaded from it.
    p->RecordMatch(1, 2, 4, 0);
    p->AddOfflineExhibitionFavourite(321);
    p->SetProfileTokens(77);
    p->AddProfileReward(12);
    p->Record(6).trophies[0] = {5, 2, 3};
    p->Record(6).numTrophies = 1;
    p->mainVolume = 0.5f;
    std::vector<uint8_t> image = p->PrepareForSave();
    ASSERT_EQ(image.size(), 41336u);
    EXPECT_EQ(std::memcmp(image.data(), "P30N", 4), 0);
    // The checksum is stored at byte 4, after the four magic bytes, and must agree with one
    // computed again over the finished image.
    EXPECT_EQ(platform::ReadU32LE(image.data() + 4), McChecksumFile::ComputeChecksum(image.data(), image.size()));
    // A few fields at their offsets.
    EXPECT_EQ(image[56], 5);
    EXPECT_EQ(platform::ReadS32LE(image.data() + 88), 9);
    EXPECT_EQ(platform::ReadF32LE(image.data() + 156), 0.5f);
    EXPECT_EQ(platform::ReadU16LE(image.data() + 168), 'P');
    // User records start at byte 168 and take 4928 bytes each, so this is record 6. Its trophy
    // count lies 2100 bytes in and its trophies start 60 bytes in. Eight records end at 168 + 8 *
    // 4928 = 39592, where the stored in-use count follows.
    EXPECT_EQ(platform::ReadS32LE(image.data() + 168 + 4928 * 6 + 2100), 1);
    EXPECT_EQ(platform::ReadS16LE(image.data() + 168 + 4928 * 6 + 60), 5);
    EXPECT_EQ(platform::ReadS32LE(image.data() + 39592), 8);
    // Head-to-head entries start at 39596 and take 36 bytes each; pair (1,2) is entry 7.
    EXPECT_EQ(platform::ReadS16LE(image.data() + 39596 + 36 * 7 + 16), 2);  // pair (1,2), user B
    EXPECT_EQ(platform::ReadS32LE(image.data() + 39596 + 36 * 7 + 4), 1);   // A's wins
    EXPECT_EQ(platform::ReadU32LE(image.data() + 40608 + 24), 1000u);
    EXPECT_EQ(image[40888], 10);
    EXPECT_EQ(platform::ReadS32LE(image.data() + 40892), 77);
    EXPECT_EQ(platform::ReadS32LE(image.data() + 40896), 12);
    // The reward slot after the one in use holds -1, while the number of rewards is kept
    // separately at 41296.
    EXPECT_EQ(platform::ReadS32LE(image.data() + 40900), -1);
    EXPECT_EQ(platform::ReadS32LE(image.data() + 41296), 1);
    EXPECT_EQ(platform::ReadS16LE(image.data() + 41300), 321);
    EXPECT_EQ(platform::ReadS32LE(image.data() + 41320), 1);

    ASSERT_TRUE(p->Save(Card()));
    auto q = NewProfile();
    ASSERT_EQ(q->Load(Card()), McLoadResult::Loaded);
    // Packing the loaded profile again must give the same bytes, which also covers the fields not
    // checked one by one.
    EXPECT_EQ(q->PrepareForSave(), image);
    EXPECT_EQ(q->GetUserRecordStat(2, 1)->winsA, 1);
    EXPECT_EQ(q->Record(6).GetTrophySave(5, 2)->count, 3);
    EXPECT_EQ(q->Record(6).GetTrophySave(5, 1), nullptr);
    // A second argument of -1 matches a trophy whatever its second value is, where 1 finds nothing
    // because the saved one has 2.
    EXPECT_NE(q->Record(6).GetTrophySave(5, -1), nullptr);
}

TEST_F(ProfileOnCard, MissingCorruptAndOutOfRangeImagesKeepTheDefaults) {
    auto defaults = NewProfile();
    const std::vector<uint8_t> good = defaults->PrepareForSave();
    auto p = NewProfile();
    // The card's directory is still empty, and that is reported as Missing, apart from the
    // Rejected that a bad file gives.
    EXPECT_EQ(p->Load(Card()), McLoadResult::Missing);

    // Byte patches that keep the size; the checksum is resealed unless the
    // case is about the checksum.
    struct Patch {
        const char* name;
        size_t offset;
        std::vector<uint8_t> bytes;
        bool reseal;
    };
    auto s32 = [](int32_t v) {
        std::vector<uint8_t> b(4);
        platform::WriteS32LE(b.data(), v);
        return b;
    };
    auto s16 = [](int16_t v) {
        std::vector<uint8_t> b(2);
        platform::WriteS16LE(b.data(), v);
        return b;
    };
    // Most of the counts and indexes are set just outside what the format holds: 9 of 8 users, 11
    // of 10 high scores, 101 of 100 rewards, 50 of 49 management entries, pair 28 where 27 is the
    // last. A limit that is off by one would therefore let a case through.
    const Patch patches[] = {
        {"flipped byte, checksum not updated", 5000, {0x5A}, false},
        {"bad magic", 0, {'X'}, false},
        {"in-use count", 39592, s32(9), true},
        {"in-use flag", 168 + 8, s32(2), true},
        {"high-score count", 40888, {11}, true},
        {"bought-reward count", 41296, s32(101), true},
        {"negative bought-reward count", 41296, s32(-1), true},
        {"trophy count", 168 + 2100, s32(341), true},
        {"trophy save competition", 168 + 60, s16(-1), true},  // with a count of 1 below
        {"management count", 168 + 4904, s32(50), true},
        {"recent count", 41320, s32(11), true},
        {"recent team id", 41300, s16(-3), true},
        {"head-to-head index", 168 + 12, s32(28), true},
        {"head-to-head pair", 39596, s16(3), true},
        {"default team", 84, s16(935), true},
    };
    for (const Patch& patch : patches) {
        SCOPED_TRACE(patch.name);
        std::vector<uint8_t> bad = good;
        std::copy(patch.bytes.begin(), patch.bytes.end(), bad.begin() + static_cast<long>(patch.offset));
        // A trophy's contents matter only if the record's trophy count covers it, and the default
        // count is zero. The count is raised to 1 and the trophy given a count of its own, so that
        // the negative competition is what is wrong with the image.
        if (std::string(patch.name) == "trophy save competition") {
            platform::WriteS32LE(bad.data() + 168 + 2100, 1);
            platform::WriteS16LE(bad.data() + 168 + 64, 1);
        }
        // The list of recent teams needs a length of 1 for the same reason, or the bad id would
        // lie beyond its end.
        if (std::string(patch.name) == "recent team id") platform::WriteS32LE(bad.data() + 41320, 1);
        // Without a fresh checksum the image would be refused for that alone, and the range check
        // under test would not be what refused it.
        if (patch.reseal) McChecksumFile().Seal(bad.data(), bad.size());
        WriteFile(bad);
        // The good image holds 0 tokens, so 55 is a marker: if a refused load had already copied
        // its values in, the marker would be gone.
        p->SetProfileTokens(55);
        EXPECT_EQ(p->Load(Card()), McLoadResult::Rejected);
        EXPECT_EQ(p->Tokens(), 55);  // untouched
        EXPECT_EQ(p->PrepareForSave().size(), good.size());
    }
    // Truncated and overlong files.
    for (size_t size : {size_t{0}, size_t{8}, good.size() - 1, good.size() + 1}) {
        std::vector<uint8_t> bad = good;
        bad.resize(size);
        WriteFile(bad);
        EXPECT_EQ(p->Load(Card()), McLoadResult::Rejected) << size;
    }
    // A valid file loads after all that.
    WriteFile(good);
    EXPECT_EQ(p->Load(Card()), McLoadResult::Loaded);
    // The marker 55 gives way to the file's 0, which shows that this load did replace the
    // profile's values.
    EXPECT_EQ(p->Tokens(), 0);
}

// The profile's keyboard layout goes into the permanent pool once: the same
// layout again reads nothing, a layout the disc lacks keeps the one before,
// and a layout number without a file of its own is the American one.
TEST(UserProfile, TheKeyboardLayoutIsLoadedOnceIntoThePermanentPool) {
    DiscFixture disc;
    // The two files differ in length as well as content, so the entry count tells which is loaded:
    // at ten bytes an entry, 990 bytes give 99 entries and 1000 give 100.
    const std::vector<uint8_t> american = PatternBytes(1000, 1), french = PatternBytes(990, 2);
    disc.WritePack({{"keyboard/American.kbdt", american}, {"keyboard/French.kbdt", french}});
    disc.Mount();
    UserProfile profile;
    profile.keyboardLayout = 6;
    EXPECT_FALSE(profile.LoadKeyboardLayout()) << "the pool is off";
    FileSystem::Enable(FileSystem::LOAD_TYPE_0);
    ASSERT_TRUE(profile.LoadKeyboardLayout());
    // The load call only starts the read; the table may be examined once the requests are done.
    FileSystem::WaitForRequests();
    EXPECT_EQ(KeyboardLayoutEntryCount(), 99);
    EXPECT_EQ(0, std::memcmp(KeyboardLayoutTable(), french.data(), french.size()));
    const void* table = KeyboardLayoutTable();
    EXPECT_TRUE(profile.LoadKeyboardLayout());
    // A true result with no request queued shows that the second call was answered from what is
    // already in memory.
    EXPECT_EQ(FileSystem::RequestCount(), 0) << "loaded already";
    profile.keyboardLayout = 2;
    EXPECT_FALSE(profile.LoadKeyboardLayout()) << "no Danish layout on this disc";
    FileSystem::WaitForRequests();
    // The same address as before means that the failed load left the French table in place.
    EXPECT_EQ(KeyboardLayoutTable(), table);
    profile.keyboardLayout = 99;
    ASSERT_TRUE(profile.LoadKeyboardLayout());
    FileSystem::WaitForRequests();
    EXPECT_EQ(KeyboardLayoutEntryCount(), 100);
    EXPECT_EQ(0, std::memcmp(KeyboardLayoutTable(), american.data(), american.size()));
    // The keyboard library lets go of the pool's bytes before they go.
    LoadKeyboardLayoutFile(nullptr, "", 0);
    FileSystem::Disable(FileSystem::LOAD_TYPE_0);
}

}  // namespace
