/*
 * Runs the stats database against game files built in memory, a map from path to bytes, and checks
 * what it reads and which files it refuses. A typical test generates the small world, alters the
 * bytes of one file, hands the map to a LoadedWorld and then loads. The order matters: the files
 * have to be changed before the LoadedWorld is made from them, and SelectDataSet comes before the
 * first LoadDataForOutgame. A bad header already stops SelectDataSet, while bad data files stop
 * the load. Refusals end the process, so they run under EXPECT_EXIT, which executes the statement
 * in a child process and matches its error output as a pattern. The last tests do the same with
 * the full sample world and with the mounted sample disc.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "StatsWorldFixture.h"
#include "core/Device.h"
#include "core/FileSystem.h"
#include "core/XmlWriter.h"
#include "platform/Disc.h"
#include "tests/common/SampleDisc.h"
#include "platform/ByteOrder.h"

TEST(StatsDataSet, CodesByVersionAndLanguage) {
    struct Case {
        int version, language;
        const char* team;
        const char* names;
    };
    // The version picks the team code. The language changes the result for version 0, where an
    // unmatched one such as 9 gives "eng", for version 3, where 2 gives "fre" and others "dut",
    // and for version 9, where 3 gives "spa" and 8 gives "eng". The remaining rows show a fixed
    // pair, even when the language points elsewhere: version 1 with language 4 stays "fre".
    const Case cases[] = {
        {0, 1, "eng", "eng"}, {0, 4, "ger", "ger"}, {0, 7, "por", "por"}, {0, 0, "eng", "eng"},
        {0, 9, "eng", "eng"}, {1, 4, "fre", "fre"}, {2, 3, "aus", "eng"}, {3, 2, "bel", "fre"},
        {3, 1, "bel", "dut"}, {3, 6, "bel", "dut"}, {4, 5, "eng", "eng"}, {8, 2, "eng", "eng"},
        {5, 1, "ger", "ger"}, {6, 1, "ita", "ita"}, {7, 3, "ita", "ita"}, {9, 3, "usa", "spa"},
        {9, 8, "usa", "eng"}, {10, 1, "jap", "jap"}, {11, 1, "kor", "kor"}, {12, 1, "nor", "nor"},
        {13, 2, "eng", "eng"},
    };
    for (const Case& c : cases) {
        // Three letters and the terminator; a longer code would not fit.
        char team[4], names[4];
        StatsDatabase::DataSetCodes(c.version, c.language, team, names);
        EXPECT_STREQ(team, c.team) << c.version << "/" << c.language;
        EXPECT_STREQ(names, c.names) << c.version << "/" << c.language;
    }
}

TEST(StatsDataSet, VersionThreeReadsBelgianTeamsAndFrenchOrDutchNames) {
    WorldFiles files = GenerateSmallWorld();
    // Copies the bytes to the new path and drops the old one, so a loader that still asked for the
    // "eng" teams, players or likenesses would find nothing.
    auto rename = [&](const char* from, const char* to) { files[to] = files[from]; files.erase(from); };
    rename("stats/teams_eng.dat", "stats/teams_bel.dat");
    rename("stats/players_eng.dat", "stats/players_bel.dat");
    rename("stats/likenesses_eng.dat", "stats/likenesses_bel.dat");
    files["stats/team_names_full_fre.dat"] = files["stats/team_names_full_eng.dat"];
    files["stats/team_names_short_fre.dat"] = files["stats/team_names_short_eng.dat"];
    LoadedWorld world(files);
    world.db->SelectDataSet(3, 2);
    world.db->LoadDataForOutgame();
    EXPECT_EQ(world.db->GetTeamTeamName(0).Ascii(), "Test Athletic");
    // Any other language wants the Dutch names, which this disc lacks.
    LoadedWorld dutch(files);
    // Same version, so the teams still resolve to "bel"; language 1 moves just the names to "dut",
    // and the load stops at the first names file it cannot read.
    dutch.db->SelectDataSet(3, 1);
    EXPECT_EXIT(dutch.db->LoadDataForOutgame(), testing::ExitedWithCode(1),
                "stats/team_names_full_dut.dat: cannot be read");
}

TEST(StatsLoad, TheSmallWorldLoadsWithItsCountsAndKinds) {
    LoadedWorld world;
    StatsDatabase& db = world.Load();
    EXPECT_EQ(db.NumTeams(), 14);
    // The count is a static shared by all databases in the process, so a load has to write it
    // again or a later test would see the previous world's number.
    EXPECT_EQ(StatsCounts::NumTotalTeams, 14);
    EXPECT_EQ(db.NumPlayers(), db.Header()[StatsHeader::NUM_PLAYERS]);
    EXPECT_TRUE(db.IsClubTeam(5));
    EXPECT_TRUE(db.IsInternationalTeam(6));
    EXPECT_FALSE(db.IsInternationalTeam(8));
    EXPECT_TRUE(db.IsSchoolTeam(9));
    EXPECT_TRUE(db.IsTimeWarpTeam(10));
    EXPECT_TRUE(db.AreCustomisationsApplied());
    // File-name flags: SPONSOR with a kit maker gives 6; a national side with
    // no UNIQUE_KIT gives 1.
    EXPECT_TRUE(db.HasUniqueKit(0));
    // Flags 6 are 2 + 4, so bit 0, the badge, is clear and team 0 has a unique kit without a
    // badge. Flags 1 are the badge bit alone, which is why team 6 below shows the opposite.
    EXPECT_FALSE(db.HasUniqueBadge(0));
    EXPECT_TRUE(db.UsesUniqueKit(0, 0));
    EXPECT_TRUE(db.HasUniqueBadge(1));
    EXPECT_FALSE(db.HasUniqueKit(1));
    EXPECT_TRUE(db.HasUniqueBadge(6));
    EXPECT_FALSE(db.HasUniqueKit(6));
    EXPECT_STREQ(db.GetFileNameString(0), "TESTATHLETIC_000");
    // A team with no short name (the custom team) shows none.
    EXPECT_TRUE(db.GetTeamShortTeamName(13).Empty());
    EXPECT_EQ(db.GetTeamShortTeamName(1).Ascii(), "SEC");
}

TEST(StatsLoad, TheTeamCountComesFromTheFileSize) {
    WorldFiles files = GenerateSmallWorld();
    // Keeps 3 x 110 = 330 bytes, a whole number of records, so the length check passes and the
    // count becomes 330 / 110 = 3, although the world was generated with 14 teams.
    files["stats/teams_eng.dat"].resize(3 * TeamStats::kSize);
    files["stats/filenames.cml"] = WriteTeamFileNames({{"A", "", false}, {"B", "", false}, {"C", "", false}});
    LoadedWorld world(files);
    StatsDatabase& db = world.Load();
    EXPECT_EQ(db.NumTeams(), 3);
    EXPECT_EQ(StatsCounts::NumTotalTeams, 3);
    // Clearing puts the count back to the small world's 14 while just three records were read.
    // Index 12 is then below the count but past the table, the case the last check needs.
    db.ClearCustomisations();
    EXPECT_EQ(db.NumTeams(), 14);
    // A team past the table reads as record 0, never outside it.
    EXPECT_EQ(db.GetTeamStats(12).teamId, 0);
}

// One file-name document serves every data set, whatever its team count.
TEST(StatsLoadDeathTest, FileNamesPastTheTeamsFileAreIgnored) {
    // The file-name document still lists the small world's 14 teams here, so entries 3 to 13 have
    // no team record. Index 2 is the last one kept and index 3 the first one dropped.
    WorldFiles files = GenerateSmallWorld();
    files["stats/teams_eng.dat"].resize(3 * TeamStats::kSize);
    LoadedWorld world(files);
    StatsDatabase& db = world.Load();
    EXPECT_EQ(db.NumTeams(), 3);
    EXPECT_STRNE(db.GetFileNameString(2), "");
    EXPECT_STREQ(db.GetFileNameString(3), "");

    // One name more than the capacity of 935. The teams file still holds three teams, so it is the
    // length of the document itself that is refused: surplus names are ignored up to the capacity,
    // not beyond it.
    std::vector<TeamFileNameSource> many(936, TeamFileNameSource{"T", "", false});
    files["stats/filenames.cml"] = WriteTeamFileNames(many);
    LoadedWorld tooMany(files);
    tooMany.db->SelectDataSet(0, 1);
    EXPECT_EXIT(tooMany.db->LoadDataForOutgame(), testing::ExitedWithCode(1),
                "stats/filenames.cml: 936 teams, more than the 935 the database has room for");
}

TEST(StatsLoad, ShortHeadIndexAndRatingsAreZeroFilled) {
    WorldFiles files = GenerateSmallWorld();
    // Two bytes cover players 0 and 1; player 2 is read from the zero fill.
    files["stats/headindex.dat"].assign(2, 1);
    // One rating, stored low byte first: 0x34, 0x12 reads as 0x1234.
    files["stats/OriginalPlayerRatings.dat"] = {0x34, 0x12};
    LoadedWorld world(files);
    StatsDatabase& db = world.Load();
    EXPECT_TRUE(db.HasUniqueHead(1));
    EXPECT_FALSE(db.HasUniqueHead(2));
    EXPECT_EQ(db.GetOriginalStatsRating(0), 0x1234);
    EXPECT_EQ(db.GetOriginalStatsRating(1), 0);
    // The rating table takes at most 48620 bytes, which is 24310 two-byte ratings, so 30000 lies
    // past its end and reads as 0.
    EXPECT_EQ(db.GetOriginalStatsRating(30000), 0);
}

TEST(StatsLoad, EmptyHeadIndexAndRatingsAreZeroFilled) {
    // A file that is present with no bytes counts as the shortest short file, unlike an absent
    // one, which stops the load.
    WorldFiles files = GenerateSmallWorld();
    files["stats/headindex.dat"].clear();
    files["stats/OriginalPlayerRatings.dat"].clear();
    LoadedWorld world(files);
    StatsDatabase& db = world.Load();
    EXPECT_FALSE(db.HasUniqueHead(1));
    EXPECT_EQ(db.GetOriginalStatsRating(0), 0);
}

TEST(StatsLoadDeathTest, BadFilesStopNamingTheFile) {
    struct Case {
        const char* file;
        int bytes;  // added (positive) or removed (negative)
        const char* message;
    };
    // The added 30 bytes make one whole extra abilities record, so a file is refused for its
    // record count and not just for a ragged length. Flags shows that a fixed table may not be
    // short either, whereas the head index and the ratings are refused only when too long. The
    // ratings row adds the table's full 48620 bytes on top of what the file already holds.
    const Case cases[] = {
        {"stats/abilities.dat", 30, "stats/abilities.dat: [0-9]+ bytes, more than its [0-9]+ records of 30 bytes"},
        {"stats/kits.dat", 1, "stats/kits.dat: [0-9]+ bytes, more than its"},
        {"stats/flags.dat", -32, "stats/flags.dat: [0-9]+ bytes, fewer than its"},
        {"stats/surnames_ascii.dat", 2, "stats/surnames_ascii.dat: [0-9]+ bytes, more than its"},
        {"stats/OriginalPlayerRatings.dat", 48620, "stats/OriginalPlayerRatings.dat: [0-9]+ bytes, more than the 48620"},
        {"stats/headindex.dat", 1, "stats/headindex.dat: [0-9]+ bytes, more than the"},
        {"stats/teams_eng.dat", 5, "stats/teams_eng.dat: [0-9]+ bytes, not a whole number of 110-byte teams"},
    };
    for (const Case& c : cases) {
        // A fresh world per case, so that one bad file alone can cause the exit.
        WorldFiles files = GenerateSmallWorld();
        std::vector<uint8_t>& bytes = files[c.file];
        // A negative count is converted to size_t before the addition and wraps round, so -32
        // still yields a size 32 smaller. Growth is filled with zero bytes.
        bytes.resize(bytes.size() + c.bytes, 0);
        LoadedWorld world(files);
        world.db->SelectDataSet(0, 1);
        EXPECT_EXIT(world.db->LoadDataForOutgame(), testing::ExitedWithCode(1), c.message) << c.file;
    }
}

TEST(StatsLoadDeathTest, MoreTeamsThanTheCapacityAreRefused) {
    WorldFiles files = GenerateSmallWorld();
    // 936 x 110 = 102960 bytes is a whole number of records, so the length check lets it through
    // and the capacity check is the one that answers.
    files["stats/teams_eng.dat"].resize(936 * TeamStats::kSize);
    LoadedWorld world(files);
    world.db->SelectDataSet(0, 1);
    EXPECT_EXIT(world.db->LoadDataForOutgame(), testing::ExitedWithCode(1),
                "stats/teams_eng.dat: 936 teams, more than the 935 the database has room for");
}

TEST(StatsLoadDeathTest, ABadHeaderIsRefused) {
    struct Case {
        StatsHeader::Key key;
        int32_t value;
        const char* message;
    };
    // Each value breaks one rule: 936 is one past the capacity, 40000 is above the largest
    // int16_t, 31 is odd, and no keepers leaves the position groups short of the professional
    // total.
    const Case cases[] = {
        {StatsHeader::NUM_TEAMS, 936, "stats.cml: more than 935 teams"},
        {StatsHeader::NUM_PLAYERS, 40000, "stats.cml: a count outside 0-32767"},
        {StatsHeader::FIRST_NAME_ENTRY_SIZE, 31, "stats.cml: a name entry size that is not an even 2-256"},
        {StatsHeader::NUM_PROFESSIONAL_KEEPERS, 0, "stats.cml: professional player groups that do not add up"},
    };
    for (const Case& c : cases) {
        WorldFiles files = GenerateSmallWorld();
        const std::vector<uint8_t>& bytes = files["stats/stats.cml"];
        StatsHeader header;
        std::string error;
        // Starts from a valid header and changes one value, so the other counts still agree and
        // the message can only come from that change.
        ASSERT_TRUE(ParseStatsHeader(bytes.data(), bytes.size(), "stats.cml", header, error)) << error;
        header.values[c.key] = c.value;
        files["stats/stats.cml"] = WriteStatsHeader(header);
        LoadedWorld world(files);
        EXPECT_EXIT(world.db->SelectDataSet(0, 1), testing::ExitedWithCode(1), c.message);
    }
    // A document without one of the counts.
    XmlWriterNode root = XmlWriterNode::Element("STATS");
    // With NUM_TEAMS present, the first count found missing is NUM_CLUB_TEAMS, the one the message
    // names.
    root.Child(XmlWriterNode::Text("NUM_TEAMS", "14"));
    std::vector<uint8_t> partial;
    std::string error;
    ASSERT_TRUE(XmlWriteDocument(root, partial, error));
    WorldFiles files = GenerateSmallWorld();
    files["stats/stats.cml"] = partial;
    LoadedWorld world(files);
    EXPECT_EXIT(world.db->SelectDataSet(0, 1), testing::ExitedWithCode(1), "stats.cml: no NUM_CLUB_TEAMS");
}

TEST(StatsLoad, UnloadKeepsTheOverlayAndBalancesAndAReloadReappliesThem) {
    LoadedWorld world;
    StatsDatabase& db = world.Load();
    // This is a copy of the record; the change reaches the database only through
    // CustomiseTeamStats, which puts it in the overlay.
    TeamStats team = db.GetTeamStats(2);
    team.managerLooks[0] = 77;
    ASSERT_TRUE(db.CustomiseTeamStats(2, team));
    db.SetTeamBankBalance(2, 1234);
    const uint32_t used = db.Overlay().UsedLength();
    db.UnloadData();
    EXPECT_FALSE(db.IsLoaded());
    EXPECT_EQ(db.Overlay().UsedLength(), used);
    EXPECT_EQ(db.GetTeamBankBalance(2), 1234u);
    // No SelectDataSet here: the chosen data set outlives the unload, and the load applies the
    // overlay again by itself.
    db.LoadDataForOutgame();
    EXPECT_EQ(db.GetTeamStats(2).managerLooks[0], 77);
    EXPECT_EQ(db.GetBaseSquadPlayerId(2, 0), -1);  // applied: the base squad is not offered
}

// The full invented world of the sample disc, as mkworld makes it.
TEST(StatsWorld, TheSampleWorldFillsEveryTeamSlot) {
    const std::string source = test::SourceDir() + "/content/stats/world.txt";
    std::ifstream in(source);
    std::stringstream text;
    text << in.rdbuf();
    // A file that could not be opened also leaves the text empty, so this check stops the test
    // with the path.
    ASSERT_FALSE(text.str().empty()) << source;
    WorldDescription description;
    WorldFiles files;
    std::string error;
    ASSERT_TRUE(ParseWorld(text.str(), description, error)) << error;
    ASSERT_TRUE(GenerateWorld(description, files, error)) << error;
    LoadedWorld world(files);
    StatsDatabase& db = world.Load();
    ASSERT_EQ(db.NumTeams(), 935);

    // Every team id the game names holds a team of its kind.
    for (int16_t t : {9, 11, 12, 20, 28, 66, 89, 228, 258, 259, 265, 286, 318, 392, 419, 539, 667})
        EXPECT_TRUE(db.IsClubTeam(t)) << t;
    for (int16_t t : {695, 708, 711, 718, 721, 729, 730, 732, 735, 743, 755, 756, 770, 772, 780, 782, 783, 785, 797,
                      799, 800, 805, 819, 822, 825, 831})
        EXPECT_TRUE(db.IsInternationalTeam(t)) << t;
    EXPECT_TRUE(db.IsSchoolTeam(878));
    EXPECT_TRUE(db.IsTimeWarpTeam(900));
    EXPECT_TRUE(db.IsTimeWarpTeam(907));

    const uint16_t today = 38177;  // the world's day, 10 July 2004
    for (int16_t t = 0; t < 935; ++t) {
        const TeamStats team = db.GetTeamStats(t);
        ASSERT_EQ(team.teamId, t);
        int size = 0;
        // Empty slots hold -1, so this counts the filled ones. The count then bounds the slot loop
        // below, which relies on filled slots lying together at the front of the squad.
        for (int16_t id : team.squad) size += id >= 0;
        ASSERT_GE(size, 22) << t;
        ASSERT_LE(size, 26) << t;
        // Slot 0 has to be a keeper, position 0.
        ASSERT_EQ(db.GetPlayerAbilityStats(team.squad[0]).position, 0) << t;
        // A side starts a match with one of the four normal strategies.
        ASSERT_LE(team.Strategy(), 3) << t;
        for (int slot = 0; slot < size; ++slot) {
            const int age = db.GetPlayerStats(team.squad[slot]).GetAge(today);
            ASSERT_GE(age, 17);
            ASSERT_LE(age, 36);
        }
    }
    // The professional players lie first, in position order, each group as
    // long as the header says.
    int first = 0;
    // The six group counts are read as consecutive header keys from the keepers on, so the order
    // of those keys has to match the position numbers 0 to 5.
    for (int g = 0; g < 6; ++g) {
        const int count = db.Header()[static_cast<StatsHeader::Key>(StatsHeader::NUM_PROFESSIONAL_KEEPERS + g)];
        ASSERT_GT(count, 0);
        for (int id = first; id < first + count; ++id)
            ASSERT_EQ(db.GetPlayerAbilityStats(static_cast<int16_t>(id)).position, g) << id;
        // The next group starts where this one ends: were there 100 keepers, ids 0 to 99 would be
        // position 0 and id 100 the first of position 1.
        first += count;
    }
    EXPECT_EQ(first, db.Header()[StatsHeader::NUM_PROFESSIONAL_PLAYERS]);
}

// A "strategy" line writes a team's strategy in place of the drawn one and
// leaves everything else of the world as it was; a strategy a side cannot
// start a match with is refused.
TEST(StatsWorld, AWrittenStrategyReplacesOnlyThatTeamsDrawnOne) {
    auto strategyOf = [](const std::vector<uint8_t>& bytes, int team) {
        TeamStats record;
        // Records lie end to end, so team 1 starts at byte 110.
        record.Decode(bytes.data() + size_t(team) * TeamStats::kSize);
        return record.Strategy();
    };
    const WorldFiles drawn = GenerateSmallWorld();
    const std::vector<uint8_t>& before = drawn.at("stats/teams_eng.dat");
    const int first = strategyOf(before, 0);
    const int second = strategyOf(before, 1);
    // Differs from the drawn value and stays within 0-3: a drawn 3 wraps to 0. Writing the drawn
    // value again would prove nothing.
    const int wanted = (first + 1) % 4;
    const WorldFiles written =
        GenerateWorldFromText(std::string(kSmallWorld) + "strategy 0 " + std::to_string(wanted) + "\n");
    const std::vector<uint8_t>& after = written.at("stats/teams_eng.dat");
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(strategyOf(after, 0), wanted);
    EXPECT_EQ(strategyOf(after, 1), second);
    // The strategy is held in bits 6-8 of the 16-bit word at byte 106 of the record, so changing
    // it can touch no more than the two bytes of that word.
    size_t differing = 0;
    for (size_t i = 0; i < after.size(); ++i) differing += after[i] != before[i];
    EXPECT_LE(differing, 2u);
    // Nothing drawn after the strategy moved: every other file is the same.
    for (const auto& [path, bytes] : drawn) {
        // The teams file is the one meant to differ. Searching backwards from position 0 can match
        // only at the start of the path, which makes this a prefix test.
        if (path.rfind("stats/teams_", 0) == 0) continue;
        // The count is tested first because at() throws for a path that is absent.
        EXPECT_TRUE(written.count(path) && written.at(path) == bytes) << path;
    }

    WorldDescription world;
    std::string error;
    // One step outside 0-3 on either side, a missing number, a team that is not a number, and an
    // extra field after a bar.
    for (const char* line : {"strategy 0 4", "strategy 0 -1", "strategy 0", "strategy x 1", "strategy 0 1 | x"}) {
        EXPECT_FALSE(ParseWorld(std::string(kSmallWorld) + line + "\n", world, error)) << line;
        EXPECT_NE(error.find("strategy TEAM N"), std::string::npos) << line << ": " << error;
    }
    // The small world has 14 teams.
    ASSERT_TRUE(ParseWorld(std::string(kSmallWorld) + "strategy 14 1\n", world, error)) << error;
    WorldFiles files;
    // Ids run from 0 to 13. The parser accepts team 14, and the generator is the one that checks
    // it against the world's teams.
    EXPECT_FALSE(GenerateWorld(world, files, error));
    EXPECT_NE(error.find("team 14, outside the world's teams"), std::string::npos) << error;
}

// The game's path: the sample disc's pack through the file layer.
TEST(StatsWorld, TheSampleDiscLoadsThroughTheFileLayer) {
    // The mount has to come first: both the existence check and the database below read through
    // the file layer.
    test::SampleDisc::Mount();
    ASSERT_TRUE(FileSystem::FileExists("stats/teams_eng.dat"));
    StatsDatabase db;  // reads through the file layer unless told otherwise
    db.SelectDataSet(0, 1);
    db.LoadDataForOutgame();
    EXPECT_EQ(db.NumTeams(), 935);
    EXPECT_EQ(db.GetTeamTeamName(0).Ascii(), "Portmere Athletic");
    EXPECT_TRUE(db.HasUniqueKit(0));
}
