#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/framework/AiGame.h"
#include "ai/framework/GameState.h"
#include "ai/framework/MatchEvents.h"
#include "ai/framework/Team.h"
#include "tests/ai/framework/TestStates.h"
#include "tests/common/MatchHarness.h"

namespace {

using test::MatchHarness;
using test::StateLog;
using test::TestSetPiece;
using test::TestState;
using Event = MatchHarness::Event;

void LogStateChange(const GameStateChangedEvent& e) {
    StateLog().push_back("event " + std::to_string(e.previousId) + " " + std::to_string(e.newId));
}

class GameStateTest : public testing::Test {
protected:
    void SetUp() override { StateLog().clear(); }
    MatchHarness match;
    Ai::Game& game() { return match.GameRef(); }
};

TEST_F(GameStateTest, NoStateBeforeTheFirstAndAStartWithoutAFactoryStaysStateless) {
    EXPECT_EQ(game().GetStateId(), 0);
    EXPECT_EQ(game().GetStateInfo().GetId(), Ai::CLASS_NULL_ID);
    EXPECT_EQ(&game().GetStateInfo(), &Ai::GetNullClassRecord());
    match.StartMatch();  // the start of match has no factory yet
    EXPECT_EQ(game().GetCurrentState(), nullptr);
    match.Run(3);
    EXPECT_TRUE(match.Events().empty());
}

// The change runs in order: the old state exits, the change is announced,
// the new state enters, then both teams install its role.
TEST_F(GameStateTest, ChangeRunsInOrder) {
    match.StartMatch();
    std::vector<std::string>& log = StateLog();
    EventManager::ms_instance.Connect(LogStateChange);
    (new TestState(&game(), Ai::CLASS_GSKICKOFF))->Activate();
    (new TestState(&game(), Ai::CLASS_GSNORMALPLAY))->Activate();
    match.Run(1);
    const std::vector<std::string> expected = {
        "event 0 23",          "GSKICKOFF enter",     "GSKICKOFF role",       "GSKICKOFF role",
        "GSKICKOFF exit",      "event 23 12",         "GSNORMALPLAY enter",   "GSNORMALPLAY role",
        "GSNORMALPLAY role",   "GSKICKOFF destroyed",
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(game().GetPreviousStateId(), Ai::CLASS_GSKICKOFF);
    EXPECT_EQ(game().GetStateId(), Ai::CLASS_GSNORMALPLAY);
    const std::vector<Event> events = {{Event::kStateChanged, 0, 23}, {Event::kStateChanged, 23, 12}};
    EXPECT_EQ(match.Events(), events);
    EventManager::ms_instance.Disconnect(LogStateChange);
}

TEST_F(GameStateTest, AttachInsertAndMoveOn) {
    match.StartMatch();
    auto* holder = new TestState(&game(), Ai::CLASS_GSGOALSCORED);
    EXPECT_EQ(holder->GetNextStateId(), 0);
    holder->AttachNextState(new TestState(&game(), Ai::CLASS_GSKICKOFF));
    // A second next state is destroyed; the first is kept.
    holder->AttachNextState(new TestState(&game(), Ai::CLASS_GSENDOFMATCH));
    EXPECT_EQ(holder->GetNextStateId(), Ai::CLASS_GSKICKOFF);
    EXPECT_EQ(StateLog().back(), "GSENDOFMATCH destroyed");
    // An automatic replay goes in front of the kick-off.
    holder->InsertNextState(new TestState(&game(), Ai::CLASS_GSAUTOREPLAY));
    EXPECT_EQ(holder->GetNextStateId(), Ai::CLASS_GSAUTOREPLAY);
    EXPECT_EQ(holder->GetNextState()->GetNextStateId(), Ai::CLASS_GSKICKOFF);

    holder->Activate();
    holder->MoveOn();
    EXPECT_EQ(game().GetStateId(), Ai::CLASS_GSAUTOREPLAY);
    match.Run(1);
    // The goal went without its former chain.
    EXPECT_EQ(StateLog().back(), "GSGOALSCORED destroyed");
    game().GetCurrentState()->MoveOn();
    EXPECT_EQ(game().GetStateId(), Ai::CLASS_GSKICKOFF);
}

// A state destroyed before it finished takes its next state with it.
TEST_F(GameStateTest, AChainGoesWithItsHolder) {
    match.StartMatch();
    auto* holder = new TestState(&game(), Ai::CLASS_GSBOOKING);
    holder->AttachNextState(new TestState(&game(), Ai::CLASS_GSFREEKICK));
    holder->Activate();
    (new TestState(&game(), Ai::CLASS_GSENDOFMATCH))->Activate();
    match.Run(1);
    const std::vector<std::string>& log = StateLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "GSBOOKING destroyed"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "GSFREEKICK destroyed"), log.end());
}

// A state that activates its successor from inside its own Update is still
// alive when control comes back to it (AddressSanitizer would stop a read of
// freed memory), and goes at the end of the AI update.
TEST_F(GameStateTest, ActivationInsideUpdateFreesTheCallerAfterwards) {
    match.StartMatch();
    auto* first = new TestState(&game(), Ai::CLASS_GSKICKOFF);
    first->AttachNextState(new TestState(&game(), Ai::CLASS_GSNORMALPLAY));
    first->m_step = [](TestState& self) {
        self.MoveOn();
        // Still ours to read after the change.
        self.m_updates += 100;
        StateLog().push_back("back in " + self.Name());
    };
    first->Activate();
    const int32_t before = Ai::MemMngr::m_pInstance->GetLiveBlockCount();
    match.Run(1);
    EXPECT_EQ(game().GetStateId(), Ai::CLASS_GSNORMALPLAY);
    const std::vector<std::string>& log = StateLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "back in GSKICKOFF");
    EXPECT_EQ(log.back(), "GSKICKOFF destroyed");
    // The kick-off and its team roles are gone, the new roles came.
    EXPECT_EQ(Ai::MemMngr::m_pInstance->GetLiveBlockCount(), before - 1);
}

}  // namespace
