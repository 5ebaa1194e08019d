// A season is played: the match simulator and its tuning, result
// processing, day processing and the outcome analysis of a match's set-up,
// on the sample career "Valdoria" (clubs 4 and 14 human).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "core/MathUtil.h"
#include "data/Currency.h"
#include "data/MatchData.h"
#include "data/StatsDatabase.h"
#include "data/StatsRatings.h"
#include "manage/competitions/Competition.h"
#include "manage/competitions/LeagueTable.h"
#include "manage/competitions/Match.h"
#include "manage/match/MatchAdmin.h"
#include "manage/match/MatchManager.h"
#include "manage/match/MatchSimulation.h"
#include "manage/season/News.h"
#include "manage/season/SeasonDriver.h"
#include "manage/season/SeasonStatistics.h"
#include "manage/transfers/TransfersManager.h"
#include "manage/transfers/TransfersMarket.h"
#include "menu/text/TextTable.h"
#include "tests/common/SampleDisc.h"
#include "tests/manage/ManageFixture.h"

namespace {

// Plays matches and days of a sample career and checks what the simulator, the result processing
// and the outcome analysis leave behind. Simulate() loads a fixture into gMatchAdmin and runs it,
// so its tests read goals and player records there; SimulateFixture() goes further and brings the
// result into gAllMatches, with prize money, news and replays. Scores are steered by forced
// results or by overwriting the simulator's tuning, and random draws by seeding. The state is
// global, so set-up and teardown rebuild it around each SeasonPlay test.
constexpr uint16_t kHuman1 = 4, kHuman2 = 14;

// Gives each test a freshly started career with two human clubs, a simulator with its tuning
// loaded and helpers to find and run fixtures. Tests that need only the tuning or the calendar use
// no fixture class.
class SeasonPlay : public test::SeasonTest {
protected:
    void SetUp() override {
        test::SeasonTest::SetUp();
        // The career is built from the clubs of this world, so it has to be loaded before
        // StartCareer runs.
        test::LoadSampleWorld();
        MatchSimulator::Create();
        // A fixed seed makes the draws from this generator the same in each run. SeasonRand is a
        // separate generator with its own seed.
        MathUtil::SeedIntFastRand(7);
        SeasonDriver::CareerSettings settings;
        settings.humans = {kHuman1, kHuman2};
        SeasonDriver::StartCareer(settings);
        gMatchData.matchMode = 2;
    }
    void TearDown() override {
        MatchSimulator::Destroy();
        NewsManager::DeleteAllNewsStories();
        // The market state is a static that outlives a test, and some tests set it to 1; it
        // decides line-ups and prize money, so it goes back to 0.
        TransfersMarket::m_transfersMarketState = 0;
        // The season is cleared while the stats database is still loaded, and the base class tears
        // down last.
        gSeason.Clear();
        gStatsDatabase.UnloadData();
        TextTable::Clear();
        test::SeasonTest::TearDown();
    }
    // The first fixture of a competition's round, optionally with a team.
    static uint16_t FindFixture(unsigned comp, unsigned round, int team = -1, bool human = false) {
        // The cast holds only for competitions that are played out fixture by fixture. A team of
        // -1 accepts any club.
        auto* c = static_cast<CompHuman*>(gSeason.GetCompetition(comp));
        for (uint16_t f : c->GetRound(round).Fixtures()) {
            const Match& m = gAllMatches[f];
            if (team >= 0 && m.GetHomeTeam() != team && m.GetAwayTeam() != team) continue;
            // Naming a human club in team is not enough: without human set to true its fixtures
            // are passed over here.
            if (!human && m.HasHumanTeam()) continue;
            return f;
        }
        // The failure is recorded but does not stop the test, which goes on with fixture 0.
        ADD_FAILURE() << "no fixture in competition " << comp << " round " << round;
        return 0;
    }
    static void Simulate(uint16_t fixture) {
        // Initialise has to come first, since the request is left empty and the simulation takes
        // the clubs from gMatchAdmin.
        gMatchAdmin.Initialise(fixture);
        SimulationRequest request;
        SimulateMatch(request);
    }
    static PlayerMatchStats* SlotRecord(int side, int slot) {
        // A slot is a place in the line-up, while records are found by player id, so the slot is
        // first turned into the player who holds it now.
        return gMatchAdmin.FindPlayerMatchStats(gMatchManager.GetTeamManager(side).GetPlayer(slot), side);
    }
};

// ---- The tuning document ----

std::string Tuning(const std::string& replace, const std::string& with) {
    // Writes a complete tuning document in which each detail key is 3, apart from the one named by
    // replace, which gets the text in with. A name that matches no key leaves them all at 3.
    std::string text = "<S><MEDIUM_DETAIL>";
    for (const char* key :
         {"DEFENCE_TO_MIDFIELD_RATIO", "ATTACK_TO_MIDFIELD_RATIO", "GOAL_VARIANCE", "YELLOW_PROBABILITY",
          "RED_PROBABILITY", "FOUL_WEIGHT", "INJURY_RATE", "SKILL_DIFF_SCALAR", "DRAW_FACTOR", "HOME_NUDGE_FACTOR",
          "AWAY_NUDGE_FACTOR", "AV_DEFENDER_TACKLES_MADE", "AV_MIDFIELDER_TACKLES_MADE", "AV_OTHER_TACKLES_MADE",
          "AV_DEFENDER_PASSES_MADE", "AV_MIDFIELDER_PASSES_MADE", "AV_OTHER_PASSES_MADE", "SHOTS_AVERAGE_SHIFT",
          "AV_ATTACKER_SHOTS_MADE", "AV_OTHER_SHOTS_MADE", "AV_DRIBBLES_MADE", "AV_CD_CROSSES", "AV_CM_WD_CROSSES",
          "AV_WM_CROSSES", "AV_ST_CROSSES", "PASS_VARIANCE", "CROSS_VARIANCE", "SHOT_VARIANCE", "DRIBBLE_VARIANCE",
          "AV_CROSSES_CAUGHT", "AV_GOAL_KICKS", "GOAL_SCORER_DEFENCE", "GOAL_SCORER_MIDFIELD", "GOAL_SCORER_ATTACK",
          "GOAL_MEAN", "MAX_VARIANCE"})
        text += std::string("<") + key + ">" + (replace == key ? with : "3") + "</" + key + ">";
    text += "</MEDIUM_DETAIL><LOW_DETAIL>";
    for (const char* key : {"EXTRA_TIME_PROBABILITY", "GOALKEEPER_SUBBED", "YELLOW_CARD_PROBABILITY", "RED_CARD_PROBABILTY"})
        text += std::string("<") + key + ">" + (replace == key ? with : "3") + "</" + key + ">";
    text += "</LOW_DETAIL><BASIC_MATCH_STATS>";
    // Offsides and injuries swapped and the rows reversed: placed by name.
    const char* rows[] = {"BAD_DISTRIBUTION", "GOOD_DISTRIBUTION", "CROSSES_CAUGHT", "SHOTS_SAVED", "GOALS_CONCEDED",
                          "OFFSIDES", "INJURIES", "FOULS", "BAD_TACKLE", "GOOD_TACKLE", "BAD_DRIBBLE", "GOOD_DRIBBLE",
                          "BAD_CROSS", "GOOD_CROSS", "BAD_PASS", "GOOD_PASS", "SHOTS_OFF_TARGET", "SHOTS_ON_TARGET",
                          "ASSISTS", "GOALS"};
    // n counts the rows as they stand in this document, so each value tells which row and role it
    // was written for: OFFSIDES has n = 5 and holds 51 for the keeper and 52 for the others.
    int n = 0;
    for (const char* row : rows) {
        text += std::string("<") + row + ">";
        for (const char* p : {"STRIKER", "KEEPER", "CENTRAL_DEFENDER", "WIDE_DEFENDER", "WIDE_MIDFIELDER", "CENTRAL_MIDFIELDER"})
            text += std::string("<") + p + ">" + std::to_string(n * 10 + (p[0] == 'K' ? 1 : 2)) + "</" + p + ">";
        text += std::string("</") + row + ">";
        ++n;
    }
    return text + "</BASIC_MATCH_STATS></S>";
}

TEST(SimulationTuning, RolesByKeyAndRowsByName) {
    // 255 is the highest value FOUL_WEIGHT takes; the next test shows 256 refused.
    test::Document doc(Tuning("FOUL_WEIGHT", "255"));
    MatchSimulator* simulator = MatchSimulator::Create(doc.Root(), "tuning.xml");
    EXPECT_EQ(gpMatchSimulator, simulator);
    EXPECT_EQ(simulator->GetTuning().foulDivisor, 255);
    EXPECT_FLOAT_EQ(simulator->GetTuning().goalMean, 3.0f);
    // OFFSIDES is the sixth element: row 13; INJURIES the seventh: row 14.
    EXPECT_FLOAT_EQ(simulator->GetExpectations().rows[13][0], 51.0f);
    EXPECT_FLOAT_EQ(simulator->GetExpectations().rows[14][5], 62.0f);
    // GOALS is written last, with n = 19, yet it belongs in row 0. Column 0 is the keeper, hence
    // 191; had the columns followed the document, the striker's 192 would be here.
    EXPECT_FLOAT_EQ(simulator->GetExpectations().rows[0][0], 191.0f);
    // Create also hands the expectation table to BasicPlayerMatchStats. That pointer leads into
    // the simulator, so Destroy has to clear both it and the global.
    EXPECT_EQ(BasicPlayerMatchStats::GetExpectations(), &simulator->GetExpectations());
    MatchSimulator::Destroy();
    EXPECT_EQ(gpMatchSimulator, nullptr);
    EXPECT_EQ(BasicPlayerMatchStats::GetExpectations(), nullptr);
}

TEST(SimulationTuning, MalformedDocumentsStopNamingTheKey) {
    const struct {
        const char* key;
        const char* value;
        const char* message;
    } kCases[] = {
        {"FOUL_WEIGHT", "256", "MEDIUM_DETAIL/FOUL_WEIGHT is 256"},
        {"AV_WM_CROSSES", "-1", "MEDIUM_DETAIL/AV_WM_CROSSES is -1"},
        {"INJURY_RATE", "2.5", "INJURY_RATE is 2.5"},
        {"GOAL_MEAN", "lots", "GOAL_MEAN is \"lots\""},
        // A variance a draw or a count could not hold.
        {"PASS_VARIANCE", "1e30", "tuning.xml: MEDIUM_DETAIL/PASS_VARIANCE is \"1e30\", not a number from"},
        {"GOAL_SCORER_DEFENCE", "-2e6", "GOAL_SCORER_DEFENCE is \"-2e6\""},
    };
    // Each bad document is loaded in the child process of a death test, so no half-built simulator
    // is left for the next case. The message is matched as a pattern anywhere in the output.
    for (const auto& c : kCases) {
        test::Document doc(Tuning(c.key, c.value));
        EXPECT_DEATH(MatchSimulator::Create(doc.Root(), "tuning.xml"), c.message) << c.key;
    }
    // The document also lacks all the required keys, yet the message names the misspelt one:
    // unknown keys are reported ahead of missing ones.
    test::Document unknown("<S><MEDIUM_DETAIL><GOAL_MEEN>1</GOAL_MEEN></MEDIUM_DETAIL><LOW_DETAIL/></S>");
    EXPECT_DEATH(MatchSimulator::Create(unknown.Root(), "tuning.xml"), "unknown key GOAL_MEEN");
    test::Document missing("<S><MEDIUM_DETAIL/><LOW_DETAIL/></S>");
    EXPECT_DEATH(MatchSimulator::Create(missing.Root(), "tuning.xml"), "tuning.xml: key DEFENCE_TO_MIDFIELD_RATIO is missing");
}

TEST(SimulationTuning, ASimulationWithoutTheSimulatorStops) {
    // Removes a simulator that an earlier test may have left, so the result does not depend on the
    // order of the tests.
    MatchSimulator::Destroy();
    SimulationRequest request;
    EXPECT_DEATH(SimulateMatch(request), "SimulationProbabilities.xml");
}

TEST(SimulationFormulas, TacklePercent) {
    // The result is a percentage. All zeros still give 1/51, about 1.96, and no division by zero;
    // three values of 50 give an even 50, and 100 against zeros is certain.
    EXPECT_FLOAT_EQ(MatchSimulator::GetTacklePercent(0, 0, 0), 1.0f / 51.0f * 100.0f);
    EXPECT_FLOAT_EQ(MatchSimulator::GetTacklePercent(50, 50, 50), 50.0f / 100.0f * 100.0f);
    EXPECT_FLOAT_EQ(MatchSimulator::GetTacklePercent(100, 0, 0), 100.0f);
}

// ---- Match simulation ----

TEST_F(SeasonPlay, PresetTwoAllAndFixedScores) {
    const uint16_t f = FindFixture(0, 0);
    const Match& m = gAllMatches[f];
    // With a fixed score for both clubs the result is no longer drawn, but each goal is still
    // given a scorer and a minute.
    gSeason.AddTeamScore(m.GetHomeTeam(), 2);
    gSeason.AddTeamScore(m.GetAwayTeam(), 2);
    Simulate(f);
    EXPECT_EQ(gMatchAdmin.m_homeGoals, 2);
    EXPECT_EQ(gMatchAdmin.m_awayGoals, 2);
    // Every goal has a scorer of the side and a minute of normal time.
    for (int i = 0; i < 2; ++i) {
        EXPECT_LE(MatchAdmin::GoalMinute(gMatchAdmin.m_homeGoalRecords[i]), 45);
        EXPECT_NE(gMatchAdmin.FindPlayerMatchStats(int16_t(MatchAdmin::GoalScorer(gMatchAdmin.m_homeGoalRecords[i])), 0),
                  nullptr);
    }
}

TEST_F(SeasonPlay, ShootoutDrawsOneAndOneGiveFiveFour) {
    // Looks for a seed whose first two draws of SeasonRand(3) are both 1. About one seed in nine
    // does this, so the search ends long before 1000.
    int seed = 1;
    for (; seed < 1000; ++seed) {
        SeedSeasonRand(seed);
        if (SeasonRand(3) == 1 && SeasonRand(3) == 1) break;
    }
    // The search has used up the two draws, so the generator is seeded again and the shootout
    // receives the same pair.
    SeedSeasonRand(seed);
    SimulationRequest request;
    SimulateShootout(request);
    EXPECT_EQ(gMatchAdmin.m_shootoutGoals[0], 5);
    EXPECT_EQ(gMatchAdmin.m_shootoutGoals[1], 4);
}

TEST_F(SeasonPlay, AHumanClubsSimulatedSingleKnockoutMatchEndsNilTwo) {
    // The cup final (a single knockout match) with a human club.
    const uint16_t f = CreateMatch(290, kHuman1, 7, 2, 3, kNoGroup)->Index();
    // No score is fixed for either club here: the 0-2 comes from the simulation's own handling of
    // a human club in a single knockout match.
    Simulate(f);
    EXPECT_EQ(gMatchAdmin.m_homeGoals, 0);
    EXPECT_EQ(gMatchAdmin.m_awayGoals, 2);
    EXPECT_EQ(gMatchAdmin.m_periodCode, kPeriodMatchOver);
}

TEST_F(SeasonPlay, CardsAndMinutesOfASendingOff) {
    // A whole match is run first so that the simulator and gMatchAdmin hold teams and state; the
    // tuning is overwritten only afterwards.
    Simulate(FindFixture(0, 0));
    MatchSimulator& sim = *gpMatchSimulator;
    // Every lost tackle a foul, every foul a yellow card, no straight red.
    sim.GetTuning().foulDivisor = 255;
    sim.GetTuning().tacklesOther = 255;
    sim.GetTuning().tacklesDefender = 255;
    sim.GetTuning().tacklesMidfielder = 255;
    // Both values work as one in n: 1 makes each foul a yellow card, and 1e9 makes a straight red
    // practically impossible.
    sim.GetTuning().yellowChance = 1.0f;
    sim.GetTuning().redChance = 1e9f;
    // Zeroed abilities make this player lose nearly all his tackles against a dribbler with 100,
    // and each lost tackle becomes a foul under the tuning above.
    AbilityStats clumsy{};
    clumsy.position = 1;
    AbilityStats dribbler{};
    dribbler.abilities[5] = 100;
    const uint32_t minutes[3] = {60, 15, 60};
    PlayerMatchStats records[3];
    int32_t shots = 0;
    for (int i = 0; i < 3; ++i) {
        records[i].SetStat(PlayerMatchStats::kMinutes, minutes[i]);
        // Each player starts with a yellow card, so his next one is a second yellow and sends him
        // off while the limit allows it.
        records[i].SetStat(PlayerMatchStats::kYellows, 1);
        sim.SimulatePlayerStats(clumsy, records[i], &dribbler, 0, shots);
    }
    EXPECT_EQ(records[0].GetStat(PlayerMatchStats::kSecondYellowReds), 1u);
    // A sending-off takes fewer than 20 minutes away, so 60 ends between 41 and 60.
    EXPECT_GT(records[0].GetStat(PlayerMatchStats::kMinutes), 40u);
    EXPECT_LE(records[0].GetStat(PlayerMatchStats::kMinutes), 60u);
    // Minutes of 20 or fewer are not lowered.
    EXPECT_EQ(records[1].GetStat(PlayerMatchStats::kSecondYellowReds), 1u);
    EXPECT_EQ(records[1].GetStat(PlayerMatchStats::kMinutes), 15u);
    // Two sent off: no further second yellow card.
    EXPECT_EQ(records[2].GetStat(PlayerMatchStats::kSecondYellowReds), 0u);
    EXPECT_EQ(records[2].GetStat(PlayerMatchStats::kYellows), 1u);
    EXPECT_EQ(records[2].GetStat(PlayerMatchStats::kMinutes), 60u);
    // The simulator keeps this count from one call to the next. The first two records reach the
    // limit of two, which is why the third keeps its single yellow card and its 60 minutes.
    EXPECT_EQ(sim.GetSendingsOff(), 2);
}

TEST_F(SeasonPlay, AMidfieldersGoalIsAssistedBySlotNine) {
    Simulate(FindFixture(0, 0));
    MatchSimulator& sim = *gpMatchSimulator;
    // With weight on midfield alone, each goal added below goes to a midfielder.
    sim.GetTuning().scorerDefence = 0.0f;
    sim.GetTuning().scorerMidfield = 1.0f;
    sim.GetTuning().scorerAttack = 0.0f;
    // The match just simulated may already have given slot 9 assists and the home side goals, so
    // the checks compare growth and not totals: four more goals bring four more assists.
    const uint32_t before = SlotRecord(0, 9)->GetStat(PlayerMatchStats::kAssists);
    const int goals = gMatchAdmin.m_homeGoals;
    sim.SimulateGoals(0, 4, 90);
    EXPECT_EQ(SlotRecord(0, 9)->GetStat(PlayerMatchStats::kAssists), before + 4);
    EXPECT_EQ(gMatchAdmin.m_homeGoals, goals + 4);
}

TEST_F(SeasonPlay, FiveHundredFixturesRepeatFromOneSeedWithSoundStatistics) {
    const uint16_t f = FindFixture(0, 0);
    const auto run = [f](uint32_t seed, double& meanGoals) {
        // Each run seeds for itself, so it does not matter which of the two calls in the
        // comparison below is made first.
        MathUtil::SeedIntFastRand(seed);
        std::string digest;
        long goals = 0;
        for (int i = 0; i < 500; ++i) {
            Simulate(f);
            goals += gMatchAdmin.m_homeGoals + gMatchAdmin.m_awayGoals;
            // Scores are strung together as in "2-1;0-0;", so one string comparison covers all 500
            // matches and their order.
            digest += char('0' + gMatchAdmin.m_homeGoals) + std::string("-") + char('0' + gMatchAdmin.m_awayGoals) + ";";
            for (int side = 0; side < 2; ++side)
                for (int r = 0; r < gMatchAdmin.GetNumPlayerRecords(side); ++r) {
                    const PlayerMatchStats& p = gMatchAdmin.GetPlayerRecords(side)[r];
                    // A count that went negative would show as a huge one.
                    for (int s = 0; s < PlayerMatchStats::kStatCount; ++s)
                        EXPECT_LT(p.GetStat(s), 200u) << "stat " << s;
                    EXPECT_LE(p.GetStat(PlayerMatchStats::kMinutes), 125u);
                }
        }
        meanGoals = double(goals) / 500.0;
        return digest;
    };
    double first = 0, second = 0;
    EXPECT_EQ(run(99, first), run(99, second));
    // The bounds stand for 1150 to 1500 goals in 500 matches. One mean is enough, as both runs
    // gave the same scores.
    EXPECT_GE(first, 2.3);
    EXPECT_LE(first, 3.0);
}

TEST_F(SeasonPlay, AnExtraTimeHalfDrawsItsShareOfAMatchsGoals) {
    const uint16_t f = FindFixture(0, 0);
    const auto mean = [f](uint8_t halfLength) {
        MathUtil::SeedIntFastRand(11);
        long goals = 0;
        for (int i = 0; i < 200; ++i) {
            gMatchAdmin.Initialise(f);
            // RunDetailedSimulation is called directly, so the test prepares the teams itself.
            // They have to be filled for this fixture before their current player lists are built.
            gMatchManager.InitTeamsForSimulation(gMatchAdmin.m_homeTeamId, gMatchAdmin.m_awayTeamId);
            SimulationRequest request;
            request.home = &gMatchManager.GetTeamManager(0);
            request.away = &gMatchManager.GetTeamManager(1);
            request.home->InitialiseCurrentPlayerList(true);
            request.away->InitialiseCurrentPlayerList(true);
            RunDetailedSimulation(request, halfLength, -1, -1);
            goals += gMatchAdmin.m_homeGoals + gMatchAdmin.m_awayGoals;
        }
        return double(goals) / 200.0;
    };
    // A whole match (two halves of 45) against one extra-time half of 15,
    // which the simulation counts as 30 minutes.
    const double match = mean(45), extra = mean(15);
    EXPECT_GE(match, 2.3);
    // By minutes a half of extra time is worth 30 / 90, a third of a match. The limit of one half
    // leaves room for chance: at 2.7 goals a match, about 0.9 is expected and 1.35 allowed.
    EXPECT_LE(extra, match / 2.0) << "match " << match;
    EXPECT_GT(extra, 0.0);
}

TEST_F(SeasonPlay, ADrawnFirstRoundCupTieIsReplayed) {
    // Two computer clubs level after normal time in the cup's first round.
    const uint16_t f = CreateMatch(40, 5, 7, 2, 0, kNoGroup)->Index();
    gSeason.AddTeamScore(5, 1);
    gSeason.AddTeamScore(7, 1);
    // New fixtures are appended to the pool, so the old count is also the index at which the
    // replay will stand.
    const int used = gAllMatches.used;
    uint32_t gate = 0;
    gSeason.SimulateFixture(f, gate);
    EXPECT_TRUE(gAllMatches[f].IsPlayed());
    EXPECT_EQ(gAllMatches[f].GetHomeGoals(), 1);
    ASSERT_EQ(gAllMatches.used, used + 1);
    const Match& replay = gAllMatches[uint16_t(used)];
    EXPECT_TRUE(replay.IsReplay());
    EXPECT_EQ(replay.GetRound(), 0);
}

TEST_F(SeasonPlay, AComputerTeamKeepsItsStoredLineupWhileTheMarketRuns) {
    const uint16_t f = FindFixture(0, 0);
    gMatchAdmin.Initialise(f);
    const uint16_t team = gMatchAdmin.m_homeTeamId;
    // Taken before any line-up is changed, as the reference for all comparisons below.
    const TeamStats stored = gStatsDatabase.GetTeamStats(int16_t(team));
    TeamManager& home = gMatchManager.GetTeamManager(0);
    // The state has to be set before the teams are prepared, because it decides whether a computer
    // club takes its stored eleven or chooses a new one.
    TransfersMarket::m_transfersMarketState = 1;
    gMatchManager.InitTeamsForSimulation(team, gMatchAdmin.m_awayTeamId);
    // A reordered eleven goes back to the stored one.
    ASSERT_TRUE(home.SwapPlayers(1, 12));
    ASSERT_TRUE(home.SwapPlayers(4, 9));
    home.RestoreStoredLineup();
    for (int i = 0; i < home.GetMatchSquadSize(); ++i) EXPECT_EQ(home.GetPlayer(i), stored.squad[i]) << i;
    // An injured starter is replaced and stays out: restoring his
    // replacement's bench place would bring him back.
    const int16_t injured = stored.squad[2];
    gSeasonStatistics.AddInjury(injured, 1);
    ASSERT_TRUE(gSeasonStatistics.IsPlayerInjured(injured));
    // The team is prepared again so that the new injury is taken into account.
    gMatchManager.InitTeamsForSimulation(team, gMatchAdmin.m_awayTeamId);
    EXPECT_FALSE(home.IsInStartingLineup(injured));
    for (int i = 0; i < 11; ++i) EXPECT_TRUE(home.IsAvailable(home.GetPlayer(i))) << i;
    for (int i = 0; i < 11; ++i) {
        // Only the injured starter's place may differ; the other ten must match the stored line-up
        // slot by slot.
        if (i == 2) continue;
        EXPECT_EQ(home.GetPlayer(i), stored.squad[i]) << i;
    }
    // With the market closed a computer team chooses afresh.
    TransfersMarket::m_transfersMarketState = 0;
    gMatchManager.InitTeamsForSimulation(team, gMatchAdmin.m_awayTeamId);
    // The same swap and restore as above, but now the stored player does not come back to slot 1.
    ASSERT_TRUE(home.SwapPlayers(1, 12));
    home.RestoreStoredLineup();
    EXPECT_NE(home.GetPlayer(1), stored.squad[1]);
}

// ---- Result processing ----

TEST_F(SeasonPlay, AHumanCupFinalPaysItsPrizeOnlyWhileTheMarketIsInactive) {
    // Without this the human club would lose its simulated single knockout match 0-2 and there
    // would be no prize to compare.
    gSeason.AddCompToWinEachMatchOf(2);
    const uint32_t prize = CurrencyLogic::ConvertToGameCurrency(400u * 1000u, true);
    for (uint32_t state : {0u, 1u}) {
        TransfersMarket::m_transfersMarketState = state;
        // News of the first pass would otherwise satisfy the check at the end of the second.
        NewsManager::DeleteAllNewsStories();
        const uint32_t before = gStatsDatabase.GetTeamBankBalance(kHuman1);
        // A new fixture for each pass, since the one before has already been played.
        const uint16_t f = CreateMatch(290, kHuman1, 7, 2, 3, kNoGroup)->Index();
        uint32_t gate = 0;
        gSeason.SimulateFixture(f, gate);
        EXPECT_TRUE(gAllMatches[f].IsPlayed());
        EXPECT_EQ(gAllMatches[f].GetHomeGoals(), 6);
        // SimulateFixture reports the gate money through its second argument, and the club
        // receives that in both states. What remains after subtracting it is the prize: 400,000 in
        // game currency in state 0 and nothing in state 1.
        EXPECT_EQ(gStatsDatabase.GetTeamBankBalance(kHuman1) - before - gate, state == 0 ? prize : 0u) << state;
        EXPECT_FALSE(NewsManager::GetCompetitionBigNews().empty());
    }
}

TEST_F(SeasonPlay, AReplayIsCreatedAndNoRuleIsEvaluated) {
    // A final whose draw stands after normal time is replayed.
    gSeason.GetCompetition(2)->GetDescription()->GetRound(3)->gameEndRule = 1;
    const uint16_t f = CreateMatch(290, kHuman1, 7, 2, 3, kNoGroup)->Index();
    gSeason.AddTeamScore(kHuman1, 1);
    gSeason.AddTeamScore(7, 1);
    const int used = gAllMatches.used;
    uint32_t gate = 0;
    gSeason.SimulateFixture(f, gate);
    EXPECT_TRUE(gAllMatches[f].IsPlayed());
    ASSERT_EQ(gAllMatches.used, used + 1);
    EXPECT_TRUE(gAllMatches[uint16_t(used)].IsReplay());
    // A decided final makes big news, as the prize test shows. Here the draw decides nothing, so
    // there must be none.
    EXPECT_TRUE(NewsManager::GetCompetitionBigNews().empty());
}

// ---- Day processing ----

TEST(SeasonDays, LastDaysOfTheSeason) {
    SeasonAdmin season;
    season.SetCalendarKind(1);
    season.SetYear(2004);  // Saturday 10 July 2004
    // Index 0 is the first day, so 364 is the 365th. From 10 July 2004 no 29 February lies ahead,
    // and the day falls on 9 July 2005.
    season.SetCurrentDayIndex(364);
    EXPECT_TRUE(season.IsLastDayOfSeason());
    unsigned y, m, d;
    season.GetCurrentDate().GetYmd(y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, 20050709u);
    season.SetYear(2003);  // Saturday 5 July 2003: the year holds 29 February 2004
    season.SetCurrentDayIndex(364);
    // The leap day makes this season one day longer: index 364 is 3 July 2004, and the last day is
    // index 365, 4 July.
    EXPECT_FALSE(season.IsLastDayOfSeason());
    season.SetCurrentDayIndex(365);
    EXPECT_TRUE(season.IsLastDayOfSeason());
    season.GetCurrentDate().GetYmd(y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, 20040704u);
}

TEST(SeasonDays, CareerRatingAdjustments) {
    const struct {
        unsigned id;
        int version, change;
    } kCases[] = {{4, 9, -3}, {4, 10, 4}, {4, 11, 4}, {4, 0, 10}, {0, 10, -2}, {51, 9, -2}, {6, 11, 0},
                  {91, 9, 6}, {91, 11, 0}, {90, 11, 0}, {90, 10, 0}, {89, 10, 4}, {23, 3, 9}, {5, 10, 0}};
    // The change depends on both numbers: id 4 gives -3 at version 9, 4 at versions 10 and 11, and
    // 10 at version 0. Pairs without an adjustment, such as id 5 at version 10, give 0.
    for (const auto& c : kCases)
        EXPECT_EQ(SeasonAdmin::CareerRatingAdjustment(c.id, c.version), c.change) << c.id << " v" << c.version;
}

TEST_F(SeasonPlay, HumanFixturesAAndBWithThreeOthers) {
    const int day = 200;
    gSeason.SetCurrentDayIndex(day);
    std::vector<uint16_t>& today = gSeason.DayFixtures(day);
    // The day's list is emptied and later assigned as a whole, so the order of play is the one
    // this test needs, whatever the career had scheduled for the day.
    today.clear();
    const uint16_t a = CreateMatch(day, kHuman1, 7, 0, 0, kNoGroup)->Index();
    const uint16_t b = CreateMatch(day, kHuman2, 17, 1, 0, kNoGroup)->Index();
    std::vector<uint16_t> others;
    for (uint16_t home : {1, 2, 3}) others.push_back(CreateMatch(day, home, uint16_t(home + 4), 0, 0, kNoGroup)->Index());
    // One computer match stands between the human ones and two stand after them, so the checks can
    // tell whether the list is simply worked through in order.
    today = {a, others[0], b, others[1], others[2]};
    EXPECT_EQ(gSeason.PrepareAndGetNextHumanMatchId(), a);
    for (uint16_t o : others) EXPECT_FALSE(gAllMatches[o].IsPlayed());
    uint32_t gate = 0;
    gSeason.SimulateFixture(a, gate);
    // With a played, this call plays the three computer matches, even those listed behind b,
    // before it returns b.
    EXPECT_EQ(gSeason.PrepareAndGetNextHumanMatchId(), b);
    for (uint16_t o : others) EXPECT_TRUE(gAllMatches[o].IsPlayed());
    gSeason.SimulateFixture(b, gate);
    // With no human match left the function returns kFriendlyFixture, a marker and not an index
    // into gAllMatches.
    EXPECT_EQ(gSeason.PrepareAndGetNextHumanMatchId(), MatchAdmin::kFriendlyFixture);
}

TEST_F(SeasonPlay, AnAdvanceWithAnUnplayedHumanFixtureStopsAtOnce) {
    const int day = 200;
    gSeason.SetCurrentDayIndex(day);
    const uint16_t a = CreateMatch(day, kHuman1, 7, 0, 0, kNoGroup)->Index();
    const uint16_t other = CreateMatch(day, 1, 5, 0, 0, kNoGroup)->Index();
    gSeason.DayFixtures(day) = {a, other};
    // The target is three days ahead, but the human fixture is not in the list of those left to
    // the computer. The call returns false without playing even the computer match or moving the
    // day.
    EXPECT_FALSE(gSeason.AdvanceToEndOfDay(uint16_t(day + 3), {}));
    EXPECT_FALSE(gAllMatches[a].IsPlayed());
    EXPECT_FALSE(gAllMatches[other].IsPlayed());
    EXPECT_EQ(gSeason.GetCurrentDayIndex(), day);
    // Left to the computer, the day is played and the advance goes on.
    EXPECT_TRUE(gSeason.AdvanceToEndOfDay(uint16_t(day), {a}));
    EXPECT_TRUE(gAllMatches[a].IsPlayed());
    EXPECT_TRUE(gAllMatches[other].IsPlayed());
}

TEST_F(SeasonPlay, ACareerDayWithoutAHumanMatchChangesNothing) {
    std::vector<uint32_t> balances;
    for (int16_t t = 0; t < gStatsDatabase.NumTeams(); ++t) balances.push_back(gStatsDatabase.GetTeamBankBalance(t));
    // Marks a computer club as having played, but no human club. The income of a career day
    // depends on a human match, so no balance may move.
    gSeason.CreateTeamsThatPlayed()[7] = 1;
    gSeason.ProcessCareerDay();
    for (int16_t t = 0; t < gStatsDatabase.NumTeams(); ++t) EXPECT_EQ(gStatsDatabase.GetTeamBankBalance(t), balances[t]);
}

TEST_F(SeasonPlay, TheCareerDayPaysEveryOtherClub) {
    std::vector<uint32_t> balances;
    for (int16_t t = 0; t < gStatsDatabase.NumTeams(); ++t) balances.push_back(gStatsDatabase.GetTeamBankBalance(t));
    // Chooses which half of the clubs is paid on this day: with true it is 0 and 2 among the first
    // four.
    gSeason.careerIncomeTurn = true;
    gSeason.CreateTeamsThatPlayed()[kHuman1] = 1;
    gSeason.ProcessCareerDay();
    // Teams 0-3 are processed first: 0 and 2 are paid (a draw of 0 from
    // 1500 aside), 1 and 3 not.
    EXPECT_GE(gStatsDatabase.GetTeamBankBalance(0), balances[0]);
    EXPECT_EQ(gStatsDatabase.GetTeamBankBalance(1), balances[1]);
    EXPECT_GE(gStatsDatabase.GetTeamBankBalance(2), balances[2]);
    EXPECT_EQ(gStatsDatabase.GetTeamBankBalance(3), balances[3]);
    // Either draw may be 0, which is why the single checks accept an unchanged balance; this one
    // asks that at least one of the two clubs gained.
    EXPECT_TRUE(gStatsDatabase.GetTeamBankBalance(0) > balances[0] || gStatsDatabase.GetTeamBankBalance(2) > balances[2]);
    // ProcessCareerDay discards the record of who played, so the next day has to create it anew.
    EXPECT_EQ(gSeason.TeamsThatPlayed(), nullptr);
}

// ---- Outcome analysis ----

TEST_F(SeasonPlay, OutcomeOfTheFirstLeagueMatch) {
    // The last argument has to be true here, or the helper would skip each fixture of the human
    // club.
    const uint16_t f = FindFixture(0, 0, kHuman1, true);
    gMatchData.matchMode = 2;
    gMatchAdmin.InitialiseForMatch(f);
    EXPECT_EQ(gMatchAdmin.m_simulated, 0);
    EXPECT_EQ(gMatchAdmin.m_leagueCompetition, 1);
    EXPECT_EQ(gMatchAdmin.m_leagueSize, 10);
    EXPECT_EQ(gMatchAdmin.m_seasonStage, 1);
    EXPECT_NE(gMatchAdmin.GetLeagueLeaderTeamId(), 0xFFFF);
    // Nothing is decided on the first day.
    for (int side = 0; side < 2; ++side)
        for (int result = 0; result < 3; ++result) EXPECT_EQ(gMatchAdmin.GetOutcomeFlag(result, 3, side), 0);
    // The match mode is read while the match is set up, so InitialiseForMatch has to run again for
    // the change to take effect.
    gMatchData.matchMode = 1;
    gMatchAdmin.InitialiseForMatch(f);
    EXPECT_EQ(gMatchAdmin.m_importance, 100);
}

TEST_F(SeasonPlay, EqualPredictedPointsPutTheHumanClubLast) {
    const uint16_t f = FindFixture(0, 0, kHuman1, true);
    gMatchAdmin.InitialiseForMatch(f);
    // Nothing played: the opponent gets a defeat's worth less, everyone
    // else the same; among equals the table order holds, the human last.
    std::vector<TableTeam> rows;
    static_cast<CompHuman*>(gSeason.GetCompetition(0))->GetLeagueTable(rows, 0);
    // The prediction is made for one result of this match and ranks all clubs by the points they
    // would then have, the human club being named so that it can be placed last among equals.
    const std::vector<uint16_t> order = gMatchAdmin.PredictLeagueOrder(1, 3, kHuman1);
    ASSERT_EQ(order.size(), rows.size());
    const uint16_t opponent = gAllMatches[f].GetHomeTeam() == kHuman1 ? gAllMatches[f].GetAwayTeam() : gAllMatches[f].GetHomeTeam();
    std::vector<uint16_t> expected;
    // Builds the expected order for ten clubs: eight in table order, then the opponent, then the
    // human club.
    for (const TableTeam& row : rows)
        if (row.teamId != kHuman1 && row.teamId != opponent) expected.push_back(row.teamId);
    expected.push_back(opponent);
    expected.push_back(kHuman1);
    EXPECT_EQ(order, expected);
}

TEST_F(SeasonPlay, ASafeLeaderIsSetForEveryResult) {
    // Every league fixture played but the human club's last: it has won
    // all the others, everyone else drew.
    auto* league = static_cast<CompHuman*>(gSeason.GetCompetition(0));
    std::vector<uint16_t> fixtures = league->GetRound(0).Fixtures();
    uint16_t last = 0;
    // Starts below the first day, index 0, so that a fixture on any day can be taken; the latest
    // one is kept.
    int lastDay = -1;
    for (uint16_t f : fixtures) {
        const Match& m = gAllMatches[f];
        if ((m.GetHomeTeam() == kHuman1 || m.GetAwayTeam() == kHuman1) && int(m.GetDay()) > lastDay) {
            lastDay = m.GetDay();
            last = f;
        }
    }
    for (uint16_t f : fixtures) {
        if (f == last) continue;
        Match& m = gAllMatches[f];
        m.SetPlayed(true);
        // The human club wins 1-0 at home or away, and all other matches end 0-0. At 18 matches a
        // club it has 17 wins, while the others have only draws and defeats, so its last result
        // cannot cost it the lead.
        m.SetHomeGoals(m.GetHomeTeam() == kHuman1 ? 1 : 0);
        m.SetAwayGoals(m.GetAwayTeam() == kHuman1 ? 1 : 0);
    }
    // The current day has to be that of the open fixture before the match is set up; the season
    // stage is then 3, against 1 on the first day.
    gSeason.SetCurrentDayIndex(lastDay);
    gMatchAdmin.InitialiseForMatch(last);
    const int side = gAllMatches[last].GetHomeTeam() == kHuman1 ? 0 : 1;
    EXPECT_EQ(gMatchAdmin.GetLeagueLeaderTeamId(), kHuman1);
    EXPECT_EQ(gMatchAdmin.m_seasonStage, 3);
    EXPECT_EQ(gMatchAdmin.m_tableBand, 1);
    // The title is already won, so the flag is set for each of the three possible results.
    for (int result = 0; result < 3; ++result) EXPECT_EQ(gMatchAdmin.GetOutcomeFlag(result, 3, side), 1) << result;
}

// ---- A whole season ----

TEST_F(SeasonPlay, AWholeSeasonPlaysEveryFixture) {
    // Human fixtures are played by the computer too, so no match of the season is left waiting.
    SeasonDriver::PlaySeason(nullptr, nullptr);
    for (unsigned id : {0u, 1u}) {
        auto* league = static_cast<CompHuman*>(gSeason.GetCompetition(id));
        std::map<uint16_t, int> matches;
        for (uint16_t f : league->GetRound(0).Fixtures()) {
            EXPECT_TRUE(gAllMatches[f].IsPlayed()) << f;
            // Each fixture counts once for either club, so the map ends with one entry for each
            // club and its number of matches.
            ++matches[gAllMatches[f].GetHomeTeam()];
            ++matches[gAllMatches[f].GetAwayTeam()];
        }
        const auto* round = league->GetRound(0).League();
        ASSERT_EQ(matches.size(), 10u);
        // Each of the ten clubs meets nine opponents, playOwnGroup times each: with 2 that is 18
        // matches a club and 90 in the league.
        for (const auto& [team, count] : matches) EXPECT_EQ(count, round->playOwnGroup * 9) << team;
    }
    EXPECT_TRUE(gSeason.IsLastDayOfSeason());
    std::vector<uint16_t> cup;
    // Collects the fixtures of the cup as they stand at the end of the season, with those of the
    // later rounds, so a tie left open in any round would show.
    static_cast<CompHuman*>(gSeason.GetCompetition(2))->GetAllMatches(cup);
    for (uint16_t f : cup) EXPECT_TRUE(gAllMatches[f].IsPlayed()) << f;
}

}  // namespace
