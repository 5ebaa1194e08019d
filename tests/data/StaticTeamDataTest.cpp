#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "StatsWorldFixture.h"
#include "data/PlayerLogName.h"

namespace {

std::string Narrow(const uint16_t* s) {
    std::string out;
    while (*s) out += static_cast<char>(*s++);
    return out;
}

void SetNames(StaticPlayerData& p, int16_t id, const char* first, const char* last) {
    p.playerId = id;
    std::snprintf(p.firstNameAscii, sizeof p.firstNameAscii, "%s", first);
    std::snprintf(p.surnameAscii, sizeof p.surnameAscii, "%s", last);
}

}  // namespace

TEST(StaticTeamData, ListNamesTellTeamMatesApart) {
    StaticTeamData team;
    for (StaticPlayerData& p : team.players) p.playerId = -1;
    SetNames(team.players[0], 10, "Anton", "Berg");
    SetNames(team.players[1], 11, "Alric", "Berg");   // same initial, other second letter
    SetNames(team.players[2], 12, "Tomas", "Vask");
    SetNames(team.players[3], 13, "Ivo", "Vask");     // other initial
    SetNames(team.players[4], 14, "Jonas", "Lind");
    SetNames(team.players[5], 15, "Jonek", "Lind");   // two letters alike
    SetNames(team.players[6], 16, "Solo", "");        // no surname
    SetNames(team.players[7], 17, "Kai", "Mork");
    SetNames(team.players[8], 18, "O", "Holm");       // one letter, a mate of the same initial
    SetNames(team.players[9], 19, "Olaf", "Holm");
    struct Case {
        int16_t id;
        const char* name;
    };
    const Case cases[] = {{10, "An BERG"}, {11, "Al BERG"}, {12, "T VASK"}, {13, "I VASK"},
                          {14, "LIND"},    {15, "LIND"},    {16, "SOLO"},   {17, "MORK"},
                          {18, "O HOLM"},  {19, "Ol HOLM"}};
    char out[64];
    for (const Case& c : cases) {
        ASSERT_TRUE(team.GetPlayerNameById(c.id, out, sizeof out)) << c.id;
        EXPECT_STREQ(out, c.name) << c.id;
    }
    EXPECT_FALSE(team.GetPlayerNameById(99, out, sizeof out));
}

// The logs name a player by surname and id, with as many letters of his
// first name as the game's lists put before the surname.
TEST(StaticTeamData, LogNamesGiveTheSurnameAndIdAndTellTeamMatesApart) {
    StaticTeamData team;
    for (StaticPlayerData& p : team.players) p.playerId = -1;
    team.teamId = 718;
    const uint16_t club[] = {'M', 'i', 'r', 'k', 'm', 'a', 'r', 'k', 0};
    std::memcpy(team.fullName, club, sizeof club);
    SetNames(team.players[0], 10044, "Johan", "Gilsen");
    SetNames(team.players[1], 10045, "Karl", "gilsen");  // surnames compare without regard to case
    SetNames(team.players[2], 12, "Anton", "Berg");
    SetNames(team.players[3], 13, "Alric", "Berg");      // same initial
    SetNames(team.players[4], 14, "Jonas", "Lind");
    SetNames(team.players[5], 15, "Jonek", "Lind");      // two letters alike: nothing tells them apart
    SetNames(team.players[6], 16, "Solo", "");           // no surname
    SetNames(team.players[7], 17, "Kai", "Mork");
    SetNames(team.players[8], 18, "", "");               // no name at all
    const struct {
        int16_t id;
        const char* name;
    } cases[] = {{10044, "J. Gilsen (10044)"}, {10045, "K. gilsen (10045)"}, {12, "An. Berg (12)"},
                 {13, "Al. Berg (13)"},        {14, "Lind (14)"},          {15, "Lind (15)"},
                 {16, "Solo (16)"},            {17, "Mork (17)"},          {18, "player 18"},
                 {99, "player 99"},            {-1, "player -1"}};
    for (const auto& c : cases) EXPECT_EQ(PlayerLogName(&team, c.id), c.name) << c.id;
    EXPECT_EQ(PlayerLogName(nullptr, 10044), "player 10044");
    EXPECT_EQ(TeamLogName(&team, 718), "Mirkmark (718)");
    EXPECT_EQ(TeamLogName(&team, 831), "team 831");  // another team's data
    EXPECT_EQ(TeamLogName(nullptr, 718), "team 718");
}

TEST(StaticTeamData, FullNameAndFormationFlags) {
    StaticPlayerData p;
    const uint16_t first[] = {'E', 'd', 'o', 0}, last[] = {'K', 'a', 'r', 'r', 0};
    uint16_t out[40];
    std::memcpy(p.surname, last, sizeof last);
    p.GetFullName(out, 40);
    EXPECT_EQ(Narrow(out), "Karr");
    std::memcpy(p.firstName, first, sizeof first);
    p.GetFullName(out, 40);
    EXPECT_EQ(Narrow(out), "E Karr");
    p.surname[0] = 0;
    p.GetFullName(out, 40);
    EXPECT_EQ(Narrow(out), "Edo");

    StaticTeamData team;
    team.numDefenders = 4, team.numMidfielders = 4, team.numForwards = 2;
    team.defenderFlags[3] = 2;
    team.midfielderFlags[0] = 3;
    team.forwardFlags[1] = 0;
    EXPECT_EQ(team.GetFormationFlag(0), 1);
    EXPECT_EQ(team.GetFormationFlag(4), 2);
    EXPECT_EQ(team.GetFormationFlag(5), 3);
    EXPECT_EQ(team.GetFormationFlag(10), 0);
}

TEST(StaticTeamData, BuiltFromTheDatabase) {
    LoadedWorld world;
    StatsDatabase& db = world.Load();
    StaticTeamData team;
    db.LoadTeamFullData(0, team);
    EXPECT_EQ(team.teamId, 0);
    EXPECT_EQ(Narrow(team.fullName), "Test Athletic");
    EXPECT_EQ(Narrow(team.shortName), "TAT");
    EXPECT_EQ(team.fullNameId, 0);
    EXPECT_EQ(team.numDefenders + team.numMidfielders + team.numForwards, 10);
    const TeamStats record = db.GetTeamStats(0);
    EXPECT_EQ(team.players[1].playerId, record.squad[1]);
    EXPECT_EQ(team.players[1].shirtNumber, record.GetShirtNumber(1));
    EXPECT_EQ(Narrow(team.players[1].surname), db.GetPlayerSurname(record.squad[1]).Ascii());
    EXPECT_STREQ(team.players[1].surnameAscii, db.GetPlayerSurname(record.squad[1]).Ascii().c_str());
    EXPECT_EQ(team.kits[1], db.GetTeamKeeperHomeKit(0));
    EXPECT_TRUE(team.usesUniqueKit[0]);

    // A renamed team: no short name, so the first 7 characters of the full
    // name; the full name id is -1 as the name is customised.
    ASSERT_TRUE(db.CustomiseFullTeamName(0, NameText::FromAscii("Harbourside").chars));
    StaticTeamData renamed;
    db.LoadTeamFullData(0, renamed);
    EXPECT_EQ(Narrow(renamed.shortName), "Harbour");
    EXPECT_EQ(renamed.fullNameId, -1);
}

// Without its file names (before the first load, after an unload) a team is
// built with an empty one.
TEST(StaticTeamData, ATeamBuiltWithoutTheFileNamesHasNone) {
    LoadedWorld world;
    StatsDatabase& db = world.Load();
    db.UnloadData();
    ASSERT_GT(db.NumTeams(), 0);
    StaticTeamData team;
    std::memset(team.fileName, 'x', sizeof team.fileName);
    db.LoadTeamFullData(1, team);
    EXPECT_STREQ(team.fileName, "");
}
