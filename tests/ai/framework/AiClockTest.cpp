#include <gtest/gtest.h>

#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiInterface.h"
#include "ai/framework/RefereeDecision.h"
#include "manage/match/MatchAdmin.h"
#include "tests/ai/framework/TestStates.h"
#include "tests/common/MatchHarness.h"

namespace {

using Ai::Clock;
using test::MatchHarness;
using test::TestSetPiece;
using test::TestState;

// A quarter of a second a frame keeps the sums exact.
constexpr float kFrame = 0.25f;

Clock& TheClock() { return *Clock::m_pInstance; }

void Enter(Ai::Game& game, int32_t id) {
    if (id >= Ai::CLASS_GSSETPIECE && id <= Ai::CLASS_GSPENALTYSHOOTOUT)
        (new TestSetPiece(&game, id))->Activate();
    else
        (new TestState(&game, id))->Activate();
}

TEST(AiClock, FiveMinutesAHalfShowFifteenMinutesAfterOneHundredSeconds) {
    gMatchData.halfMinutes = 5;
    MatchHarness match(kFrame);
    match.StartMatch();
    EXPECT_EQ(TheClock().GetScale(), 9.0f);
    Enter(match.GameRef(), Ai::CLASS_GSNORMALPLAY);
    match.Run(400);
    EXPECT_EQ(TheClock().GetMinutes(), 15);
    EXPECT_EQ(TheClock().GetSeconds(), 0);
    EXPECT_EQ(TheClock().GetMinutesFloat(), 15.0f);
    EXPECT_EQ(TheClock().GetAiTime(), 100.0f);
    EXPECT_EQ(TheClock().GetFrameCount(), 400);
}

TEST(AiClock, AHalfOfNoMinutesCountsAsOne) {
    gMatchData.halfMinutes = 0;
    MatchHarness match(kFrame);
    match.StartMatch();
    EXPECT_EQ(TheClock().GetScale(), 45.0f);
    EXPECT_EQ(TheClock().GetRealSecondsPerHalf(), 60.0f);
}

// Which states run the match clock, by their class.
TEST(AiClock, RunsByTheStateClass) {
    struct Case {
        int32_t id;
        bool holds;
        bool runs;
    };
    const Case cases[] = {
        {Ai::CLASS_GSNORMALPLAY, false, true},     {Ai::CLASS_GSFREEKICK, false, true},
        {Ai::CLASS_GSCORNER, false, true},         {Ai::CLASS_GSKICKOFF, false, false},
        {Ai::CLASS_GSPENALTY, false, false},       {Ai::CLASS_GSPENALTYSHOOTOUT, false, false},
        {Ai::CLASS_GSDEADBALL, false, true},       {Ai::CLASS_GSDEADBALL, true, false},
        {Ai::CLASS_GSGOALSCORED, false, true},     {Ai::CLASS_GSBOOKING, true, false},
        {Ai::CLASS_GSSTARTOFPERIOD, false, false}, {Ai::CLASS_GSENDOFMATCH, false, false},
        {Ai::CLASS_GSAUTOREPLAY, false, false},
    };
    MatchHarness match(kFrame);
    match.StartMatch();
    EXPECT_FALSE(TheClock().IsRunning(match.GameRef())) << "no state";
    for (const Case& c : cases) {
        SCOPED_TRACE(Ai::GetClassRecord(c.id)->GetName());
        Enter(match.GameRef(), c.id);
        match.GameRef().GetCurrentState()->SetHoldsClock(c.holds);
        EXPECT_EQ(TheClock().IsRunning(match.GameRef()), c.runs);
    }
    // A substitution runs the clock only once the period is under way.
    Enter(match.GameRef(), Ai::CLASS_GSSUBSTITUTION);
    EXPECT_FALSE(TheClock().IsRunning(match.GameRef()));
    Enter(match.GameRef(), Ai::CLASS_GSNORMALPLAY);
    match.Run(1);
    Enter(match.GameRef(), Ai::CLASS_GSSUBSTITUTION);
    EXPECT_TRUE(TheClock().IsRunning(match.GameRef()));
}

TEST(AiClock, SetPiecesAndPresentationsGatherAddedTime) {
    MatchHarness match(kFrame);
    match.StartMatch();
    // A penalty stands still, but after its first 4 s adds time.
    Enter(match.GameRef(), Ai::CLASS_GSPENALTY);
    match.Run(40);
    EXPECT_EQ(TheClock().GetMatchClock(), 0.0f);
    EXPECT_EQ(TheClock().GetAddedTime(), 6.0f);
    // A free kick runs, and after its first 4 s adds time at full rate.
    Enter(match.GameRef(), Ai::CLASS_GSFREEKICK);
    match.Run(40);
    EXPECT_EQ(TheClock().GetMatchClock(), 10.0f);
    EXPECT_EQ(TheClock().GetAddedTime(), 12.0f);
    // A kick-off neither runs nor adds.
    Enter(match.GameRef(), Ai::CLASS_GSKICKOFF);
    match.Run(40);
    EXPECT_EQ(TheClock().GetMatchClock(), 10.0f);
    EXPECT_EQ(TheClock().GetAddedTime(), 12.0f);
    // A goal celebration runs and adds a third of real time.
    Enter(match.GameRef(), Ai::CLASS_GSGOALSCORED);
    match.Run(100);
    EXPECT_EQ(TheClock().GetMatchClock(), 35.0f);
    EXPECT_NEAR(TheClock().GetAddedTime(), 12.0f + 0.33f * 25.0f, 1e-4f);
}

// The time-up event comes once per period, on the first frame the period's
// end is reached, and a set piece or dead ball gets no whistle however long
// it lasts.
TEST(AiClock, TimeUpOncePerPeriodAndNoWhistleOutsideOpenPlay) {
    gMatchData.halfMinutes = 1;
    MatchHarness match(kFrame);
    match.StartMatch();
    Enter(match.GameRef(), Ai::CLASS_GSFREEKICK);
    match.Run(239);
    EXPECT_FALSE(TheClock().IsTimeUp());
    match.Run(1);
    EXPECT_TRUE(TheClock().IsTimeUp());
    EXPECT_EQ(TheClock().GetMinutes(), 45);
    match.Run(400);
    EXPECT_EQ(match.CountPhase(12), 1);
    Enter(match.GameRef(), Ai::CLASS_GSDEADBALL);
    match.Run(400);
    EXPECT_FALSE(Ai::DecisionList::m_pInstance->HasPending(Ai::RefereeDecision::kEndOfPeriod));
    // Back in open play with the ball settled in midfield, the whistle comes.
    Enter(match.GameRef(), Ai::CLASS_GSNORMALPLAY);
    match.GameRef().GetBall().PlaceAt(Vector3(0.0f, 0.0f, 0.0f, 1.0f));
    match.Run(1);
    EXPECT_TRUE(Ai::DecisionList::m_pInstance->HasPending(Ai::RefereeDecision::kEndOfPeriod));
    EXPECT_EQ(match.CountPhase(12), 1);
}

// Every period is timed against its own end: with a draw and extra time the
// four periods end at 45, 90, 105 and 120 minutes.
TEST(AiClock, PeriodsEndAtTheirOwnEnds) {
    gMatchData.halfMinutes = 1;
    gMatchData.matchOption = 5;  // a draw goes to extra time
    MatchHarness match(kFrame);
    match.StartMatch();
    const int32_t ends[] = {45, 90, 105, 120};
    for (int period = 0; period < 4; ++period) {
        SCOPED_TRACE(period);
        Enter(match.GameRef(), Ai::CLASS_GSNORMALPLAY);
        int frames = 0;
        while (!TheClock().IsTimeUp() && frames < 10000) {
            match.Run(1);
            ++frames;
        }
        EXPECT_EQ(TheClock().GetMinutes(), ends[period]);
        EXPECT_EQ(TheClock().GetSeconds(), 0);
        EXPECT_GT(frames, 1) << "a later period must not be up at once";
        const int32_t next = match.GameRef().DecideMatchOutcome();
        if (period < 3) {
            EXPECT_NE(next, 8);
            match.GameRef().ResetPlay();
            EXPECT_FALSE(TheClock().IsTimeUp());
        } else {
            EXPECT_EQ(match.GameRef().GetMatchOutcome(), 0);
        }
    }
    EXPECT_EQ(match.CountPhase(12), 4);
}

TEST(AiClock, MinuteMarksByPeriodCode) {
    const struct {
        int32_t code;
        int32_t mark;
    } cases[] = {{1, 90}, {2, 90}, {3, 45}, {4, 60}, {5, 45}, {6, 155}, {7, 45}, {8, 45}, {9, 45}, {0, 0}, {10, 0}};
    for (const auto& c : cases) EXPECT_EQ(Ai::Interface::GetPeriodMinuteMark(c.code, 15, 20), c.mark) << c.code;
}

}  // namespace
