#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/ballplay/PlanValues.h"
#include "ai/ballplay/ReceptionSupport.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/GameState.h"
#include "ai/framework/MatchPoints.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/RefereeDecision.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/TackleEvent.h"
#include "ai/teamplay/TackleSupport.h"
#include "ai/teamplay/ShotReactions.h"
#include "ai/teamplay/Tackles.h"
#include "ai/teamplay/TacklingAnger.h"
#include "anim/motion/MotionGroups.h"
#include "anim/motion/ServerSidePlan.h"
#include "ball/BallLaunch.h"
#include "core/EventManager.h"
#include "tests/ai/ballplay/AnimationLayerUp.h"
#include "tests/common/MatchHarness.h"

namespace tackles_test {

using namespace Ai;

// ---- Rules without a match ---------------------------------------------------------

TEST(TackleRules, BlockStanceBounds) {
    struct Case {
        float speed;
        int32_t stance;
    } cases[] = {{-0.5f, kStanceBacking}, {-0.1f, kStanceBacking}, {-0.09f, kStanceStanding},
                 {0.0f, kStanceStanding}, {0.099f, kStanceStanding}, {0.1f, kStanceForward}};
    for (const Case& c : cases) EXPECT_EQ(GetBlockStance(c.speed), c.stance) << c.speed;
}

TEST(TackleRules, CategoriesByActionKind) {
    const int32_t kinds[] = {24, 25, 26, 27, 28, 29, 31, 32, 33, 34, -1};
    const int32_t categories[] = {3, 3, 2, 1, 3, 6, 4, 4, 5, 5, 6};
    for (size_t i = 0; i < std::size(kinds); ++i)
        EXPECT_EQ(GetTackleCategoryForKind(kinds[i]), categories[i]) << kinds[i];
    // Every variant's kind is a tackle.
    for (int32_t v = 0; v < kTackleVariantCount; ++v)
        EXPECT_NE(GetTackleCategoryForKind(GetVariantActionKind(v)), kCategoryNone) << v;
}

TEST(TackleRules, ApproachSpeedFactor) {
    const Vector3 facing(1.0f, 0.0f, 0.0f, 0.0f);
    struct Case {
        bool aimed, human;
        int32_t variant;
        Vector3 velocity;
        float factor;
    } cases[] = {
        {true, false, kVariantHook, Vector3(0.0f, 0.0f, 0.0f, 0.0f), 0.0f},  // at rest: no direction, 0
        {true, false, kVariantHook, Vector3(-3.0f, 0.0f, 0.0f, 0.0f), 0.0f}, // backwards
        {true, true, kVariantHook, Vector3(4.0f, 0.0f, 0.0f, 0.0f), 0.5f},
        {true, false, kVariantHook, Vector3(4.0f, 0.0f, 0.0f, 0.0f), 0.25f},  // the hook's 0.5
        {true, true, kVariantSlide, Vector3(12.0f, 0.0f, 0.0f, 0.0f), 1.0f},  // capped at 8 m/s
        {true, true, kVariantSlide, Vector3(0.0f, 0.0f, 4.0f, 0.0f), 0.0f},   // sideways
        {false, false, kVariantHook, Vector3(0.0f, 0.0f, 0.0f, 0.0f), 1.0f},  // not aimed
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ComputeApproachSpeedFactor(c.aimed, c.human, c.variant, c.velocity, facing), c.factor, 1e-5f);
}

TEST(TackleRules, ArcsWrapAndIntersect) {
    const TackleArc wrapped = MakeArc(0.1f, 0.5f);  // through 0
    EXPECT_TRUE(IsBearingInArc(0.0f, wrapped));
    EXPECT_TRUE(IsBearingInArc(6.0f, wrapped));
    EXPECT_FALSE(IsBearingInArc(3.0f, wrapped));
    const TackleArc overlap = IntersectArcs(wrapped, MakeArc(0.5f, 0.2f));
    ASSERT_TRUE(overlap.valid);
    EXPECT_NEAR(overlap.start, 0.3f, 1e-5f);
    EXPECT_NEAR(overlap.end, 0.6f, 1e-5f);
    EXPECT_FALSE(IntersectArcs(MakeArc(1.0f, 0.2f), MakeArc(3.0f, 0.2f)).valid);
    const TackleArc acrossZero = IntersectArcs(wrapped, MakeArc(6.2f, 0.2f));
    ASSERT_TRUE(acrossZero.valid);
    EXPECT_TRUE(IsBearingInArc(0.0f, acrossZero));
    EXPECT_FALSE(IsBearingInArc(0.2f, acrossZero));
}

// The contact 0.15 s before the ball touch, with and without the victim's
// reaction accepted, and the other limits.
TEST(TackleRules, ContactTiming) {
    struct Case {
        bool touched;
        float contact, touch;
        bool accepted, hook, upper;
        bool fair;
    } cases[] = {
        {true, 10.0f, 10.15f, false, true, false, true},    // hook: fair
        {true, 10.0f, 10.15f, false, false, false, false},  // slide: foul
        {true, 10.0f, 10.15f, true, true, false, true},
        {true, 10.0f, 10.15f, true, false, false, true},
        {true, 10.0f, 10.25f, false, false, true, true},    // upper body lowers the limit
        {true, 10.0f, 10.45f, false, true, true, false},
        {false, 10.0f, -9e20f, true, true, false, false},   // no ball touched: foul
        {true, 10.2f, 10.0f, false, false, false, true},    // ball first
    };
    for (const Case& c : cases)
        EXPECT_EQ(tackle_rules::IsContactFair(c.touched, c.contact, c.touch, c.accepted, c.hook, c.upper), c.fair)
            << c.touch - c.contact << " " << c.hook;
}

TEST(TackleRules, RanIntoAndKnock) {
    EXPECT_TRUE(tackle_rules::RanInto(0.1f, 3.0f, 0.0f, 0.5f));   // standing tackler
    EXPECT_FALSE(tackle_rules::RanInto(0.0f, 0.1f, 0.0f, 0.0f));  // both standing
    EXPECT_FALSE(tackle_rules::RanInto(4.0f, 0.0f, 0.3f, 0.0f));  // standing victim
    EXPECT_TRUE(tackle_rules::RanInto(4.0f, 3.0f, 0.6f, 0.3f));
    EXPECT_FALSE(tackle_rules::RanInto(4.0f, 3.0f, 0.55f, 0.3f));
    // Near the own goal the far end; beyond three quarters the near one;
    // no usable record: 7 to 10 m.
    EXPECT_NEAR(tackle_rules::KnockDistance(0.0f, 0.0f, 10.0f, 100.0f, 0.0f, 1.0f), 10.0f, 1e-5f);
    EXPECT_NEAR(tackle_rules::KnockDistance(4.0f, 8.0f, 80.0f, 100.0f, 0.0f, 1.0f), 4.0f, 1e-5f);
    EXPECT_NEAR(tackle_rules::KnockDistance(4.0f, 8.0f, 37.5f, 100.0f, 10.0f, -1.0f), 6.0f + 1.5f, 1e-4f);
    EXPECT_NEAR(tackle_rules::KnockDistance(4.0f, 8.0f, 37.5f, 100.0f, 10.0f, 1.0f), 6.0f + 3.5f, 1e-4f);
}

// The knock's bearing from a record whose range passes through 0 (-0.7 to
// 0.7 rad about its own bearing 0) and from a keeper's (pi +- 1.1): the
// ball's own travel is kept inside the range and within 27 degrees of the
// record's bearing; otherwise, or for a ball at rest, the record's bearing.
// A knock whose line meets the tackler's own goal mouth (goal line at
// x = -50, posts 3.66 m either side) within its reach turns beyond the nearer
// post; one wide of the posts, away from the goal or beyond its reach keeps
// its way.
TEST(TackleRules, AKnockNeverRunsAtTheOwnGoal) {
    const float goalX = -50.0f, halfMouth = 3.66f, reach = 30.0f;
    struct Case {
        Vector3 from, direction;
        bool turned;
    };
    const Vector3 toGoal(-1.0f, 0.0f, 0.0f, 0.0f);
    const Case cases[] = {
        {Vector3(-40.0f, 0.0f, 0.0f, 1.0f), toGoal, true},                             // straight at it
        {Vector3(-40.0f, 0.0f, 4.5f, 1.0f), toGoal, true},                             // by the post
        {Vector3(-40.0f, 0.0f, 6.0f, 1.0f), toGoal, false},                            // wide of it
        {Vector3(-40.0f, 0.0f, 0.0f, 1.0f), Vector3(1.0f, 0.0f, 0.0f, 0.0f), false},   // away
        {Vector3(-10.0f, 0.0f, 0.0f, 1.0f), toGoal, false},                            // 40 m out
        {Vector3(-40.0f, 0.0f, 10.0f, 1.0f), reception::GroundUnit(Vector3(-1.0f, 0.0f, -1.0f, 0.0f)), true},
        {Vector3(-40.0f, 0.0f, 0.0f, 1.0f), Vector3(0.0f, 0.0f, 1.0f, 0.0f), false},   // across
    };
    for (const Case& c : cases) {
        const Vector3 out = tackle_rules::AwayFromOwnGoal(c.from, c.direction, reach, goalX, halfMouth);
        EXPECT_NEAR(out.Length(), 1.0f, 1e-4f);
        if (!c.turned) {
            EXPECT_NEAR(out.Dot(c.direction), 1.0f, 1e-5f) << c.from.x << " " << c.from.z;
            continue;
        }
        ASSERT_LT(out.x, 0.0f) << c.from.z;  // still towards the line: out behind, not back into play
        const float crossing = c.from.z + out.z * (goalX - c.from.x) / out.x;
        EXPECT_NEAR(std::fabs(crossing), halfMouth + 3.0f, 1e-3f) << c.from.z;
        // The nearer post's side.
        EXPECT_GE(crossing * (c.from.z + c.direction.z * (goalX - c.from.x) / c.direction.x), 0.0f) << c.from.z;
    }
}

TEST(TackleRules, KnockBearing) {
    const float twoPi = 6.2831853f, deg = 3.14159265f / 180.0f;
    const float ahead[3] = {twoPi - 0.7f, 0.7f, 0.0f};
    const float keeper[3] = {2.04f, 4.24f, 3.14159265f};
    struct Case {
        const float* record;
        float travel;
        bool travelling;
        float expected;  // in [0, 2 pi)
    };
    const Case cases[] = {
        {ahead, 20.0f * deg, true, 20.0f * deg},         // kept
        {ahead, -20.0f * deg, true, twoPi - 20.0f * deg}, // kept, across 0
        {ahead, 30.0f * deg, true, 0.0f},                // beyond 27 degrees
        {ahead, 20.0f * deg, false, 0.0f},               // at rest
        {ahead, 3.0f, true, 0.0f},                       // against the record
        {keeper, 3.3f, true, 3.3f},
        {keeper, 2.3f, true, 3.14159265f},               // in range, 48 degrees off
        {keeper, 3.3f - twoPi, true, 3.3f},              // the travel given below 0
    };
    for (const Case& c : cases)
        EXPECT_NEAR(tackle_rules::KnockBearing(c.record, c.travel, c.travelling), c.expected, 1e-4f)
            << c.travel << " " << c.travelling;
    EXPECT_NEAR(tackle_rules::GroundBearing(Vector3(1.0f, 0.0f, 0.0f, 0.0f)), 0.5f * 3.14159265f, 1e-5f);
}

TEST(TackleRules, InjuryChanceAndKind) {
    const float base = 0.5f * 0.05f + 40.0f * 0.05f;
    EXPECT_NEAR(tackle_rules::InjuryChance(0.5f, 60.0f, kTackleBlock), base, 1e-5f);
    EXPECT_NEAR(tackle_rules::InjuryChance(0.5f, 60.0f, kTackleHook), base * 2.0f, 1e-5f);
    EXPECT_NEAR(tackle_rules::InjuryChance(0.5f, 60.0f, kTackleKeeperGrab), base * 2.0f, 1e-5f);
    EXPECT_NEAR(tackle_rules::InjuryChance(0.5f, 60.0f, kTackleDeliberateFoul), base * 6.0f, 1e-5f);
    EXPECT_NEAR(tackle_rules::InjuryChance(0.5f, 60.0f, -1), base, 1e-5f);
    const int32_t kinds[] = {4, 1, 2, 3, 2, 2};
    for (int32_t t = 0; t < kTackleTypeCount; ++t) EXPECT_EQ(tackle_rules::InjuryKind(t), kinds[t]) << t;
}

TEST(TackleRules, ReactionKinds) {
    // Fouled: block 41, hook and keeper 42, slide 43, deliberate foul 44.
    const int32_t tackleKinds[] = {24, 25, 28, 27, 33, 34, 26, 31, 32, 5};
    const int32_t fouled[] = {41, 41, 41, 42, 42, 42, 43, 44, 44, 43};
    const int32_t reacted[] = {37, 37, 37, 40, 40, 40, 39, 44, 44, 40};
    for (size_t i = 0; i < std::size(tackleKinds); ++i) {
        EXPECT_EQ(FouledReactionKind(tackleKinds[i]), fouled[i]) << tackleKinds[i];
        EXPECT_EQ(ReactReactionKind(tackleKinds[i], true), reacted[i]) << tackleKinds[i];
    }
    EXPECT_EQ(ReactReactionKind(24, false), 38);
    EXPECT_EQ(BaseReactionKind(27, true), 37);
}

TEST(TackleRules, Urgency) {
    EXPECT_EQ(GetTackleUrgency(0.0f, 0.0f), 0.0f);
    EXPECT_EQ(GetTackleUrgency(2.0f, 1.0f), 0.0f);
    EXPECT_EQ(GetTackleUrgency(20.0f, 0.0f), 1.0f);
    EXPECT_EQ(GetTackleUrgency(0.0f, 3.0f), 1.0f);
    EXPECT_NEAR(GetTackleUrgency(11.0f, 2.0f), 0.5f + 0.5f - 0.25f, 1e-6f);
}

// A score table row whose memberships are all 1 unless the test narrows them.
struct ScoreRow {
    explicit ScoreRow(int32_t type) : m_type(type), m_saved(GetTackleScore(type)) {
        TackleScore& s = GetTackleScore(type);
        s = TackleScore();
        s.attackerAngle = s.defenderAngle = FuzzyTrapezoid(-10.0f, -10.0f, 10.0f, 10.0f);
        s.attackerSpeed = s.defenderSpeed = FuzzyTrapezoid(-20.0f, -20.0f, 20.0f, 20.0f);
        s.m_fMinDist = s.m_fMaxDist = 2.0f;
        s.m_fMinRelDist = 0.0f, s.m_fMaxRelDist = 1.0f, s.inverseRelRange = 1.0f;
    }
    ~ScoreRow() { GetTackleScore(m_type) = m_saved; }
    TackleScore& operator*() { return GetTackleScore(m_type); }
    int32_t m_type;
    TackleScore m_saved;
};

TEST(TackleScoring, DistanceStepSpeedTermAndKeeperRange) {
    TackleSituation s;
    s.relativeDistance = -5.0f;  // the relative factor 0: only closeness counts
    {
        ScoreRow row(kTackleBlock);
        struct Case {
            float distance, score;
        } cases[] = {{1.99f, 1.0f}, {2.0f, 0.0f}, {3.0f, 0.0f}};
        for (const Case& c : cases) {
            s.defenderDistance = c.distance;
            EXPECT_EQ(ScoreTackle(s, kTackleBlock).score, c.score) << c.distance;
        }
        // Both speed memberships 0: only the hook still scores.
        (*row).attackerSpeed = (*row).defenderSpeed = FuzzyTrapezoid(50.0f, 51.0f, 52.0f, 53.0f);
        s.defenderDistance = 1.0f;
        EXPECT_EQ(ScoreTackle(s, kTackleBlock).score, 0.0f);
    }
    {
        ScoreRow row(kTackleHook);
        (*row).attackerSpeed = (*row).defenderSpeed = FuzzyTrapezoid(50.0f, 51.0f, 52.0f, 53.0f);
        EXPECT_EQ(ScoreTackle(s, kTackleHook).score, 1.0f);
    }
    {
        ScoreRow row(kTackleKeeperGrab);
        s.defenderIsKeeper = true;
        s.openPlayOrHeld = true;
        s.urgency = 0.5f;
        s.keeperBallDistanceSq = 49.0f;
        EXPECT_EQ(ScoreTackle(s, kTackleKeeperGrab).score, 1.0f);
        EXPECT_EQ(ScoreTackle(s, kTackleKeeperGrab).urgentScore, 1.0f);
        s.keeperBallDistanceSq = 49.01f;
        EXPECT_EQ(ScoreTackle(s, kTackleKeeperGrab).score, 0.0f);
        EXPECT_EQ(ScoreTackle(s, kTackleKeeperGrab).urgentScore, 0.0f);
        s.openPlayOrHeld = false;
        EXPECT_EQ(ScoreTackle(s, kTackleKeeperGrab).score, 1.0f);
    }
}

TEST(TackleConfiguration, ContactTimesAndReach) {
    TackleConfig config;
    const float frame = 1.0f / 50.0f;
    config.AddAnimation(kVariantBlockStanding, 0.30f, true, 0.3f, 1.4f, frame);
    config.AddAnimation(kVariantBlockStanding, 0.305f, true, 0.5f, 1.25f, frame);  // within half a frame
    config.AddAnimation(kVariantBlockStanding, 0.20f, true, 0.2f, 2.0f, frame);
    config.Finish();
    const TackleContactEntry& e = config.GetEntry(kVariantBlockStanding);
    EXPECT_EQ(e.motionKind, 24);
    EXPECT_EQ(e.animationCount, 3);
    EXPECT_EQ(e.timeCount, 2);
    EXPECT_FLOAT_EQ(e.earliest, 0.20f);
    EXPECT_FLOAT_EQ(e.latest, 0.30f);
    EXPECT_FLOAT_EQ(e.minReach, 0.5f);
    EXPECT_FLOAT_EQ(e.maxReach, 1.25f);
    EXPECT_FLOAT_EQ(config.GetStandingBlockReachSq(), 1.0f);
    EXPECT_EQ(config.GetEntry(kVariantKeeperKnockAway).motionKind, 34);
}

// ---- In a match ------------------------------------------------------------------------

struct EventLog {
    void OnTackle(const TackleEvent& e) { events.push_back(e); }
    std::vector<TackleEvent> events;
};

class TacklesInMatch : public testing::Test {
protected:
    void SetUp() override {
        m_match.StartMatch();
        static_cast<GameState*>(CreateById(CLASS_GSNORMALPLAY, &m_match.GameRef()))->Activate();
        m_match.Run(2);
        EventManager::ms_instance.Connect(&m_log, &EventLog::OnTackle);
    }
    void TearDown() override { EventManager::ms_instance.Disconnect(&m_log, &EventLog::OnTackle); }
    Player& P(int32_t side, int32_t index) { return *m_match.GameRef().GetTeam(side)->GetPlayer(index); }
    uint16_t Counter(int32_t side, int32_t index) {
        return MatchPoints::m_pInstance->GetTackleCounters(side)[index];
    }

    test::MatchHarness m_match;
    EventLog m_log;
};

TEST_F(TacklesInMatch, CreateTackleAndTypeIndex) {
    Player& me = P(0, 4);
    for (int32_t type = 0; type < kTackleTypeCount; ++type) {
        PaTackle* tackle = CreateTackle(type, &me, &P(1, 4));
        ASSERT_NE(tackle, nullptr) << type;
        EXPECT_EQ(GetTackleTypeIndex(tackle), type);
        EXPECT_EQ(tackle->GetTypeIndex(), type);
        EXPECT_NE(GetTackleCategory(tackle), kCategoryNone);
        delete tackle;
    }
    EXPECT_EQ(CreateTackle(6, &me, nullptr), nullptr);
    EXPECT_EQ(CreateTackle(-1, &me, nullptr), nullptr);
    PaShotBlock block(&me);
    EXPECT_EQ(GetTackleCategory(&block), kCategoryNone);
}

TEST_F(TacklesInMatch, DeliberateFoulNeverLocksOnAndAlwaysFouls) {
    Player& me = P(0, 4);
    Player& victim = P(1, 4);
    victim.SetPosition(me.GetPosition() + Vector3(5.0f, 0.0f, 0.0f, 0.0f));
    PaDeliberateFoul foul(&me, &victim);
    EXPECT_TRUE(foul.IsInterrupted());
    EXPECT_EQ(foul.GetVariant(), kVariantFoul);
    for (int32_t i = 0; i < 50; ++i) EXPECT_EQ(foul.RollFoul(), 1);
    // Close at the side: the second variant, which the approach refuses.
    me.SetOrientation(Vector3(1.0f, 0.0f, 0.0f, 0.0f));
    victim.SetPosition(me.GetPosition() + Vector3(0.3f, 0.0f, 0.6f, 0.0f));
    PaDeliberateFoul close(&me, &victim);
    EXPECT_EQ(close.GetVariant(), kVariantFoulClose);
    EXPECT_FALSE(close.TestApproach());
}

TEST_F(TacklesInMatch, EachTackleItsOwnApproachFactor) {
    Player& a = P(0, 4);
    Player& b = P(0, 5);
    PaHookTackle first(&a, &P(1, 4));
    PaSlideTackle second(&b, &P(1, 5));
    const float f = first.GetApproachSpeedFactor();
    PaHookTackle third(&b, &P(1, 5));  // a later tackle leaves the first's alone
    EXPECT_EQ(first.GetApproachSpeedFactor(), f);
    EXPECT_GE(f, 0.0f);
}

TEST_F(TacklesInMatch, ComputerTackleCountAndDefenceInputs) {
    Player& me = P(0, 4);
    const int32_t before = GetComputerTackleCount(0);
    auto* tackle = new PaHookTackle(&me, &P(1, 4));
    me.StartAction(tackle);
    if (!me.GetController()) {
        EXPECT_EQ(GetComputerTackleCount(0), before + 1);
        EXPECT_TRUE(tackle->IsCounted());
    }
    me.FinishAction();
    EXPECT_EQ(GetComputerTackleCount(0), before);
}

TEST_F(TacklesInMatch, CollisionWithATacklingOpponentIsHandledWithoutReaction) {
    Player& me = P(0, 4);
    Player& other = P(1, 4);
    other.SetPosition(me.GetPosition() + Vector3(0.5f, 0.0f, 0.0f, 0.0f));
    auto* theirs = new PaHookTackle(&other, &me);
    other.StartAction(theirs);
    auto* mine = new PaSlideTackle(&me, &other);
    me.StartAction(mine);
    mine->SetPostContact(true);
    EXPECT_EQ(mine->OnCharacterCollision(&other), 1);
    EXPECT_EQ(other.GetCurrentAction(), theirs);
    EXPECT_FALSE(mine->GetChallenge().IsContactMade());
    // A team-mate is always handled.
    EXPECT_EQ(mine->OnCharacterCollision(&P(0, 5)), 1);
    me.FinishAction();
    other.FinishAction();
}

TEST_F(TacklesInMatch, DecidedChallengeIsAFoulWithDecisionCountsAndEvent) {
    Player& me = P(0, 4);
    Player& victim = P(1, 4);
    victim.SetPosition(me.GetPosition() + Vector3(0.6f, 0.0f, 0.0f, 0.0f));
    const uint16_t fouls = Counter(0, 0);
    PaSlideTackle tackle(&me, &victim);
    tackle.GetChallenge().RecordContact(&victim);  // a body contact before any ball touch
    EXPECT_TRUE(tackle.GetChallenge().IsDecided());
    EXPECT_EQ(tackle.GetChallenge().Resolve(), kOutcomeFoul);
    EXPECT_EQ(tackle.GetChallenge().Resolve(), kOutcomeFoul);  // once
    EXPECT_EQ(Counter(0, 0), fouls + 1);
    ASSERT_EQ(m_log.events.size(), 1u);
    EXPECT_EQ(m_log.events[0].outcome, 0);
    EXPECT_EQ(m_log.events[0].kind, kCategorySlide);
    EXPECT_EQ(m_log.events[0].victimId, victim.GetPlayerId());
    EXPECT_TRUE(DecisionList::m_pInstance->HasPending(RefereeDecision::kTackle));
}

TEST_F(TacklesInMatch, MissesWonBallAndNotCounted) {
    Player& me = P(0, 4);
    Player& victim = P(1, 4);
    me.SetPosition(Vector3(30.0f, 0.0f, 30.0f, 1.0f));
    {
        PaHookTackle plain(&me, &victim);  // never near the ball
        EXPECT_EQ(plain.GetChallenge().Resolve(), kOutcomeMiss);
        EXPECT_TRUE(m_log.events.empty());
    }
    const uint16_t missed = Counter(0, 8);
    {
        PaHookTackle near(&me, &victim);
        near.GetChallenge().SetNearBall(true);
        EXPECT_EQ(near.GetChallenge().Resolve(), kOutcomeMissedAttempt);
        EXPECT_EQ(Counter(0, 8), missed + 1);
        ASSERT_EQ(m_log.events.size(), 1u);
        EXPECT_EQ(m_log.events[0].outcome, 3);
    }
    {
        PaBlockTackle won(&me, &victim);
        won.GetChallenge().MarkTouched(kLockOwnTouch, true, 1.0f);
        EXPECT_EQ(won.GetChallenge().Resolve(), kOutcomeWon);
        ASSERT_EQ(m_log.events.size(), 2u);
        EXPECT_EQ(m_log.events[1].outcome, 2);
        EXPECT_EQ(m_log.events[1].kind, kCategoryBlock);
    }
    {
        PaHookTackle uncounted(&me, &victim);
        uncounted.SetCountsForStatistics(false);
        EXPECT_EQ(uncounted.GetChallenge().Resolve(), kOutcomeNotCounted);
    }
    EXPECT_EQ(m_log.events.size(), 2u);
}

TEST_F(TacklesInMatch, FoulsNeverInjureAKeeper) {
    Player& me = P(0, 4);
    Player* keeper = m_match.GameRef().GetTeam(1)->GetKeeper();
    ASSERT_NE(keeper, nullptr);
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        Random::FloatGenerator().Seed(seed);
        PaDeliberateFoul foul(&me, keeper);
        foul.GetChallenge().RecordContact(keeper);
        EXPECT_EQ(foul.GetChallenge().ChooseReaction(), CLASS_PAFOULED);
        EXPECT_EQ(foul.GetChallenge().Resolve(), kOutcomeFoul);
        EXPECT_FALSE(keeper->IsHurt());
    }
}

TEST_F(TacklesInMatch, ReactionsNeedAContactExceptTheRide) {
    Player& me = P(0, 4);
    Player& victim = P(1, 4);
    PaHookTackle tackle(&me, &victim);
    PaFouled fouled(&victim);
    EXPECT_FALSE(fouled.SetUp(&me, &tackle, false));
    PaRideTackled ride(&victim);
    EXPECT_TRUE(ride.SetUp(&me, &tackle, false));
    EXPECT_EQ(ride.GetTackler(), &me);
    tackle.GetChallenge().RecordContact(&victim);
    PaFouled fouledAfter(&victim);
    EXPECT_TRUE(fouledAfter.SetUp(&me, &tackle, false));
    EXPECT_EQ(fouledAfter.GetActionKind(), 42);
}

TEST_F(TacklesInMatch, DiveHasNoTacklerNorNearestContact) {
    Player& diver = P(0, 9);
    diver.SetNearestContact(nullptr);
    auto* dive = static_cast<PaDeliberateDive*>(CreateById(CLASS_PADELIBERATEDIVE, &diver));
    ASSERT_NE(dive, nullptr);
    EXPECT_TRUE(dive->GetActionKind() == 46 || dive->GetActionKind() == 47);
    diver.StartAction(dive);
    EXPECT_EQ(dive->GetTackler(), nullptr);
    EXPECT_EQ(diver.GetNearestContact(), nullptr);
    EXPECT_TRUE(DecisionList::m_pInstance->HasPending(RefereeDecision::kDive));
    diver.FinishAction();
}

// On the disc's animations a block tackle's motion carries its knock record:
// the ball at rest is knocked along the tackler's facing (the record's own
// bearing) 7 to 10 m by his distance from his own goal, where a tackle
// without one knocked it 5 m.
class AnimatedTackles : private test::AnimationLayerUp, public TacklesInMatch {
protected:
    // A contest pair a tackle left behind names this match's players: a
    // match ends through a state change, which stops it, but this one ends
    // in open play, and the next test's first state change would stop it on
    // players long gone.
    void TearDown() override {
        TacklingAnger::GetInstance().Stop();
        TacklesInMatch::TearDown();
    }
    // A home block tackle on the away dribbler 0.8 m ahead of the tackler
    // along `facing`, struck: the tackle, its knock made.
    PaBlockTackle* StrikeBlock(const Vector3& at, const Vector3& facing) {
        Player& tackler = P(0, 6);
        Player& dribbler = P(1, 6);
        Ball& ball = m_match.GameRef().GetBall();
        const Vector3 victim = at + facing * 0.8f;
        const Vector3 ballAt = at + facing * 1.1f + Vector3(0.0f, 0.1f, 0.0f, 0.0f);
        dribbler.SetPosition(victim);
        tackler.SetPosition(at);
        tackler.SetOrientation(facing);
        ball.PlaceAt(ballAt);
        ball.SetHolder(&dribbler);
        MotionUnit::CServerSidePlan* plan = CreatePlan(&tackler);
        plan->AddReference();
        SetPlanValue(*plan, kPlanValueType, kBallPlayPlanTackle);
        SetPlanValue(*plan, kPlanValueSelection, 24);
        SetPlanTargetCharacter(*plan, &dribbler);
        SetPlanBallPoint(*plan, ballAt);
        SetPlanPoint(*plan, dribbler.GetPosition());
        EXPECT_TRUE(ValidatePlan(*plan));
        SubmitPlan(*plan);
        plan->Release();
        m_match.Run(1);
        auto* tackle = new PaBlockTackle(&tackler, &dribbler);
        tackler.StartAction(tackle);
        tackle->Strike();
        return tackle;
    }
    // Where the knock sends the ball, on the ground.
    static Vector3 KnockPoint(const BallLaunch& knock) {
        return Vector3(knock.start.x + knock.offset.x, 0.0f, knock.start.z + knock.offset.z, 1.0f);
    }
};

TEST_F(AnimatedTackles, TheBlocksKnockFollowsItsRecord) {
    Player& tackler = P(0, 6);
    PaBlockTackle* tackle = StrikeBlock(Vector3(9.2f, 0.0f, 5.0f, 1.0f), Vector3(1.0f, 0.0f, 0.0f, 0.0f));
    ASSERT_NE(tackler.GetMotionHandle(), nullptr);
    ASSERT_EQ(tackler.GetMotionHandle()->motionGroup, MotionUnit::FindMotionGroup("ACTION_TACKLE_BLOCK"));
    const BallLaunch* knock = tackle->GetChallenge().GetKnock();
    ASSERT_NE(knock, nullptr);
    const Vector3 from = tackler.GetPosition();
    const Vector3 along = KnockPoint(*knock) - Vector3(from.x, 0.0f, from.z, 1.0f);
    const float goalX = m_match.GameRef().GetTeam(0)->GetOwnGoal()->GetGoalLineX();
    const float fromGoal = std::hypot(from.x - goalX, from.z);
    const float expected =
        tackle_rules::KnockDistance(0.0f, 1.0f, fromGoal, Pitch::m_pInstance->GetLength(), 0.0f, 1.0f);
    EXPECT_GE(expected, 7.0f);
    EXPECT_LE(expected, 10.0f);
    EXPECT_NEAR(along.Length(), expected, 0.05f);
    const Vector3 facing = tackler.GetOrientation();  // as his motion turned him
    EXPECT_NEAR((along.x * facing.x + along.z * facing.z) / along.Length(), 1.0f, 1e-3f);
    tackler.FinishAction();
}

// A defender tackling with his back to play, 10 m out and facing his own
// goal: his knock (along his facing) used to run into his own net at 13 to
// 15 m/s; it now goes beyond the nearer post, out for a corner at worst.
TEST_F(AnimatedTackles, AKnockTowardsTheTacklersOwnGoalGoesBeyondThePost) {
    Player& tackler = P(0, 6);
    const PitchGoal* goal = m_match.GameRef().GetTeam(0)->GetOwnGoal();
    ASSERT_NE(goal, nullptr);
    const float goalX = goal->GetGoalLineX();
    const float in = goalX < 0.0f ? 1.0f : -1.0f;  // from the goal line into the pitch
    const float halfMouth = 0.5f * goal->GetMouthWidth();
    for (const float z : {1.0f, -1.5f, 0.0f}) {
        const Vector3 at(goalX + in * 10.0f, 0.0f, z, 1.0f);
        PaBlockTackle* tackle = StrikeBlock(at, Vector3(-in, 0.0f, 0.0f, 0.0f));
        const BallLaunch* knock = tackle->GetChallenge().GetKnock();
        ASSERT_NE(knock, nullptr) << z;
        const Vector3 from = tackler.GetPosition();
        const Vector3 along = reception::GroundUnit(KnockPoint(*knock) - from);
        ASSERT_GT(along.x * -in, 0.0f) << z;  // still towards the line: behind, not back into play
        const float crossing = from.z + along.z * (goalX - from.x) / along.x;
        EXPECT_GT(std::fabs(crossing), halfMouth + 2.0f) << z;
        if (z != 0.0f) {
            EXPECT_GT(crossing * z, 0.0f) << z;  // beyond the nearer post
        }
        tackler.FinishAction();
        m_match.Run(1);
    }
}

// A tackled player's reaction holds him until its motion ends, and no
// longer. Left alone, his fall plays out. Another plan put over its motion
// before its end tells no end: after the stop the reception asks of an entry
// with no action to play, or a placement for a restart, he stayed in the
// reaction, taking no role, until some later motion of his happened to end
// (here two seconds on; the one-two's passer, tackled as a loose ball came
// to him, never again). The reaction now ends on its next update.
TEST_F(AnimatedTackles, ATackledReactionEndsWithItsMotionOrWhenItIsReplaced) {
    enum Replace { kNothing, kStop, kPlacement };
    struct Case {
        const char* what;
        Replace replace;
    };
    const Case cases[] = {{"left alone", kNothing}, {"asked to stop", kStop}, {"placed", kPlacement}};
    constexpr int32_t kReplaceAt = 20;
    for (const Case& c : cases) {
        Player& tackler = P(0, 6);
        Player& victim = P(1, 6);
        Ball& ball = m_match.GameRef().GetBall();
        victim.PlaceWithMotion(Vector3(10.0f, 0.0f, 5.0f, 1.0f), Vector3(-1.0f, 0.0f, 0.0f, 0.0f), 0);
        tackler.PlaceWithMotion(Vector3(9.2f, 0.0f, 5.0f, 1.0f), Vector3(1.0f, 0.0f, 0.0f, 0.0f), 0);
        ball.SetHolder(nullptr);
        ball.PlaceAt(Vector3(-30.0f, 0.11f, -20.0f, 1.0f));
        m_match.Run(1);
        PaBlockTackle tackle(&tackler, &victim);
        tackle.GetChallenge().RecordContact(&victim);
        auto* reaction = new PaReactTackled(&victim);
        ASSERT_TRUE(reaction->SetUp(&tackler, &tackle, false)) << c.what;
        reaction->AddReference();
        victim.StartAction(reaction);
        const float frame = m_match.GetSecondsPerFrame();
        int32_t frames = 0;
        for (; frames < int32_t(4.0f / frame) && victim.GetCurrentAction() == reaction; ++frames) {
            if (frames == kReplaceAt && c.replace == kStop) victim.RequestMovement(0.0f, 0, 0, 0);
            if (frames == kReplaceAt && c.replace == kPlacement)
                victim.PlaceWithMotion(victim.GetPosition(), victim.GetOrientation(), 0);
            m_match.Run(1);
        }
        EXPECT_NE(victim.GetCurrentAction(), reaction) << c.what << ": still in it after " << frames << " frames";
        if (c.replace == kNothing) {
            EXPECT_GE(float(frames) * frame, 0.8f) << c.what;
        } else {
            // The frame the new plan starts in, and the reaction's update after it.
            EXPECT_GT(frames, kReplaceAt) << c.what;
            EXPECT_LE(frames, kReplaceAt + 3) << c.what;
        }
        reaction->ReleaseReference();
        while (victim.GetCurrentAction()) victim.FinishAction();
        m_match.Run(1);
    }
}

// A tackle started against a player on the ball: its strike knocks the ball
// away and wins it; a body contact before any touch is a foul the referee
// turns into a free kick, counted in the match points.
TEST_F(TacklesInMatch, AgainstADribblerWinsOrFoulsToAFreeKick) {
    Player& tackler = P(0, 6);
    Player& dribbler = P(1, 6);
    Ball& ball = m_match.GameRef().GetBall();
    dribbler.SetPosition(Vector3(10.0f, 0.0f, 5.0f, 1.0f));
    tackler.SetPosition(Vector3(9.2f, 0.0f, 5.0f, 1.0f));
    tackler.SetOrientation(Vector3(1.0f, 0.0f, 0.0f, 0.0f));
    ball.PlaceAt(Vector3(10.3f, 0.1f, 5.0f, 1.0f));
    ball.SetHolder(&dribbler);
    auto* tackle = new PaBlockTackle(&tackler, &dribbler);
    tackler.StartAction(tackle);
    tackle->Strike();
    EXPECT_TRUE(tackle->GetChallenge().IsBallTouched());
    EXPECT_NE(ball.GetHolder(), &dribbler);
    EXPECT_EQ(tackle->GetChallenge().Resolve(), kOutcomeWon);
    ASSERT_FALSE(m_log.events.empty());
    EXPECT_EQ(m_log.events.back().outcome, 2);
    tackler.FinishAction();

    // The other side's dribbler fouled through the contact path: a body hit
    // before any touch of the ball.
    Player& fouler = P(0, 7);
    Player& victim = P(1, 7);
    victim.SetPosition(Vector3(-10.0f, 0.0f, -5.0f, 1.0f));
    victim.SetOrientation(Vector3(1.0f, 0.0f, 0.0f, 0.0f));
    fouler.SetPosition(Vector3(-10.25f, 0.0f, -5.0f, 1.0f));
    fouler.SetOrientation(Vector3(1.0f, 0.0f, 0.0f, 0.0f));
    ball.PlaceAt(Vector3(-9.7f, 0.1f, -5.0f, 1.0f));
    ball.SetHolder(&victim);
    const uint16_t fouls = Counter(0, 0);
    auto* foul = new PaSlideTackle(&fouler, &victim);
    fouler.StartAction(foul);
    foul->SetPostContact(true);
    EXPECT_EQ(foul->OnCharacterCollision(&victim), 1);
    ASSERT_TRUE(foul->GetChallenge().IsContactMade());
    EXPECT_NE(ball.GetHolder(), &victim);
    EXPECT_TRUE(victim.GetCurrentAction() && victim.GetCurrentAction()->IsA(CLASS_PATACKLED));
    fouler.FinishAction();  // the exit resolves it
    EXPECT_EQ(Counter(0, 0), fouls + 1);
    EXPECT_TRUE(DecisionList::m_pInstance->HasPending(RefereeDecision::kTackle));
    for (int32_t frame = 0; frame < 120 && m_match.GameRef().GetStateId() == CLASS_GSNORMALPLAY; ++frame)
        m_match.Run(1);
    ASSERT_EQ(m_match.GameRef().GetStateId(), CLASS_GSDEADBALL);
    const int32_t next = m_match.GameRef().GetCurrentState()->GetNextStateId();
    EXPECT_TRUE(next == CLASS_GSFREEKICK || next == CLASS_GSPENALTY) << next;
}

}  // namespace tackles_test
