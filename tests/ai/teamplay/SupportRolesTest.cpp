// The support roles in a harness match: the base's movement machine and
// re-decision, the close, running and one-two roles' targets and stop
// tests, the transitionary support, and a computer side keeping the ball
// that fills its support places and plays one-twos.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ai/ballplay/BallUserRoles.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiController.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/GameState.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/Team.h"
#include "ai/framework/TeamRole.h"
#include "ai/teamplay/OneTwoTracker.h"
#include "ai/teamplay/SupportPlanner.h"
#include "ai/teamplay/SupportRoles.h"
#include "ai/teamplay/TeamFormation.h"
#include "ball/BallLaunch.h"
#include "anim/layer/AnimationLayer.h"
#include "anim/layer/SkeletonHierarchy.h"
#include "anim/motion/MotionDatabase.h"
#include "tests/anim/SampleDiscAnimations.h"
#include "tests/anim/SkeletonFixture.h"
#include "tests/common/MatchHarness.h"

namespace {

using Ai::PrSupportInfo;

// The base with a fixed re-decision interval, its state open to the tests.
class ProbeSupport : public PrSupportInfo {
public:
    explicit ProbeSupport(Ai::Player* player) : PrSupportInfo(player, Ai::CLASS_PRCLOSESUPPORT) {}
    float GetReconsiderInterval() const override { return 1.0f; }
    void SetMoveState(int32_t state) { m_nMoveState = state; }
    int32_t walks = 0;
    void Walk() override {
        ++walks;
        PrSupportInfo::Walk();
    }
};

// The sample disc's animations, so that players move.
using Animations = test::SampleDiscAnimations;

class SupportRolesInMatch : public testing::Test {
protected:
    void SetUp() override { Start(1.0f / 60.0f); }
    void TearDown() override {
        m_match.reset();
        m_animations.reset();
    }
    void Start(float secondsPerFrame) {
        m_animations = std::make_unique<Animations>();
        m_match = std::make_unique<test::MatchHarness>(secondsPerFrame);
        m_match->StartMatchWithoutState();
        static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &Game()))->Activate();
        m_home = Game().GetTeam(0);
        m_away = Game().GetTeam(1);
        m_s = m_home->GetDefendingSign();
        m_holder = m_home->GetPlayer(7);
        m_player = m_home->GetPlayer(9);
        // The holder in his own half with the ball, away from the others.
        Place(m_holder, -15.0f, 20.0f);
        Place(m_player, -8.0f, -12.0f);
        GiveBall(m_holder);
        m_match->Run(2);
    }
    Ai::Game& Game() { return m_match->GameRef(); }
    Ai::SupportPlanner& Planner() { return *m_home->GetSupportPlanner(); }
    float Now() const { return Ai::Clock::m_pInstance->GetMatchClock(); }
    // x along the home attack.
    void Place(Ai::Player* player, float forward, float z) {
        player->PlaceWithMotion(Vector3(m_s * forward, 0.0f, z, 1.0f), player->GetOrientation(), 0);
    }
    void GiveBall(Ai::Player* player) {
        Ai::Ball& ball = Game().GetBall();
        ball.PlaceAt(player->GetPosition() + Vector3(m_s * 0.4f, 0.11f, 0.0f, 0.0f));
        ball.SetHolder(player);
        if (player->GetCurrentRoleId() != Ai::CLASS_PRPOSSESSOR) player->ChangeRole(Ai::CLASS_PRPOSSESSOR);
    }
    // A support role of the class on the slot's entry, entered by the player.
    template <class Role>
    Role* Give(Ai::Player* player, int32_t kind, int32_t entry) {
        auto* role = new Role(player);
        role->Bind(&Planner().GetSlot(kind), entry);
        player->SetRole(role);
        role->SetHolder(m_holder);
        return role;
    }
    float LineX(const PrSupportInfo& role, float offset) const { return role.GetLineX(offset); }

    std::unique_ptr<Animations> m_animations;
    std::unique_ptr<test::MatchHarness> m_match;
    Ai::Team* m_home = nullptr;
    Ai::Team* m_away = nullptr;
    Ai::Player* m_holder = nullptr;
    Ai::Player* m_player = nullptr;
    float m_s = 1.0f;
};

// ---- The base ----

TEST_F(SupportRolesInMatch, TheMoveStateFollowsTheDistanceToTheTarget) {
    auto* probe = new ProbeSupport(m_player);
    m_player->SetRole(probe);
    probe->SetHolder(m_holder);
    struct Case {
        float distance;
        int32_t before;
        int32_t chosen;
    };
    const Case cases[] = {
        {3.0f, PrSupportInfo::kMoveUnset, PrSupportInfo::kWalking},
        {4.5f, PrSupportInfo::kRunning, PrSupportInfo::kRunning},
        {4.5f, PrSupportInfo::kWalking, PrSupportInfo::kWalking},
        {3.9f, PrSupportInfo::kRunning, PrSupportInfo::kWalking},
        {5.5f, PrSupportInfo::kWalking, PrSupportInfo::kRunning},
    };
    const Vector3 at = m_player->GetPosition();
    for (const Case& c : cases) {
        probe->SetMoveState(c.before);
        EXPECT_EQ(probe->ChooseMoveState(at + Vector3(0.0f, 0.0f, c.distance, 0.0f)), c.chosen) << c.distance;
    }
    // Entered 3 m from his target he walks, at once.
    probe->SetMoveState(PrSupportInfo::kMoveUnset);
    probe->UpdateMovement(at + Vector3(3.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(probe->GetMoveState(), PrSupportInfo::kWalking);
    EXPECT_EQ(probe->walks, 1);
}

TEST_F(SupportRolesInMatch, WalkingRequestsAreRepeatedAtMostEveryThirtyFiveHundredths) {
    auto* probe = new ProbeSupport(m_player);
    m_player->SetRole(probe);
    probe->SetHolder(m_holder);
    const float start = Now();
    // One second of requests every frame: the first, then one each 0.35 s.
    while (Now() - start < 1.0f) {
        ASSERT_EQ(m_player->GetCurrentRole(), probe);
        probe->RequestWalk();
        m_match->Run(1);
    }
    EXPECT_EQ(probe->walks, 3);
}

// The walk faces the holder himself (the plan holds him, so the facing
// follows him as he runs on), keeps the ball in view with the key flag and
// carries the movement option and flag 47; the run faces nothing.
TEST_F(SupportRolesInMatch, TheWalkFacesTheMovingHolder) {
    auto* probe = new ProbeSupport(m_player);
    m_player->SetRole(probe);
    probe->SetHolder(m_holder);
    m_player->SetTargetPosition(m_player->GetPosition() + Vector3(3.0f, 0.0f, 0.0f, 0.0f), 0.0f);
    auto value = [](const MotionUnit::CServerSidePlan* plan, int32_t id) {
        int32_t v = -1;
        return plan && plan->GetParam(id, v) ? v : -1;
    };
    for (int32_t walk = 0; walk < 2; ++walk) {
        probe->Walk();
        m_match->Run(1);
        const MotionUnit::CServerSidePlan* plan = m_player->GetMotionHandle();
        ASSERT_NE(plan, nullptr);
        EXPECT_EQ(plan->GetType(), MotionUnit::kPlanMovement);
        EXPECT_EQ(value(plan, MotionUnit::kParamFacingMode), MotionUnit::kFaceCharacter);
        EXPECT_EQ(plan->GetCharacterParam(MotionUnit::kParamFacingCharacter), m_holder);
        Vector3 point;
        EXPECT_FALSE(plan->GetVectorParam(MotionUnit::kParamFacingPoint, point));
        EXPECT_EQ(value(plan, MotionUnit::kParamActionFacingMode), MotionUnit::kFaceBall);
        EXPECT_EQ(value(plan, MotionUnit::kParamMotionId), PrSupportInfo::kIdleMotion);
        EXPECT_EQ(value(plan, MotionUnit::kParamMoveFlag), 1);
        EXPECT_TRUE(plan->IsParamPresent(MotionUnit::kParamGait));
        // The holder runs on with the ball; the next walk still faces him.
        Place(m_holder, -5.0f, 10.0f);
    }
    probe->Run();
    m_match->Run(1);
    const MotionUnit::CServerSidePlan* run = m_player->GetMotionHandle();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(value(run, MotionUnit::kParamFacingMode), -1);
    EXPECT_EQ(value(run, MotionUnit::kParamActionFacingMode), -1);
    EXPECT_EQ(value(run, MotionUnit::kParamMoveFlag), 1);
}

TEST_F(SupportRolesInMatch, ReDecisionsWaitByStrategyLevel) {
    struct Case {
        int32_t strategy;
        float delay;
    };
    for (const Case c : {Case{0, 1.0f}, Case{3, 0.25f}, Case{4, 0.1f}, Case{5, 1.0f}})
        EXPECT_FLOAT_EQ(PrSupportInfo::GetReconsiderDelay(c.strategy), c.delay) << c.strategy;
    auto* probe = new ProbeSupport(m_player);
    m_player->SetRole(probe);
    EXPECT_FALSE(probe->ThrottledReconsider());
    const float next = probe->GetNextReconsiderTime();
    EXPECT_NEAR(next - Now(), PrSupportInfo::GetReconsiderDelay(m_home->GetStrategy()), 1e-4f);
    EXPECT_FALSE(probe->ThrottledReconsider());
    EXPECT_FLOAT_EQ(probe->GetNextReconsiderTime(), next) << "not due again yet";
}

TEST_F(SupportRolesInMatch, AHumanTakingControlGetsTheDefaultRole) {
    auto* probe = new ProbeSupport(m_player);
    m_player->SetRole(probe);
    auto* pad = new Ai::Controller(0);
    m_home->AddController(pad);
    m_player->AttachController(pad);
    // His update this frame: the role hands him over as it ends.
    m_player->Update(0);
    const int32_t wanted = m_player->GetTeamRole()->GetDefaultPlayerRoleId();
    EXPECT_EQ(m_player->GetCurrentRoleId(), wanted);
    m_home->RemoveController(pad);
    delete pad;
}

// ---- The roles ----

TEST_F(SupportRolesInMatch, TheCloseSupporterGivesUpLateOrOffside) {
    m_match->Run(5 * 60);
    GiveBall(m_holder);
    auto* role = Give<Ai::PrCloseSupport>(m_player, Ai::SupportSlot::kClose, 4);
    const Ai::SupportSpot& spot = Planner().GetSlot(Ai::SupportSlot::kClose).GetPosition(4).spot;
    const Vector3 target = Ai::PrCloseSupport::SpotPoint(*m_holder, spot.distance, spot.angle, m_s);
    const Vector3 away = (target - m_holder->GetPosition()).Normalised();
    // His place by the spot, wherever play took the holder, held there:
    // this is about the give-up rules, not the distance from his place.
    if (Ai::FormationPosition* place = m_player->GetFormationPos()) {
        place->SetTarget(target);
        place->SetNextUpdateTime(1e9f);
    }
    struct Case {
        float spotDistances;
        float elapsed;
        bool stops;
    };
    for (const Case c : {Case{1.6f, 4.5f, true}, Case{1.4f, 4.5f, false}, Case{1.6f, 3.5f, false}}) {
        m_player->SetPosition(target + away * (c.spotDistances * spot.distance));
        role->SetStartTime(Ai::GetAiTime() - c.elapsed);
        const char* why = role->FindStopReason(target);
        EXPECT_EQ(why != nullptr, c.stops) << c.spotDistances << " " << c.elapsed << " " << (why ? why : "");
    }
    // A spot beyond the opponents' offside line ends the role at once.
    Vector3 offside = target;
    offside.x = role->GetLineX(0.5f);
    EXPECT_NE(role->FindStopReason(offside), nullptr);
}

TEST_F(SupportRolesInMatch, TheCloseTargetWandersWithinItsAmplitude) {
    Ai::Wander wander(3.0f, 0.5f);
    EXPECT_NEAR(wander.GetAmplitude(), 1.7320508f, 1e-5f);
    for (int32_t i = 0; i < 2000; ++i) {
        wander.Step();
        ASSERT_LT(std::fabs(wander.GetX()), wander.GetAmplitude());
        ASSERT_LT(std::fabs(wander.GetZ()), wander.GetAmplitude());
    }
    // The z offset drifts to its upper bound and hovers there.
    EXPECT_GT(wander.GetZ(), wander.GetAmplitude() - 2.0f * wander.GetStepLength());
}

TEST_F(SupportRolesInMatch, ARunnerMustStandMoreThanFiveMetresFromHisLine) {
    auto* role = Give<Ai::PrRunningSupport>(m_player, Ai::SupportSlot::kRunning, 0);
    for (const float gap : {5.0f, 5.1f}) {
        const float line = role->GetLineX(role->GetRunOffset());
        m_player->SetPosition(Vector3(line - m_s * gap, 0.0f, 5.0f, 1.0f));
        EXPECT_EQ(role->CanStart(), gap > 5.05f) << gap;
    }
}

TEST_F(SupportRolesInMatch, AWingRunLandsNearTheLinesEdge) {
    for (int32_t i = 0; i < 40; ++i) {
        auto* role = Give<Ai::PrRunningSupport>(m_player, Ai::SupportSlot::kWing, 0);
        const float width = role->GetLineWidth();
        ASSERT_GT(width, 1.0f);
        const float z = role->GetRunTarget().z;
        // Fraction -0.925, spread 0.05: the side of negative z for a team
        // attacking towards +x.
        EXPECT_LT(z * m_s, 0.0f);
        EXPECT_GE(std::fabs(z) / width, 0.4375f - 1e-5f);
        EXPECT_LE(std::fabs(z) / width, 0.4875f + 1e-5f);
        m_player->RefreshRole();
    }
}

TEST_F(SupportRolesInMatch, TheOneTwoRunnerStopsAtHisTargetOrOffside) {
    auto* role = Give<Ai::PrOneTwoSupport>(m_player, Ai::SupportSlot::kRunning, 8);
    const Vector3 target = role->GetTarget();
    EXPECT_NEAR((target - m_player->GetPosition()).Length(), 20.0f, 0.01f);
    EXPECT_GT((target.x - m_player->GetPosition().x) * m_s, 0.0f) << "towards the opponents' goal";
    // On his way, by his own request.
    m_match->Run(6);
    ASSERT_EQ(m_player->GetCurrentRole(), role);
    ASSERT_TRUE(m_player->IsOnTheMove());
    m_player->SetPosition(target + Vector3(0.6f, 0.0f, 0.6f, 0.0f));
    EXPECT_STREQ(role->FindStopReason(), "arrived");
    m_player->SetPosition(Vector3(role->GetLineX(0.5f), 0.0f, target.z + 10.0f, 1.0f));
    EXPECT_STREQ(role->FindStopReason(), "offside");
}

TEST_F(SupportRolesInMatch, TheOpponentsPlayingTheBallEndEverySupportRole) {
    auto* close = Give<Ai::PrCloseSupport>(m_player, Ai::SupportSlot::kClose, 0);
    EXPECT_FALSE(close->IsOpponentPlaying());
    // An opponent passes the ball.
    Ai::Player* opponent = m_away->GetPlayer(9);
    Ai::Ball& ball = Game().GetBall();
    ball.SetHolder(nullptr);
    ball.PlaceAt(opponent->GetPosition() + Vector3(0.5f, 0.11f, 0.0f, 0.0f));
    auto* pass = static_cast<Ai::PlayerAction*>(Ai::CreateById(Ai::CLASS_PAGROUNDPASS, opponent));
    BallLaunch launch;
    launch.SetupFromVelocity(ball.GetPhysics(), BallVec(3.0f, 0.0f, 0.0f, 0.0f), BallVec());
    ball.Kick(pass, launch);
    m_match->Run(1);
    if (m_player->GetCurrentRole() == close) {
        EXPECT_TRUE(close->IsOpponentPlaying());
    }
    auto* running = Give<Ai::PrRunningSupport>(m_player, Ai::SupportSlot::kRunning, 0);
    EXPECT_TRUE(running->IsRunOver());
    auto* oneTwo = Give<Ai::PrOneTwoSupport>(m_player, Ai::SupportSlot::kRunning, 8);
    EXPECT_NE(oneTwo->FindStopReason(), nullptr);
    auto* again = Give<Ai::PrCloseSupport>(m_player, Ai::SupportSlot::kClose, 0);
    const Vector3 spot = again->GetTarget();
    EXPECT_NE(again->FindStopReason(spot), nullptr);
}

TEST_F(SupportRolesInMatch, TheTransitionarySupporterCarriesOnAtHisOwnPace) {
    struct Case {
        float speed, factor;
    };
    for (const Case c : {Case{0.5f, 0.15f}, Case{5.0f, 0.5f}, Case{12.0f, 1.0f}})
        EXPECT_FLOAT_EQ(Ai::PrTransitionarySupport::WalkSpeedFor(c.speed), c.factor) << c.speed;
    // Standing still, he runs his 3 m along his facing.
    m_player->SetOrientation(Vector3(0.0f, 0.0f, 1.0f, 0.0f));
    ASSERT_TRUE(m_player->IsStationary());
    const Vector3 at = m_player->GetPosition();
    auto* role = new Ai::PrTransitionarySupport(m_player);
    m_player->SetRole(role);
    EXPECT_NEAR(role->GetTarget().x, at.x, 1e-4f);
    EXPECT_NEAR(role->GetTarget().z, at.z + 3.0f, 1e-4f);
    EXPECT_EQ(role->GetSuggestedRoleId(), 0) << "the team role chooses what follows";
}

// ---- End to end ----

// The home side keeps the ball for 30 s against opponents kept out of play:
// it fills support places (the planner's count and the players' roles agree)
// and gives one-two runs; the harness asks the holder for a one-two now and
// then, and every pair started ends completed or stopped.
TEST(SupportEndToEnd, AComputerSideKeepingTheBallFillsSupportAndPlaysOneTwos) {
    Animations animations;
    test::MatchHarness match(1.0f / 30.0f);
    match.StartMatchWithoutState();
    Ai::Game& game = match.GameRef();
    static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &game))->Activate();
    Ai::Team& home = *game.GetTeam(0);
    Ai::Team& away = *game.GetTeam(1);
    const float s = home.GetDefendingSign();
    const float halfLength = Ai::Pitch::m_pInstance->GetLength() * 0.5f;
    // The opponents stand in a row on their own goal line.
    auto park = [&] {
        for (int32_t i = 1; i < away.GetPlayerCount(); ++i) {
            Ai::Player* p = away.GetPlayer(i);
            p->SetPosition(Vector3(s * (halfLength - 1.0f), 0.0f, -25.0f + 5.0f * float(i), 1.0f));
        }
    };
    auto giveBall = [&](Ai::Player* player) {
        Ai::Ball& ball = game.GetBall();
        ball.PlaceAt(player->GetPosition() + Vector3(s * 0.4f, 0.11f, 0.0f, 0.0f));
        ball.SetHolder(player);
        player->ChangeRole(Ai::CLASS_PRPOSSESSOR);
    };
    park();
    giveBall(home.GetPlayer(6));
    Ai::OneTwoTracker& tracker = home.GetOneTwoTracker();
    int32_t seen[3] = {0, 0, 0};
    int32_t most = 0, mismatches = 0, starts = 0, completions = 0, stops = 0, handBacks = 0, lastAsk = -60;
    bool wasActive = false;
    const int32_t frames = 30 * 30;
    for (int32_t frame = 0; frame < frames; ++frame) {
        park();
        // The opponents never keep it: it goes back to a home midfielder.
        const Ai::Character* holder = game.GetBall().GetSecondHolder() ? game.GetBall().GetSecondHolder()
                                                                       : game.GetBall().GetHolder();
        const bool lost = (holder && holder->GetTeamIndex() == 1) || game.GetBall().IsOutOfPlay();
        if (lost || game.GetStateId() != Ai::CLASS_GSNORMALPLAY) {
            if (game.GetStateId() != Ai::CLASS_GSNORMALPLAY) {
                static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &game))->Activate();
                match.Run(1);
            }
            giveBall(home.GetPlayer(6 + handBacks % 3));
            ++handBacks;
        }
        // Now and then the holder asks for a one-two with his nearest
        // team-mate.
        Ai::Player* carrier = holder && holder->GetTeamIndex() == 0 ? const_cast<Ai::Player*>(
                                                                          static_cast<const Ai::Player*>(holder))
                                                                    : nullptr;
        Ai::PlayerRole* carrierRole = carrier ? carrier->GetCurrentRole() : nullptr;
        if (frame - lastAsk >= 60 && carrierRole && carrierRole->IsA(Ai::CLASS_PRPOSSESSOR) &&
            !carrier->GetCurrentAction()) {
            Ai::Player* nearest = nullptr;
            float best = 1e9f;
            for (int32_t i = 1; i < home.GetPlayerCount(); ++i) {
                Ai::Player* p = home.GetPlayer(i);
                const float d = (p->GetPosition() - carrier->GetPosition()).LengthSquared();
                if (p != carrier && d < best) best = d, nearest = p;
            }
            Vector3 direction = nearest->GetPosition() - carrier->GetPosition();
            direction.y = 0.0f;
            direction = direction.Normalised();
            direction.w = 0.0f;
            if (static_cast<Ai::PrBallUser*>(carrierRole)->RequestOneTwoPass(direction, -1, 0)) lastAsk = frame;
        }
        match.Run(1);
        // The support roles and the planner's slots agree.
        int32_t supporters = 0;
        for (int32_t i = 0; i < home.GetPlayerCount(); ++i) {
            const int32_t id = home.GetPlayer(i)->GetCurrentRoleId();
            if (id >= Ai::CLASS_PRCLOSESUPPORT && id <= Ai::CLASS_PRONETWOSUPPORT) {
                ++supporters;
                ++seen[id - Ai::CLASS_PRCLOSESUPPORT];
            }
        }
        if (supporters != home.GetSupportPlanner()->GetCurrentCount()) ++mismatches;
        if (supporters > most) most = supporters;
        // One-twos: started, then completed or stopped.
        if (tracker.IsActive() && !wasActive) ++starts;
        if (!tracker.IsActive() && wasActive) ++(tracker.GetState() == Ai::OneTwoTracker::kCompleted ? completions : stops);
        wasActive = tracker.IsActive();
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GE(most, 1);
    EXPECT_LE(most, Ai::SupportPlanner::kMaxSequence);
    EXPECT_GT(seen[0] + seen[1] + seen[2], 0);
    // Every pair that started ended one way or the other, or still runs.
    EXPECT_EQ(starts, completions + stops + (tracker.IsActive() ? 1 : 0));
    std::printf("support: close %d, running %d, one-two %d frames; most %d at once; one-twos %d started, %d "
                "completed, %d stopped; %d hand-backs\n",
                seen[0], seen[1], seen[2], most, starts, completions, stops, handBacks);
}

}  // namespace
