// The defenders' shot reactions and the default open-play roles in a match
// of the sample disc: the scenes place the players and fly the ball
// themselves, so the match's own play never runs between the steps.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/ballplay/PaShot.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/GameState.h"
#include "ai/framework/InputConfig.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/framework/TeamRole.h"
#include "ai/ballplay/ReceptionSupport.h"
#include "ai/teamplay/DefaultRoles.h"
#include "ai/teamplay/ShotReactions.h"
#include "ai/teamplay/TackleSupport.h"
#include "ai/teamplay/TeamSituation.h"
#include "anim/motion/AnimationSelection.h"
#include "anim/motion/MotionGroups.h"
#include "anim/motion/MotionInstances.h"
#include "anim/motion/MotionTrack.h"
#include "anim/motion/ServerSidePlan.h"
#include "ball/BallLaunch.h"
#include "tests/ai/ballplay/AnimationLayerUp.h"
#include "tests/common/MatchHarness.h"

namespace default_roles_test {

using namespace Ai;

// A shot its player has already struck.
class StruckShot : public PaShot {
public:
    explicit StruckShot(Player* player) : PaShot(player) { m_bStruck = 1; }
};

// A defending default role whose formation target the test sets.
class HeldDefender : public PrDefaultDef {
public:
    using PrDefaultDef::PrDefaultDef;
    Vector3 GetHoldPoint() const override { return target; }
    Vector3 target{0.0f, 0.0f, 0.0f, 1.0f};
};

class DefendingInMatch : public testing::Test {
protected:
    void SetUp() override {
        m_match.StartMatch();
        static_cast<GameState*>(CreateById(CLASS_GSNORMALPLAY, &m_match.GameRef()))->Activate();
        m_match.Run(2);
        m_sign = Home().GetDefendingSign();
        for (int32_t i = 0; i < kShotReactionCount; ++i) m_saved[i] = CpuShotReaction::GetTuning(i);
    }
    void TearDown() override {
        for (int32_t i = 0; i < kShotReactionCount; ++i) CpuShotReaction::GetTuning(i) = m_saved[i];
    }
    Team& Home() { return *m_match.GameRef().GetTeam(0); }
    Team& Away() { return *m_match.GameRef().GetTeam(1); }
    Player& P(int32_t side, int32_t index) { return *m_match.GameRef().GetTeam(side)->GetPlayer(index); }
    // A point by its distance from the home goal line along the pitch.
    Vector3 FromHomeGoal(float metres, float z) const {
        const float half = Pitch::m_pInstance->GetLength() * 0.5f;
        return Vector3(-m_sign * (half - metres), 0.0f, z, 1.0f);
    }
    // The away striker's shot from 30 m at the home goal, the ball 1 m in
    // front of him flying at `speed` (25 m/s) and rising at `rise` (5 m/s).
    StruckShot* Shoot(float speed = 25.0f, float rise = 5.0f) {
        Player& striker = P(1, 9);
        striker.SetPosition(FromHomeGoal(31.0f, 0.0f));
        auto* shot = new StruckShot(&striker);
        shot->SetAim(FromHomeGoal(0.0f, 0.0f) + Vector3(0.0f, 1.0f, 0.0f, 0.0f));
        striker.StartAction(shot);
        Ball& ball = m_match.GameRef().GetBall();
        ball.PlaceAt(FromHomeGoal(30.0f, 0.0f));
        BallLaunch launch;
        launch.SetupFromVelocity(ball.GetPhysics(), BallVec(-m_sign * speed, rise, 0.0f, 0.0f), BallVec());
        ball.Kick(shot, launch);
        ball.SetLastPlayedBy(&striker);
        ball.EnsurePrediction();
        return shot;
    }
    // A defender on the shot's way, that far from the ball and off its line,
    // facing the ball.
    Player& Defender(int32_t index, float fromBall, float offLine) {
        Player& p = P(0, index);
        p.SetPosition(FromHomeGoal(30.0f - fromBall, offLine));
        p.SetOrientation(Vector3(m_sign, 0.0f, 0.0f, 0.0f));
        p.GetShotReactionSchedule() = ShotReactionSchedule{};
        return p;
    }

    // Normal play afresh with every player far from the scene (in the
    // away half, still, nothing scheduled), so that nobody but the scene's
    // own players meets the ball.
    void ClearTheScene() {
        static_cast<GameState*>(CreateById(CLASS_GSNORMALPLAY, &m_match.GameRef()))->Activate();
        m_match.Run(1);
        for (int32_t side = 0; side < 2; ++side)
            for (int32_t i = 0; i < 11; ++i) {
                Player& q = P(side, i);
                q.FinishAction();
                q.GetShotReactionSchedule() = ShotReactionSchedule{};
                const Vector3 away = FromHomeGoal(70.0f + 2.0f * float(i), side ? 20.0f : -20.0f);
                q.SetPosition(away);
                q.PlaceWithMotion(away, q.GetOrientation(), 0);
                q.SetTargetPosition(away, 0.0f);
            }
    }

    test::MatchHarness m_match;
    float m_sign = 1.0f;
    ShotReactionTuning m_saved[kShotReactionCount];
};

// ---- Shot reactions -------------------------------------------------------------------

TEST_F(DefendingInMatch, TheDiscsReactionTuning) {
    const ShotReactionTuning& block = CpuShotReaction::GetTuning(kShotReactionBlock);
    const ShotReactionTuning& protect = CpuShotReaction::GetTuning(kShotReactionProtect);
    EXPECT_LT(block.modifier, protect.modifier);
    EXPECT_EQ(block.skillRelated, 1);    // "Yes"
    EXPECT_EQ(protect.skillRelated, 0);  // "No": anything but "Yes" is off
    EXPECT_NEAR(block.minDelay, 0.1f, 1e-6f);
    EXPECT_NEAR(block.delayRange, 0.2f, 1e-6f);  // MaxDelay 0.3 less MinDelay
    EXPECT_GT(protect.minDelay + protect.delayRange, protect.minDelay);
}

TEST_F(DefendingInMatch, ShotBlockGeometryBounds) {
    Shoot();
    const float max = GetShotReactionBounds(kShotReactionBlock).maxDistFromBall;
    const struct {
        float fromBall, offLine;
        bool facingBall;
        bool ok;
    } cases[] = {
        {6.0f, 0.0f, true, true},     // on the line, facing the ball
        {max, 0.0f, true, true},      // exactly at the greatest distance
        {max + 0.05f, 0.0f, true, false},
        {1.0f, 0.0f, true, false},    // too close to the ball
        {6.0f, 1.0f, true, true},     // beside the line, reaching into it
        {6.0f, 3.0f, true, false},    // too far off the line and out of the cone
        {6.0f, 0.0f, false, false},   // his back to the ball
        {-4.0f, 0.0f, true, false},   // behind the striker
    };
    for (const auto& c : cases) {
        Player& p = Defender(4, c.fromBall, c.offLine);
        if (!c.facingBall) p.SetOrientation(Vector3(-m_sign, 0.0f, 0.0f, 0.0f));
        EXPECT_EQ(CpuShotReaction::CheckGeometry(&p, kShotReactionBlock), c.ok) << c.fromBall << " " << c.offLine;
    }
    // Without a strike under way nothing fits.
    m_match.GameRef().GetBall().PlaceAt(FromHomeGoal(30.0f, 0.0f));
    P(1, 9).FinishAction();
    EXPECT_FALSE(CpuShotReaction::CheckGeometry(&Defender(4, 6.0f, 0.0f), kShotReactionBlock));
}

TEST_F(DefendingInMatch, OneScheduledReactionAtATimeAndTheModifierAlone) {
    Shoot();
    ShotReactionTuning& block = CpuShotReaction::GetTuning(kShotReactionBlock);
    // A sure chance unless the skill scales it: anything but "Yes" leaves
    // the modifier alone, so every try schedules.
    block.modifier = 1.0f;
    block.skillRelated = 0;
    block.minDelay = 0.2f;
    block.delayRange = 0.2f;
    Player& p = Defender(4, 6.0f, 0.0f);
    Random::FloatGenerator().Seed(99);
    for (int32_t i = 0; i < 40; ++i) {
        p.GetShotReactionSchedule() = ShotReactionSchedule{};
        ASSERT_TRUE(CpuShotReaction::TryTrigger(&p, kShotReactionBlock, &P(1, 9))) << i;
        const float due = p.GetShotReactionSchedule().due - GetAiTime();
        EXPECT_GE(due, 0.2f - 1e-5f);
        EXPECT_LT(due, 0.4f + 1e-5f);
    }
    // Scheduled: no second reaction of either kind until it starts.
    const ShotReactionSchedule scheduled = p.GetShotReactionSchedule();
    EXPECT_FALSE(CpuShotReaction::TryTrigger(&p, kShotReactionBlock, &P(1, 9)));
    EXPECT_FALSE(CpuShotReaction::TryTrigger(&p, kShotReactionProtect, &P(1, 9)));
    EXPECT_EQ(p.GetShotReactionSchedule().due, scheduled.due);
    // Not yet due; then due once: made, and the schedule cleared.
    EXPECT_EQ(CpuShotReaction::PopDueReaction(&p), nullptr);
    p.GetShotReactionSchedule().due = GetAiTime();
    PlayerAction* reaction = CpuShotReaction::PopDueReaction(&p);
    ASSERT_NE(reaction, nullptr);
    EXPECT_TRUE(reaction->IsA(CLASS_PASHOTBLOCK));
    EXPECT_EQ(p.GetShotReactionSchedule().index, -1);
    EXPECT_EQ(CpuShotReaction::PopDueReaction(&p), nullptr);
    delete reaction;
    // Team-mates of the striker, the keeper and a player busy with an action
    // never react.
    EXPECT_FALSE(CpuShotReaction::TryTrigger(Home().GetKeeper(), kShotReactionBlock, &P(1, 9)));
}

// Shots through a crowded area meet blocks: a wall of defenders across the
// shot's way, each offered the shot in turn.
TEST_F(DefendingInMatch, ShotsThroughACrowdedAreaMeetBlocks) {
    Random::FloatGenerator().Seed(4242);
    int32_t blocks = 0, protects = 0;
    for (int32_t shot = 0; shot < 20; ++shot) {
        Shoot();
        for (int32_t i = 1; i <= 8; ++i) Defender(i, 1.5f + float(i), (i % 3) * 0.4f - 0.4f);
        CpuShotReaction::NotifyShot(&P(1, 9));
        for (int32_t i = 1; i <= 8; ++i) {
            const int32_t index = P(0, i).GetShotReactionSchedule().index;
            blocks += index == kShotReactionBlock;
            protects += index == kShotReactionProtect;
        }
        P(1, 9).FinishAction();
    }
    EXPECT_GT(blocks, 0);
    EXPECT_GT(protects, 0);
}

// In the match the player's tackle update starts the reaction once due.
TEST_F(DefendingInMatch, TheTackleUpdateStartsADueShotBlock) {
    ShotReactionTuning& block = CpuShotReaction::GetTuning(kShotReactionBlock);
    block.modifier = 1.0f;
    block.skillRelated = 0;
    Shoot();
    Player& p = Defender(4, 8.0f, 0.0f);
    CpuShotReaction::NotifyShot(&P(1, 9));
    ASSERT_EQ(p.GetShotReactionSchedule().index, kShotReactionBlock);
    bool blocked = false;
    for (int32_t frame = 0; frame < 40 && !blocked; ++frame) {
        m_match.Run(1);
        const PlayerAction* action = p.GetCurrentAction();
        blocked = action && action->IsA(CLASS_PASHOTBLOCK);
    }
    EXPECT_TRUE(blocked);
    EXPECT_EQ(p.GetShotReactionSchedule().index, -1);
}

// On the disc's animations a due reaction plays its own motion, the block's
// lunge or the turn that ends with the defender's back to the ball, and
// ends once it has played.
class AnimatedDefending : private test::AnimationLayerUp, public DefendingInMatch {};

TEST_F(AnimatedDefending, DueShotReactionsPlayTheirMotionsAndEnd) {
    struct Case {
        int32_t index;
        int32_t classId;
        const char* group;
    };
    for (const Case& c : {Case{kShotReactionBlock, CLASS_PASHOTBLOCK, "ACTION_OUTFIELD_BLOCK"},
                          Case{kShotReactionProtect, CLASS_PASHOTPROTECT, "ACTION_OUTFIELD_BLOCK_PROTECT"}}) {
        Player& p = Defender(4, 8.0f, 0.0f);
        // The ball at the feet of an opponent 8 m away, so that nobody runs
        // for it.
        Player& holder = P(1, 9);
        holder.SetPosition(FromHomeGoal(30.5f, 0.0f));
        Ball& ball = m_match.GameRef().GetBall();
        ball.PlaceAt(FromHomeGoal(30.0f, 0.0f) + Vector3(0.0f, 0.11f, 0.0f, 0.0f));
        ball.SetHolder(&holder);
        p.GetShotReactionSchedule().index = c.index;
        p.GetShotReactionSchedule().due = GetAiTime();
        int32_t group = -1, started = -1, ended = -1;
        float facingBall = 1.0f;
        for (int32_t frame = 0; frame < 150 && ended < 0; ++frame) {
            m_match.Run(1);
            const PlayerAction* action = p.GetCurrentAction();
            const bool reacting = action && action->IsA(c.classId);
            if (reacting && started < 0) started = frame;
            if (reacting) {
                const MotionUnit::CServerSidePlan* plan = p.GetMotionHandle();
                if (group < 0 && plan) group = plan->motionGroup;
                const Vector3 toBall = reception::GroundUnit(reception::BallPosition() - p.GetPosition());
                facingBall = reception::GroundUnit(p.GetOrientation()).Dot(toBall);
            }
            if (!reacting && started >= 0) ended = frame;
        }
        ASSERT_GE(started, 0) << c.group;
        EXPECT_EQ(group, MotionUnit::FindMotionGroup(c.group)) << c.group;
        EXPECT_GE(ended, 0) << c.group;
        EXPECT_GE(ended - started, 30) << c.group;  // it played, not refused
        if (c.index == kShotReactionProtect) {
            EXPECT_LT(facingBall, -0.5f);
        }
    }
}

// A low shot (at his thighs) struck past a defender standing still on its
// way, his block reaction forced and due after the disc's delay: a ball
// passing within 0.3 m of him on either side, or 0.5 m, comes off him and
// no longer runs on at the goal at the shot's pace.
TEST_F(AnimatedDefending, AShotIntoADefendersPathComesOffHim) {
    ShotReactionTuning& block = CpuShotReaction::GetTuning(kShotReactionBlock);
    block.modifier = 1.0f;
    block.skillRelated = 0;
    Random::FloatGenerator().Seed(7);
    const struct {
        float fromBall, offLine;
    } cases[] = {{6.0f, -0.3f}, {6.0f, 0.3f}, {9.0f, -0.3f}, {9.0f, 0.3f}, {6.0f, -0.5f}, {9.0f, -0.5f}};
    for (const auto& c : cases) {
        // He stands where he is put, his motion placed there, facing the
        // ball at the striker's feet.
        Ball& ball = m_match.GameRef().GetBall();
        ball.SetHolder(nullptr);
        P(1, 9).SetPosition(FromHomeGoal(30.5f, 0.0f));
        ball.PlaceAt(FromHomeGoal(30.0f, 0.0f) + Vector3(0.0f, 0.11f, 0.0f, 0.0f));
        ball.SetHolder(&P(1, 9));
        Player& p = Defender(4, c.fromBall, c.offLine);
        p.PlaceWithMotion(p.GetPosition(), p.GetOrientation(), 0);
        p.SetTargetPosition(p.GetPosition(), 0.0f);
        ball.SetHolder(nullptr);
        Shoot(22.0f, 3.5f);
        CpuShotReaction::NotifyShot(&P(1, 9));
        ASSERT_EQ(p.GetShotReactionSchedule().index, kShotReactionBlock) << c.fromBall << " " << c.offLine;
        bool lunged = false;
        const Character* blocker = nullptr;
        for (int32_t frame = 0; frame < 40 && !blocker; ++frame) {
            m_match.Run(1);
            const PlayerAction* action = p.GetCurrentAction();
            lunged = lunged || (action && action->IsA(CLASS_PASHOTBLOCK));
            const Character* last = ball.GetLastPlayedBy();
            if (last && last != &P(1, 9)) blocker = last;
        }
        EXPECT_TRUE(lunged) << c.fromBall << " " << c.offLine;
        EXPECT_EQ(blocker, &p) << c.fromBall << " " << c.offLine;
        const BallVec v = ball.GetPhysics().GetVelocity();
        EXPECT_LT(-m_sign * v.x, 15.0f) << c.fromBall << " " << c.offLine;
        p.FinishAction();
        P(1, 9).FinishAction();
        m_match.Run(1);
    }
}

// Shots past a defender 8 m out, 0.5 to 1 m to either side of him: his block,
// due at once, plays the lunge on the side the ball's way passes him as he
// faces when it starts (mirrored for his left), and the lunge plays on for a
// quarter of a second at least (until the ball has met him) while he is a
// candidate of the ball's reception, which used to stand him still at once.
TEST_F(AnimatedDefending, TheLungeStretchesToTheSideTheShotPassesAndPlaysOn) {
    ShotReactionTuning& block = CpuShotReaction::GetTuning(kShotReactionBlock);
    block.modifier = 1.0f;
    block.skillRelated = 0;
    block.minDelay = 0.05f;
    block.delayRange = 0.0f;
    const int32_t lunge = MotionUnit::FindMotionGroup("ACTION_OUTFIELD_BLOCK");
    for (const float offLine : {-1.0f, -0.75f, -0.5f, 0.5f, 0.75f, 1.0f}) {
        Ball& ball = m_match.GameRef().GetBall();
        ball.SetHolder(nullptr);
        P(1, 9).SetPosition(FromHomeGoal(30.5f, 0.0f));
        ball.PlaceAt(FromHomeGoal(30.0f, 0.0f) + Vector3(0.0f, 0.11f, 0.0f, 0.0f));
        ball.SetHolder(&P(1, 9));
        Player& p = Defender(4, 8.0f, offLine);
        p.PlaceWithMotion(p.GetPosition(), p.GetOrientation(), 0);
        p.SetTargetPosition(p.GetPosition(), 0.0f);
        ball.SetHolder(nullptr);
        Shoot(22.0f, 3.5f);
        CpuShotReaction::NotifyShot(&P(1, 9));
        ASSERT_EQ(p.GetShotReactionSchedule().index, kShotReactionBlock) << offLine;
        int32_t started = -1, lunging = 0;
        bool mirrored = false;
        float passingLeft = 0.0f;
        for (int32_t frame = 0; frame < 40; ++frame) {
            m_match.Run(1);
            const PlayerAction* action = p.GetCurrentAction();
            const MotionUnit::CServerSidePlan* plan = p.GetMotionHandle();
            if (!action || !action->IsA(CLASS_PASHOTBLOCK) || !plan || plan->motionGroup != lunge) continue;
            ++lunging;
            if (started >= 0) continue;
            started = frame;
            // Where the ball's way passes him, from his facing as the lunge
            // starts.
            const Vector3 facing = reception::GroundUnit(p.GetOrientation());
            const Vector3 left(facing.z, 0.0f, -facing.x, 0.0f);
            const Vector3 ahead = reception::BallPosition() - p.GetPosition();
            const BallVec v = ball.GetPhysics().GetVelocity();
            const Vector3 way = reception::GroundUnit(Vector3(v.x, 0.0f, v.z, 0.0f));
            const Vector3 passing = reception::Ground(ahead - way * way.Dot(reception::Ground(ahead)));
            passingLeft = passing.Dot(left);
            const MotionUnit::CMotionTrack* track = p.GetMotionTrack();
            const MotionUnit::CSelectAnim* selection = track ? track->GetSelection() : nullptr;
            mirrored = selection && selection->motion && selection->motion->IsMirrored();
        }
        ASSERT_GE(started, 0) << offLine;
        // The reception may have run him onto the ball's way: a ball at his
        // middle has no side to stretch to.
        if (std::fabs(passingLeft) > 0.2f) {
            EXPECT_EQ(mirrored, passingLeft > 0.0f) << offLine << " " << passingLeft;
        }
        EXPECT_GE(lunging, 15) << offLine;
        p.FinishAction();
        P(1, 9).FinishAction();
        m_match.Run(1);
    }
}

// A cross from 1.5 m off the goal line, struck across and up (20 m/s along
// the ground, 13 m/s up, as the sample crossers' lofted crosses leave the
// foot), into the full back closing the crosser: standing still 1.8 to
// 2.2 m out on its way, 0.1 to 0.3 m to its side, he is met at his hips or
// chest and the ball comes off him with the ball physics' own collision (a
// body's restitution, the slide along it, the lift), never flying on at a
// cross's pace; some of those deflections run behind his own goal line,
// last touched by him: a corner. Nobody else is near, and his shot
// reactions are off: the ball meets him as he stands.
TEST_F(AnimatedDefending, ACrossStruckIntoTheManClosingTheCrosserComesOffHimAndSomeGoBehind) {
    CpuShotReaction::GetTuning(kShotReactionBlock).modifier = 0.0f;
    CpuShotReaction::GetTuning(kShotReactionProtect).modifier = 0.0f;
    const Vector3 from = FromHomeGoal(1.5f, -20.0f);
    const Vector3 way = reception::GroundUnit(FromHomeGoal(10.0f, -2.0f) - from);
    const Vector3 side(-way.z, 0.0f, way.x, 0.0f);
    const float goalLine = Pitch::m_pInstance->GetLength() * 0.5f;
    int32_t corners = 0, cases = 0, met = 0;
    for (const float along : {1.8f, 2.0f, 2.2f})
        for (const float off : {-0.3f, -0.2f, -0.1f}) {
            Random::FloatGenerator().Seed(uint32_t(++cases));
            ClearTheScene();
            Ball& ball = m_match.GameRef().GetBall();
            Player& crosser = P(1, 7);
            ball.SetHolder(nullptr);
            crosser.SetPosition(from - way * 0.5f);
            crosser.SetOrientation(way);
            crosser.PlaceWithMotion(crosser.GetPosition(), way, 0);
            ball.PlaceAt(from + Vector3(0.0f, 0.11f, 0.0f, 0.0f));
            Player& back = P(0, 2);
            back.SetPosition(from + way * along + side * off);
            back.SetOrientation(way * -1.0f);
            back.PlaceWithMotion(back.GetPosition(), back.GetOrientation(), 0);
            back.SetTargetPosition(back.GetPosition(), 0.0f);
            m_match.Run(1);
            auto* cross = new StruckShot(&crosser);
            crosser.StartAction(cross);
            BallLaunch launch;
            launch.SetupFromVelocity(ball.GetPhysics(), BallVec(way.x * 20.0f, 13.0f, way.z * 20.0f, 0.0f), BallVec());
            ball.Kick(cross, launch);
            ball.SetLastPlayedBy(&crosser);
            ball.EnsurePrediction();
            const Character* first = nullptr;
            float after = 0.0f;
            bool behind = false;
            int32_t restart = -1;
            // Until the restart is taken up (a corner comes two to three
            // seconds after the ball went out), or the ball stays in play.
            for (int32_t frame = 0; frame < 300 && restart < 0; ++frame) {
                m_match.Run(1);
                const Character* last = ball.GetLastPlayedBy();
                if (!first && last && last != &crosser) {
                    first = last;
                    const BallVec v = ball.GetPhysics().GetVelocity();
                    after = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
                }
                if (ball.IsOutOfPlay() && !behind) {
                    behind = std::fabs(ball.GetPhysics().GetPosition().x) > goalLine;
                    if (!behind) break;  // over the touch line
                }
                const int32_t id = m_match.GameRef().GetStateId();
                if (id == CLASS_GSCORNER || id == CLASS_GSGOALKICK || id == CLASS_GSTHROWIN) restart = id;
                if (frame == 120 && !ball.IsOutOfPlay()) break;  // played on
            }
            // Nobody else is near; whether the ball meets him turns on the
            // pose of his idle motion (drawn at random).
            if (first) {
                EXPECT_EQ(first, &back) << along << " " << off;
                EXPECT_LT(after, 15.0f) << along << " " << off;  // it left the foot at 24 m/s
                ++met;
            }
            if (behind) {
                EXPECT_EQ(restart, CLASS_GSCORNER) << along << " " << off;
                ++corners;
            }
            back.FinishAction();
            crosser.FinishAction();
        }
    EXPECT_GE(met, 4) << "of " << cases;
    EXPECT_GE(corners, 2) << "of " << met;
}

// ---- Default roles --------------------------------------------------------------------

TEST_F(DefendingInMatch, SpeedByTheOffsideLine) {
    Player& me = P(0, 9);
    HeldDefender role(&me);
    const float line = Away().GetAttackingness().GetOffsideLine();
    const struct {
        float fromLine, toTarget, speed;
    } cases[] = {
        {2.0f, 5.0f, 0.7f},    // beyond the line: by the distance
        {-2.0f, 5.0f, 1.0f},   // his own side of it: full speed
        {2.0f, 2.0f, 0.4f},
        {2.0f, 9.0f, 1.0f},
    };
    for (const auto& c : cases) {
        me.SetPosition(Vector3(line + m_sign * c.fromLine, 0.0f, 25.0f, 1.0f));
        role.RequestMovementTo(me.GetPosition() + Vector3(0.0f, 0.0f, c.toTarget, 0.0f), true);
        EXPECT_NEAR(role.GetLastRequestedSpeed(), c.speed, 1e-4f) << c.fromLine << " " << c.toTarget;
    }
}

TEST_F(DefendingInMatch, NearTargetHysteresisAndMovedTargets) {
    Player& me = P(0, 9);
    me.SetPosition(Vector3(0.0f, 0.0f, 25.0f, 1.0f));
    HeldDefender role(&me);
    auto request = [&](float ahead, bool moved) {
        const int32_t before = role.GetRequestCount();
        role.RequestMovementTo(me.GetPosition() + Vector3(ahead, 0.0f, 0.0f, 0.0f), moved);
        return role.GetRequestCount() - before;
    };
    EXPECT_EQ(request(10.0f, false), 0);  // far: the flag clears, nothing asked
    EXPECT_FALSE(role.IsNearTarget());
    EXPECT_EQ(request(8.0f, false), 0);
    EXPECT_EQ(request(2.5f, false), 1);  // he has just come within 3 m
    EXPECT_TRUE(role.IsNearTarget());
    EXPECT_EQ(request(5.5f, false), 0);  // kept within 6 m
    EXPECT_TRUE(role.IsNearTarget());
    EXPECT_EQ(request(6.5f, false), 0);  // lost beyond 6 m
    EXPECT_FALSE(role.IsNearTarget());
    EXPECT_EQ(request(6.5f, true), 1);   // a moved target always asks
}

// Without a game state nobody else has a role: the frames run the plans
// alone.
class DefaultRoleAlone : public testing::Test {
protected:
    void SetUp() override {
        m_match.StartMatchWithoutState();
        m_match.Run(2);
    }
    test::MatchHarness m_match;
};

TEST_F(DefaultRoleAlone, AMovingPlayersTargetShiftingLessThanThreeMetresRenewsNothing) {
    Player& me = *m_match.GameRef().GetTeam(0)->GetPlayer(9);
    const float sign = me.GetTeam()->GetDefendingSign();
    me.SetPosition(Vector3(0.0f, 0.0f, 25.0f, 1.0f));
    HeldDefender role(&me);
    role.target = me.GetPosition() + Vector3(sign * 20.0f, 0.0f, 0.0f, 0.0f);
    role.MoveToFormationTarget();
    ASSERT_EQ(role.GetRequestCount(), 1);
    m_match.Run(1);
    ASSERT_EQ(me.GetPlanType(), MotionUnit::kPlanMovement);
    const Vector3 first = me.GetTargetPosition();
    for (const float shift : {1.0f, 2.0f, 2.9f}) {
        role.target = first + Vector3(0.0f, 0.0f, shift, 0.0f);
        role.MoveToFormationTarget();
        EXPECT_EQ(role.GetRequestCount(), 1) << shift;
        EXPECT_EQ(me.GetTargetPosition().z, first.z) << shift;
    }
    role.target = first + Vector3(0.0f, 0.0f, 3.5f, 0.0f);
    role.MoveToFormationTarget();
    EXPECT_EQ(role.GetRequestCount(), 2);
    EXPECT_EQ(me.GetTargetPosition().z, role.target.z);
    // Coming within 3 m of an unmoved target asks again.
    me.SetPosition(role.target - Vector3(0.0f, 0.0f, 2.0f, 0.0f));
    role.MoveToFormationTarget();
    EXPECT_EQ(role.GetRequestCount(), 3);
}

TEST_F(DefendingInMatch, RequestsAreSpacedFromEachOtherAndFromPossessionChanges) {
    Player& me = P(0, 9);
    HeldDefender role(&me);
    Ball& ball = m_match.GameRef().GetBall();
    const float gap = 2.0f * GameServices::Program().GetSecondsPerFrame();
    std::vector<float> grants;
    for (int32_t frame = 0; frame < 60; ++frame) {
        if (frame == 20 || frame == 41) ball.SetHolder(frame == 20 ? &P(1, 5) : nullptr);
        if (role.GrantMovementRequest()) {
            grants.push_back(GetAiTime());
            EXPECT_GT(ball.GetTimeSinceHolderChange(), gap) << frame;
            EXPECT_TRUE(role.IsMovementDue());
        }
        m_match.Run(1);
    }
    ASSERT_GE(grants.size(), 8u);
    for (size_t i = 1; i < grants.size(); ++i) EXPECT_GT(grants[i] - grants[i - 1], gap) << i;
}

TEST_F(DefendingInMatch, AnInjuredDefenderHasNoTackleInputs) {
    InputConfig* config = InputConfig::FindConfig("CONFIG_P");
    ASSERT_NE(config, nullptr);
    for (const bool hurt : {false, true}) {
        Player& me = P(0, 6);
        me.SetHurt(hurt);
        PrDefaultDef role(&me);
        InputSet* set = config->CreateInputSet(CLASS_PRDEFAULTDEF);
        ASSERT_NE(set, nullptr);
        role.RegisterInputHandlers(*set);
        InputGroup* defence = set->FindGroup("DEFENSE");
        ASSERT_NE(defence, nullptr);
        EXPECT_EQ(defence->IsEnabled(), !hurt);
        for (const char* name : {"BLOCKTACKLE", "SLIDETACKLE", "HOOKTACKLE", "DELIBERATEFOUL"}) {
            const InputEvent* event = set->FindEvent(name);
            ASSERT_NE(event, nullptr) << name;
            EXPECT_TRUE(event->IsBound()) << name;
        }
        InputSet::DestroyChain(set);
        me.SetHurt(false);
    }
}

TEST_F(DefendingInMatch, BlockTackleInAShotBlockPositionStartsTheShotBlock) {
    Shoot();
    Player& me = Defender(4, 6.0f, 0.0f);
    PrDefaultDef role(&me);
    ASSERT_EQ(role.OnBlockTackleInput(nullptr), 1);
    const PlayerAction* action = me.GetCurrentAction();
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->IsA(CLASS_PASHOTBLOCK));
    // A human's block does not count for the statistics.
    EXPECT_FALSE(static_cast<const PaTackle*>(action)->CountsForStatistics());
    me.FinishAction();
    // Out of the shot's way the button asks for a block tackle instead.
    Player& other = Defender(5, 6.0f, 6.0f);
    PrDefaultDef second(&other);
    second.OnBlockTackleInput(nullptr);
    const PlayerAction* next = other.GetCurrentAction();
    EXPECT_TRUE(next == nullptr || next->IsA(CLASS_PABLOCKTACKLE));
}

TEST_F(DefendingInMatch, TheTeamRolesThatKeepTheDefaultRoles) {
    Object* defending = CreateById(CLASS_TRNORMALPLAYDEF, &Home());
    Object* attacking = CreateById(CLASS_TRNORMALPLAYATT, &Home());
    ASSERT_NE(defending, nullptr);
    ASSERT_NE(attacking, nullptr);
    PrDefaultDef def(&P(0, 5));
    PrDefaultAtt att(&P(0, 6));
    EXPECT_EQ(def.OnTeamRoleChange(static_cast<TeamRole*>(defending)), 1);
    EXPECT_EQ(def.OnTeamRoleChange(static_cast<TeamRole*>(attacking)), 0);
    EXPECT_EQ(att.OnTeamRoleChange(static_cast<TeamRole*>(attacking)), 1);
    EXPECT_EQ(att.OnTeamRoleChange(static_cast<TeamRole*>(defending)), 0);
    delete defending;
    delete attacking;
    // The pitch clamp keeps a target on the pitch.
    const float half = Pitch::m_pInstance->GetLength() * 0.5f;
    const Vector3 clamped = PrDefault::ClampToPitch(Vector3(half + 5.0f, 0.0f, -200.0f, 1.0f));
    EXPECT_LE(clamped.x, half);
    EXPECT_GE(clamped.z, -Pitch::m_pInstance->GetWidth() * 0.5f);
}

}  // namespace default_roles_test
