// The match administration of season fixtures: periods by the round's
// rules, ties over legs, the shoot-out, forfeits, results written back, and
// the players' match records.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/MatchData.h"
#include "data/StatsRecords.h"
#include "manage/competitions/Competition.h"
#include "manage/match/MatchAdmin.h"
#include "manage/match/MatchManager.h"
#include "manage/match/PlayerMatchStats.h"
#include "manage/season/SeasonStatistics.h"
#include "tests/manage/ManageFixture.h"

namespace {

using test::Document;

// Drives the global gMatchAdmin through hand-built fixtures and checks the period codes, scores,
// winners and records it leaves. A season fixture needs its competition in gSeason under the same
// id before Initialise is called, which is what RoundComp and Fixture arrange between them.
// PlayOut then alternates goals and AdvanceMatchPeriod until the match is over. gMatchData,
// gSeason, gAllMatches and gSeasonStatistics are shared by the tests, so changes to them have to
// be undone. The PlayerMatchRecord tests at the end do without all this and work on single
// records.
constexpr uint16_t kA = 11, kB = 12;

// A one-round competition of the season: a knockout round with the given
// elements, or the test league.
struct RoundComp {
    // gSeason is given the address of the member comp, so this object has to live as long as the
    // season is asked about the competition.
    explicit RoundComp(const std::string& text) : doc(text) {
        comp.Load(doc.Root(), "comp.xml");
        gSeason.AddCompetition(&comp);
    }
    // The season lets go of its competitions before the description is deleted. This removes every
    // competition in gSeason, not just this one.
    ~RoundComp() {
        gSeason.RemoveAllCompetitions();
        comp.DeleteDescription();
    }
    // Declared first because the constructor body reads it to load comp, and so also destroyed
    // last.
    Document doc;
    CompHuman comp;
};

// The caller's elements stand before the defaults because the first of two equal elements wins.
// The id is fixed at 40, which fixtures for this competition have to carry.
std::string Knockout(const std::string& round, const std::string& knockout, const std::string& comp = "") {
    return "<COMPETITION><COMPID>40</COMPID><COMPNAMEID>7</COMPNAMEID><NUMPOINTSFORBAN>3</NUMPOINTSFORBAN>" + comp +
           "<ROUND><ROUNDTYPE>2</ROUNDTYPE><ROUNDID>0</ROUNDID><PRIORITY>5</PRIORITY><STARTDAYNUM>10</STARTDAYNUM>"
           "<ENDDAYNUM>60</ENDDAYNUM><NUMTEAMS>2</NUMTEAMS><ROUNDPHASE>10</ROUNDPHASE>" + round + "<KNOCKOUT>" +
           knockout + "<NUMLEGS>1</NUMLEGS></KNOCKOUT></ROUND></COMPETITION>";
}

// Gives NUMLEGS 2 ahead of the 1 that Knockout writes, so the 2 counts.
std::string TwoLegs(const std::string& knockout) { return Knockout("", "<NUMLEGS>2</NUMLEGS>" + knockout); }

// This fixture: A at home to B on day 30; with a first leg, B was at home
// on day 20 with the given score.
uint16_t Fixture(uint8_t compId, int firstLegHome = -1, int firstLegAway = -1) {
    // Created before the first leg, so in an empty pool the match under test has index 0. The
    // pointer is used again after the second CreateMatch, which relies on the pool not moving its
    // entries.
    Match* match = CreateMatch(30, kA, kB, compId, 0, kNoGroup);
    if (firstLegHome >= 0) {
        // The venues are swapped, so firstLegHome holds B's goals. Fixture(40, 1, 0) means B won
        // 1-0 and A starts this match a goal behind.
        Match* first = CreateMatch(20, kB, kA, compId, 0, kNoGroup);
        first->SetHomeGoals(uint8_t(firstLegHome));
        first->SetAwayGoals(uint8_t(firstLegAway));
        first->SetPlayed(true);
        // Each leg stores the index of the other together with its own leg number, 1 here and 2
        // below.
        first->SetLegLink(match->Index(), 1);
        match->SetLegLink(first->Index(), 2);
    }
    return match->Index();
}

class MatchAdminTest : public test::SeasonTest {
protected:
    void SetUp() override {
        test::SeasonTest::SetUp();
        for (int side = 0; side < 2; ++side) {
            StaticTeamData& team = gMatchData.Team(side);
            team.teamId = int16_t(side == 0 ? kA : kB);
            // Player ids tell side and slot: the home squad starts at 100 and the away squad at
            // 200, so 110 is home slot 10 and 200 is away slot 0.
            for (int slot = 0; slot < kNumSquadSlots; ++slot) team.players[slot].playerId = int16_t(100 * (side + 1) + slot);
        }
        gMatchData.matchMode = 2;
    }
    // The match mode and the season statistics are not touched by the base class, so they are put
    // back here.
    void TearDown() override {
        gMatchData.matchMode = 0;
        gSeasonStatistics.Clear();
        test::SeasonTest::TearDown();
    }

    // Plays the periods out: goals (home, away) scored during each period
    // code, shoot-out goals during code 9. Returns the codes answered.
    static std::vector<int32_t> PlayOut(MatchAdmin& admin, std::map<int32_t, std::pair<int, int>> goals = {}) {
        std::vector<int32_t> codes;
        // The limit ends the loop if the match never reports its end; the longest sequence
        // expected here has five codes.
        for (int i = 0; i < 12; ++i) {
            // Goals are looked up under the period now running, before it is advanced. Those under
            // code 2 therefore fall after the first advance and before the second.
            const auto during = goals.find(admin.m_periodCode);
            if (during != goals.end()) {
                for (int g = 0; g < during->second.first; ++g) {
                    // Shoot-out goals go straight into the counters, without a goal record and
                    // without the kick order of NextShootoutKick.
                    if (admin.m_periodCode == kPeriodShootout) ++admin.m_shootoutGoals[0];
                    else admin.AddHomeGoal(7, 50, false, false);
                }
                for (int g = 0; g < during->second.second; ++g) {
                    if (admin.m_periodCode == kPeriodShootout) ++admin.m_shootoutGoals[1];
                    else admin.AddAwayGoal(8, 50, false, false);
                }
                // Each entry is used once, so a period code that came up again would not score its
                // goals twice.
                goals.erase(during);
            }
            codes.push_back(admin.AdvanceMatchPeriod());
            if (codes.back() == kPeriodMatchOver) break;
        }
        return codes;
    }
};

TEST_F(MatchAdminTest, PeriodSequencesByTheRoundsRules) {
    using Goals = std::map<int32_t, std::pair<int, int>>;
    // In the expected lists 4 and 5 are the extra halves of a single match, 6 and 7 those of a tie
    // over legs, 9 is the shoot-out and 8 the end. The period a match starts in is not answered by
    // AdvanceMatchPeriod, so the lists begin with 2.
    const struct Case {
        const char* name;
        std::string doc;
        int firstHome, firstAway;  // the first leg, -1 none
        // Keyed by the period in which the goals fall, as home and away: {6, {0, 1}} is an away
        // goal in the first extra half of a tie.
        Goals goals;
        std::vector<int32_t> codes;
        // 90 plus the extra halves entered. Two halves of ETHALFLENGTH 10 give 110, and with no
        // length in the document a half adds 15. A half cut short by a golden goal still counts in
        // full, hence 105.
        int minutes;
        // A draw under rule 1 asks for a replay in the knockout round but not in the league.
        bool replay;
        int winner;  // -1: not asked
    } cases[] = {
        {"league draw, rule 1", test::LeagueDocument(40, 4, 1, 4, 10, 60), -1, -1, {}, {2, 8}, 90, false, -1},
        {"knockout draw, rule 1", Knockout("<GAMEENDRULE>1</GAMEENDRULE>", ""), -1, -1, {}, {2, 8}, 90, true, -1},
        {"rule 6 to penalties", Knockout("<GAMEENDRULE>6</GAMEENDRULE><ETHALFLENGTH>10</ETHALFLENGTH>", ""), -1, -1,
         {{9, {4, 3}}}, {2, 4, 5, 9, 8}, 110, false, kA},
        {"rule 3, a lead after the first extra half", Knockout("<GAMEENDRULE>3</GAMEENDRULE>", ""), -1, -1,
         {{4, {1, 0}}}, {2, 4, 8}, 105, false, kA},
        // First leg B 1-0 A, this leg A 2-1 B: 2-2, B's away goal decides.
        {"away goals, winner rule 1", TwoLegs("<MULTILEGWINNER>1</MULTILEGWINNER><MULTILEGDRAW>1</MULTILEGDRAW>"), 1, 0,
         {{2, {2, 1}}}, {2, 8}, 90, false, kB},
        {"aggregate only, draw rule 1", TwoLegs("<MULTILEGWINNER>2</MULTILEGWINNER><MULTILEGDRAW>1</MULTILEGDRAW>"), 1, 0,
         {{2, {2, 1}}, {9, {5, 4}}}, {2, 9, 8}, 90, false, kA},
        {"aggregate only, draw rule 3",
         TwoLegs("<MULTILEGWINNER>2</MULTILEGWINNER><MULTILEGDRAW>3</MULTILEGDRAW><FINALLEGETHALFLENGTH>5</FINALLEGETHALFLENGTH>"),
         1, 0, {{2, {2, 1}}, {9, {3, 4}}}, {2, 6, 7, 9, 8}, 100, false, kB},
        {"aggregate only, draw rule 8", TwoLegs("<MULTILEGWINNER>2</MULTILEGWINNER><MULTILEGDRAW>8</MULTILEGDRAW>"), 1, 0,
         {{2, {2, 1}}}, {2, 6, 7, 8}, 120, false, -1},
        {"aggregate only, draw rule 6", TwoLegs("<MULTILEGWINNER>2</MULTILEGWINNER><MULTILEGDRAW>6</MULTILEGDRAW>"), 1, 0,
         {{2, {2, 1}}}, {2, 8}, 90, false, -1},
        {"golden goal in the tie's extra time", TwoLegs("<MULTILEGWINNER>2</MULTILEGWINNER><MULTILEGDRAW>2</MULTILEGDRAW>"),
         1, 0, {{2, {2, 1}}, {6, {0, 1}}}, {2, 6, 8}, 105, false, kB},
        // Points: B won the first leg (3 points), A wins this one: 3-3 of 4,
        // the last leg: extra time, then penalties.
        {"points tie to extra time",
         TwoLegs("<MULTILEGWINNER>3</MULTILEGWINNER><MULTILEGDRAW>3</MULTILEGDRAW><POINTSTOWIN>4</POINTSTOWIN>"), 1, 0,
         {{2, {1, 0}}, {9, {4, 2}}}, {2, 6, 7, 9, 8}, 120, false, kA},
        // The same with B's equaliser in extra time: the draw's point takes B
        // to 4 and B wins the tie on points.
        {"points tie decided in extra time",
         TwoLegs("<MULTILEGWINNER>3</MULTILEGWINNER><MULTILEGDRAW>3</MULTILEGDRAW><POINTSTOWIN>4</POINTSTOWIN>"), 1, 0,
         {{2, {1, 0}}, {7, {0, 1}}}, {2, 6, 7, 8}, 120, false, kB},
    };
    for (const Case& c : cases) {
        // Made anew for each case and gone at the end of the pass, since the cases share
        // competition id 40.
        RoundComp comp(c.doc);
        const uint16_t fixture = Fixture(40, c.firstHome, c.firstAway);
        EXPECT_EQ(gMatchAdmin.Initialise(fixture), 1);
        EXPECT_EQ(PlayOut(gMatchAdmin, c.goals), c.codes) << c.name;
        EXPECT_EQ(gMatchAdmin.m_minutesPlayed, c.minutes) << c.name;
        EXPECT_EQ(gMatchAdmin.m_replayNeeded != 0, c.replay) << c.name;
        if (c.winner >= 0) {
            EXPECT_EQ(gMatchAdmin.GetWinningTeamId(), c.winner) << c.name;
        }
        // The next case starts again from an empty pool.
        gAllMatches.Clear();
    }
}

TEST_F(MatchAdminTest, SetUpFromTheFixtureAndItsCompetition) {
    RoundComp comp(Knockout("<GAMEENDRULE>1</GAMEENDRULE><ETHALFLENGTH>12</ETHALFLENGTH>",
                            "<REPLAYGAMEENDRULE>4</REPLAYGAMEENDRULE>", "<FLARES>1</FLARES><TICKERTAPE>1</TICKERTAPE>"));
    // Cleared first, so that finding them true afterwards shows that the competition's elements
    // set them.
    gMatchData.flares = gMatchData.tickerTape = false;
    gMatchAdmin.Initialise(Fixture(40));
    // COMPNAMEID 7 and ROUNDPHASE 10 come from Knockout; each has a fixed offset added, giving 96
    // and 901.
    EXPECT_EQ(gMatchAdmin.m_compNameText, 7 + 89);
    EXPECT_EQ(gMatchAdmin.m_roundShortNameText, 10 + 891);
    EXPECT_EQ(gMatchAdmin.m_extraTimeHalfLength, 12);
    EXPECT_EQ(gMatchAdmin.m_replayGameEndRule, 4);
    EXPECT_EQ(gMatchAdmin.m_homeTeamId, kA);
    EXPECT_TRUE(gMatchAdmin.IsFinalPhase());
    EXPECT_TRUE(gMatchAdmin.HasExtraTimeRule());
    EXPECT_EQ(gMatchAdmin.m_simulated, 1);
    EXPECT_TRUE(gMatchData.flares && gMatchData.tickerTape);

    // An unset game-end rule (a custom cup's 0) lets a draw stand.
    comp.comp.GetDescription()->GetRound(0)->gameEndRule = 0;
    // The rule was changed in the loaded description, so a new fixture is set up before the match
    // is played out.
    gMatchAdmin.Initialise(Fixture(40));
    EXPECT_EQ(PlayOut(gMatchAdmin), (std::vector<int32_t>{2, 8}));
    EXPECT_EQ(gMatchAdmin.m_replayNeeded, 1);

    // A drawn replay plays extra time by the replay rule, then penalties.
    Match* replay = CreateMatch(40, kB, kA, 40, 0, kNoGroup);
    // Index 0 is the first fixture created in this test, as the pool started empty.
    replay->SetReplayOf(0);
    gMatchAdmin.Initialise(replay->Index());
    // Replay rule 4 applies here in place of the round's own rule: both extra halves, then
    // penalties, and no second replay.
    EXPECT_EQ(PlayOut(gMatchAdmin), (std::vector<int32_t>{2, 4, 5, 9, 8}));
    EXPECT_EQ(gMatchAdmin.m_replayNeeded, 0);
}

TEST_F(MatchAdminTest, BadFixturesStop) {
    // EXPECT_DEATH runs the call in a child process and matches the text against its error output,
    // so the state of this process is unchanged.
    EXPECT_DEATH(gMatchAdmin.Initialise(1400), "fixture 1400");
    // No competition 77 is in the season. This is the only match in the pool, so it has index 0.
    CreateMatch(30, kA, kB, 77, 0, kNoGroup);
    EXPECT_DEATH(gMatchAdmin.Initialise(0), "fixture 0 belongs to competition 77");
}

TEST_F(MatchAdminTest, GoalsAndDeficits) {
    // A friendly needs no fixture or competition, so the goal counting can be checked without
    // either.
    gMatchAdmin.Initialise(MatchAdmin::kFriendlyFixture);
    // The last two arguments mark an own goal and a penalty. Minute 0 is stored as 1.
    gMatchAdmin.AddHomeGoal(5, 0, false, true);
    EXPECT_EQ(MatchAdmin::GoalMinute(gMatchAdmin.m_homeGoalRecords[0]), 1);
    EXPECT_TRUE(MatchAdmin::IsPenaltyGoal(gMatchAdmin.m_homeGoalRecords[0]));
    gMatchAdmin.AdvanceMatchPeriod();
    // In the second period a minute past 90 is stored as 90, so stoppage time does not show in the
    // record.
    gMatchAdmin.AddHomeGoal(5, 97, true, false);
    EXPECT_EQ(MatchAdmin::GoalMinute(gMatchAdmin.m_homeGoalRecords[1]), 90);
    EXPECT_TRUE(MatchAdmin::IsOwnGoal(gMatchAdmin.m_homeGoalRecords[1]));
    // Side 1 is 0-2 down and so two behind; the side in front gets 0, not a negative number.
    EXPECT_EQ(gMatchAdmin.GetGoalDeficit(1), 2);
    EXPECT_EQ(gMatchAdmin.GetGoalDeficit(0), 0);
    // Adds 249 goals to the two already there, 251 in all. The count stops at 250, and the last
    // goal, by scorer 250, takes over the last record, which scorer 249 had filled.
    for (int i = 2; i < 251; ++i) gMatchAdmin.AddHomeGoal(int16_t(i), 60, false, false);
    EXPECT_EQ(gMatchAdmin.m_homeGoals, 250);
    EXPECT_EQ(MatchAdmin::GoalScorer(gMatchAdmin.m_homeGoalRecords[249]), 250);

    // Over two legs: B won 1-0 at home, A leads 1-0: level, B's nothing away.
    RoundComp comp(TwoLegs("<MULTILEGWINNER>1</MULTILEGWINNER><MULTILEGDRAW>1</MULTILEGDRAW>"));
    gMatchAdmin.Initialise(Fixture(40, 1, 0));
    gMatchAdmin.AddHomeGoal(5, 10, false, false);
    int32_t home, away, homeAway, awayAway;
    // Home and away are the sides of the present match, so B's goal from its own ground counts as
    // away: 0 + 1 against 1 + 0.
    gMatchAdmin.GetAggregateScore(home, away, homeAway, awayAway);
    EXPECT_EQ(home, 1);
    EXPECT_EQ(away, 1);
    EXPECT_FALSE(gMatchAdmin.IsTieDecided());
    EXPECT_EQ(gMatchAdmin.GetGoalDeficit(1), 0);
    gMatchAdmin.AddAwayGoal(6, 20, false, false);  // an away goal: B ahead, A needs two
    // At 1-2 on aggregate one goal would make it 2-2 and B would go through on its away goal, so A
    // has to reach 3-2.
    EXPECT_EQ(gMatchAdmin.GetGoalDeficit(0), 2);
}

TEST_F(MatchAdminTest, ShootoutBestOfFiveThenSuddenDeath) {
    gMatchAdmin.Initialise(MatchAdmin::kFriendlyFixture);
    // This is the state before the first kick. Going on from side 1 in round -1 leads to side 0 in
    // round 0.
    gMatchAdmin.m_shootoutFirstSide = 0;
    gMatchAdmin.m_kickingSide = 1;
    gMatchAdmin.m_shootoutRound = -1;
    int32_t side, round;
    // Home scores every kick, away misses every kick.
    for (int kick = 0; kick < 5; ++kick) {
        gMatchAdmin.NextShootoutKick(side, round, false);
        EXPECT_EQ(side, 0);
        ++gMatchAdmin.m_shootoutGoals[0];
        // Rounds count from 0, so this is the third. Away has taken two kicks and has three left,
        // enough to draw level at 3-3.
        if (round == 2) {
            EXPECT_EQ(gMatchAdmin.GetShootoutWinner(), -1) << "away still has three kicks at 3-0";
        }
        gMatchAdmin.NextShootoutKick(side, round, false);
        EXPECT_EQ(side, 1);
        if (round == 2) {
            // The kick just moved to counts as taken. Away has two left and can reach 2 at most,
            // so 3-0 is decided before the fifth round.
            EXPECT_EQ(gMatchAdmin.GetShootoutWinner(), 0);
            break;
        }
    }
    // 5-5 after five rounds, then sudden death.
    gMatchAdmin.m_shootoutRound = 4;
    gMatchAdmin.m_kickingSide = 1;
    EXPECT_FALSE(gMatchAdmin.IsShootoutDecided(5, 5));
    gMatchAdmin.NextShootoutKick(side, round, true);
    EXPECT_EQ(round, 5) << "peeking leaves the counters";
    gMatchAdmin.NextShootoutKick(side, round, false);
    // Home leads 6-5 in the sixth round, but away still has its kick of that round.
    EXPECT_FALSE(gMatchAdmin.IsShootoutDecided(6, 5));
    gMatchAdmin.NextShootoutKick(side, round, false);
    // Once away has also kicked, the rounds are equal and a lead of one is enough.
    EXPECT_TRUE(gMatchAdmin.IsShootoutDecided(6, 5));
}

TEST_F(MatchAdminTest, Forfeits) {
    // A first leg: ten goals, or three between two human teams.
    {
        RoundComp comp(TwoLegs("<MULTILEGWINNER>1</MULTILEGWINNER><MULTILEGDRAW>1</MULTILEGDRAW>"));
        for (bool humans : {false, true}) {
            gSeason.SetHumanTeams(humans ? TeamIdSet{kA, kB} : TeamIdSet{});
            // Here the match under test is the first leg, so the second is created separately and
            // linked by hand, the reverse of what Fixture does.
            Match* second = CreateMatch(40, kB, kA, 40, 0, kNoGroup);
            const uint16_t first = Fixture(40);
            gAllMatches[first].SetLegLink(second->Index(), 1);
            second->SetLegLink(first, 2);
            gMatchAdmin.Initialise(first);
            // The argument is the side that gives up the match, so the goals go to the home side.
            gMatchAdmin.AbandonMatch(1);
            EXPECT_EQ(gMatchAdmin.m_homeGoals, humans ? 3 : 10);
            EXPECT_EQ(gMatchAdmin.m_abandoned, 1);
        }
        // The blocks below are to run without human teams.
        gSeason.SetHumanTeams({});
    }
    // A single match at 0-2: three goals by squad slot 10 at minute 90; the
    // other keeper concedes them.
    {
        RoundComp comp(Knockout("<GAMEENDRULE>1</GAMEENDRULE>", ""));
        gMatchAdmin.Initialise(Fixture(40));
        gMatchAdmin.AdvanceMatchPeriod();
        gMatchAdmin.AddAwayGoal(201, 50, false, false);
        gMatchAdmin.AddAwayGoal(202, 60, false, false);
        // From 0-2 the home side is given just enough goals to win, 3-2.
        gMatchAdmin.AwardForfeitResult(1);
        EXPECT_EQ(gMatchAdmin.m_homeGoals, 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(MatchAdmin::GoalScorer(gMatchAdmin.m_homeGoalRecords[i]), 110);
            EXPECT_EQ(MatchAdmin::GoalMinute(gMatchAdmin.m_homeGoalRecords[i]), 90);
        }
        const PlayerMatchStats* keeper = gMatchAdmin.FindPlayerMatchStats(200, 1);
        ASSERT_NE(keeper, nullptr);
        EXPECT_EQ(keeper->GetStat(PlayerMatchStats::kGoalsConceded), 3u);
        // A match already forfeited can still be advanced to its regular end.
        EXPECT_EQ(PlayOut(gMatchAdmin).back(), kPeriodMatchOver);
    }
    // The deciding leg, 1-3 down on aggregate: 4-3.
    {
        RoundComp comp(TwoLegs("<MULTILEGWINNER>1</MULTILEGWINNER><MULTILEGDRAW>1</MULTILEGDRAW>"));
        // B won the first leg 2-0; with one goal each here, A is 1-3 behind on aggregate.
        gMatchAdmin.Initialise(Fixture(40, 2, 0));
        gMatchAdmin.AddHomeGoal(101, 10, false, false);
        gMatchAdmin.AddAwayGoal(201, 20, false, false);
        gMatchAdmin.AwardForfeitResult(1);
        int32_t home, away, homeAway, awayAway;
        gMatchAdmin.GetAggregateScore(home, away, homeAway, awayAway);
        EXPECT_EQ(home, 4);
        EXPECT_EQ(away, 3);
        // Three goals are added to A's one. Stopping at 3-3 would not do, since B has an away goal
        // and A has none.
        EXPECT_EQ(gMatchAdmin.m_homeGoals, 4);
    }
}

TEST_F(MatchAdminTest, ResultsWrittenBack) {
    RoundComp comp(Knockout("<GAMEENDRULE>2</GAMEENDRULE>", ""));
    const uint16_t fixture = Fixture(40);
    gMatchAdmin.Initialise(fixture);
    // The score as played, each side's goals in its own field.
    gMatchAdmin.m_homeGoals = 3;
    gMatchAdmin.m_awayGoals = 1;
    gMatchAdmin.StoreResultInFixture();
    EXPECT_EQ(gAllMatches[fixture].GetHomeGoals(), 3);
    EXPECT_EQ(gAllMatches[fixture].GetAwayGoals(), 1);

    gMatchAdmin.m_homeGoals = gMatchAdmin.m_awayGoals = 2;
    gMatchAdmin.m_shootoutGoals[0] = 5;
    gMatchAdmin.m_shootoutGoals[1] = 4;
    // Storing again overwrites the earlier result of the same fixture, now with a level score and
    // a shoot-out.
    gMatchAdmin.StoreResultInFixture();
    uint8_t bytes[Match::kSize];
    gAllMatches[fixture].Encode(bytes);
    EXPECT_EQ(bytes[10], 4);  // away shoot-out goals
    EXPECT_EQ(bytes[11], 5);  // home shoot-out goals
    EXPECT_TRUE(gAllMatches[fixture].IsShootout());
    EXPECT_TRUE(gAllMatches[fixture].IsPlayed());
    EXPECT_TRUE(gAllMatches[fixture].IsSimulated());
    // The stored fixture keeps shoot-out goals in one byte, so 300 is held at 255 and does not
    // wrap round to 44.
    gMatchAdmin.m_shootoutGoals[0] = 300;
    gMatchAdmin.StoreResultInFixture();
    EXPECT_EQ(gAllMatches[fixture].GetHomeShootoutGoals(), 255);

    // The human side's records and result reach the season statistics: a
    // level match won on penalties is a win.
    gSeason.SetHumanTeams({kA});
    gSeason.SetMode(1);
    gSeasonStatistics.ClearGameManagementStats();
    // Puts back 5 after the overflow check, so the score is again 2-2 with 5-4 on penalties.
    gMatchAdmin.m_shootoutGoals[0] = 5;
    PlayerMatchStats* record = gMatchAdmin.AddPlayerMatchStats(105, 0);
    record->SetStat(PlayerMatchStats::kMinutes, 90);
    record->SetStat(PlayerMatchStats::kYellows, 1);
    gMatchAdmin.RecordHumanTeamStatistics();
    const ManagementStat* results = gSeasonStatistics.GetGameManagementStat(kA);
    // Asserted because the pointer is used in the next lines.
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->GetWins(), 1);
    EXPECT_EQ(results->GetYellowCards(), 1u);
    // Statistics are kept for the human side; B is not human and gets no entry.
    EXPECT_EQ(gSeasonStatistics.GetGameManagementStat(kB), nullptr);
    ASSERT_NE(gSeasonStatistics.FindPlayerLastMatchStats(105, kA), nullptr);
    gSeason.SetHumanTeams({});
    gSeason.SetMode(0);
    gSeasonStatistics.ClearGameManagementStats();

    // A replay: venues swapped, group 31, linked both ways.
    gMatchAdmin.CreateReplay();
    // Both references are taken after CreateReplay, when the link to the new match exists.
    const Match& drawn = gAllMatches[fixture];
    const Match& replay = gAllMatches[drawn.GetLink()];
    EXPECT_TRUE(drawn.IsDecidedByLink());
    EXPECT_TRUE(replay.IsReplay());
    EXPECT_EQ(replay.GetLink(), fixture);
    EXPECT_EQ(replay.GetHomeTeam(), kB);
    EXPECT_EQ(replay.GetGroup(), kNoGroup);
    const std::vector<uint16_t>& round = comp.comp.GetRound(0).Fixtures();
    EXPECT_EQ(round.back(), drawn.GetLink());

    // A further leg takes over the current leg's link.
    RoundComp points(TwoLegs("<MULTILEGWINNER>3</MULTILEGWINNER><MULTILEGDRAW>3</MULTILEGDRAW><POINTSTOWIN>9</POINTSTOWIN>"));
    const uint16_t second = Fixture(40, 1, 0);
    // Read before CreateNextLeg, which replaces this link.
    const uint16_t first = gAllMatches[second].GetLink();
    gMatchAdmin.Initialise(second);
    gMatchAdmin.CreateNextLeg();
    const uint16_t third = gAllMatches[second].GetLink();
    EXPECT_NE(third, first);
    EXPECT_EQ(gAllMatches[second].GetLeg(), 2);
    EXPECT_EQ(gAllMatches[third].GetLeg(), 3);
    // The links now run from the second leg to the third and from there to the first, so the
    // earlier result can still be reached.
    EXPECT_EQ(gAllMatches[third].GetLink(), first);
}

// The record as stored, written by hand from the field table.
TEST(PlayerMatchRecord, FieldsOfTheStoredRecord) {
    uint8_t bytes[PlayerMatchStats::kSize] = {};
    // Writes a 32-bit word with its lowest byte first; word 5 begins at byte 20.
    auto word = [&](int w, uint32_t value) {
        for (int b = 0; b < 4; ++b) bytes[4 * w + b] = uint8_t(value >> (8 * b));
    };
    word(0, 67u | (12u << 14));                  // 67 minutes, 12 good passes
    word(5, 1234u | (3u << 15) | (2u << 25));    // player 1234, 3 goals, 2 yellows
    word(7, 0xAu << 28);                         // a spare nibble
    word(8, (1u << 11) | (77u << 18) | (0x5u << 28));  // a clean sheet, team 77, a spare nibble
    PlayerMatchStats record;
    record.Decode(bytes);
    EXPECT_EQ(record.GetStat(PlayerMatchStats::kMinutes), 67u);
    EXPECT_EQ(record.GetStat(PlayerMatchStats::kGoodPasses), 12u);
    EXPECT_EQ(record.GetPlayerId(), 1234);
    EXPECT_EQ(record.GetGoals(), 3u);
    EXPECT_EQ(record.GetYellowCards(), 2u);
    EXPECT_EQ(record.GetStat(PlayerMatchStats::kCleanSheets), 1u);
    EXPECT_EQ(record.GetTeamId(), 77u);
    uint8_t out[PlayerMatchStats::kSize];
    record.Encode(out);
    // Every byte has to come back, including the spare nibbles that no getter shows.
    EXPECT_EQ(std::vector<uint8_t>(out, out + sizeof out), std::vector<uint8_t>(bytes, bytes + sizeof bytes));

    // A reset keeps the team id and the spare nibbles.
    record.Reset();
    record.Encode(out);
    // An emptied record has the 15 bits of the player id all set; 0 is not used for this.
    EXPECT_EQ(record.GetPlayerId(), 0x7FFF);
    EXPECT_EQ(record.GetTeamId(), 77u);
    // Byte 31 is the top byte of word 7 and byte 35 that of word 8, where the nibbles were
    // written.
    EXPECT_EQ(out[31] >> 4, 0xA);
    EXPECT_EQ(out[35] >> 4, 0x5);
    for (int type = 0; type < PlayerMatchStats::kStatCount; ++type) EXPECT_EQ(record.GetStat(type), 0u) << type;
}

TEST(PlayerMatchRecord, StoringAddingAndMinutes) {
    PlayerMatchStats a(5), b(6);
    // Goals fill 10 bits. 1024 needs an eleventh, so SetStat keeps the low ten, which are 0.
    a.SetStat(PlayerMatchStats::kGoals, 1024);
    EXPECT_EQ(a.GetGoals(), 0u) << "cut to the field";
    a.SetStat(PlayerMatchStats::kGoals, 700);
    b.SetStat(PlayerMatchStats::kGoals, 700);
    // Unlike SetStat, Add stops at the top of the field: 700 + 700 would be 1400 and becomes 1023.
    a.Add(b);
    EXPECT_EQ(a.GetGoals(), 1023u) << "adding saturates";
    EXPECT_FALSE(PlayerMatchStats::FitsStat(PlayerMatchStats::kGoals, 1024));
    EXPECT_TRUE(PlayerMatchStats::FitsStat(PlayerMatchStats::kInjury, 15));
    EXPECT_EQ(PlayerMatchStats::GetStatNameTextId(PlayerMatchStats::kCleanSheets), 1600);
    EXPECT_EQ(PlayerMatchStats::GetStatMaximum(25), 0u);

    // With no passes at all the answer is 0, so there is no division by zero.
    EXPECT_EQ(a.GetPassCompletion(), 0u);
    a.SetStat(PlayerMatchStats::kGoodPasses, 3);
    a.SetStat(PlayerMatchStats::kBadPasses, 1);
    // 3 good passes out of 3 + 1 give 75 per cent.
    EXPECT_EQ(a.GetPassCompletion(), 75u);

    // Minutes played are the final minute less the entry minute, so coming on at 60 and ending at
    // 90 gives 30. The entry minute has to be set first.
    const struct {
        int entry, final, played;
    } minutes[] = {{44, 45, 1}, {10, 45, 35}, {60, 90, 30}, {0, 120, 120}, {89, 90, 1}};
    for (const auto& m : minutes) {
        PlayerMatchStats r(1);
        r.SetEntryMinute(m.entry);
        r.SetMinutesPlayed(m.final);
        EXPECT_EQ(r.GetStat(PlayerMatchStats::kMinutes), uint32_t(m.played)) << m.entry << " " << m.final;
    }
}

TEST(PlayerMatchRecord, EstimatesFromABasicRecord) {
    // With every expectation at 1 the table drops out of the products, and the figures below
    // follow from the points and minutes alone.
    MatchStatExpectations table;
    for (auto& row : table.rows)
        for (float& e : row) e = 1.0f;
    // The class keeps a pointer to this local table, so it has to be cleared before the test
    // returns.
    BasicPlayerMatchStats::SetExpectations(&table);
    AbilityStats abilities;  // a keeper with every ability 0
    BasicPlayerMatchStats basic;
    basic.SetPerformancePoints(10);  // no minutes: nothing goes wrong
    // (10 + 0) x 1 x (0 + 0.5): five good passes, no bad ones.
    EXPECT_EQ(basic.EstimateFrom(BasicPlayerMatchStats::kEstGoodPasses, abilities), 5u);
    EXPECT_EQ(basic.EstimateFrom(BasicPlayerMatchStats::kEstBadPasses, abilities), 0u);
    EXPECT_EQ(basic.PassCompletionFrom(abilities), 0u) << "too few bad passes to rate";
    EXPECT_EQ(basic.PassRatioFrom(abilities), 100u);
    // 90 minutes: m = 4.95; bad passes 4.95 x 1 x 1.
    basic.SetMinutes(90);
    basic.SetYellowCardCount(2);
    // Estimates are cut to whole numbers, so 4.95 counts as 4.
    EXPECT_EQ(basic.EstimateFrom(BasicPlayerMatchStats::kEstBadPasses, abilities), 4u);
    // Good passes are now (10 + 4.95) x 0.5 = 7.475, cut to 7. With 4 bad ones that is 7 of 11, or
    // 63 in whole numbers.
    EXPECT_EQ(basic.PassCompletionFrom(abilities), 7u * 100 / 11);
    EXPECT_EQ(basic.EstimateFrom(BasicPlayerMatchStats::kEstCleanSheets, abilities), 0u);
    BasicPlayerMatchStats::SetExpectations(nullptr);
    // Without a table the estimate is 0, where it was 7 a moment ago.
    EXPECT_EQ(basic.EstimateFrom(BasicPlayerMatchStats::kEstGoodPasses, abilities), 0u);
    // The two yellow cards still count, as this figure does not depend on the table.
    EXPECT_EQ(basic.GetDisciplinaryPoints(0), 2u);
}

}  // namespace
