/*
 * Checks the fixed binary records of the stats files and the small rules attached to them. Byte
 * arrays are written by hand at known offsets, decoded and compared field by field; several are
 * encoded again and must give back the same bytes, which also covers fields not compared by name.
 * The later tests cover packed shirt numbers, ages on a given day, file-name flags, clothing
 * colours and ability names, mostly as tables of cases. Two-byte fields are stored low byte first
 * throughout.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/StatsRecords.h"

// A team record written byte by byte from the record table.
TEST(StatsRecords, TeamRecordDecodesFromItsTableLayout) {
    // Starts as zeros, and zero is a valid id: slots 1 to 24 therefore hold player 0, and an empty
    // slot or missing name has to be written as 0xFFFF, which decodes to -1.
    uint8_t b[TeamStats::kSize] = {};
    b[0] = 0x2A;                 // team id 42
    b[2] = 0x07;                 // full name id 7
    b[4] = 0xFF, b[5] = 0xFF;    // no short name
    b[6] = 0x34, b[7] = 0x12;    // manager surname 0x1234
    b[8] = 0x02;                 // manager first name 2
    b[10] = 1, b[14] = 5;        // manager looks
    b[15] = 9;                   // switch
    b[16] = 0x03, b[17] = 0x01;  // country 259
    b[18] = 0x10, b[19] = 0x00;  // slot 0: player 16
    b[68] = 0xFF, b[69] = 0xFF;  // slot 25 empty
    // word 0: slot 0 number 1, slot 1 number 4, formation flag 2
    const uint16_t w0 = 1 | (4 << 7) | (2 << 14);
    // The word is 1 + 0x200 + 0x8000 = 0x8201, stored as 0x01, 0x82. Two 7-bit shirt numbers fill
    // bits 0-13 and the formation flag bits 14-15.
    b[70] = w0 & 0xFF, b[71] = w0 >> 8;
    const uint16_t kit0 = 0x0123 | (3 << 12);  // outfield home kit 0x123, captain slot 3
    // 0x3123: the kit id takes the low 12 bits and the captain's slot the top four.
    b[96] = kit0 & 0xFF, b[97] = kit0 >> 8;
    const uint16_t w104 = 17 | (5 << 10) | (4 << 13);  // flag 17, option 5, four defenders
    // 0x9411: flag id in bits 0-9, flag option in bits 10-12, defenders in bits 13-15.
    b[104] = w104 & 0xFF, b[105] = w104 >> 8;
    const uint16_t w106 = 4 | (2 << 3) | (6 << 6) | (100 << 9);
    // 0xC994: midfielders 4, forwards 2 and strategy 6 take three bits each from the bottom, and
    // kit option 100 the upper seven.
    b[106] = w106 & 0xFF, b[107] = w106 >> 8;
    const uint16_t w108 = 7 | (0b1010 << 4);
    // 0xA7: the low four bits are the third set-piece taker, and the next ones mark customised
    // kits. 0b1010 sets bits 1 and 3, so kits 1 and 3 are customised and kit 0 is not.
    b[108] = w108 & 0xFF, b[109] = w108 >> 8;

    TeamStats t;
    t.Decode(b);
    EXPECT_EQ(t.teamId, 42);
    EXPECT_EQ(t.fullNameId, 7);
    EXPECT_EQ(t.shortNameId, -1);
    EXPECT_EQ(t.managerSurnameId, 0x1234);
    EXPECT_EQ(t.managerLooks[4], 5);
    EXPECT_EQ(t.countryId, 259);
    EXPECT_EQ(t.squad[0], 16);
    EXPECT_EQ(t.squad[25], -1);
    EXPECT_EQ(t.GetShirtNumber(0), 1);
    EXPECT_EQ(t.GetShirtNumber(1), 4);
    EXPECT_EQ(t.GetFormationFlag(0), 2);
    EXPECT_EQ(t.GetKitId(0), 0x123);
    EXPECT_EQ(t.Captain(), 3);
    EXPECT_EQ(t.FlagId(), 17);
    EXPECT_EQ(t.FlagOption(), 5);
    EXPECT_EQ(t.NumDefenders(), 4);
    EXPECT_EQ(t.NumMidfielders(), 4);
    EXPECT_EQ(t.NumForwards(), 2);
    EXPECT_EQ(t.Strategy(), 6);
    EXPECT_EQ(t.KitOption(), 100);
    EXPECT_EQ(t.SetPieceTaker3(), 7);
    EXPECT_FALSE(t.IsKitCustomised(0));
    EXPECT_TRUE(t.IsKitCustomised(1));
    EXPECT_TRUE(t.IsKitCustomised(3));

    uint8_t again[TeamStats::kSize];
    // The round trip also catches bytes no check above reads, such as the switch in byte 15.
    t.Encode(again);
    EXPECT_EQ(0, std::memcmp(b, again, sizeof b));
}

TEST(StatsRecords, OtherRecordsDecodeFromTheirTableLayouts) {
    const uint8_t p[16] = {1, 0, 2, 0, 3, 0, 0xFF, 0xFF, 9, 0, 10, 0, 0x99, 0x98, 0x01, 0xF8};
    PlayerStats player;
    player.Decode(p);
    EXPECT_EQ(player.firstNameId, 1);
    EXPECT_EQ(player.surnameId, 2);
    EXPECT_EQ(player.likenessId, 3);
    EXPECT_EQ(player.originalIndex, -1);
    EXPECT_EQ(player.playerId, 9);
    EXPECT_EQ(player.abilityId, 10);
    EXPECT_EQ(player.birthDay, 0x9899);
    EXPECT_EQ(player.flags, 0xF801);
    uint8_t out[16];
    player.Encode(out);
    EXPECT_EQ(0, std::memcmp(p, out, 16));
    // The unused flag bits 11-15 do not make two players differ.
    PlayerStats other = player;
    // 0xF801 and 0x0001 differ in bits 11-15 alone. Encoding still wrote those bits back unchanged
    // above; it is the comparison that leaves them out.
    other.flags = 0x0001;
    EXPECT_EQ(player, other);

    uint8_t a[30];
    a[0] = 5, a[1] = 31, a[2] = 0x34, a[3] = 0x21;
    // Ability i holds 3 x i, so the last of the 26, at byte 29, must read 75.
    for (int i = 0; i < 26; ++i) a[4 + i] = static_cast<uint8_t>(i * 3);
    AbilityStats ability;
    ability.Decode(a);
    EXPECT_EQ(ability.position, 5);
    EXPECT_EQ(ability.age, 31);
    EXPECT_EQ(ability.rating, 0x2134);
    EXPECT_EQ(ability.abilities[25], 75);
    // Only the abilities count for equality.
    AbilityStats older = ability;
    older.age = 40;
    older.rating = 1;
    EXPECT_EQ(ability, older);

    uint8_t k[173];
    // Every byte holds its own offset, so a decoded value tells where it was read: colour 1 starts
    // at byte 4, as a colour takes four bytes, and option 12 at byte 172 puts option 0 at byte
    // 160.
    for (int i = 0; i < 173; ++i) k[i] = static_cast<uint8_t>(i);
    SingleKitData kit;
    kit.Decode(k);
    EXPECT_EQ(kit.colours[1].code, 4);
    EXPECT_EQ(kit.colours[1].b, 7);
    EXPECT_EQ(kit.options[12], 172);
    uint8_t kout[173];
    kit.Encode(kout);
    EXPECT_EQ(0, std::memcmp(k, kout, 173));

    // Likeness: unused bits 6-7 of byte 5 and bit 7 of byte 6 do not count.
    const uint8_t l[7] = {12, 1, 2, 3, 4, 0x05, 0x06};
    LikenessStats like, like2;
    like.Decode(l);
    // 0xC5 is 0x05 with bits 6-7 set and 0x86 is 0x06 with bit 7 set, the bits equality passes
    // over.
    const uint8_t l2[7] = {12, 1, 2, 3, 4, 0xC5, 0x86};
    like2.Decode(l2);
    EXPECT_EQ(like.Nationality(), 12);
    EXPECT_EQ(like, like2);
    // Here the extra bit 7 is in byte 4, where it does count, so the two likenesses differ.
    const uint8_t l3[7] = {12, 1, 2, 3, 0x84, 0x05, 0x06};
    like2.Decode(l3);
    EXPECT_FALSE(like == like2);

    const uint8_t s[4] = {0x10, 0x98, 44, 0xFE};
    NewPlayerSeed seed;
    seed.Decode(s);
    EXPECT_EQ(seed.birthDay, 0x9810);
    EXPECT_EQ(seed.nationality, 44);
    // The position is a signed byte: 0xFE is 254 - 256 = -2.
    EXPECT_EQ(seed.position, -2);
}

TEST(StatsRecords, ShirtNumbersAndFormationFlagsKeepTheirNeighbours) {
    TeamStats t;
    // Slots 2 and 3 and formation flag 1 share the second packed word, so each setter must replace
    // its own bits and leave the other two fields as they were.
    t.SetShirtNumber(2, 9);
    t.SetFormationFlag(1, 3);
    t.SetShirtNumber(3, 130);  // 7 bits: 130 keeps 2
    EXPECT_EQ(t.GetShirtNumber(3), 2);
    EXPECT_EQ(t.GetShirtNumber(2), 9);
    EXPECT_EQ(t.GetFormationFlag(1), 3);
    t.SetShirtNumber(26, 5);  // past the squad: nothing
    EXPECT_EQ(t.GetShirtNumber(26), 0);
    EXPECT_EQ(t.GetFormationFlag(11), 1);
    // The last slot, in the upper half of the last word; slot 24 in the lower half must stay 0.
    t.SetShirtNumber(25, 99);
    EXPECT_EQ(t.GetShirtNumber(25), 99);
    EXPECT_EQ(t.GetShirtNumber(24), 0);
}

TEST(StatsRecords, AgeOnADay) {
    struct Case {
        int by, bm, bd;  // birth date
        int y, m, d;     // the day
        int age;
    };
    // The age is the difference in years, less one while the birthday is still to come: 2006 -
    // 1985 = 21, but 20 on 14 June. In the last row 1999 is raised to 2002, giving 22 rather than
    // 19.
    const Case cases[] = {
        {1985, 6, 15, 2006, 6, 14, 20},  // the day before the birthday
        {1985, 6, 15, 2006, 6, 15, 21},  // on the birthday
        {1985, 12, 31, 2006, 1, 1, 20},
        {2006, 3, 1, 2006, 9, 1, 0},     // the first year counts 0
        {2006, 3, 1, 2007, 2, 28, 0},
        {2006, 3, 1, 2007, 3, 1, 1},
        {2008, 1, 1, 2006, 9, 1, 0},     // born after the day: never negative
        {1980, 1, 1, 1999, 1, 1, 22},    // an early day counts as 2002-10-01
    };
    for (const Case& c : cases) {
        PlayerStats p;
        p.birthDay = static_cast<uint16_t>(DateToDayNumber(c.by, c.bm, c.bd));
        EXPECT_EQ(p.GetAge(static_cast<uint16_t>(DateToDayNumber(c.y, c.m, c.d))), c.age)
            << c.by << "-" << c.bm << "-" << c.bd << " on " << c.y << "-" << c.m << "-" << c.d;
    }
    // The game's one calendar: 1 January 1900 is day 1.
    EXPECT_EQ(DateToDayNumber(2002, 10, 1), 37529u);
    EXPECT_EQ(DateToDayNumber(1900, 1, 1), 1u);
    // The inverse conversion: 1 October 2006 lies 1461 days after day 37529, at 38990, so 38988 is
    // 29 September.
    const CalendarDate d = DayNumberToDate(38988);
    EXPECT_EQ(d.year, 2006);
    EXPECT_EQ(d.month, 9);
    EXPECT_EQ(d.day, 29);
}

TEST(StatsRecords, FileNameFlags) {
    struct Case {
        const char* uniqueKit;
        bool kitMaker, international;
        uint8_t flags;
    };
    // BADGE is bit 1 and SPONSOR bit 2, and both together give 3. A kit maker gives 6, which
    // already contains the sponsor's 2, so SPONSOR adds nothing to it. An unknown word counts as
    // none.
    const Case cases[] = {
        {"SPONSOR", true, false, 6}, {nullptr, false, true, 1},  {"BADGE", false, false, 1},
        {"SPONSOR", false, false, 2}, {"BADGE_AND_SPONSOR", false, false, 3}, {nullptr, true, false, 6},
        {"OTHER", false, false, 0},   {nullptr, false, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TeamFileNameFlags(c.uniqueKit, c.kitMaker, c.international), c.flags)
            << (c.uniqueKit ? c.uniqueKit : "-") << c.kitMaker << c.international;
}

TEST(StatsRecords, ManagerClothingColours) {
    // Validity belongs to the pair, not to either number alone: 3 is accepted with 0 and refused
    // with 1.
    EXPECT_TRUE(TeamStats::IsValidManagerClothingColour(3, 0));
    EXPECT_FALSE(TeamStats::IsValidManagerClothingColour(4, 4));
    EXPECT_TRUE(TeamStats::IsValidManagerClothingColour(2, 5));
    EXPECT_FALSE(TeamStats::IsValidManagerClothingColour(3, 1));
    EXPECT_FALSE(TeamStats::IsValidManagerClothingColour(0, 6));
}

// The tuning documents name abilities by their display names, in record order.
TEST(StatsRecords, AbilityDisplayNames) {
    struct Case {
        const char* name;
        int index;
    };
    // The match is exact: a lower-case letter, an underscore or a trailing blank gives -1, and so
    // do an empty and a null name.
    const Case cases[] = {
        {"Stamina", 0},   {"BallControl", 4}, {"WorkRate", 14}, {"DecisionMaking", 18}, {"CrossCatching", 25},
        {"stamina", -1},  {"WORK_RATE", -1},  {"Handling ", -1}, {"", -1},              {nullptr, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AbilityStats::FindDisplayName(c.name), c.index) << (c.name ? c.name : "(null)");
    // Finding each name at its own index also proves that no two abilities share a display name,
    // since one of the pair would come back with the other's index.
    for (int i = 0; i < kNumAbilities; ++i) EXPECT_EQ(AbilityStats::FindDisplayName(AbilityStats::DisplayName(i)), i);
    EXPECT_EQ(AbilityStats::DisplayName(-1), nullptr);
    EXPECT_EQ(AbilityStats::DisplayName(kNumAbilities), nullptr);
}
