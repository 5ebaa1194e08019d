/*
 * Checks the overlay of customised records that StatsDatabase lays over the data from its files.
 * The first tests drive a CustomisationBuffer directly and pin down entry sizes, byte layout and
 * capacity. The others edit through the Customise calls, read back through the getters and look at
 * the overlay's used length to see which entries were kept. Saved overlays travel as one byte
 * vector from SerialiseCustomisations to DeserialiseCustomisations, and some tests write entries
 * into that vector by hand to reach states the Customise calls would not produce. Removal takes
 * two steps: FindCustomisation selects an entry and RemoveCustomisation, which has no argument,
 * acts on it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "StatsWorldFixture.h"
#include "platform/ByteOrder.h"

using namespace Customisation;

namespace {

// Name entries have no fixed size; it comes from these four values in the order team, short team,
// first name, surname. With the 6-byte header they give the 70, 22, 38 and 46 bytes expected of
// those types in the size table.
CustomisationBuffer& WithNames(CustomisationBuffer& buffer) {
    buffer.SetNameSizes({64, 16, 32, 40});
    return buffer;
}

}  // namespace

// An overlay entry written byte by byte from the buffer's table.
TEST(CustomisationBuffer, EntryLayoutAndSizes) {
    CustomisationBuffer buffer;
    WithNames(buffer);
    struct Case {
        uint16_t type;
        uint32_t entryBytes;
    };
    // Sizes include the 6-byte header, so a team record is 110 bytes of data and a player record
    // 16. Types 0, 12 and kEnd have no data, which leaves the bare header of 6.
    const Case cases[] = {{kTeam, 116}, {kPlayer, 22}, {kTeamName, 70}, {kShortTeamName, 22}, {kFirstName, 38},
                          {kSurname, 46}, {kAbility, 36}, {kLikeness, 14}, {kKit, 180}, {kFlag, 38},
                          {kNewPlayer, 10}, {0, 6}, {12, 6}, {kEnd, 6}};
    for (const Case& c : cases) EXPECT_EQ(Customisation::kEntryHeaderSize + buffer.DataLength(c.type), c.entryBytes) << c.type;

    const uint8_t seed[4] = {0x10, 0x98, 7, 3};
    ASSERT_TRUE(buffer.Append(kNewPlayer, 0x1234, 0x0042, seed));
    // Type, id and sub id are each stored low byte first, so 0x1234 becomes 0x34, 0x12. The four
    // data bytes follow unchanged, and the 0xFF pair after them shows where the entries stop. That
    // pair is not counted in the used length of 10.
    const uint8_t expected[12] = {11, 0, 0x34, 0x12, 0x42, 0, 0x10, 0x98, 7, 3, 0xFF, 0xFF};
    EXPECT_EQ(0, std::memcmp(buffer.Bytes() + kEntryAreaStart, expected, sizeof expected));
    EXPECT_EQ(buffer.UsedLength(), 10u);
    EXPECT_EQ(kEntryAreaStart, 2136u);
}

TEST(CustomisationBuffer, AnEntryNeedsRoomForItsHeaderToo) {
    CustomisationBuffer buffer;
    WithNames(buffer);
    uint8_t team[TeamStats::kSize] = {};
    // 115 free bytes would hold the 110 bytes of team data but not the header as well, so the
    // append must fail and leave the free count alone. At 116 the entry fits exactly and nothing
    // is left over for an end marker.
    buffer.SetUsedLength(kEntryAreaSize - 115);
    EXPECT_FALSE(buffer.Append(kTeam, 1, 0xFFFF, team));
    EXPECT_EQ(buffer.FreeBytes(), 115u);
    buffer.SetUsedLength(kEntryAreaSize - 116);
    EXPECT_TRUE(buffer.Append(kTeam, 1, 0xFFFF, team));
    EXPECT_EQ(buffer.FreeBytes(), 0u);
}

TEST(CustomisationBuffer, CamFaceSlots) {
    CustomisationBuffer buffer;
    buffer.ClearCamFaces();
    for (int16_t p = 0; p < 100; ++p) ASSERT_TRUE(buffer.AddCamFacePlayer(p, "face_long_name"));
    // All 100 slots are taken, so a further player is refused until one is removed. The last check
    // adds the same player again after slot 42's owner has gone, which proves that a freed slot is
    // reused.
    EXPECT_FALSE(buffer.AddCamFacePlayer(100, "x"));
    EXPECT_STREQ(buffer.GetCamFaceFilename(42), "face_long");  // 9 characters and the terminator
    buffer.RemoveCamFacePlayer(42);
    EXPECT_EQ(buffer.GetCamFaceFilename(42), nullptr);
    EXPECT_TRUE(buffer.AddCamFacePlayer(100, "x"));
}

TEST(Customisation, EqualRecordsLeaveTheOverlayAndRepeatsOverwrite) {
    LoadedWorld world;
    StatsDatabase& db = world.Load();
    const TeamStats team = db.GetTeamStats(3);
    // Storing a record equal to the current one succeeds but writes no entry and does not mark the
    // data as changed. A true result therefore does not mean that the overlay grew.
    EXPECT_TRUE(db.CustomiseTeamStats(3, team));
    EXPECT_EQ(db.Overlay().UsedLength(), 0u);
    EXPECT_FALSE(db.CustomisationsChanged());

    const int16_t player = team.squad[4];
    PlayerStats p = db.GetPlayerStats(player);
    p.birthDay = static_cast<uint16_t>(p.birthDay + 1);
    ASSERT_TRUE(db.CustomisePlayerStats(3, player, p));
    p.birthDay = static_cast<uint16_t>(p.birthDay + 1);
    ASSERT_TRUE(db.CustomisePlayerStats(3, player, p));
    // Two edits of one player leave a single entry of 6 + 16 bytes, because the second overwrites
    // the first instead of being appended.
    EXPECT_EQ(db.Overlay().UsedLength(), 22u);
    EXPECT_EQ(db.GetPlayerStats(player).birthDay, p.birthDay);
    // A record carrying another id is stored under the player's own, so the
    // saved buffer stays loadable.
    p.playerId = 0;
    // Flipping a flag bit gives the record a real change besides its wrong id.
    p.flags ^= 2;
    ASSERT_TRUE(db.CustomisePlayerStats(3, player, p));
    EXPECT_EQ(db.GetPlayerStats(player).playerId, player);
    EXPECT_TRUE(db.CustomisationsChanged());
    // Team 3 is listed although only a player record was stored: the team passed with a player
    // edit is the one that gets marked.
    EXPECT_EQ(db.GetCustomisedTeamsList(), std::set<int16_t>{3});

    // A first name equal to the current one (in capitals, trailing spaces
    // ignored) is refused.
    NameText same = db.GetPlayerFirstName(player);
    // Subtracting 32 turns a small ASCII letter into its capital, for example 97 ('a') into 65
    // ('A'). Other characters stay as they are.
    for (uint16_t& c : same.chars)
        if (c >= 'a' && c <= 'z') c = static_cast<uint16_t>(c - 32);
    int n = 0;
    while (same.chars[n]) ++n;
    // The space takes the terminator's place, so this relies on the name being shorter than its
    // array and on a zero following it.
    same.chars[n] = ' ';
    EXPECT_FALSE(db.CustomiseFirstName(3, player, same.chars));

    SingleKitData kit = db.GetTeamOutfieldAwayKit(3);
    kit.options[5] ^= 1;
    // Kit index 2 is the outfield away kit, the one read just above and compared again at the end
    // of the test.
    ASSERT_TRUE(db.CustomiseSingleKitData(3, 2, kit));
    LikenessStats like = db.GetPlayerLikenessStats(player);
    like.bytes[2] ^= 1;
    ASSERT_TRUE(db.CustomiseLikenessStats(3, player, like));
    // One player, one kit and one likeness entry. A first name entry would have added 38 bytes, so
    // the sum also shows that the refused name left nothing behind.
    EXPECT_EQ(db.Overlay().UsedLength(), 22u + 180u + 14u);
    EXPECT_EQ(db.GetTeamOutfieldAwayKit(3), kit);
}

TEST(Customisation, NewNamesTakeTheNextIdsAndRemovalRenumbers) {
    LoadedWorld world;
    StatsDatabase& db = world.Load();
    const int fileFirst = db.NumFirstNames();
    const TeamStats team = db.GetTeamStats(1);
    const int16_t a = team.squad[1], b = team.squad[2];
    ASSERT_TRUE(db.CustomiseFirstName(1, a, NameText::FromAscii("Zyxa").chars));
    ASSERT_TRUE(db.CustomiseFirstName(1, b, NameText::FromAscii("Zyxb").chars));
    // New names are numbered straight on from the file's names: Zyxa gets fileFirst and Zyxb
    // fileFirst + 1. The search below finds Zyxb by its capitals, so lookup ignores case.
    EXPECT_EQ(db.NumFirstNames(), fileFirst + 2);
    EXPECT_EQ(db.GetPlayerFirstName(b).Ascii(), "Zyxb");
    EXPECT_EQ(db.FindFirstName(NameText::FromAscii("ZYXB").chars), fileFirst + 1);

    // The first new name is still used: its removal is refused.
    ASSERT_TRUE(db.FindCustomisation(kFirstName, fileFirst));
    EXPECT_FALSE(db.RemoveCustomisation());
    // Once unused it goes, and the higher name and its user move down.
    ASSERT_TRUE(db.CustomiseFirstName(1, a, db.GetFirstName(0).chars));
    ASSERT_TRUE(db.FindCustomisation(kFirstName, fileFirst));
    EXPECT_TRUE(db.RemoveCustomisation());
    EXPECT_EQ(db.NumFirstNames(), fileFirst + 1);
    // Zyxb moved from fileFirst + 1 to fileFirst, and b's record had to be changed with it.
    // Without that b would point one past the last name.
    EXPECT_EQ(db.GetPlayerStats(b).firstNameId, fileFirst);
    EXPECT_EQ(db.GetPlayerFirstName(b).Ascii(), "Zyxb");
}

TEST(Customisation, CreatedPlayersAreRenumberedWhenOneIsRemoved) {
    LoadedWorld world;
    StatsDatabase& db = world.Load();
    const int filePlayers = db.NumPlayers();
    const int16_t source = db.GetTeamStats(0).squad[5];
    // The arguments are the team, the player to copy and the squad slot to fill. Created players
    // take the ids after the file's players, so slots 24 and 25 receive filePlayers and
    // filePlayers + 1.
    ASSERT_TRUE(db.InsertNewPlayerIntoTeam(0, source, 24));
    ASSERT_TRUE(db.InsertNewPlayerIntoTeam(0, source, 25));
    EXPECT_EQ(db.NumPlayers(), filePlayers + 2);
    TeamStats team = db.GetTeamStats(0);
    EXPECT_EQ(team.squad[24], filePlayers);
    EXPECT_EQ(team.squad[25], filePlayers + 1);
    EXPECT_NE(team.GetShirtNumber(25), 0);
    // The copy refers to its source's ability set and does not get one of its own.
    EXPECT_EQ(db.GetPlayerStats(filePlayers + 1).abilityId, db.GetPlayerStats(source).abilityId);

    ASSERT_TRUE(db.FindCustomisation(kPlayer, filePlayers));
    ASSERT_TRUE(db.RemoveCustomisation());
    EXPECT_EQ(db.NumPlayers(), filePlayers + 1);
    team = db.GetTeamStats(0);
    // With the first created player gone, the second moves down from filePlayers + 1 to
    // filePlayers. Both the squad slot and the id inside his record must follow, since a saved
    // player record whose id differs from its entry is refused on loading.
    EXPECT_EQ(team.squad[25], filePlayers);
    EXPECT_EQ(db.GetPlayerStats(filePlayers).playerId, filePlayers);
}

TEST(Customisation, ClearingEmptiesTheEntryAreaAndTheTeamFlags) {
    LoadedWorld world;
    StatsDatabase& db = world.Load();
    TeamStats team = db.GetTeamStats(4);
    team.word106 ^= 0x0200;
    ASSERT_TRUE(db.CustomiseTeamStats(4, team));
    ASSERT_TRUE(db.CustomiseFullTeamName(4, NameText::FromAscii("Renamed Town").chars));
    // A new full name drops the team's short name, and -1 stands for none.
    EXPECT_EQ(db.GetTeamStats(4).shortNameId, -1);
    db.ClearCustomisations();
    const std::vector<uint8_t> bytes = db.SerialiseCustomisations();
    // Cleared bytes differ by area: team flags go to 0, while the entry area is filled with 0xFF,
    // which reads as the end of the entries.
    for (uint32_t i = 0; i < kTeamFlagsSize; ++i) ASSERT_EQ(bytes[i], 0) << i;
    for (uint32_t i = kEntryAreaStart; i < kBufferSize; ++i) ASSERT_EQ(bytes[i], 0xFF) << i;
    EXPECT_FALSE(db.CustomisationsChanged());
}

TEST(Customisation, DeletingACustomisedTeamRemovesItsEntries) {
    LoadedWorld world;
    StatsDatabase& db = world.Load();
    const int16_t player = db.GetTeamStats(2).squad[3];
    ASSERT_TRUE(db.CustomiseSurname(2, player, NameText::FromAscii("Qwerton").chars));
    AbilityStats ability = db.GetPlayerAbilityStats(player);
    ability.abilities[0] = static_cast<uint8_t>(ability.abilities[0] ^ 1);
    ASSERT_TRUE(db.CustomiseAbilityStats(2, player, ability));
    ASSERT_TRUE(db.CustomiseFullTeamName(2, NameText::FromAscii("Other Name").chars));
    ASSERT_GT(db.Overlay().UsedLength(), 0u);
    EXPECT_TRUE(db.DeleteCustomisedTeam(2));
    // The surname and ability edits belong to a player, yet they go with the team because they
    // were made under team 2. The surname count falls back to the number in the file header.
    EXPECT_EQ(db.Overlay().UsedLength(), 0u);
    EXPECT_TRUE(db.GetCustomisedTeamsList().empty());
    EXPECT_EQ(db.NumSurnames(), db.Header()[StatsHeader::NUM_SURNAMES]);
}

TEST(Customisation, ASavedOverlayRoundTripsThroughAFreshDatabase) {
    // Both worlds are built from the same files, so the ids in the saved buffer mean the same
    // records in each.
    WorldFiles files = GenerateSmallWorld();
    LoadedWorld first(files);
    StatsDatabase& db = first.Load();
    const int16_t player = db.GetTeamStats(1).squad[6];
    ASSERT_TRUE(db.CustomiseSurname(1, player, NameText::FromAscii("Saveson").chars));
    LayerData flag = db.GetTeamFlagData(1);
    flag.colours[3].g ^= 0x40;
    ASSERT_TRUE(db.CustomiseFlag(1, flag));
    ASSERT_TRUE(db.AddCamFacePlayer(player, "cam01"));
    NewPlayerSeed seed{38000, 1, 5};
    ASSERT_TRUE(db.CustomiseNewPlayer(1, db.GetTeamStats(1).squad[7], 3, seed));
    const std::vector<uint8_t> saved = db.SerialiseCustomisations();
    ASSERT_EQ(saved.size(), kBufferSize);

    LoadedWorld second(files);
    StatsDatabase& other = second.Load();
    ASSERT_TRUE(other.DeserialiseCustomisations(saved.data(), saved.size()));
    // Unloading and loading again shows that the overlay outlives the tables and is applied to
    // freshly read data.
    other.UnloadData();
    other.LoadDataForOutgame();
    EXPECT_EQ(other.GetPlayerSurname(player).Ascii(), "Saveson");
    EXPECT_EQ(other.GetTeamFlagData(1), flag);
    EXPECT_STREQ(other.GetPlayerCamFaceFilename(player), "cam01");
    // The replaced player must come out identical in both databases, so building him may depend
    // only on what is saved and on the files.
    EXPECT_EQ(other.GetPlayerStats(db.GetTeamStats(1).squad[7]), db.GetPlayerStats(db.GetTeamStats(1).squad[7]));
    EXPECT_EQ(other.GetCustomisedTeamsList(), std::set<int16_t>{1});
    // Saving again gives the same bytes, so neither taking the buffer nor the reload alters the
    // overlay.
    EXPECT_EQ(other.SerialiseCustomisations(), saved);
}

TEST(Customisation, ANewAbilitySetKeepsItsSourceThroughAReload) {
    LoadedWorld world;
    StatsDatabase& db = world.Load();
    const uint16_t fileSets = static_cast<uint16_t>(db.NumAbilitySets());
    const int16_t source = db.GetTeamStats(0).squad[5];
    const uint16_t sourceSet = db.GetPlayerStats(source).abilityId;
    // The ability id passed is one past the file's last set. CustomiseAbilityStats below supplies
    // the contents for that id.
    const int created = db.AddNewPlayerStats(db.GetPlayerStats(source), db.GetPlayerStats(source).likenessId, fileSets);
    ASSERT_GE(created, 0);
    ASSERT_TRUE(db.AddCamFacePlayer(source, "cam02"));
    AbilityStats ability = db.GetAbilityStats(sourceSet);
    ability.abilities[0] = static_cast<uint8_t>(ability.abilities[0] ^ 1);
    ASSERT_TRUE(db.CustomiseAbilityStats(0, static_cast<int16_t>(created), ability));
    const int32_t entry = db.Overlay().Find(kAbility, fileSets);
    ASSERT_GE(entry, 0);
    // The entry's sub id records which set the new one was made from. The reload needs it to give
    // the new set the same original rating as its source.
    EXPECT_EQ(db.Overlay().SubIdAt(static_cast<uint32_t>(entry)), sourceSet);

    db.UnloadData();
    db.LoadDataForOutgame();
    EXPECT_EQ(db.NumPlayers(), created + 1);
    EXPECT_EQ(db.NumAbilitySets(), fileSets + 1);
    EXPECT_EQ(db.GetAbilityStats(fileSets), ability);
    EXPECT_EQ(db.GetOriginalStatsRating(fileSets), db.GetOriginalStatsRating(sourceSet));
    EXPECT_STREQ(db.GetPlayerCamFaceFilename(source), "cam02");

    // A saved set with no usable source loses only its rating copy.
    std::vector<uint8_t> saved = db.SerialiseCustomisations();
    // Offset 4 in an entry is the sub id, after two bytes each of type and id. Writing 0xFFFF
    // there takes the source away but leaves the abilities intact.
    platform::WriteU16LE(&saved[kEntryAreaStart + static_cast<uint32_t>(db.Overlay().Find(kAbility, fileSets)) + 4], 0xFFFF);
    ASSERT_TRUE(db.DeserialiseCustomisations(saved.data(), saved.size()));
    EXPECT_EQ(db.NumAbilitySets(), fileSets + 1);
    EXPECT_EQ(db.GetAbilityStats(fileSets), ability);
    EXPECT_STREQ(db.GetPlayerCamFaceFilename(source), "cam02");
}

TEST(Customisation, AnOverlayLoadedBeforeTheFirstLoadIsApplied) {
    WorldFiles files = GenerateSmallWorld();
    LoadedWorld first(files);
    StatsDatabase& db = first.Load();
    TeamStats team = db.GetTeamStats(5);
    team.managerLooks[2] = 42;
    ASSERT_TRUE(db.CustomiseTeamStats(5, team));
    const std::vector<uint8_t> saved = db.SerialiseCustomisations();

    LoadedWorld second(files);
    // Only the data set is selected here; nothing is loaded yet. The buffer must be accepted
    // without the tables and held until LoadDataForOutgame applies it.
    second.db->SelectDataSet(0, 1);
    ASSERT_TRUE(second.db->DeserialiseCustomisations(saved.data(), saved.size()));
    second.db->LoadDataForOutgame();
    EXPECT_TRUE(second.db->AreCustomisationsApplied());
    EXPECT_EQ(second.db->GetTeamStats(5).managerLooks[2], 42);
}

TEST(Customisation, APlayerEntryBeyondTheFileRaisesThePlayerCount) {
    LoadedWorld world;
    StatsDatabase& db = world.Load();
    const int filePlayers = db.NumPlayers();
    std::vector<uint8_t> saved = db.SerialiseCustomisations();
    PlayerStats p = db.GetPlayerStats(0);
    // The id in the record has to match the id in the entry header, or the buffer would be
    // refused.
    p.playerId = static_cast<int16_t>(filePlayers + 100);
    uint8_t* entry = saved.data() + kEntryAreaStart;
    platform::WriteU16LE(entry, kPlayer);
    platform::WriteU16LE(entry + 2, static_cast<uint16_t>(filePlayers + 100));
    platform::WriteU16LE(entry + 4, 0);
    p.Encode(entry + 6);
    ASSERT_TRUE(db.DeserialiseCustomisations(saved.data(), saved.size()));
    // The count is the highest id plus one: id filePlayers + 100 gives filePlayers + 101. Unlike
    // new names, player ids may leave a gap. The shared count in StatsCounts must agree.
    EXPECT_EQ(db.NumPlayers(), filePlayers + 101);
    EXPECT_EQ(StatsCounts::NumTotalPlayers, filePlayers + 101);
}

// A buffer from a memory card is outside input: any entry that does not
// hold together refuses the whole buffer.
TEST(Customisation, ACorruptOverlayIsRefusedWhole) {
    LoadedWorld world;
    StatsDatabase& db = world.Load();
    const TeamStats discTeam = db.GetTeamStats(0);
    const int filePlayers = db.NumPlayers();
    const int fileFirst = db.NumFirstNames();

    // A good entry first, so a refusal visibly drops it too.
    std::vector<uint8_t> good = db.SerialiseCustomisations();
    TeamStats changed = discTeam;
    changed.managerLooks[1] = 99;
    // Sets the first of the team flags, so the later check for an empty team list can only pass if
    // a refusal clears the flags too.
    good[0] = 1;
    platform::WriteU16LE(&good[kEntryAreaStart], kTeam);
    platform::WriteU16LE(&good[kEntryAreaStart + 2], 0);
    platform::WriteU16LE(&good[kEntryAreaStart + 4], 0xFFFF);
    changed.Encode(&good[kEntryAreaStart + 6]);
    const uint32_t next = kEntryAreaStart + 116;

    struct Case {
        const char* what;
        uint16_t type, id;
        int player;  // player record's id field (type 2), -1 for none
    };
    // Ids start at 0, so each count used as an id is the first one out of range. A player id of
    // 0x7FFF would need a count of 32768, one more than int16_t holds. With no other name entries,
    // the only new first name id that would be accepted is fileFirst, so both 0 and fileFirst + 1
    // fail.
    const Case cases[] = {
        {"unknown type", 12, 0, -1},
        {"type 0", 0, 0, -1},
        {"player id 0x7FFF overflows the count", kPlayer, 0x7FFF, 0x7FFF},
        {"new player id 0x7FFF", kNewPlayer, 0x7FFF, -1},
        {"player record with another id", kPlayer, 5, 6},
        {"team past the teams", kTeam, static_cast<uint16_t>(db.NumTeams()), -1},
        {"kit past the kits", kKit, static_cast<uint16_t>(db.NumKits()), -1},
        {"flag past the flags", kFlag, static_cast<uint16_t>(db.NumFlags()), -1},
        {"first name inside the table", kFirstName, 0, -1},
        {"first name leaving a gap", kFirstName, static_cast<uint16_t>(fileFirst + 1), -1},
        {"ability set past the ratings", kAbility, 24310, -1},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        platform::WriteU16LE(&bad[next], c.type);
        platform::WriteU16LE(&bad[next + 2], c.id);
        platform::WriteU16LE(&bad[next + 4], 0);
        std::memset(&bad[next + 6], 0, 40);
        // The record's id sits 8 bytes into the player data, after the 6-byte header. For 0x7FFF
        // it is set equal to the entry's id, so the mismatch rule cannot be what refuses that
        // case.
        if (c.player >= 0) platform::WriteU16LE(&bad[next + 6 + 8], static_cast<uint16_t>(c.player));
        EXPECT_FALSE(db.DeserialiseCustomisations(bad.data(), bad.size())) << c.what;
        EXPECT_EQ(db.Overlay().UsedLength(), 0u) << c.what;
        EXPECT_EQ(db.NumPlayers(), filePlayers) << c.what;
        EXPECT_TRUE(db.GetCustomisedTeamsList().empty()) << c.what;
        // The final check of this test reads the good entry's 99 with this flag off, so a good
        // entry left behind by a refusal would show up here in the same way.
        db.SetCustomisationsApplied(false);
        EXPECT_EQ(db.GetTeamStats(0), discTeam) << c.what;
        db.SetCustomisationsApplied(true);
    }
    // An entry running past the end of the buffer.
    std::vector<uint8_t> overrun = good;
    // Headers are placed 116 bytes apart, the size of a team entry, so a reader steps from one to
    // the next until it reaches the end of the buffer.
    for (uint32_t at = next; at + 6 <= kBufferSize; at += 116) {
        platform::WriteU16LE(&overrun[at], kTeam);
        platform::WriteU16LE(&overrun[at + 2], 1);
    }
    EXPECT_FALSE(db.DeserialiseCustomisations(overrun.data(), overrun.size()));
    // An unterminated CamFace name.
    std::vector<uint8_t> face = good;
    platform::WriteS16LE(&face[kTeamFlagsSize], 3);
    // Fills the first slot's whole name field, so there is no room left for a terminator.
    std::memset(&face[kTeamFlagsSize + 2], 'a', kCamFaceNameSize);
    EXPECT_FALSE(db.DeserialiseCustomisations(face.data(), face.size()));
    EXPECT_FALSE(db.HasPlayerGotCamFace(3));
    // The wrong size is refused before anything changes.
    EXPECT_FALSE(db.DeserialiseCustomisations(good.data(), good.size() - 1));
    // The good buffer itself is taken.
    EXPECT_TRUE(db.DeserialiseCustomisations(good.data(), good.size()));
    db.SetCustomisationsApplied(false);
    EXPECT_EQ(db.GetTeamStats(0).managerLooks[1], 99);
}
