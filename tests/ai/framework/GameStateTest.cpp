#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/framework/AiGame.h"
#include "ai/framework/Character.h"
#include "ai/framework/Player.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/GameState.h"
#include "ai/framework/MatchEvents.h"
#include "ai/framework/Team.h"
#include "tests/ai/framework/OffTable.h"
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
    match.StartMatchWithoutState();  // the start state has no factory
    EXPECT_EQ(game().GetCurrentState(), nullptr);
    match.Run(3);
    EXPECT_TRUE(match.Events().empty());
}

// The change runs in order: the old state exits, the change is announced,
// the new state enters, then both teams install its role.
TEST_F(GameStateTest, ChangeRunsInOrder) {
    match.StartMatchWithoutState();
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
    match.StartMatchWithoutState();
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
    match.StartMatchWithoutState();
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
    match.StartMatchWithoutState();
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
    // The kick-off and its team roles are gone, the new roles came. Normal
    // play starts a reception for the moving ball, whose blocks are no
    // concern here: ending it leaves the states' and roles' count.
    Ai::GameServices::BallPlay().ResetReceiverCore();
    EXPECT_EQ(Ai::MemMngr::m_pInstance->GetLiveBlockCount(), before - 1);
}

// Collisions between players: equal priorities both record the other; else
// the higher one's activity answers for both. The figures are beside the
// match's 25, so they stay out of the motion unit's character table.
class CollidingPlayer : private test::OffTable, public Ai::Player {
public:
    CollidingPlayer(int32_t priority, int32_t answer) : Ai::Player(nullptr), m_priority(priority), m_answer(answer) {
        Restore();
    }
    int32_t GetCollisionPriority() override { return m_priority; }
    int32_t TellActivityOfCollision(Ai::Character* other) override {
        m_toldOf = other;
        return m_answer;
    }
    int32_t m_priority, m_answer;
    Ai::Character* m_toldOf = nullptr;
};

class CollidingOfficial : private test::OffTable, public Ai::Character {
public:
    CollidingOfficial() {
        Restore();
        SetClassRecord(*Ai::GetClassRecord(Ai::CLASS_REFEREEE));
    }
};

TEST_F(GameStateTest, CollisionsAreArbitratedByPriority) {
    match.StartMatchWithoutState();
    auto* state = new TestState(&game(), Ai::CLASS_GSNORMALPLAY);
    state->Activate();
    {
        CollidingPlayer a(3, 0), b(3, 0);
        state->OnCharacterCollision({&a, &b});
        EXPECT_EQ(a.GetNearestContact(), &b);
        EXPECT_EQ(b.GetNearestContact(), &a);
        EXPECT_TRUE(a.HasCollidedThisFrame() && b.HasCollidedThisFrame());
    }
    const struct {
        int32_t answer;
        bool higherGivesWay;
        bool nobody;
    } cases[] = {{1, false, true}, {2, true, false}, {0, false, false}};
    for (const auto& c : cases) {
        CollidingPlayer low(1, 2), high(4, c.answer);
        state->OnCharacterCollision({&low, &high});
        EXPECT_EQ(low.m_toldOf, &high);
        EXPECT_EQ(high.m_toldOf, &low);
        EXPECT_EQ(high.GetNearestContact(), c.higherGivesWay ? static_cast<Ai::Character*>(&low) : nullptr) << c.answer;
        EXPECT_EQ(low.GetNearestContact(), c.nobody || c.higherGivesWay ? nullptr : static_cast<Ai::Character*>(&high))
            << c.answer;
    }
    CollidingPlayer player(2, 1);
    CollidingOfficial referee;
    state->OnCharacterCollision({&player, &referee});
    EXPECT_TRUE(referee.HasCollidedThisFrame());
    EXPECT_EQ(player.m_toldOf, nullptr);
}

}  // namespace
