#include <gtest/gtest.h>

#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/GameState.h"
#include "ai/framework/MatchEvents.h"
#include "anim/motion/PlanManager.h"
#include "core/EventManager.h"
#include "ai/framework/AiController.h"
#include "ai/framework/MatchPoints.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerBehaviour.h"
#include "ai/framework/Team.h"
#include "tests/ai/framework/TestBehaviours.h"
#include "tests/ai/framework/TestStates.h"
#include "tests/common/MatchHarness.h"

namespace {

using test::BehaviourLog;
using test::MatchHarness;
using test::TestPlayerAction;
using test::TestRole;

using Log = std::vector<std::string>;

class PlayerProtocol : public testing::Test {
protected:
    void SetUp() override {
        BehaviourLog().clear();
        m_match.StartMatchWithoutState();
        m_player = m_match.GameRef().GetTeam(0)->GetPlayer(3);
    }
    TestRole* Role(const char* tag) { return new TestRole(m_player, Ai::CLASS_PRDEFAULT, tag); }
    TestPlayerAction* Action(const char* tag) { return new TestPlayerAction(m_player, Ai::CLASS_PAPASS, tag); }
    // Without the start of match's cut-scene nobody has been placed: the
    // placement gives the player the track his later plans take over.
    void PlaceThroughTheMotionUnit() {
        m_player->PlaceWithMotion(m_player->GetPosition(), Vector3(1.0f, 0.0f, 0.0f, 0.0f), 0);
        m_match.Run(1);
    }

    MatchHarness m_match;
    Ai::Player* m_player = nullptr;
};

TEST_F(PlayerProtocol, ARoleSetDuringAnActionWaitsForTheChainToEnd) {
    EXPECT_EQ(m_player->GetActivityId(), 0);
    m_player->SetRole(Role("R1"));
    TestPlayerAction* first = Action("A1");
    first->SetFollowUp(Action("A2"));
    first->Start();
    EXPECT_EQ(m_player->GetActivityId(), Ai::CLASS_PAPASS);
    // The second pending role replaces the first, which goes at once.
    m_player->SetRole(Role("P1"));
    m_player->SetRole(Role("P2"));
    EXPECT_EQ(m_player->GetCurrentRole()->GetClassRecord().GetId(), Ai::CLASS_PRDEFAULT);
    m_player->FinishAction();  // A1 ends, its follow-up A2 starts
    m_player->FinishAction();  // A2 ends, P2 becomes the role
    const Log expected = {"R1 enter",     "R1 action started", "A1 enter",    "P1 destroyed",
                          "A1 exit",      "A1 destroyed",      "A2 enter",    "A2 exit",
                          "A2 destroyed", "R1 exit",           "R1 destroyed", "P2 enter"};
    EXPECT_EQ(BehaviourLog(), expected);
    EXPECT_EQ(m_player->GetLastActionId(), Ai::CLASS_PAPASS);
    EXPECT_EQ(m_player->GetPendingRole(), nullptr);
}

TEST_F(PlayerProtocol, TheRoleHearsOfTheFirstActionOnly) {
    m_player->SetRole(Role("R"));
    Action("A1")->Start();
    Action("A2")->Start();  // replaces A1 directly: the role is not told again
    m_player->FinishAction();
    const Log expected = {"R enter",      "R action started", "A1 enter", "A1 exit",
                          "A1 destroyed", "A2 enter",         "A2 exit",  "A2 destroyed",
                          "R action finished"};
    EXPECT_EQ(BehaviourLog(), expected);
}

TEST_F(PlayerProtocol, AnActionLivesWhileAnotherHolderKeepsIt) {
    TestPlayerAction* action = Action("A");
    action->AddReference();  // the ball's list, say
    action->Start();
    EXPECT_EQ(action->GetReferenceCount(), 2);
    m_player->FinishAction();
    EXPECT_EQ(action->GetReferenceCount(), 1);
    EXPECT_EQ(BehaviourLog().back(), "A exit");
    action->ReleaseReference();
    EXPECT_EQ(BehaviourLog().back(), "A destroyed");
}

// The address sanitizer proves these: the objects stay alive until control
// has left them.
TEST_F(PlayerProtocol, BehavioursEndingThemselvesInTheirUpdate) {
    TestRole* role = Role("R");
    role->m_step = [](TestRole& self) {
        self.GetPlayer()->SetRole(new TestRole(self.GetPlayer(), Ai::CLASS_PRDEFAULT, "R2"));
        self.m_tag += " after";  // still ours to touch
    };
    m_player->SetRole(role);
    m_player->Update(0);
    TestPlayerAction* action = Action("A");
    action->m_step = [](TestPlayerAction& self) {
        self.Finish();
        self.m_tag += " after";
    };
    action->Start();
    m_player->Update(0);
    // Each goes when the update that ended it has returned.
    const Log expected = {"R enter", "R exit", "R2 enter", "R after destroyed", "R2 action started",
                          "A enter", "A exit", "R2 action finished", "A after destroyed"};
    EXPECT_EQ(BehaviourLog(), expected);
    EXPECT_EQ(m_player->GetCurrentAction(), nullptr);
}

TEST_F(PlayerProtocol, TimerHoldAndReset) {
    m_match.Run(1);
    EXPECT_TRUE(m_player->IsTimerHeld());  // held from construction
    m_player->SetTimer(1.0f);
    EXPECT_EQ(m_player->GetTimerExpiry(), Ai::Character::kNever);
    m_player->ResetTimer(0.1f);
    EXPECT_FALSE(m_player->IsTimerHeld());
    m_player->SetTimer(-1.0f);
    EXPECT_TRUE(m_player->IsTimerHeld());
    m_player->SetTimer(2.0f);  // held: nothing changes
    EXPECT_TRUE(m_player->IsTimerHeld());
    m_player->ResetTimer(0.05f);
    m_match.Run(10);  // the timer runs out and holds itself
    EXPECT_TRUE(m_player->IsTimerHeld());
    EXPECT_EQ(m_player->GetTimerExpiry(), Ai::Character::kNever);
}

TEST(PlayerBehaviour, StickSpeedFactor) {
    struct Case {
        float x, z;
        bool sprint;
        float factor;
    };
    const Case cases[] = {{2.0f, 0.0f, false, 0.65f}, {0.6f, 0.8f, false, 0.65f}, {0.5f, 0.0f, false, 0.325f},
                          {0.3f, 0.4f, false, 0.325f}, {0.1f, 0.0f, true, 1.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Ai::PlayerBehaviour::GetStickSpeedFactor(c.x, c.z, c.sprint), c.factor) << c.x << ' ' << c.z;
}

TEST(PlayerSkill, LevelsFromThresholdsAndTheDraw) {
    struct Case {
        float value, draw;
        int32_t level;
    };
    const Case cases[] = {{0.39f, 0.1f, 0}, {0.4f, 0.9f, 1}, {0.4f, 0.1f, 0}, {0.74f, 0.6f, 2},
                          {0.75f, 0.5f, 3}, {0.99f, 0.49f, 2}, {0.0f, 0.0f, 0}};
    for (const Case& c : cases) EXPECT_EQ(Ai::Player::SkillLevelFor(c.value, c.draw), c.level) << c.value;
}

TEST_F(PlayerProtocol, SpecialMovesInTheirWindow) {
    for (int i = 0; i < 6; ++i) {
        m_player->NoteSpecialMove();
        m_match.Run(30);
    }
    // Four remembered at most, 0.5 s apart.
    EXPECT_EQ(m_player->CountRecentSpecialMoves(100.0f), 4);
    EXPECT_EQ(m_player->CountRecentSpecialMoves(1.1f), 2);
}

TEST(SharpTurn, ThresholdIsTakenInRadians) {
    EXPECT_NEAR(Ai::Character::GetSharpTurnThreshold(), -0.9037f, 1e-4f);
}

// Collision arbitration: equal priorities tell both and pair them; otherwise
// the higher one's answer decides who records the contact.
TEST_F(PlayerProtocol, CollisionsArbitratedByPriority) {
    Ai::Team& team = *m_match.GameRef().GetTeam(0);
    Ai::Player* a = team.GetPlayer(2);
    Ai::Player* b = team.GetPlayer(4);
    struct Case {
        int32_t roleA, roleB, answer;
        bool aHasB, bHasA;
    };
    // PRRECEIVER weighs 4, PRDEFAULT 2.
    const Case cases[] = {
        {Ai::CLASS_PRDEFAULT, Ai::CLASS_PRDEFAULT, 1, true, true},
        {Ai::CLASS_PRRECEIVER, Ai::CLASS_PRDEFAULT, 1, false, false},
        {Ai::CLASS_PRRECEIVER, Ai::CLASS_PRDEFAULT, 2, true, false},
        {Ai::CLASS_PRRECEIVER, Ai::CLASS_PRDEFAULT, 0, false, true},
    };
    for (const Case& c : cases) {
        TestRole* ra = new TestRole(a, c.roleA, "a");
        TestRole* rb = new TestRole(b, c.roleB, "b");
        ra->m_collisionAnswer = c.answer;
        rb->m_collisionAnswer = c.answer;
        a->SetRole(ra);
        b->SetRole(rb);
        m_match.Run(1);  // a new frame clears the cached priorities and contacts
        a->SetNearestContact(nullptr);
        b->SetNearestContact(nullptr);
        test::TestState state(&m_match.GameRef(), Ai::CLASS_GSNORMALPLAY);
        state.OnCharacterCollision({a, b});
        EXPECT_EQ(a->GetNearestContact() == b, c.aHasB) << c.roleA << ' ' << c.answer;
        EXPECT_EQ(b->GetNearestContact() == a, c.bHasA) << c.roleA << ' ' << c.answer;
    }
}

}  // namespace

namespace {

struct StrikeListener {
    void On(const PlayerStrikeEvent& e) { events.push_back(e); }
    std::vector<PlayerStrikeEvent> events;
};

// The ball against a body: a slow ball is a light contact that only records
// itself; a fast one knocks a player in a role over with an action that ends
// by itself; both are announced as strikes.
TEST_F(PlayerProtocol, BallContactsLightAndHard) {
    Ai::Game& game = m_match.GameRef();
    (new test::TestState(&game, Ai::CLASS_GSNORMALPLAY))->Activate();
    // The ball off his body would start a reception that makes a receiver of
    // him and takes over his role; only the contact and the knock are
    // followed here.
    Ai::GameServices::BallPlay().SetReceptionSuspension(Ai::GetAiTime() + 1000.0f);
    PlaceThroughTheMotionUnit();
    StrikeListener listener;
    EventManager::ms_instance.Connect(&listener, &StrikeListener::On);
    m_player->SetRole(Role("R"));
    game.GetBall().GetPhysics().m_velocity = BallVec(5.0f, 0.0f, 0.0f);
    EXPECT_EQ(m_player->HandleBallContact(0), 1);
    EXPECT_EQ(m_player->GetCurrentAction(), nullptr);
    EXPECT_FALSE(m_player->IsTimerHeld());  // 0.2 s to recover
    EXPECT_EQ(m_player->GetBody().GetPosition().x, m_player->GetPosition().x);
    m_match.Run(1);
    game.GetBall().GetPhysics().m_velocity = BallVec(25.0f, 0.0f, 0.0f);
    EXPECT_EQ(m_player->HandleBallContact(2), 1);
    ASSERT_NE(m_player->GetCurrentAction(), nullptr);
    EXPECT_EQ(m_player->GetActivityId(), Ai::CLASS_PABALLCOLLISION);
    // The knock's plan starts in the next update, then plays out and
    // finishes the action by itself.
    m_match.Run(33);
    EXPECT_EQ(m_player->GetCurrentAction(), nullptr);
    EXPECT_EQ(m_player->GetLastActionId(), Ai::CLASS_PABALLCOLLISION);
    EventManager::ms_instance.Disconnect(&listener, &StrikeListener::On);
    ASSERT_EQ(listener.events.size(), 2u);
    EXPECT_EQ(listener.events[1].strikerId, m_player->GetPlayerId());
    EXPECT_EQ(listener.events[1].ballSpeed, 25);
    EXPECT_EQ(listener.events[1].strikeKind, 0);
}

TEST_F(PlayerProtocol, GainingTheBallMakesAPossessorLosingItRefreshes) {
    m_player->SetRole(Role("R"));
    m_player->GetActivity()->OnPossessionChanged(true);
    EXPECT_EQ(m_player->GetCurrentRoleId(), Ai::CLASS_PRPOSSESSOR);
    m_player->GetActivity()->OnPossessionChanged(true);  // already a possessor
    EXPECT_EQ(m_player->GetCurrentRoleId(), Ai::CLASS_PRPOSSESSOR);
    // Without a team role, losing it goes back to his default role.
    m_player->GetActivity()->OnPossessionChanged(false);
    EXPECT_EQ(m_player->GetCurrentRoleId(), Ai::CLASS_PRDEFAULT);
}

// When a one-off motion ends and the activity does not take the notice, the
// player stands facing the ball.
TEST_F(PlayerProtocol, AnEndedMotionLeavesThePlayerStanding) {
    PlaceThroughTheMotionUnit();
    m_player->RequestMotion(5, 0);
    m_match.Run(1);  // the plan starts in the motion unit's update
    MotionUnit::CServerSidePlan* first = m_player->GetMotionHandle();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(m_player->IsPlayingMotion(5));
    m_player->RequestMotion(5, 0);  // the same motion runs: nothing new
    m_match.Run(1);
    EXPECT_EQ(m_player->GetMotionHandle(), first);
    m_match.Run(40);
    ASSERT_NE(m_player->GetMotionHandle(), first);
    EXPECT_TRUE(m_player->IsPlayingMotion(0));
    EXPECT_TRUE(m_player->GetMotionHandle()->IsParamPresent(MotionUnit::kParamFacingMode));
}

}  // namespace
