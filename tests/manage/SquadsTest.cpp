// The squads of a match: the formation catalogue and settings, line-ups,
// ratings and set-piece roles, exchanges in and out of game, and the
// substitutions, injuries and lost players of a match.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/teamplay/FormationCatalogue.h"
#include "data/MatchData.h"
#include "data/StaticTeamData.h"
#include "data/StatsRatings.h"
#include "manage/match/MatchAdmin.h"
#include "manage/match/MatchManager.h"
#include "manage/season/SeasonStatistics.h"
#include "menu/Menu.h"
#include "scene/SquadSceneCalls.h"
#include "tests/manage/ManageFixture.h"

namespace {

// Formations and layouts given as (d, m, a) and (third, size, flags...).
std::string FormationsDoc(const std::vector<std::vector<int>>& formations) {
    // Each inner vector is read at indexes 0 to 2 without a check, so a row needs at least three
    // numbers: {4, 3, 3} becomes DEFENCE 4, MIDFIELD 3, ATTACK 3.
    std::string text = "<FORMATIONS>";
    for (const auto& f : formations)
        text += "<FORMATION><DEFENCE>" + std::to_string(f[0]) + "</DEFENCE><MIDFIELD>" + std::to_string(f[1]) +
                "</MIDFIELD><ATTACK>" + std::to_string(f[2]) + "</ATTACK></FORMATION>";
    return text + "</FORMATIONS>";
}

// A row is third, size, then one FLAG element for each remaining number, so {1, 3, 1, 0, 2} gives
// third 1, size 3 and flags 1, 0, 2. The size is written as given and not compared with the number
// of flags.
std::string LayoutsDoc(const std::vector<std::vector<int>>& layouts) {
    std::string text = "<SUBFORMATIONS>";
    for (const auto& l : layouts) {
        text += "<SUBFORMATION><THIRD>" + std::to_string(l[0]) + "</THIRD><SIZE>" + std::to_string(l[1]) +
                "</SIZE><FLAGS>";
        for (size_t i = 2; i < l.size(); ++i) text += "<FLAG>" + std::to_string(l[i]) + "</FLAG>";
        text += "</FLAGS></SUBFORMATION>";
    }
    return text + "</SUBFORMATIONS>";
}

// Several tests lean on these rows. Midfield threes have exactly two layouts, which is why the
// cycling test can step from one to the other and back; a third would break it. The rows with
// flags 1, 0, 2 and 1, 1, 1, 1 are the ones the flag tests look up.
const std::vector<std::vector<int>> kLayouts = {
    {0, 3, 0, 0, 0},       {0, 4, 0, 0, 0, 0},    {0, 5, 0, 0, 0, 0, 0}, {1, 2, 0, 0},
    {1, 3, 0, 0, 0},       {1, 4, 0, 0, 0, 0},    {1, 5, 0, 0, 0, 0, 0}, {2, 1, 0},
    {2, 2, 0, 0},          {2, 3, 0, 0, 0},       {1, 3, 1, 0, 2},       {1, 4, 1, 1, 1, 1},
};

// Replaces the catalogue for the running test. A test that reads another one looks its formations
// up again afterwards instead of using pointers found earlier.
void ReadCatalogue(const std::vector<std::vector<int>>& formations,
                   const std::vector<std::vector<int>>& layouts = kLayouts) {
    const test::Document f(FormationsDoc(formations));
    const test::Document s(LayoutsDoc(layouts));
    ReadFormations(f.Root(), s.Root(), "test formations");
}

// The order counts: the cycling test takes index 0 (4-4-2) and index 7 (4-2-4) as the two ends,
// and counts that match no entry fall back to index 0.
const std::vector<std::vector<int>> kEight = {{4, 4, 2}, {4, 3, 3}, {4, 5, 1}, {5, 4, 1},
                                              {3, 5, 2}, {5, 3, 2}, {3, 4, 3}, {4, 2, 4}};

// A squad of 18 with ids 100 on: keeper, four defenders (inner 1, outer 2),
// four midfielders, two forwards, then a bench of keeper, defender,
// midfielder, forwards.
const int kCodes[18] = {0, 2, 1, 1, 2, 3, 4, 4, 3, 5, 5, 0, 1, 4, 5, 5, 3, 2};

// Every test starts out of game with two identical computer teams in 4-4-2, all abilities at 50.
// Ratings therefore tie until a test raises one, which makes the expected choice plain. Tests of
// match behaviour call KickOff first, after setting the match options they need.
class Squads : public ::testing::Test {
protected:
    void SetUp() override {
        // The catalogue has to be there before SetTeam at the end, because SetTeam looks up the
        // formation that fits the team's line counts.
        ReadCatalogue(kEight);
        StatsWeightings::Clear();
        gMatchData.ResetValues();
        // With no controller on either side both teams are run by the computer. The tactical
        // change test puts controller 0 on side 0 to make that team human.
        for (int c = 0; c < MatchData::kNumControllers; ++c) gMatchData.SetControllerSide(c, MatchData::kSideNotPlaying);
        gMatchData.squadSize = 16;
        gMatchData.startingPlayers = 11;
        gMatchData.matchType = 1;
        gMatchAdmin.Initialise(MatchAdmin::kFriendlyFixture);
        SquadScene::ClearCalls();
        for (int side = 0; side < 2; ++side) {
            StaticTeamData& team = gMatchData.Team(side);
            team.teamId = int16_t(side);
            team.numDefenders = 4, team.numMidfielders = 4, team.numForwards = 2;
            // 0xFF is -1 when read as a signed byte, the same value the tests put in the unused
            // places of a ThirdFlags array.
            for (uint8_t& f : team.defenderFlags) f = 0xFF;
            for (uint8_t& f : team.midfielderFlags) f = 0xFF;
            for (uint8_t& f : team.forwardFlags) f = 0xFF;
            team.captain = team.penaltyTaker = team.setPieceTaker0 = team.setPieceTaker2 = team.setPieceTaker3 = 0;
            for (int i = 0; i < kNumSquadSlots; ++i) {
                StaticPlayerData& p = team.players[i];
                // Side 0 gets ids 100 to 117 and side 1 gets 200 to 217; slots past the 18 players
                // hold -1. Id() repeats this sum, so the two must change together.
                p.playerId = i < 18 ? int16_t(100 + i + 100 * side) : int16_t(-1);
                p.ability = AbilityStats();
                // Empty slots get position 0, the same code as a keeper, so it is the id of -1
                // that marks them as empty.
                p.ability.position = i < 18 ? uint8_t(kCodes[i]) : 0;
                for (uint8_t& a : p.ability.abilities) a = 50;
                p.playerFlag = 0;
            }
        }
        Menu::m_IsOutGame = true;
        // Done last, once counts, flags and players are filled in, since the managers take their
        // formation from that data.
        for (int side = 0; side < 2; ++side) Team(side).SetTeam(&gMatchData.Team(side));
    }
    // Some tests also call this and SetUp in the middle of their body to start a fresh match, so
    // the pair has to work when run repeatedly.
    void TearDown() override {
        Menu::m_IsOutGame = true;
        gMatchManager.GetTeamManager(0).Reset(false);
        gMatchManager.GetTeamManager(1).Reset(false);
        gMatchData.ResetValues();
    }
    TeamManager& Team(int side = 0) { return gMatchManager.GetTeamManager(side); }
    // Looks up by place, not by player: after an out-of-game swap of 9 and 2, P(2) is the player
    // with id 109.
    StaticPlayerData& P(int i, int side = 0) { return gMatchData.Team(side).players[i]; }
    // Into the match: the lists are built from the team data.
    void KickOff() {
        // Both teams are initialised while the game still counts as out of game; the flag drops
        // only then, so that ResetMatch runs as part of the match.
        for (int side = 0; side < 2; ++side) Team(side).InitTeam(false);
        Menu::m_IsOutGame = false;
        gMatchManager.ResetMatch(true);
    }
    // Plain arithmetic on the place a player had in SetUp. It goes on naming the same player after
    // he has moved, unlike P().
    int16_t Id(int i, int side = 0) { return int16_t(100 + i + 100 * side); }
};

// ---- Formations ----

TEST_F(Squads, PlaceNumbersOfFourFourTwoAndFourThreeThree) {
    FormationSettings& f = Team().GetFormationSettings();
    // Rows are defence, midfield and attack, columns run across the pitch, and -1 is an empty
    // cell. Places 1 to 10 are numbered row by row; the keeper, place 0, has no cell. A line of
    // four leaves the middle column free, a three fills columns 1 to 3, and a pair takes 1 and 3.
    const int8_t expected442[3][5] = {{1, 2, -1, 3, 4}, {5, 6, -1, 7, 8}, {-1, 9, -1, 10, -1}};
    const int8_t expected433[3][5] = {{1, 2, -1, 3, 4}, {-1, 5, 6, 7, -1}, {-1, 8, 9, 10, -1}};
    for (int line = 0; line < 3; ++line)
        for (int column = 0; column < 5; ++column) EXPECT_EQ(f.GetPlaceNumber(line, column), expected442[line][column]);
    f.SetFormation(gFormationCatalogue.FindFormation(4, 3, 3));
    for (int line = 0; line < 3; ++line)
        for (int column = 0; column < 5; ++column) EXPECT_EQ(f.GetPlaceNumber(line, column), expected433[line][column]);
    EXPECT_EQ(f.FindSlotCell(6), 7);
    EXPECT_EQ(f.FindSlotCell(11), -1);
}

TEST_F(Squads, MidfieldFlagsGiveTheirSlotKindsAndALoneForwardStandsCentral) {
    FormationSettings& f = Team().GetFormationSettings();
    f.SetFormation(gFormationCatalogue.FindFormation(4, 3, 3));
    ThirdFlags flags;
    // Three flags for a midfield of three; the last two entries are padding. They must match a row
    // of kLayouts, or the lookup below has nothing to find.
    const int8_t wanted[5] = {1, 0, 2, -1, -1};
    flags.SetFlags(wanted);
    EXPECT_TRUE(f.SetThirdFlags(gFormationCatalogue.FindLineLayoutByFlags(1, flags), 1));
    // Flags 1, 0, 2 belong to places 5, 6, 7 in that order and give slot kinds 7, 5 and 6.
    EXPECT_EQ(f.GetSlotKind(5), 7);
    EXPECT_EQ(f.GetSlotKind(6), 5);
    EXPECT_EQ(f.GetSlotKind(7), 6);
    EXPECT_EQ(f.GetSlotKind(0), 0);
    // Written through to the team out of game.
    EXPECT_EQ(gMatchData.Team(0).midfielderFlags[0], 1);
    EXPECT_EQ(gMatchData.Team(0).numMidfielders, 3);

    f.SetFormation(gFormationCatalogue.FindFormation(4, 5, 1));
    // The lone forward takes the middle column of the last line: 2 * 5 + 2 = 12.
    EXPECT_EQ(f.FindSlotCell(10), 12);
    EXPECT_FLOAT_EQ(f.GetSlotWeight(10), 1.0f);
    EXPECT_EQ(f.GetSlotSide(10), 1);
    // Place 1 at the edge of the back four weighs less than the central forward, 0.9 against 1.0,
    // and place 4 at the opposite edge is on side 2 where the forward is on side 1.
    EXPECT_FLOAT_EQ(f.GetSlotWeight(1), 0.9f);
    EXPECT_EQ(f.GetSlotSide(4), 2);
    // The column is both input and output. Starting from -1 searches the whole line; the call
    // stores where it found a player, here 2, and the next call goes on from there and returns -1
    // at the end of the line.
    int column = -1;
    EXPECT_EQ(f.NextPlayerInLine(2, column), Id(10));
    EXPECT_EQ(column, 2);
    EXPECT_EQ(f.NextPlayerInLine(2, column), -1);
}

TEST_F(Squads, SettingAFormationReplacesEveryLineLayout) {
    FormationSettings& f = Team().GetFormationSettings();
    ThirdFlags flags;
    const int8_t wanted[5] = {1, 1, 1, 1, -1};
    flags.SetFlags(wanted);
    // Puts a layout other than the default in place first; without it the check after SetFormation
    // would pass even if nothing were replaced.
    ASSERT_TRUE(f.SetThirdFlags(gFormationCatalogue.FindLineLayoutByFlags(1, flags), 1));
    // The team is already in 4-4-2, so this also shows that setting the same formation again
    // brings the default layouts back.
    f.SetFormation(gFormationCatalogue.FindFormation(4, 4, 2));
    for (int third = 0; third < 3; ++third)
        EXPECT_EQ(f.GetLineLayout(third), gFormationCatalogue.FindDefaultLineLayout(third, f.GetLineCount(third)));
    EXPECT_TRUE(f.IsConsistent());
    // A layout of the wrong size is kept but reported.
    EXPECT_FALSE(f.SetThirdFlags(gFormationCatalogue.FindDefaultLineLayout(2, 3), 2));
}

TEST_F(Squads, ShiftingFromFiveFourOneTriesItsStepsInOrder) {
    // Each catalogue lacks the step the case before it took, so the next choice shows: 4-4-2
    // first, then 4-5-1, then 5-3-2. With 5-4-1 alone there is nowhere to go and the formation
    // stays.
    const struct {
        std::vector<std::vector<int>> catalogue;
        std::vector<int> expected;
    } cases[] = {
        {{{5, 4, 1}, {4, 4, 2}, {4, 5, 1}, {5, 3, 2}}, {4, 4, 2}},
        {{{5, 4, 1}, {4, 5, 1}, {5, 3, 2}}, {4, 5, 1}},
        {{{5, 4, 1}, {5, 3, 2}}, {5, 3, 2}},
        {{{5, 4, 1}}, {5, 4, 1}},
    };
    for (const auto& c : cases) {
        ReadCatalogue(c.catalogue);
        FormationSettings& f = Team().GetFormationSettings();
        f.SetFormation(gFormationCatalogue.FindFormation(5, 4, 1));
        // The return value tells whether the formation changed, so it is false just for the last
        // case.
        EXPECT_EQ(f.ShiftTowardsAttack(), (c.expected != std::vector<int>{5, 4, 1}));
        EXPECT_TRUE(f.HasFormation(c.expected[0], c.expected[1], c.expected[2])) << c.catalogue.size();
    }
}

TEST_F(Squads, CyclingWrapsAtBothEndsAndUnknownCountsTakeTheFirstFormation) {
    const FormationDetail* first = &gFormationCatalogue.GetFormation(0);
    const FormationDetail* last = &gFormationCatalogue.GetFormation(7);
    // True steps forward through the catalogue and false steps back; a null formation gives null.
    EXPECT_EQ(gFormationCatalogue.CycleFormation(last, true), first);
    EXPECT_EQ(gFormationCatalogue.CycleFormation(first, false), last);
    EXPECT_EQ(gFormationCatalogue.CycleFormation(nullptr, true), nullptr);
    const LineLayout* threeA = gFormationCatalogue.FindDefaultLineLayout(1, 3);
    const LineLayout* threeB = gFormationCatalogue.NextLineLayout(threeA);
    EXPECT_NE(threeB, threeA);
    EXPECT_EQ(threeB->size, 3);
    EXPECT_EQ(gFormationCatalogue.NextLineLayout(threeB), threeA);
    EXPECT_EQ(gFormationCatalogue.PreviousLineLayout(threeA), threeB);

    // With the two forwards left from SetUp this makes 6-2-2, which still adds up to ten but is
    // not in the catalogue. SetTeam has to be called again for the new counts to be read.
    gMatchData.Team(0).numDefenders = 6;
    gMatchData.Team(0).numMidfielders = 2;
    Team().SetTeam(&gMatchData.Team(0));
    EXPECT_EQ(Team().GetFormationSettings().GetFormation(), first);
    // Place 9 in column 1 of the attack is the 4-4-2 grid, so the places were rebuilt along with
    // the formation.
    EXPECT_EQ(Team().GetFormationSettings().GetPlaceNumber(2, 1), 9);
}

// ---- Squads ----

TEST_F(Squads, StrategyFollowsTheFormation) {
    const struct {
        int d, m, a, strategy;
    } rows[] = {{4, 4, 2, 0}, {4, 3, 3, 2}, {4, 5, 1, 3}, {3, 5, 2, 1}, {5, 3, 2, 0}, {4, 2, 4, 1}};
    for (const auto& row : rows) {
        Team().GetFormationSettings().SetFormation(gFormationCatalogue.FindFormation(row.d, row.m, row.a));
        // No row expects 9, so a ChooseStrategy that wrote nothing would fail here.
        Team().SetStrategy(9);
        Team().ChooseStrategy();
        EXPECT_EQ(Team().GetStrategy(), row.strategy) << row.d << row.m << row.a;
    }
    ReadCatalogue({{4, 4, 2}, {2, 4, 4}});
    Team().GetFormationSettings().SetFormation(gFormationCatalogue.FindFormation(2, 4, 4));
    // For 2-4-4 no strategy is chosen, and the value set beforehand has to survive.
    Team().SetStrategy(2);
    Team().ChooseStrategy();
    EXPECT_EQ(Team().GetStrategy(), 2);
}

TEST_F(Squads, TheBenchOfASquadOfSixteenWantsKeeperDefenderMidfielderForwards) {
    Team().InitTeam(false);
    ASSERT_EQ(Team().GetMatchSquadSize(), 16);
    // Slot kinds wanted at places 11 to 15, in that order; the loop subtracts 11 to index them.
    const int expected[5] = {0, 1, 7, 10, 10};
    for (int place = 11; place < 16; ++place) EXPECT_EQ(Team().GetPlaceSlotKind(place), expected[place - 11]);
    // The bench picked from the whole squad: keeper, defender, midfielder.
    EXPECT_EQ(kCodes[Team().FindPlayerByAbsoluteId(P(11).playerId, true) >= 0 ? 11 : 0], 0);
    EXPECT_EQ(P(11).ability.position, 0);
    EXPECT_TRUE(P(12).ability.position == 1 || P(12).ability.position == 2);
    EXPECT_TRUE(P(13).ability.position == 3 || P(13).ability.position == 4);
}

TEST_F(Squads, FindBestPlayerOverAnEmptyRangeFindsNobody) {
    // The end of the range is exclusive, so 11 to 11 holds no place and the result is -1.
    EXPECT_EQ(Team().FindBestPlayer(11, 11, 11, nullptr, true), -1);
    EXPECT_EQ(Team().FindBestPlayer(1, 11, 0, nullptr, true), 1);  // no keeper: the filter gives way
    int score = 0;
    // With the keeper inside the range he is found at place 0, and the score is written through
    // the pointer, which other calls leave null.
    EXPECT_EQ(Team().FindBestPlayer(0, 11, 0, &score, true), 0);
    EXPECT_GT(score, 0);
}

TEST_F(Squads, SetPieceRoles) {
    // The keeper may captain.
    P(0).ability.abilities[0] = 99;
    Team().ChooseSetPieceTaker(TeamManager::kCaptainRole);
    EXPECT_EQ(Team().GetCaptain(), Id(0));
    // Never a penalty taker, however good; equal ratings keep the earlier.
    P(0).ability.abilities[6] = 99;
    P(3).ability.abilities[6] = 70;
    P(7).ability.abilities[6] = 70;
    // The keeper's 99 is passed over, players 103 and 107 tie at 70 ahead of the others' 50, and
    // the earlier of the two wins.
    Team().ChooseSetPieceTaker(TeamManager::kPenaltyRole);
    EXPECT_EQ(Team().GetPenaltyTaker(), Id(3));
    // Only a starter holds a role.
    EXPECT_FALSE(Team().SetPenaltyTaker(Id(12)));
    EXPECT_EQ(Team().GetPenaltyTaker(), Id(3));
    EXPECT_TRUE(Team().SetPenaltyTaker(Id(9)));
    EXPECT_EQ(Team().GetPenaltyTaker(), Id(9));
    // 7 is not one of the roles, so the answer is kNoTaker and not a player id.
    EXPECT_EQ(Team().GetSetPieceTaker(7), TeamManager::kNoTaker);
}

TEST_F(Squads, OutOfGameRolesFollowSwappedStartersAndABenchedHolderGivesHisUp) {
    ASSERT_TRUE(Team().SetPenaltyTaker(Id(9)));
    // Makes player 103 the clear next choice for when 109 loses the role further down.
    P(3).ability.abilities[6] = 70;
    // Both places belong to starters, so the role stays with player 109 as he moves from place 9
    // to place 2.
    ASSERT_TRUE(Team().SwapPlayers(9, 2));
    EXPECT_EQ(Team().GetPenaltyTaker(), Id(9));
    EXPECT_EQ(P(2).playerId, Id(9));
    // Now 109 goes to the bench, and the role is chosen afresh among the starters: 103, with his
    // 70. Swapping a place with itself is refused.
    ASSERT_TRUE(Team().SwapPlayers(2, 12));
    EXPECT_EQ(Team().GetPenaltyTaker(), Id(3));
    EXPECT_FALSE(Team().SwapPlayers(4, 4));
}

// Out of a match a starter who is injured makes the line-up one that cannot
// play (the team-management screen's ready line refuses it); an injured
// substitute does not, and in a match the line-up always plays.
TEST_F(Squads, AnInjuredStarterMakesTheLineupInvalidOnlyOutOfAMatch) {
    EXPECT_TRUE(Team().IsStartingLineupValid());
    // Place 12 is on the bench, so this injury must leave the line-up valid; the one at place 3
    // below must not.
    gSeasonStatistics.AddInjury(Id(12), 1);
    EXPECT_TRUE(Team().IsStartingLineupValid());
    gSeasonStatistics.AddInjury(Id(3), 1);
    EXPECT_FALSE(Team().IsStartingLineupValid());
    EXPECT_TRUE(Team(1).IsStartingLineupValid());
    KickOff();
    EXPECT_TRUE(Team().IsStartingLineupValid());
    // Neither SetUp nor TearDown clears gSeasonStatistics itself, so the test takes its injuries
    // out again to keep them from later tests.
    gSeasonStatistics.RemoveInjury(Id(3));
    gSeasonStatistics.RemoveInjury(Id(12));
}

TEST_F(Squads, InGameExchanges) {
    KickOff();
    // A sent-off player never goes in goal.
    Team().OnSendingOff(Id(5));
    EXPECT_FALSE(Team().SwapPlayers(0, 5));
    Team().RegisterInjury(Id(6));
    // An injured player may not go in goal either. The keeper's place comes second here and first
    // in the call above, so both argument orders are tried.
    EXPECT_FALSE(Team().SwapPlayers(6, 0));
    // Two players on the pitch change places: no substitution.
    EXPECT_TRUE(Team().SwapPlayers(2, 3));
    EXPECT_TRUE(gMatchManager.HasLineupChange());
    // The on-pitch order changes at once, while the squad-order list read by GetPlayer keeps
    // player 102 at index 2 until TakeLineupChange brings it into line.
    EXPECT_EQ(Team().GetOnPitchPlayerId(2), Id(3));
    EXPECT_EQ(Team().GetPlayer(2, true)->playerId, Id(2));
    gMatchManager.TakeLineupChange();
    EXPECT_FALSE(gMatchManager.HasLineupChange());
    EXPECT_EQ(Team().GetPlayer(2, true)->playerId, Id(3));
    // A starter and a bench player: a pending substitution, no list change.
    const int pendingBefore = Team().GetPendingCount();
    EXPECT_TRUE(Team().SwapPlayers(8, 12));
    // Compared with the earlier count and not with 1, because the injury registered above can
    // already have asked for a substitution in a computer team.
    EXPECT_EQ(Team().GetPendingCount(), pendingBefore + 1);
    const TeamManager::SubstitutionSlot* slot = Team().FindSubstitution(Id(8), true);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->reason, 4);
    // The request alone moves nobody: player 108 holds his place until the substitution is made.
    EXPECT_EQ(Team().GetOnPitchPlayerId(8), Id(8));
}

// While a line-up change waits, the on-pitch order and the squad-order
// list differ: an on-pitch place answers for the player standing there, not
// for whoever holds the same index of the list (a sent-off player there hid
// a team-mate from the AI's line-up, who left the pitch and came back on
// another player's entity).
TEST_F(Squads, AnOnPitchPlaceAnswersForItsOwnPlayerWhileTheListsDiffer) {
    KickOff();
    ASSERT_TRUE(Team().SwapPlayers(2, 3));
    ASSERT_EQ(Team().GetPlayer(2, true)->playerId, Id(2));
    // Player 102 is now at on-pitch place 3 but still at index 2 of the list. Sending him off must
    // empty place 3 and leave 103 at place 2; going by the list index would empty the wrong one.
    Team().OnSendingOff(Id(2));
    EXPECT_EQ(Team().GetOnPitchPlayerId(2), Id(3));
    EXPECT_EQ(Team().GetOnPitchPlayerId(3), -1);
    int listed = 0;
    // Goes over the eleven places of side 0, which false selects here, and counts those with a
    // player: ten after one sending-off.
    for (int i = 0; i < 11; ++i) listed += gMatchManager.GetOnPitchPlayerId(false, i) >= 0;
    EXPECT_EQ(listed, 10);
    EXPECT_EQ(gMatchManager.GetOnPitchIndex(false, Id(3)), 2);
    EXPECT_EQ(gMatchManager.GetOnPitchIndex(false, Id(2)), -1);
}

TEST_F(Squads, RestartingASecondLegKeepsTheFirstLegsGoals) {
    // A fixture other than the friendly one keeps the goals of the earlier leg through a reset;
    // switching back to the friendly fixture lets the next reset clear them.
    gMatchAdmin.m_fixture = 5;
    gMatchAdmin.m_earlierGoals[0] = 2;
    gMatchManager.ResetMatch(true);
    EXPECT_EQ(gMatchAdmin.m_earlierGoals[0], 2);
    gMatchAdmin.m_fixture = MatchAdmin::kFriendlyFixture;
    gMatchManager.ResetMatch(true);
    EXPECT_EQ(gMatchAdmin.m_earlierGoals[0], 0);
}

// ---- Substitutions ----

TEST_F(Squads, FiveAllowedThreeMadeLeavesTwo) {
    gMatchData.numSubstitutions = 5;
    KickOff();
    // Players 101, 102 and 103 give way to 111, 112 and 113. The requests only wait until
    // CompleteSubstitutions turns them into made ones.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Team().RequestSubstitution(Id(1 + i), Id(11 + i), 4));
    Team().CompleteSubstitutions();
    EXPECT_EQ(Team().GetMadeCount(), 3);
    EXPECT_EQ(Team().GetOnPitchPlayerId(1), Id(11));
    EXPECT_TRUE(Team().IsSubstituted(Id(1)));
    EXPECT_FALSE(Team().RequestSubstitution(Id(5), Id(1), 4));  // he already came off
    EXPECT_TRUE(Team().RequestSubstitution(Id(5), Id(14), 4));
    EXPECT_TRUE(Team().RequestSubstitution(Id(6), Id(15), 4));
    // Three made and two pending use up the five, so waiting requests count against the limit too.
    EXPECT_FALSE(Team().RequestSubstitution(Id(7), Id(16), 4));
    EXPECT_FALSE(Team().CanMakeSubstitution());
    // Slots 0 to 2 hold the made substitutions and 3 and 4 the pending ones, so this withdraws 105
    // for 114 and leaves one waiting.
    Team().CancelSubstitution(3);
    EXPECT_EQ(Team().GetPendingCount(), 1);
    EXPECT_TRUE(Team().RequestSubstitution(Id(7), Id(16), 4));
    // The freed slot is used again and the request in slot 4 does not move down; otherwise 106
    // would be found here.
    EXPECT_EQ(Team().GetSlot(3).playerOff, Id(7));
}

TEST_F(Squads, AnInjuredComputerPlayerGetsRoomMadeForHisSubstitute) {
    gMatchData.numSubstitutions = 2;
    KickOff();
    ASSERT_TRUE(Team().RequestSubstitution(Id(5), Id(13), 4));
    ASSERT_TRUE(Team().RequestSubstitution(Id(6), Id(14), 4));
    Team().RegisterInjury(Id(9));
    // Both allowed substitutions were already pending, so the count stays at 2: one of them is
    // dropped and the injured player's request, with reason 5, takes its room.
    EXPECT_EQ(Team().GetPendingCount(), 2);
    EXPECT_EQ(Team().FindSubstitution(Id(5), true), nullptr);  // first of equal conditions
    const TeamManager::SubstitutionSlot* slot = Team().FindSubstitution(Id(9), true);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->reason, 5);
    EXPECT_TRUE(Team().IsPlayerInjured(Id(9)));
}

TEST_F(Squads, ALostKeeper) {
    // No substitutions left: the best outfield starter goes in goal.
    gMatchData.numSubstitutions = 0;
    KickOff();
    // Lifts player 104 above the other outfield starters, who are level at 50, so he is the one
    // expected in goal.
    P(4).ability.abilities[22] = 99;
    Team().HandleLostPlayer(Id(0));
    EXPECT_EQ(Team().GetLostGoalkeeper(), Id(0));
    EXPECT_EQ(Team().GetOnPitchPlayerId(0), Id(4));

    // With one left and a keeper on the bench: an outfield player is
    // sacrificed into goal and the bench keeper replaces him.
    TearDown();
    // Starts a new match with all abilities back at 50 and the keeper in his place again.
    SetUp();
    gMatchData.numSubstitutions = 3;
    KickOff();
    Team().HandleLostPlayer(Id(0));
    ASSERT_EQ(Team().GetPendingCount(), 1);
    const TeamManager::SubstitutionSlot& slot = Team().GetSlot(0);
    EXPECT_EQ(slot.reason, 6);
    EXPECT_EQ(slot.playerOn, Id(11));
    // The outfield player stands in goal already while the substitution waits; player 111 will
    // come on for him.
    EXPECT_EQ(Team().GetOnPitchPlayerId(0), slot.playerOff);
}

// The computer team's tactical change: due from minute 70 with no
// substitution used, a side behind moves a step towards attack and one
// ahead towards defence, and a bench player comes on for the place with the
// change's kind as reason (2 when the kind finds nobody); before minute 70,
// a second change within normal time of a competition with extra time, a
// human side, or a match allowing no substitution, nothing (not even the
// formation's step).
TEST_F(Squads, AComputerTeamsTacticalChange) {
    // Static so that the lambda below can read it without a capture; each case sets it before
    // asking for the change.
    static int32_t minute = 0;
    gSquadAiLink.matchMinute = [] { return minute; };
    struct Case {
        int at, home, away;
        bool human, secondUnderExtraTime;
        int reasons[2];  // 0: no change
        int allowed = 3;
        int squad = 16;  // 11: nobody on the bench
    };
    // The reasons are the two accepted values, and 0 means no change. Level at minute 80 counts as
    // a move towards attack, like being behind. 69 and 91 lie just outside the window, while 90 is
    // still inside it. The last two rows override the defaults: no substitution allowed, then a
    // squad of 11.
    const Case cases[] = {
        {75, 0, 1, false, false, {3, 2}}, {75, 0, 3, false, false, {3, 2}}, {80, 0, 0, false, false, {3, 2}},
        {75, 1, 0, false, false, {1, 2}}, {90, 2, 0, false, false, {1, 2}}, {69, 0, 1, false, false, {0, 0}},
        {91, 0, 1, false, false, {0, 0}}, {75, 0, 1, true, false, {0, 0}},  {80, 0, 1, false, true, {0, 0}},
        {75, 0, 1, false, false, {0, 0}, 0}, {75, 0, 1, false, false, {0, 0}, 3, 11},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        // Set between SetUp, which would overwrite the squad size, and KickOff, which builds the
        // teams from these values.
        gMatchData.numSubstitutions = uint8_t(c.allowed);
        gMatchData.squadSize = uint8_t(c.squad);
        if (c.human) gMatchData.SetControllerSide(0, 0);
        KickOff();
        // The request made here is the first change, so the one tried at minute 80 would be a
        // second within normal time.
        if (c.secondUnderExtraTime) {
            gMatchAdmin.m_gameEndRule = 3;
            ASSERT_TRUE(Team().RequestSubstitution(Id(9), Id(14), 4));
        }
        // Side 0 is the home team, so 0-1 means the team under test is behind.
        gMatchAdmin.m_homeGoals = c.home, gMatchAdmin.m_awayGoals = c.away;
        minute = c.at;
        int before[3], after[3];
        Team().GetFormation(before);
        const int pending = Team().GetPendingCount();
        // Returns the slot of the new request, or null when no change is made; the checks below
        // compare it with slot 0 itself.
        const TeamManager::SubstitutionSlot* asked = Team().MakeTacticalChange();
        Team().GetFormation(after);
        const std::string name = "minute " + std::to_string(c.at) + ", " + std::to_string(c.home) + "-" +
                                 std::to_string(c.away) + (c.human ? ", human" : "") +
                                 ", " + std::to_string(c.allowed) + " allowed, squad " + std::to_string(c.squad);
        if (c.reasons[0] == 0) {
            EXPECT_EQ(asked, nullptr) << name;
            EXPECT_EQ(Team().GetPendingCount(), pending) << name;
            EXPECT_EQ(after[0], before[0]) << name;
            EXPECT_EQ(after[2], before[2]) << name;
            continue;
        }
        ASSERT_EQ(Team().GetPendingCount(), 1) << name;
        const TeamManager::SubstitutionSlot& slot = Team().GetSlot(0);
        EXPECT_EQ(asked, &slot) << name;
        EXPECT_TRUE(slot.reason == c.reasons[0] || slot.reason == c.reasons[1]) << name << ": reason " << slot.reason;
        // Starters have ids 100 to 110, so 111 or more can only be a player who began outside the
        // eleven.
        EXPECT_GE(slot.playerOn, Id(11)) << name;  // from the bench
        // Reason 3 goes with a step towards attack, seen as more forwards or fewer defenders; the
        // other rows with a change expect the reverse.
        if (c.reasons[0] == 3)
            EXPECT_TRUE(after[2] > before[2] || after[0] < before[0]) << name;
        else
            EXPECT_TRUE(after[0] > before[0] || after[2] < before[2]) << name;
    }
    // The link is global, so the hook is taken out again and later tests do not read this test's
    // minute.
    gSquadAiLink.matchMinute = nullptr;
}

TEST_F(Squads, PerformAndCompleteCallTheSceneInOrder) {
    KickOff();
    ASSERT_TRUE(Team(1).RequestSubstitution(Id(0, 1), Id(11, 1), 4));
    Team(1).PerformSubstitutions();
    Team(1).CompleteSubstitutions();
    std::vector<std::string> names;
    for (const SquadScene::Call& call : SquadScene::Calls()) names.push_back(call.name);
    // The whole list is compared, so an extra, missing or reordered scene call fails the test.
    EXPECT_EQ(names, (std::vector<std::string>{"RemoveCameraTarget", "RemoveEntity", "RequestSub",
                                               "ReleaseComingOffEntity", "ReplayTape::Reset",
                                               "ReplayRecorder::AllocateBuffers", "ResetCaptain"}));
    EXPECT_EQ(Team(1).GetOnPitchPlayerId(0), Id(11, 1));
    // The finished substitution still counts as started but no longer as pending.
    EXPECT_EQ(Team(1).GetStartedCount(), 1);
    EXPECT_EQ(Team(1).GetPendingCount(), 0);
    EXPECT_FALSE(gMatchManager.HasPendingSubstitutions());
}

}  // namespace
