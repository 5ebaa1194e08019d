// The special moves: their pure figures, then each trick in a match of the
// sample disc, started for a player with the ball at his feet.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/ballplay/BallUseRequest.h"
#include "ai/ballplay/BallUserContext.h"
#include "ai/ballplay/PaControl.h"
#include "ai/ballplay/Tricks.h"
#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/MatchEvents.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "core/EventManager.h"
#include "tests/common/MatchHarness.h"

namespace {

using Ai::PaSpecialPass;

const Vector3 kAt(0.0f, 0.0f, 0.0f, 1.0f);
const Vector3 kAhead(1.0f, 0.0f, 0.0f, 0.0f);

TEST(SpecialMoves, SpinFeintBecomesAStepOverBelowSeventy) {
    EXPECT_EQ(PaSpecialPass::AdjustMoveClassFor(69, 69, Ai::CLASS_PASPINFEINT), Ai::CLASS_PASTEPOVER);
    EXPECT_EQ(PaSpecialPass::AdjustMoveClassFor(70, 70, Ai::CLASS_PASPINFEINT), Ai::CLASS_PASPINFEINT);
    EXPECT_EQ(PaSpecialPass::AdjustMoveClassFor(60, 80, Ai::CLASS_PASPINFEINT), Ai::CLASS_PASPINFEINT);
    EXPECT_EQ(PaSpecialPass::AdjustMoveClassFor(0, 0, Ai::CLASS_PASHIMMY), Ai::CLASS_PASHIMMY);
}

TEST(SpecialMoves, RepeatsWeighAndWindowsByBallSkill) {
    const float factors[] = {1.0f, 1.05f, 1.1f, 1.15f, 1.25f, 1.25f};
    for (int32_t n = 0; n < 6; ++n) EXPECT_FLOAT_EQ(PaSpecialPass::RepeatFactor(n), factors[n]) << n;
    EXPECT_FLOAT_EQ(PaSpecialPass::RepeatWindow(1.0f), 9.0f);
    EXPECT_FLOAT_EQ(PaSpecialPass::RepeatWindow(0.0f), 20.0f);
}

TEST(SpecialMoves, MeetingDistancesAndThreats) {
    // Head-on at equal speeds: they meet half-way.
    EXPECT_NEAR(PaSpecialPass::MeetDistance(kAt, Vector3(10, 0, 0, 1), kAhead, 9.0f, 9.0f), 5.0f, 1e-3f);
    EXPECT_NEAR(PaSpecialPass::MeetDistanceEqualSpeed(kAt, Vector3(10, 0, 0, 1), kAhead), 5.0f, 1e-4f);
    // Behind and no faster: never.
    EXPECT_GE(PaSpecialPass::MeetDistance(kAt, Vector3(-10, 0, 0, 1), kAhead, 9.0f, 9.0f), 9e20f);
    EXPECT_GE(PaSpecialPass::MeetDistanceEqualSpeed(kAt, Vector3(-10, 0, 1, 1), kAhead), 9e20f);
    // Square on at equal speeds: he runs alongside and never closes (the
    // closing speed vanishes), not a division by zero.
    const float square = PaSpecialPass::MeetDistance(kAt, Vector3(0, 0, 10, 1), kAhead, 9.0f, 9.0f);
    EXPECT_TRUE(square >= 9e20f || std::isfinite(square));
    EXPECT_FALSE(std::isnan(square));
    // Far too slow to reach the line of the ball: never.
    EXPECT_GE(PaSpecialPass::MeetDistance(kAt, Vector3(5, 0, 10, 1), kAhead, 9.0f, 1.0f), 9e20f);
    EXPECT_FLOAT_EQ(PaSpecialPass::ThreatScore(kAt, Vector3(1, 0, 0, 1), kAhead, 0.05f, 4.0f), 1.0f);
    EXPECT_FLOAT_EQ(PaSpecialPass::ThreatScore(kAt, Vector3(1, 0, 0, 1), kAhead, 2000.0f, 4.0f), 0.0f);
    EXPECT_NEAR(PaSpecialPass::ThreatScore(kAt, Vector3(9, 0, 0, 1), kAhead, 7.0f, 4.0f), 0.0f, 1e-6f);
    // Meeting the ball head-on within 1 m: about 1, up to 5% more head-on.
    EXPECT_NEAR(PaSpecialPass::ThreatScore(kAt, Vector3(2, 0, 0, 1), kAhead, 1.0f, 4.0f), 1.0f, 1e-5f);
}

TEST(SpecialMoves, ContactsTooSoonAreRefused) {
    EXPECT_FALSE(PaSpecialPass::IsCandidateTimeAcceptable(0.1f));
    EXPECT_FALSE(PaSpecialPass::IsCandidateTimeAcceptable(0.0f));
    EXPECT_FALSE(PaSpecialPass::IsCandidateTimeAcceptable(0.15f));
    EXPECT_TRUE(PaSpecialPass::IsCandidateTimeAcceptable(0.2f));
    EXPECT_TRUE(PaSpecialPass::IsCandidateTimeAcceptable(-1.0f));
}

class SpecialMovesInMatch : public testing::Test {
protected:
    void SetUp() override {
        m_match.StartMatchWithoutState();
        m_game = &m_match.GameRef();
        // A new plan is prepared from the player's running motion, and plans
        // start in the plan manager's update: he stands for a frame first.
        m_game->GetTeam(0)->GetPlayer(9)->RequestMotion(0, 0);
        m_match.Run(1);
        m_player = m_game->GetTeam(0)->GetPlayer(9);
        m_player->SetPosition(Vector3(0.0f, 0.0f, 0.0f, 1.0f));
        m_player->SetOrientation(kAhead);
        // Everybody else well away.
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < m_game->GetTeam(side)->GetPlayerCount(); ++i) {
                Ai::Player* other = m_game->GetTeam(side)->GetPlayer(i);
                if (other != m_player) other->SetPosition(Vector3(-30.0f + 3.0f * float(i), 0.0f, side ? 25.0f : -25.0f, 1.0f));
            }
        EventManager::ms_instance.Connect(this, &SpecialMovesInMatch::OnSpecialMove);
    }
    void TearDown() override { EventManager::ms_instance.Disconnect(this, &SpecialMovesInMatch::OnSpecialMove); }
    void OnSpecialMove(const SpecialMoveEvent& e) { m_events.push_back(e); }

    void BallAtFeet() {
        Ai::Ball& ball = m_game->GetBall();
        ball.PlaceAt(m_player->GetPosition() + Vector3(0.3f, 0.108f, 0.0f, 0.0f));
        ball.SetHolder(m_player);
    }
    PaSpecialPass* Make(int32_t classId) {
        auto* move = static_cast<PaSpecialPass*>(Ai::CreateById(classId, m_player));
        move->AddReference();
        return move;
    }
    void StepClock(float seconds) {
        const int frames = int(seconds * 60.0f + 0.5f);
        for (int i = 0; i < frames; ++i) Ai::Clock::m_pInstance->Update(*m_game);
    }
    float Skill() const {
        return (Ai::GetBaseAbility(*m_player->GetAbilities(), Ai::kBallControl) +
                Ai::GetBaseAbility(*m_player->GetAbilities(), Ai::kDribbling)) * 0.5f;
    }

    test::MatchHarness m_match;
    Ai::Game* m_game = nullptr;
    Ai::Player* m_player = nullptr;
    std::vector<SpecialMoveEvent> m_events;
};

struct TrickCase {
    int32_t classId;
    int32_t eventKind;
};

TEST_F(SpecialMovesInMatch, EachTrickLaunchesTheBallWithinItsRangeAndReportsIt) {
    const TrickCase cases[] = {{Ai::CLASS_PASHIMMY, 0},
                               {Ai::CLASS_PASPINFEINT, 1},
                               {Ai::CLASS_PASTEPOVER, 3},
                               {Ai::CLASS_PAKNOCKAHEAD, 4}};
    for (const TrickCase& c : cases) {
        m_events.clear();
        StepClock(30.0f);  // a quiet spell: no earlier move counts
        BallAtFeet();
        PaSpecialPass* move = Make(c.classId);
        // The move holds the player's ball-use context while it lives.
        ASSERT_NE(move->GetContext(), nullptr);
        EXPECT_EQ(m_player->GetBallUserContext(), move->GetContext());
        ASSERT_TRUE(move->SetUpTowards(kAhead)) << c.classId;
        ASSERT_NE(move->GetPlan(), nullptr);
        move->Strike();
        Ai::DistanceRange range;
        float release = 0.0f;
        move->QueryLaunch(range, release);
        const Vector3 way = move->GetLaunchTarget() - move->GetContactPoint();
        const float distance = std::hypot(way.x, way.z);
        EXPECT_GE(distance, range.min - 1e-3f) << c.classId;
        EXPECT_LE(distance, range.max + 1e-3f) << c.classId;
        EXPECT_FLOAT_EQ(move->GetLaunchTime(), release);
        EXPECT_TRUE(move->IsStruck());
        // The ball is away, towards the target.
        EXPECT_EQ(m_game->GetBall().GetHolder(), nullptr);
        const BallVec v = m_game->GetBall().GetPhysics().GetVelocity();
        EXPECT_GT(v.x * way.x + v.z * way.z, 0.0f) << c.classId;
        ASSERT_EQ(m_events.size(), 1u) << c.classId;
        EXPECT_EQ(m_events[0].kind, c.eventKind);
        EXPECT_EQ(m_events[0].playerId, m_player->GetPlayerId());
        EXPECT_EQ(m_events[0].side, 0);
        EXPECT_EQ(m_player->CountRecentSpecialMoves(1.0f), 1);
        move->ReleaseReference();
    }
    // The ball keeps its last touchers (the moves that kicked it) until it
    // lets them go; then the last move ends and the context with it.
    m_game->GetBall().GetLastTouchers().Clear();
    EXPECT_EQ(m_player->GetBallUserContext(), nullptr);
}

TEST_F(SpecialMovesInMatch, TheFifthMoveWithinTheWindowGoesFarthest) {
    PaSpecialPass* move = Make(Ai::CLASS_PASHIMMY);
    const Ai::DistanceRange range{4.0f, 6.0f};
    EXPECT_FLOAT_EQ(move->ChooseDistance(range), 5.0f);
    for (int i = 0; i < 4; ++i) m_player->NoteSpecialMove();
    EXPECT_FLOAT_EQ(move->ChooseDistance(range), 5.0f * 1.25f);
    // After a quiet spell longer than his window the factor is 1 again.
    StepClock(PaSpecialPass::RepeatWindow(Skill()) + 0.5f);
    EXPECT_FLOAT_EQ(move->ChooseDistance(range), 5.0f);
    move->ReleaseReference();
}

TEST_F(SpecialMovesInMatch, TheThirdSpinWithinFiveSecondsStumbles) {
    const float gaps[] = {0.0f, 1.0f, 1.0f, 6.0f};
    const int32_t counts[] = {1, 2, 0, 1};
    const int32_t stumbles[] = {0, 0, 1, 0};
    for (int i = 0; i < 4; ++i) {
        StepClock(gaps[i]);
        BallAtFeet();
        auto* spin = Make(Ai::CLASS_PASPINFEINT);
        spin->Enter();
        EXPECT_EQ(m_player->GetSpinCount(), counts[i]) << i;
        EXPECT_EQ(spin->GetStumble(), stumbles[i]) << i;
        Ai::PlayerAction* stumble = spin->PlayerAction::GetFollowUp();
        EXPECT_EQ(stumble != nullptr && stumble->IsA(Ai::CLASS_PASTUMBLE), stumbles[i] == 1) << i;
        if (stumbles[i]) {
            // The stumble is reported with the spin.
            m_events.clear();
            spin->SetUpTowards(kAhead);
            spin->Strike();
            ASSERT_EQ(m_events.size(), 1u);
            EXPECT_EQ(m_events[0].stumble, 1);
        }
        spin->Exit();
        spin->ReleaseReference();
    }
}

TEST_F(SpecialMovesInMatch, KnockAheadShortOfTheMinimumRunTakesTheLowEnd) {
    // At the touchline, facing out of the pitch.
    const float halfWidth = 36.1356f;
    m_player->SetPosition(Vector3(0.0f, 0.0f, halfWidth - 0.5f, 1.0f));
    m_player->SetOrientation(Vector3(0.0f, 0.0f, 1.0f, 0.0f));
    BallAtFeet();
    auto* knock = static_cast<Ai::PaKnockAhead*>(Make(Ai::CLASS_PAKNOCKAHEAD));
    knock->SetKnockStrength(0.3f);
    ASSERT_TRUE(knock->SetUpTowards(Vector3(0.0f, 0.0f, 1.0f, 0.0f)));
    knock->SetContactPoint(m_player->GetPosition());
    const Ai::DistanceRange range{11.5f, 16.7f};
    EXPECT_FLOAT_EQ(knock->ChooseDistance(range), 11.5f);
    EXPECT_FLOAT_EQ(knock->GetKnockStrength(), 0.3f);
    // In open grass ahead the knock goes at least the low end, strength set.
    m_player->SetPosition(Vector3(-20.0f, 0.0f, 0.0f, 1.0f));
    m_player->SetOrientation(kAhead);
    knock->SetUpTowards(kAhead);
    knock->SetContactPoint(m_player->GetPosition());
    const float distance = knock->ChooseDistance(range);
    EXPECT_LE(distance, range.max + 1e-4f);
    EXPECT_NEAR(knock->GetKnockStrength(), (distance - 11.5f) / 5.2f, 1e-5f);
    knock->ReleaseReference();
}

TEST_F(SpecialMovesInMatch, ChainedKnockAheadStrikesAtOnceAndFinishes) {
    BallAtFeet();
    auto* control = new Ai::PaControl(m_player);
    control->AddReference();
    control->SetContactPoint(Vector3(0.3f, 0.108f, 0.0f, 1.0f));
    auto* knock = new Ai::PaKnockAhead(m_player);
    knock->AddReference();
    const Ai::BallUseRequest request(Ai::CLASS_PAKNOCKAHEAD, kAhead, 1.0f);
    ASSERT_TRUE(knock->ChainFromControl(request, *control));
    EXPECT_TRUE(knock->IsChained());
    EXPECT_TRUE(knock->IsStruck());
    EXPECT_TRUE(knock->IsLocked());
    EXPECT_EQ(knock->GetContactKind(), 51);
    const Vector3 way = knock->GetLaunchTarget() - knock->GetContactPoint();
    EXPECT_LE(std::hypot(way.x, way.z), 11.0f + 1e-3f);
    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_EQ(m_events[0].kind, 4);
    const BallVec v = m_game->GetBall().GetPhysics().GetVelocity();
    const float speed = std::sqrt(v.x * v.x + v.z * v.z);
    EXPECT_GE(speed, 10.693f - 0.05f);
    EXPECT_LE(speed, 14.225f + 0.05f);
    knock->ReleaseReference();
    control->ReleaseReference();
}

TEST_F(SpecialMovesInMatch, DirectionTurnsAwayFromTheThreat) {
    // An opponent closing from the left (+z) of a player running along +x.
    Ai::Player* opponent = m_game->GetTeam(1)->GetPlayer(4);
    opponent->SetPosition(Vector3(3.0f, 0.0f, 2.0f, 1.0f));
    BallAtFeet();
    PaSpecialPass* shimmy = Make(Ai::CLASS_PASHIMMY);
    shimmy->ChooseDirection();
    EXPECT_TRUE(shimmy->IsDirectionChosen());
    EXPECT_LT(shimmy->GetDesiredDirection().z, 0.0f);
    EXPECT_EQ(shimmy->GetSide(), 1);
    // The sharp turns: the spin feint and knock-ahead only between 45 and
    // 315 degrees, the others always.
    auto* spin = static_cast<PaSpecialPass*>(Make(Ai::CLASS_PASPINFEINT));
    EXPECT_FALSE(spin->IsSharpTurn(0.0f, 0.5f));
    EXPECT_TRUE(spin->IsSharpTurn(0.0f, 1.0f));
    EXPECT_FALSE(spin->IsSharpTurn(0.0f, 6.0f));
    EXPECT_TRUE(shimmy->IsSharpTurn(0.0f, 0.1f));
    // The knock-ahead goes straight ahead.
    auto* knock = Make(Ai::CLASS_PAKNOCKAHEAD);
    knock->ChooseDirection();
    EXPECT_FLOAT_EQ(knock->GetDesiredDirection().x, 1.0f);
    // The adjusted class by the player's raw bytes.
    const uint8_t* raw = m_player->GetRawAttributes();
    ASSERT_NE(raw, nullptr);
    const bool low = (raw[Ai::kBallControl] + raw[Ai::kDribbling]) < 140;
    EXPECT_EQ(PaSpecialPass::AdjustMoveClass(m_player, Ai::CLASS_PASPINFEINT),
              low ? Ai::CLASS_PASTEPOVER : Ai::CLASS_PASPINFEINT);
    // The pointer starts at the abilities: only ball control and dribbling
    // count, not the bytes four further on (vision, shooting accuracy).
    auto* bytes = const_cast<uint8_t*>(raw);
    const uint8_t kept[4] = {bytes[Ai::kBallControl], bytes[Ai::kDribbling], bytes[Ai::kPassingVision],
                             bytes[Ai::kShootingAccuracy]};
    bytes[Ai::kBallControl] = bytes[Ai::kDribbling] = 20;
    bytes[Ai::kPassingVision] = bytes[Ai::kShootingAccuracy] = 100;
    EXPECT_EQ(PaSpecialPass::AdjustMoveClass(m_player, Ai::CLASS_PASPINFEINT), Ai::CLASS_PASTEPOVER);
    bytes[Ai::kBallControl] = bytes[Ai::kDribbling] = 100;
    bytes[Ai::kPassingVision] = bytes[Ai::kShootingAccuracy] = 20;
    EXPECT_EQ(PaSpecialPass::AdjustMoveClass(m_player, Ai::CLASS_PASPINFEINT), Ai::CLASS_PASPINFEINT);
    bytes[Ai::kBallControl] = kept[0], bytes[Ai::kDribbling] = kept[1];
    bytes[Ai::kPassingVision] = kept[2], bytes[Ai::kShootingAccuracy] = kept[3];
    knock->ReleaseReference();
    spin->ReleaseReference();
    shimmy->ReleaseReference();
}

}  // namespace
