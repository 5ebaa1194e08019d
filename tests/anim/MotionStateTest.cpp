#include <gtest/gtest.h>

#include <cmath>

#include "anim/layer/QuatAnimationCard.h"
#include "anim/motion/MotionProfile.h"
#include "tests/anim/MotionStateFixture.h"

using namespace MotionUnit;

namespace {

class MotionStateTest : public testing::Test {
protected:
    test::MotionUnitUp up;
    test::TrackRig rig;
};

// A state begun on the rig's track at the given state time.
CRootMotionState* StateAt(test::TrackRig& rig, int32_t timed, float duration, float stateTime) {
    CRootMotionState* s = CRootMotionState::Create();
    s->SetTimed(timed);
    s->SetDuration(duration);
    s->Begin(&rig.track);
    rig.track.stateTime = stateTime;
    return s;
}

TEST_F(MotionStateTest, FinishesOnTheFrameAfterItsEnd) {
    test::ClipEntry e(nullptr, 2.0f, 1.0f, false);
    rig.Play(e.plain);
    struct Case {
        int32_t timed;
        float duration, stateTime;
        bool finished;
    };
    const Case cases[] = {
        {1, 0.0f, 0.998f, false}, {1, 0.0f, 1.0f, true},     // blend-out 1.0 s: ends after 0.999 s
        {0, 0.5f, 0.499f, false}, {0, 0.5f, 0.5f, true},     // untimed 0.5 s
        {0, -1.0f, 1000.0f, false},                          // -1 never ends by itself
    };
    for (const Case& c : cases) {
        CRootMotionState* s = StateAt(rig, c.timed, c.duration, c.stateTime);
        EXPECT_EQ(s->IsFinished(), c.finished) << c.timed << " " << c.duration << " " << c.stateTime;
        delete s;
    }
    // Once finished, always finished.
    CRootMotionState* s = StateAt(rig, 0, 0.5f, 0.6f);
    EXPECT_TRUE(s->IsFinished());
    rig.track.stateTime = 0.0f;
    EXPECT_TRUE(s->IsFinished());
    s->SetDuration(-1.0f);
    delete s;
    // A timed state whose motion is not a clip never ends by itself, but
    // EndNow ends it at the present state time.
    test::ClipSet set({1.0f, 1.0f});
    CSelectTemplate speedEntry;
    speedEntry.motionTemplate = set.SpeedSet({1.0f, 2.0f});
    test::KindState maker;
    rig.Play(speedEntry, nullptr, &maker);
    s = StateAt(rig, 1, 0.0f, 50.0f);
    EXPECT_FALSE(s->IsFinished());
    s->EndNow();
    EXPECT_TRUE(s->IsFinished());
    EXPECT_EQ(s->GetDuration(), 50.0f);
    delete s;
}

TEST_F(MotionStateTest, TimeUpAddsTheExtraTime) {
    CRootMotionState* s = StateAt(rig, 0, 1.0f, 1.199f);
    EXPECT_FALSE(s->IsTimeUp(0.2f));
    rig.track.stateTime = 1.2f;
    EXPECT_TRUE(s->IsTimeUp(0.2f));
    delete s;
    // A timed state ends by its duration only with flag 8.
    s = StateAt(rig, 1, 1.0f, 5.0f);
    EXPECT_FALSE(s->IsTimeUp(0.0f));
    s->SetFlags(s->GetFlags() | CMotionState::kFlagTimeUpByDuration);
    EXPECT_TRUE(s->IsTimeUp(0.0f));
    delete s;
}

TEST_F(MotionStateTest, DetachCutsOnlyTheLinkIntoTheStopState) {
    MotionProfile* profile = MotionProfile::Create();
    profile->AddReference();
    CRootMotionState* chain[4];
    for (int i = 0; i < 4; ++i) {
        chain[i] = CRootMotionState::Create();
        chain[i]->SetProfile(profile);
        if (i > 0) chain[i - 1]->LinkNext(chain[i]);
    }
    EXPECT_EQ(profile->references, 5);
    chain[0]->Detach(chain[2]);
    EXPECT_EQ(chain[1]->GetNext(), nullptr);
    EXPECT_EQ(chain[2]->GetPrevious(), nullptr);
    EXPECT_EQ(chain[2]->GetNext(), chain[3]);
    EXPECT_EQ(chain[0]->GetNext(), chain[1]);
    EXPECT_EQ(profile->references, 3);  // states 0 and 1 let go
    delete chain[0];                    // takes state 1 along, not 2
    EXPECT_EQ(chain[3]->GetPrevious(), chain[2]);
    delete chain[2];
    EXPECT_EQ(profile->references, 1);
    MotionProfile::Release(profile);
}

TEST_F(MotionStateTest, RestartRequestAsksForATimedFade) {
    auto* request = new CParamIdList;
    request->AddReference();
    CRootMotionState* s = CRootMotionState::Create();
    s->SetRestartRequest(request);
    EXPECT_EQ(request->restart, 1);
    EXPECT_EQ(request->fadeMode, CParamIdList::kFadeTimed);
    EXPECT_EQ(request->references, 2);
    delete s;
    EXPECT_EQ(request->references, 1);
    request->Release();
}

// The step modes on a cross-fade from a walk (outgoing) to a stand.
TEST_F(MotionStateTest, StepModesDuringACrossFade) {
    IAL0_Animation* walk = test::PackAnimation("walk_fwd");
    IAL0_Animation* stand = test::PackAnimation("stand");
    ASSERT_NE(walk, nullptr);
    ASSERT_NE(stand, nullptr);
    test::ClipEntry walking(walk, 1.0f, 1.0f, true), standing(stand, 1.0f, 1.0f, true);
    CSelectAnim* old = rig.Play(walking.plain);
    rig.slot.selection = nullptr;
    CSelectAnim* now = rig.Play(standing.plain);
    now->fade.previous = old;
    now->fade.fraction = 0.25f;
    old->motion->Update(0.02f);
    now->motion->Update(0.02f);
    float oa, ob, na, nb;
    old->GetStep(oa, ob);
    now->GetStep(na, nb);
    ASSERT_NEAR(oa, 0.028f, 0.002f);  // 1.4 m/s forward
    struct Case {
        int32_t mode;
        float a;
    };
    for (const Case& c : {Case{0, na}, Case{1, oa}, Case{2, 0.25f * na + 0.75f * oa}}) {
        float a, b;
        CRootMotionState::TakeStep(now, c.mode, a, b);
        EXPECT_NEAR(a, c.a, 1e-6f) << c.mode;
    }
    // Step mode 1 moves the character by the outgoing step alone.
    CRootMotionState* s = StateAt(rig, 0, -1.0f, 0.02f);
    s->stepMode = CRootMotionState::kStepOutgoing;
    s->FrameUpdate(now);
    EXPECT_NEAR(rig.record.position.x, oa, 1e-6f);
    EXPECT_NEAR(rig.record.velocity.x, oa * 50.0f, 1e-4f);
    delete s;
}

// Three generations mixed by the fade weights: each outgoing generation takes
// its fraction of what the newer ones leave, as the pose does, so a walk
// fading under a walk fading under a stand moves as one walk at 75 %.
TEST_F(MotionStateTest, MixedStepOfThreeGenerationsWeighsAsThePose) {
    IAL0_Animation* walk = test::PackAnimation("walk_fwd");
    IAL0_Animation* stand = test::PackAnimation("stand");
    ASSERT_NE(walk, nullptr);
    ASSERT_NE(stand, nullptr);
    test::ClipEntry walking(walk, 1.0f, 1.0f, true), standing(stand, 1.0f, 1.0f, true);
    CSelectAnim* oldest = rig.Play(walking.plain);
    rig.slot.selection = nullptr;
    CSelectAnim* middle = rig.Play(walking.plain);
    rig.slot.selection = nullptr;
    CSelectAnim* now = rig.Play(standing.plain);
    middle->fade.previous = oldest;
    middle->fade.fraction = 0.5f;
    now->fade.previous = middle;
    now->fade.fraction = 0.25f;
    float steps[3][2];
    CSelectAnim* generations[3] = {now, middle, oldest};
    for (int i = 0; i < 3; ++i) {
        generations[i]->motion->Update(0.02f);
        generations[i]->GetStep(steps[i][0], steps[i][1]);
    }
    ASSERT_NEAR(steps[2][0], 0.028f, 0.002f);
    float a, b;
    CRootMotionState::TakeStep(now, CRootMotionState::kStepMixed, a, b);
    EXPECT_NEAR(a, 0.25f * steps[0][0] + 0.375f * steps[1][0] + 0.375f * steps[2][0], 1e-6f);
    EXPECT_NEAR(b, 0.25f * steps[0][1] + 0.375f * steps[1][1] + 0.375f * steps[2][1], 1e-6f);
}

// Contact mode 2 stretches the root path to the target; a stretch of two or
// more falls back to the straight approach in the same frame; an entry with
// no contact time counts its contact as reached. An action on his feet is
// homed no further in a frame than his profile's top speed: a tackle that
// starts far from its contact runs at it, it does not teleport; a keeper's
// dive flies as far as it must.
TEST_F(MotionStateTest, HomingStretchesAndFallsBackToStraight) {
    IAL0_Animation* walk = test::PackAnimation("walk_fwd");
    ASSERT_NE(walk, nullptr);
    test::ClipEntry e(walk, 1.0f, 1.0f, false);
    e.impact.contactTime = 0.5f;
    auto* request = new CParamIdList;
    request->AddReference();
    struct Case {
        float u;  // target along the facing, in contact-vector lengths
        float contactTime;
        int32_t modeAfter;
        float topSpeed;  // of the state's profile (m/s); 0: no profile
        bool onFoot;
    };
    for (const Case& c : {Case{1.9f, 0.5f, 2, 0.0f, false}, Case{2.0f, 0.5f, 8, 0.0f, false},
                          Case{2.0f, 0.0f, 8, 0.0f, false}, Case{2.0f, 0.5f, 8, 100.0f, true},
                          Case{2.0f, 0.5f, 8, 8.0f, true}, Case{2.0f, 0.0f, 8, 8.0f, true},
                          Case{2.0f, 0.5f, 8, 8.0f, false}}) {
        request->contactMode = CParamIdList::kContactHome;
        e.impact.contactTime = c.contactTime;
        auto* s = static_cast<CSelectAnimImpact*>(rig.Play(e.impact, request));
        s->contactVector = MotionVector(1.0f, 0.5f, kUnsetFloat, kUnsetFloat);
        s->timeToContact = 0.5f;
        s->contactCorrection = MotionVector(0.0f, 0.0f, kUnsetFloat, kUnsetFloat);
        s->motion->Update(0.1f);
        CRootMotionState* state = StateAt(rig, 0, -1.0f, 0.1f);
        if (c.topSpeed > 0.0f) {
            MotionProfile* profile = MotionProfile::Create();
            profile->topSpeed = c.topSpeed;
            state->SetProfile(profile);
        }
        state->onFoot = c.onFoot ? 1 : 0;
        state->SetContactTarget(0.5f, 0.0f, c.u * 1.0f);  // ground (z, x) = (u, 0.5): v = ky
        rig.record.position = MotionVector(0.0f, 0.0f, 0.0f, 0.0f);
        state->FrameUpdate(s);
        EXPECT_EQ(request->contactMode, c.modeAfter) << c.u;
        const auto* clip = static_cast<const CClipMotion*>(s->motion);
        if (c.modeAfter == 2) {
            EXPECT_NEAR(rig.record.position.x, clip->rootZ() * 1.9f, 1e-5f);
            EXPECT_NEAR(rig.record.position.y, clip->rootX() * 1.0f, 1e-5f);
        } else {
            float along = c.contactTime > 0.0f ? 0.1f / c.contactTime : 1.0f;
            const float most = c.topSpeed / static_cast<float>(gMotionFramesPerSecond);
            if (c.onFoot) along = std::fmin(along, most / std::hypot(c.u, 0.5f));
            EXPECT_NEAR(rig.record.position.x, c.u * along, 1e-5f) << c.u << " " << c.topSpeed;
            EXPECT_NEAR(rig.record.position.y, 0.5f * along, 1e-5f) << c.u << " " << c.topSpeed;
        }
        EXPECT_FALSE(std::isnan(rig.record.velocity.length));
        delete state;
    }
    request->Release();
}

// Predict moves a copy of the record and leaves the track's own alone.
TEST_F(MotionStateTest, PredictWorksOnACopy) {
    IAL0_Animation* walk = test::PackAnimation("walk_fwd");
    ASSERT_NE(walk, nullptr);
    test::ClipEntry e(walk, 1.0f, 1.0f, true);
    CSelectAnim* s = rig.Play(e.plain);
    s->motion->Update(0.02f);
    float a, b;
    s->GetStep(a, b);
    CRootMotionState* state = StateAt(rig, 0, -1.0f, 0.0f);
    MotionVector position, velocity;
    float distance = 0.0f, sum = 0.0f;
    EXPECT_EQ(state->Predict(0.1f, position, velocity, distance, sum), 1);
    EXPECT_NEAR(position.x, 5.0f * a, 1e-5f);
    EXPECT_EQ(rig.record.position.x, 0.0f);
    EXPECT_NEAR(distance, 5.0f * std::sqrt(a * a + b * b), 1e-4f);
    delete state;
}

}  // namespace
