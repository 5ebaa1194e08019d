// Team-mate avoidance in a harness match: who gives way to whom, the evade
// states a player goes through as another stands in his way, and walking
// scenes where he must get past him.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/Character.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/GameState.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerRole.h"
#include "ai/framework/Team.h"
#include "ai/framework/TeamRole.h"
#include "ai/teamplay/SupportPlanner.h"
#include "ai/teamplay/TackleBrain.h"
#include "ai/teamplay/TeamFormation.h"
#include "ai/teamplay/TeamMarking.h"
#include "ai/teamplay/TeamMateAvoid.h"
#include "tests/anim/SampleDiscAnimations.h"
#include "tests/common/MatchHarness.h"

namespace {

using Ai::TeamMateAvoid;

float GroundDistance(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The same zones for every priority, so a case reads its radii here.
Ai::TeamMateAvoidTuning TestTuning() {
    Ai::TeamMateAvoidTuning t;
    for (Ai::AvoidanceZones& z : t.zones) {
        z.exclusion = 1.0f, z.exclusionSq = 1.0f;
        z.backOff = 2.0f, z.backOffSq = 4.0f;
        z.stopStanding = 3.0f, z.stopStandingSq = 9.0f;
        z.attemptEvade = 2.5f, z.attemptEvadeSq = 6.25f;
        z.considerSq = 16.0f;
        z.meanBackOffEvade = 2.25f;
    }
    t.carryOnInFrontCos = t.carryOnBehindCos = 0.5f;
    t.evadeInFrontExtraDistFactor = 0.3f;
    t.evadeUpdatePeriod = 0.3f;
    t.significantMovementSSSq = 0.25f;
    t.significantMovementOtherSq = 0.09f;
    return t;
}

class AvoidanceInMatch : public testing::Test {
protected:
    // Open play; every player far from the others in two rows, the ball
    // with an away player far off.
    void SetUp() override {
        m_match = std::make_unique<test::MatchHarness>();
        m_match->StartMatchWithoutState();
        Ai::Game& game = m_match->GameRef();
        static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &game))->Activate();
        m_home = game.GetTeam(0);
        m_away = game.GetTeam(1);
        for (int32_t i = 0; i < m_home->GetPlayerCount(); ++i) Place(m_home->GetPlayer(i), -45.0f + 9.0f * float(i), -20.0f);
        for (int32_t i = 0; i < m_away->GetPlayerCount(); ++i) Place(m_away->GetPlayer(i), -45.0f + 9.0f * float(i), 25.0f);
        // One frame gives everybody his role.
        m_match->Run(1);
        for (int32_t i = 0; i < m_home->GetPlayerCount(); ++i) Place(m_home->GetPlayer(i), -45.0f + 9.0f * float(i), -20.0f);
        for (int32_t i = 0; i < m_away->GetPlayerCount(); ++i) Place(m_away->GetPlayer(i), -45.0f + 9.0f * float(i), 25.0f);
        m_carrier = m_away->GetPlayer(9);
        Place(m_carrier, 40.0f, 32.0f);
        game.GetBall().PlaceAt(m_carrier->GetPosition() + Vector3(0.5f, 0.11f, 0.0f, 0.0f));
        game.GetBall().SetHolder(m_carrier);
        m_saved = Ai::GetTeamMateAvoidTuning();
        Ai::SetTeamMateAvoidTuning(TestTuning());
    }
    void TearDown() override { Ai::SetTeamMateAvoidTuning(m_saved); }

    static void Place(Ai::Player* player, float x, float z) {
        player->SetPosition(Vector3(x, 0.0f, z, 1.0f));
        player->SetOrientation(Vector3(1.0f, 0.0f, 0.0f, 1.0f));
    }
    // A request from the player towards a point `ahead` metres along +x.
    static Ai::MovementRequest RequestAhead(const Ai::Player* player, float ahead, float across = 0.0f) {
        Ai::MovementRequest request;
        request.target = player->GetPosition() + Vector3(ahead, 0.0f, across, 0.0f);
        return request;
    }
    static void SetPriority(Ai::Player* player, int32_t priority) {
        ASSERT_NE(player->GetCurrentRole(), nullptr);
        player->GetCurrentRole()->SetAvoidancePriority(priority);
    }

    std::unique_ptr<test::MatchHarness> m_match;
    Ai::Team* m_home = nullptr;
    Ai::Team* m_away = nullptr;
    Ai::Player* m_carrier = nullptr;
    Ai::TeamMateAvoidTuning m_saved;
};

TEST_F(AvoidanceInMatch, WhoGivesWayToWhom) {
    Ai::Player* a = m_home->GetPlayer(5);
    Ai::Player* b = m_home->GetPlayer(6);
    // The player with the ball gives way to nobody; everybody to him.
    Ai::Player* opponent = m_away->GetPlayer(4);
    EXPECT_EQ(TeamMateAvoid::GetPriority(*m_carrier), TeamMateAvoid::kWithBall);
    EXPECT_FALSE(m_carrier->GetTeamMateAvoid()->ShouldGiveWayTo(*opponent));
    EXPECT_FALSE(m_carrier->GetTeamMateAvoid()->ShouldGiveWayTo(*m_away->GetPlayer(5)));
    EXPECT_TRUE(m_away->GetPlayer(5)->GetTeamMateAvoid()->ShouldGiveWayTo(*m_carrier));
    // Nobody gives way to himself.
    EXPECT_FALSE(a->GetTeamMateAvoid()->ShouldGiveWayTo(*a));

    // Among team-mates the lower priority gives way, whatever the ratings.
    SetPriority(a, 1);
    SetPriority(b, 2);
    EXPECT_TRUE(a->GetTeamMateAvoid()->ShouldGiveWayTo(*b));
    EXPECT_FALSE(b->GetTeamMateAvoid()->ShouldGiveWayTo(*a));

    // Equal priority: the lower rating, and with equal ratings the lower
    // index, gives way.
    Ai::Player* equalLow = nullptr;
    Ai::Player* equalHigh = nullptr;
    for (int32_t i = 1; i < m_home->GetPlayerCount() && !equalLow; ++i)
        for (int32_t j = i + 1; j < m_home->GetPlayerCount() && !equalLow; ++j)
            if (TeamMateAvoid::GetRating(*m_home->GetPlayer(i)) == TeamMateAvoid::GetRating(*m_home->GetPlayer(j)))
                equalLow = m_home->GetPlayer(i), equalHigh = m_home->GetPlayer(j);
    ASSERT_NE(equalLow, nullptr) << "the sample squad has no two outfield players of one rating";
    SetPriority(equalLow, 1);
    SetPriority(equalHigh, 1);
    EXPECT_TRUE(equalLow->GetTeamMateAvoid()->ShouldGiveWayTo(*equalHigh));
    EXPECT_FALSE(equalHigh->GetTeamMateAvoid()->ShouldGiveWayTo(*equalLow));
    SetPriority(a, 1);
    SetPriority(b, 1);
    const int32_t ra = TeamMateAvoid::GetRating(*a), rb = TeamMateAvoid::GetRating(*b);
    if (ra != rb) {
        EXPECT_EQ(a->GetTeamMateAvoid()->ShouldGiveWayTo(*b), ra < rb);
        EXPECT_EQ(b->GetTeamMateAvoid()->ShouldGiveWayTo(*a), rb < ra);
    }

    // Opponents: only a player of no priority gives way, to a higher one.
    SetPriority(opponent, 1);
    SetPriority(a, 0);
    EXPECT_TRUE(a->GetTeamMateAvoid()->ShouldGiveWayTo(*opponent));
    SetPriority(a, 1);
    SetPriority(opponent, 3);
    EXPECT_FALSE(a->GetTeamMateAvoid()->ShouldGiveWayTo(*opponent));

    // A keeper standing in his own penalty area is never given way to.
    Ai::Player* keeper = m_home->GetKeeper();
    ASSERT_NE(keeper, nullptr);
    const float goalX = m_home->GetPitchEnd() == 0 ? -48.0f : 48.0f;
    Place(keeper, goalX, 0.0f);
    SetPriority(a, 0);
    EXPECT_FALSE(a->GetTeamMateAvoid()->ShouldGiveWayTo(*keeper));
    Place(keeper, 0.0f, 0.0f);
    EXPECT_TRUE(a->GetTeamMateAvoid()->ShouldGiveWayTo(*keeper));
}

// The reception's winner on his way to a loose ball gives way to nobody (a
// winner who gave way to a player standing beside a ball at rest never
// reached it); the others treat him by his role as before.
TEST_F(AvoidanceInMatch, TheReceptionsWinnerGivesWayToNobody) {
    Ai::Game& game = m_match->GameRef();
    Ai::Player* runner = m_home->GetPlayer(5);
    Ai::Player* standing = m_home->GetPlayer(6);
    Ai::Player* opponent = m_away->GetPlayer(4);
    Place(runner, 0.0f, 0.0f);
    Place(standing, 2.0f, 0.5f);
    Place(opponent, 2.0f, -0.5f);
    game.GetBall().SetHolder(nullptr);
    game.GetBall().PlaceAt(Vector3(3.0f, 0.11f, 0.0f, 1.0f));
    game.GetBall().SetLoose(0.0f);
    Ai::Character* winner = nullptr;
    for (int32_t frame = 0; frame < 30 && !winner; ++frame) {
        m_match->Run(1);
        winner = Ai::GameServices::BallPlay().GetReceptionWinner();
    }
    ASSERT_NE(winner, nullptr);
    ASSERT_TRUE(winner->IsA(Ai::CLASS_PLAYER));
    auto* w = static_cast<Ai::Player*>(winner);
    SetPriority(w, 0);
    for (Ai::Player* other : {runner, standing, opponent}) {
        if (other == w) continue;
        SetPriority(other, 3);
        EXPECT_FALSE(w->GetTeamMateAvoid()->ShouldGiveWayTo(*other)) << other->GetPlayerId();
        if (other->GetTeam() == w->GetTeam()) {
            EXPECT_FALSE(other->GetTeamMateAvoid()->ShouldGiveWayTo(*w)) << other->GetPlayerId();
        }
    }
}

// A team-mate standing in the way: the player stands, backs off when the
// other comes inside his exclusion zone, and resumes his own run once the
// other has gone beyond the stop-standing radius.
TEST_F(AvoidanceInMatch, StandsBacksOffAndResumes) {
    Ai::Player* runner = m_home->GetPlayer(5);
    Ai::Player* other = m_home->GetPlayer(6);
    SetPriority(runner, 0);
    SetPriority(other, 2);
    Place(runner, 0.0f, 0.0f);
    Place(other, 2.2f, 0.0f);
    // A record of his own, so that no earlier search of this frame is kept.
    TeamMateAvoid avoid(runner);

    Ai::MovementRequest request = RequestAhead(runner, 20.0f);
    EXPECT_TRUE(avoid.Update(request));
    EXPECT_EQ(avoid.GetAvoided(), other);
    EXPECT_EQ(avoid.GetEvadeState(), TeamMateAvoid::kStanding);
    EXPECT_LT(GroundDistance(request.target, runner->GetPosition()), 1e-4f);
    avoid.FillMotionParameters(request);
    EXPECT_EQ(request.stand, 1);

    // A small step of the other (not significant) keeps him standing.
    Place(other, 2.3f, 0.0f);
    request = RequestAhead(runner, 20.0f);
    EXPECT_TRUE(avoid.Update(request));
    EXPECT_EQ(avoid.GetEvadeState(), TeamMateAvoid::kStanding);

    // The other comes right up to him: he backs off along the line between
    // them, halfway between the back-off and attempt-evade radii.
    Place(other, 0.6f, 0.0f);
    other->SetOrientation(Vector3(0.0f, 0.0f, 1.0f, 1.0f));
    request = RequestAhead(runner, 20.0f);
    EXPECT_TRUE(avoid.Update(request));
    EXPECT_EQ(avoid.GetEvadeState(), TeamMateAvoid::kBackingOff);
    EXPECT_NEAR(GroundDistance(request.target, other->GetPosition()), 2.25f, 1e-3f);
    EXPECT_LT(request.target.x, other->GetPosition().x);
    Ai::MovementRequest backing = request;
    avoid.FillMotionParameters(backing);
    EXPECT_EQ(backing.facingMode, Ai::MovementRequest::kFaceCharacter);
    EXPECT_EQ(backing.facingCharacter, other);
    EXPECT_EQ(backing.stand, 0);

    // Gone beyond the back-off radius: he stands.
    Place(other, 2.5f, 0.0f);
    request = RequestAhead(runner, 20.0f);
    EXPECT_TRUE(avoid.Update(request));
    EXPECT_EQ(avoid.GetEvadeState(), TeamMateAvoid::kStanding);

    // Gone well beyond the stop-standing radius: he runs his own way again.
    Place(other, 3.5f, 3.5f);
    request = RequestAhead(runner, 20.0f);
    const Vector3 own = request.target;
    EXPECT_FALSE(avoid.Update(request));
    EXPECT_EQ(avoid.GetEvadeState(), TeamMateAvoid::kNone);
    EXPECT_EQ(avoid.GetAvoided(), nullptr);
    EXPECT_LT(GroundDistance(request.target, own), 1e-4f);
}

// A moving team-mate between the exclusion and the attempt-evade radius in
// the way: the player side-steps to the point on his target's side; one
// off his path only slows him.
TEST_F(AvoidanceInMatch, SideStepsAMovingTeamMateOrSlows) {
    // Every request re-evaluates.
    Ai::TeamMateAvoidTuning tuning = TestTuning();
    tuning.evadeUpdatePeriod = 0.0f;
    Ai::SetTeamMateAvoidTuning(tuning);
    Ai::Player* runner = m_home->GetPlayer(5);
    Ai::Player* other = m_home->GetPlayer(6);
    SetPriority(runner, 0);
    SetPriority(other, 2);
    Place(runner, 0.0f, 0.0f);
    Place(other, 1.8f, -0.4f);
    // A record of his own, so that no earlier search of this frame is kept.
    TeamMateAvoid avoid(runner);
    Ai::MovementRequest request = RequestAhead(runner, 20.0f, 4.0f);
    // First sight of him: he has not moved, so the runner stands.
    EXPECT_TRUE(avoid.Update(request));
    EXPECT_EQ(avoid.GetEvadeState(), TeamMateAvoid::kStanding);
    // He moves on: the standing runner may carry on, slowly.
    Place(other, 1.8f, 0.2f);
    other->SetDirection(Vector3(0.0f, 0.0f, 1.0f, 1.0f));
    request = RequestAhead(runner, 20.0f, 4.0f);
    EXPECT_TRUE(avoid.Update(request));
    EXPECT_EQ(avoid.GetEvadeState(), TeamMateAvoid::kSlowing);
    Ai::MovementRequest slowing = request;
    slowing.speedFactor = 1.0f;
    avoid.FillMotionParameters(slowing);
    EXPECT_LT(slowing.speedFactor, 0.5f);
    // Still moving across his path: the runner goes round him on the side
    // whose point lies nearer his target's direction (here behind the
    // other's run, -z), at least the attempt-evade radius out.
    Place(other, 1.8f, 0.6f);
    request = RequestAhead(runner, 20.0f, 4.0f);
    EXPECT_TRUE(avoid.Update(request));
    EXPECT_EQ(avoid.GetEvadeState(), TeamMateAvoid::kSideStepB);
    EXPECT_GE(GroundDistance(request.target, other->GetPosition()), 2.5f - 1e-3f);
    EXPECT_LT(request.target.z, other->GetPosition().z - 2.0f);
    avoid.FillMotionParameters(request);
    EXPECT_EQ(request.avoiding, 1);
    // Off his path (the target lies well to the side): only slowed.
    Place(other, 1.8f, 1.0f);
    request = RequestAhead(runner, 0.0f, -6.0f);
    EXPECT_TRUE(avoid.Update(request));
    EXPECT_EQ(avoid.GetEvadeState(), TeamMateAvoid::kSlowing);
}

TEST_F(AvoidanceInMatch, NothingIsAvoidedBeforeTheTeamRolesStartTime) {
    Ai::Player* runner = m_home->GetPlayer(5);
    Ai::Player* other = m_home->GetPlayer(6);
    SetPriority(runner, 0);
    SetPriority(other, 2);
    Place(runner, 0.0f, 0.0f);
    Place(other, 1.5f, 0.0f);
    Ai::TeamRole* teamRole = runner->GetTeamRole();
    ASSERT_NE(teamRole, nullptr);
    teamRole->SetAvoidanceStartTime(Ai::GetAiTime() + 1.0f);
    // A record of his own, so that no earlier search of this frame is kept.
    TeamMateAvoid avoid(runner);
    Ai::MovementRequest request = RequestAhead(runner, 20.0f);
    const Vector3 own = request.target;
    EXPECT_FALSE(avoid.Update(request));
    EXPECT_EQ(avoid.GetAvoided(), nullptr);
    EXPECT_EQ(avoid.GetEvadeState(), TeamMateAvoid::kNone);
    EXPECT_LT(GroundDistance(request.target, own), 1e-4f);
    // From the start time on he gives way.
    teamRole->SetAvoidanceStartTime(Ai::GetAiTime());
    EXPECT_TRUE(avoid.Update(request));
    EXPECT_EQ(avoid.GetAvoided(), other);
}

// Walking scenes with the disc's tuning and animations: a defender walks
// 20 m to his place, and a team-mate he gives way to stands in his way. He
// must get there whether that team-mate stays where he is (at his own place)
// or sets off the opposite way: standing for the one to move, he stood for
// good.
TEST(AvoidanceWalking, APlayerGetsPastATeamMateInHisWay) {
    struct NoMarkingOrSupport {
        NoMarkingOrSupport() { Ai::TeamMarking::ms_enabled = Ai::TackleBrain::ms_enabled = Ai::SupportPlanner::ms_enabled = false; }
        ~NoMarkingOrSupport() { Ai::TeamMarking::ms_enabled = Ai::TackleBrain::ms_enabled = Ai::SupportPlanner::ms_enabled = true; }
    } noMarking;
    test::SampleDiscAnimations animations;
    struct Case {
        const char* name;
        float otherAt, otherTo;  // along x, on the runner's line
    };
    const Case cases[] = {
        {"still at his own place", 1.8f, 1.8f},
        {"setting off the opposite way", 1.8f, -25.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto match = std::make_unique<test::MatchHarness>();
        match->StartMatchWithoutState();
        Ai::Game& game = match->GameRef();
        static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &game))->Activate();
        Ai::Team* home = game.GetTeam(0);
        Ai::Team* away = game.GetTeam(1);
        const auto place = [](Ai::Player* p, float x, float z) {
            p->PlaceWithMotion(Vector3(x, 0.0f, z, 1.0f), Vector3(1.0f, 0.0f, 0.0f, 0.0f), 0);
        };
        for (int32_t i = 0; i < home->GetPlayerCount(); ++i) place(home->GetPlayer(i), -45.0f + 9.0f * float(i), -25.0f);
        for (int32_t i = 0; i < away->GetPlayerCount(); ++i) place(away->GetPlayer(i), -45.0f + 9.0f * float(i), 28.0f);
        Ai::Player* carrier = away->GetPlayer(9);
        game.GetBall().PlaceAt(carrier->GetPosition() + Vector3(0.5f, 0.11f, 0.0f, 0.0f));
        game.GetBall().SetHolder(carrier);
        match->Run(2);
        Ai::Player* runner = home->GetPlayer(5);
        Ai::Player* other = home->GetPlayer(6);
        ASSERT_NE(runner->GetTeamMateAvoid(), nullptr);
        if (!runner->GetTeamMateAvoid()->ShouldGiveWayTo(*other)) std::swap(runner, other);
        ASSERT_TRUE(runner->GetTeamMateAvoid()->ShouldGiveWayTo(*other));
        const Vector3 goal(20.0f, 0.0f, 0.0f, 1.0f);
        // The places stay put, and each player is bound for his own already.
        const auto hold = [](Ai::Player* p, const Vector3& at) {
            Ai::FormationPosition* position = p->GetFormationPos();
            ASSERT_NE(position, nullptr);
            position->SetTarget(at);
            position->SetNextUpdateTime(1e9f);
            p->SetTargetPosition(at, 0.0f);
        };
        hold(runner, goal);
        hold(other, Vector3(c.otherTo, 0.0f, 0.0f, 1.0f));
        place(runner, 0.0f, 0.0f);
        place(other, c.otherAt, 0.0f);
        other->SetOrientation(Vector3(-1.0f, 0.0f, 0.0f, 0.0f));
        float nearest = 1e9f;
        for (int f = 0; f < 60 * 12 && nearest > 1.0f; ++f) {
            match->Run(1);
            nearest = std::fmin(nearest, GroundDistance(runner->GetPosition(), goal));
        }
        EXPECT_LT(nearest, 1.0f) << "stands at " << runner->GetPosition().x << ", " << runner->GetPosition().z
                                 << " in evade state " << runner->GetTeamMateAvoid()->GetEvadeState();
    }
}

}  // namespace
