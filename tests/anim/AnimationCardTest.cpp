#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "anim/layer/AnimPack.h"
#include "anim/layer/AnimationLayer.h"
#include "anim/layer/FrameCard.h"
#include "anim/layer/LoopTime.h"
#include "anim/layer/PoseMath.h"
#include "anim/layer/QuatAnimationCard.h"
#include "core/BitStream.h"
#include "core/MathUtil.h"
#include "core/ScratchPad.h"
#include "tests/anim/PoseFixture.h"
#include "tools/animtool/AnimWriter.h"

namespace animation_card_test {

// Clips of 31 frames at 30 fps (D = 1000 ms) made with the pack writer:
// "root" moves joint 0 forward 0.01 m a frame (1/10000 m units: 100 a
// frame) and turns joint 2; "still" has no root channel; "once" is "root"
// without looping; events 128 at frame 3 and 27 on "root".
std::vector<uint8_t> MakePack() {
    auto clip = [](const char* name, bool loop, bool root) {
        animtool::PackAnimation a;
        a.name = name;
        a.frames = 31;
        a.loop = loop;
        a.rotationMask = root ? 0x5u : 0x4u;
        a.translationMask = root ? 1u : 0u;
        a.keys.resize(31);
        a.hasKey.assign(31, false);
        for (uint32_t f = 0; f < 31; f += 2) {
            a.hasKey[f] = true;
            if (root) a.keys[f].rotations.push_back(0);  // identity
            a.keys[f].rotations.push_back(PoseMath::PackKey(511, 0, f * 20));
            if (root) a.keys[f].translations = {0.0f, 0.0f, 0.01f * f};
        }
        if (root) a.events = {{128, 3, {1}}, {128, 27, {2}}};
        return a;
    };
    std::vector<uint8_t> out;
    std::string error;
    animtool::WritePack({{"SKEL", {clip("root", true, true), clip("still", true, false), clip("once", false, true)}}}, &out,
                        &error);
    return out;
}

class AnimationCardTest : public testing::Test {
protected:
    void SetUp() override {
        InitAnimationLayer(0.02f);
        bytes = MakePack();
        pack.SetBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
        animations = IAL0_Animation::AllocateArray(3);
        const char* names[3] = {"root", "still", "once"};
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(AnimPack::LoadAnimationByName(pack, &animations[i], names[i]));
        table = {animations, 3, 100.0f};
    }
    void TearDown() override {
        IAL0_Animation::Free(animations);
        ShutdownAnimationLayer();
    }
    std::vector<uint8_t> bytes;
    AnimPack pack;
    IAL0_Animation* animations = nullptr;
    AL0_AnimationTable table;
};

TEST_F(AnimationCardTest, LoopingCardWrapsAndComposesTheRootMotionAcrossTheEnd) {
    AL0_QuatAnimationCard* card = AL0_QuatAnimationCard::Create(&animations[0], 100.0f);
    EXPECT_FLOAT_EQ(card->GetDuration(), 1000.0f);
    card->SetParameter(0, 990.0f);
    JointTransform delta, absolute;
    card->GetRootTransforms(delta, absolute);  // the jump: delta is the absolute sample
    EXPECT_NEAR(delta.translation.z, 2970.0f, 0.05f);
    card->Advance(20.0f);
    EXPECT_NEAR(card->time, 10.0f, 1e-3f);
    EXPECT_EQ(card->status & 0x1F, AL0_QuatAnimationCard::kWrapped);
    card->GetRootTransforms(delta, absolute);
    // To frame 30 (from 29.7), then from frame 0 to 0.3: 30 + 30 units.
    EXPECT_NEAR(delta.translation.z, 60.0f, 0.05f);
    EXPECT_NEAR(absolute.translation.z, 30.0f, 0.05f);
    // A second computation without a time change takes the cache.
    card->rootCurrent.translation.z = 12345.0f;
    JointTransform again, againAbsolute;
    card->GetRootTransforms(again, againAbsolute);
    EXPECT_EQ(again.translation.z, delta.translation.z);
    card->Destroy();
}

TEST_F(AnimationCardTest, ClampsOncePlayThroughAndNoRootChannel) {
    AL0_QuatAnimationCard* once = AL0_QuatAnimationCard::Create(&animations[2], 100.0f);
    once->Advance(1500.0f);
    EXPECT_EQ(once->time, once->GetDuration());
    EXPECT_EQ(once->status & 0x1F, AL0_QuatAnimationCard::kClamped);
    once->SetParameter(1, 200.0f);  // backwards on a clip that does not loop: nothing
    EXPECT_EQ(once->time, once->GetDuration());
    once->Destroy();

    AL0_QuatAnimationCard* still = AL0_QuatAnimationCard::Create(&animations[1], 100.0f);
    still->Advance(300.0f);
    JointTransform delta, absolute;
    still->GetRootTransforms(delta, absolute);
    EXPECT_EQ(delta.flags, 0xDu);
    EXPECT_EQ(delta.translation.z, 0.0f);
    EXPECT_EQ(absolute.rotation.w, 1.0f);
    // At time 0 with keys two frames apart: key A entry 0, key B entry 2, h 0.
    const AnimationKeys k = FindAnimationKeys(animations[1], 0.0f);
    EXPECT_EQ(k.entryA, 0u);
    EXPECT_EQ(k.entryB, 2u);
    EXPECT_EQ(k.h, 0.0f);
    still->Destroy();
}

TEST_F(AnimationCardTest, PlayThroughFiresEventsOnTheWayAndAJumpFiresNone) {
    AL0_QuatAnimationCard* card = AL0_QuatAnimationCard::Create(&animations[0], 100.0f);
    card->RegisterEventId(128);
    card->RegisterEventId(102);  // a header value, not an event: no track
    EXPECT_EQ(card->Tracks().size(), 1u);
    card->SetParameter(0, 950.0f);
    EXPECT_TRUE(card->pendingEvents.empty());
    card->SetParameter(1, 150.0f);  // through the end and round: fires frame 3 only
    ASSERT_EQ(card->pendingEvents.size(), 1u);
    EXPECT_EQ(card->pendingEvents[0]->payload[0], 1);
    IAL0_EventVector out;
    EXPECT_TRUE(card->CollectEvents(nullptr, out));
    EXPECT_FALSE(card->CollectEvents(nullptr, out));
    FreeEvents(out);
    card->Destroy();
}

// The handler sees the merged chain: state and weight of each step.
struct Seen {
    std::vector<int> states;
    std::vector<float> weights;
};
void Record(IAL0_AnimatedSkeleton*, IAL0_FrameCard*, IAL0_EventStruct& e, void* user) {
    static_cast<Seen*>(user)->states.push_back(e.state);
    static_cast<Seen*>(user)->weights.push_back(e.weight);
}

TEST_F(AnimationCardTest, BlendReportsOnlyIdsBothChildrenFired) {
    IAL0_EventManager manager;
    Seen seen;
    manager.AddHandler(128, Record, &seen);
    auto* blend = new IAL0_BlendCard(0.25f);
    auto* a = AL0_QuatAnimationCard::Create(&animations[0], 100.0f);
    auto* b = AL0_QuatAnimationCard::Create(&animations[0], 100.0f);
    blend->childA = a;
    blend->childB = b;
    const uint8_t pa[1] = {0xA}, pb[1] = {0xB};
    FireEvent(a->pendingEvents, pa, 1, 128, 0.0f);
    FireEvent(b->pendingEvents, pb, 1, 128, 0.0f);
    IAL0_EventVector out;
    ASSERT_TRUE(blend->CollectEvents(&manager, out));
    EXPECT_EQ(seen.states, (std::vector<int>{1, 3}));
    EXPECT_EQ(seen.weights, (std::vector<float>{0.75f, 0.25f}));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->payload[0], 0xB);  // child B's payload goes on
    FreeEvents(out);
    // Child B fires nothing: nothing is reported.
    FireEvent(a->pendingEvents, pa, 1, 128, 0.0f);
    EXPECT_FALSE(blend->CollectEvents(&manager, out));
    // Child A fires nothing: child B is not asked (its event waits).
    FireEvent(b->pendingEvents, pb, 1, 128, 0.0f);
    EXPECT_FALSE(blend->CollectEvents(&manager, out));
    EXPECT_EQ(b->pendingEvents.size(), 1u);
    blend->Destroy();
    EXPECT_EQ(AL0_QuatAnimationCard::g_Pool->used(), 0u);
    EXPECT_EQ(IAL0_BlendCard::g_Pool->used(), 0u);
}

// A card that has lost an input (an outgoing selection gone) still takes its
// event registrations and clears, on the input it has.
TEST_F(AnimationCardTest, CardsWithAMissingInputRegisterEventsOnTheOther) {
    auto* blend = new IAL0_BlendCard(0.5f);
    auto* a = AL0_QuatAnimationCard::Create(&animations[0], 100.0f);
    blend->childA = a;
    blend->RegisterEventId(128);
    blend->ClearEvents();
    EXPECT_EQ(a->Tracks().size(), 1u);
    blend->childB = a;
    blend->childA = nullptr;
    blend->RegisterEventId(128);
    blend->ClearEvents();
    blend->childB = nullptr;
    auto* add = new IAL0_AddCard();
    add->RegisterEventId(128);
    add->ClearEvents();
    add->Destroy();
    blend->Destroy();
    a->Destroy();
    EXPECT_EQ(IAL0_BlendCard::g_Pool->used(), 0u);
}

// A tree plays mirrored as its heaviest leaf does, every mirror flag on the
// way crossing it: a cross-fade into a mirrored clip turns over half way.
TEST_F(AnimationCardTest, ATreePlaysMirroredAsItsHeaviestLeaf) {
    auto* a = AL0_QuatAnimationCard::Create(&animations[0], 100.0f);
    auto* b = AL0_QuatAnimationCard::Create(&animations[0], 100.0f);
    a->mirrored = 1;
    auto* blend = new IAL0_BlendCard(0.0f);
    blend->childA = a;
    blend->childB = b;
    struct Case {
        float weight;
        int32_t blendMirrored;
        bool expected;
    };
    for (const Case& c : {Case{0.0f, 0, true}, Case{0.4f, 0, true}, Case{0.6f, 0, false}, Case{0.4f, 1, false},
                          Case{0.6f, 1, true}}) {
        blend->weight = c.weight;
        blend->mirrored = c.blendMirrored;
        EXPECT_EQ(PlaysMirrored(blend), c.expected) << c.weight << " " << c.blendMirrored;
    }
    blend->mirrored = 0;
    blend->weight = 0.9f;
    blend->childB = nullptr;  // an input gone: the other plays
    EXPECT_TRUE(PlaysMirrored(blend));
    EXPECT_FALSE(PlaysMirrored(nullptr));
    blend->Destroy();
    b->Destroy();
}

// The yaw offset gives the absolute root its heading whether the clip turns
// its root or has no root channel at all, once only across the cache, and a
// blend's offset is added to what its children report.
TEST_F(AnimationCardTest, YawOffsetHeadsTheAbsoluteRoot) {
    struct Case {
        int animation;
        float yaw;
    };
    const Case cases[] = {{0, 0.7f}, {0, -2.0f}, {1, 0.7f}, {1, 3.0f}, {2, -1.2f}};
    for (const Case& c : cases) {
        AL0_QuatAnimationCard* card = AL0_QuatAnimationCard::Create(&animations[c.animation], 100.0f);
        card->SetYawOffset(c.yaw);
        card->Advance(300.0f);
        for (int pass = 0; pass < 2; ++pass) {  // computed, then cached
            JointTransform delta, absolute;
            card->GetRootTransforms(delta, absolute);
            ASSERT_TRUE(absolute.HasRotation()) << c.animation;
            EXPECT_NEAR(JointTransform::GetYaw(absolute), c.yaw, 1e-3f) << c.animation << " pass " << pass;
            EXPECT_NEAR(JointTransform::GetYaw(delta), 0.0f, 1e-6f);
        }
        auto* blend = new IAL0_BlendCard(0.0f);
        blend->childA = card;
        blend->SetYawOffset(0.5f);
        JointTransform delta, absolute;
        blend->GetRootTransforms(delta, absolute);
        EXPECT_NEAR(std::remainder(JointTransform::GetYaw(absolute) - c.yaw - 0.5f, 6.2831853f), 0.0f, 1e-3f);
        blend->Destroy();
    }
}

TEST_F(AnimationCardTest, BlendEmitsByItsCutOffsAndWeighsTheRoot) {
    test::PoseBench bench;
    auto* blend = new IAL0_BlendCard(0.00005f);
    auto* a = AL0_QuatAnimationCard::Create(&animations[0], 100.0f);
    auto* b = AL0_QuatAnimationCard::Create(&animations[2], 100.0f);
    blend->childA = a;
    blend->childB = b;
    a->Advance(100.0f);
    b->Advance(400.0f);
    PoseCommandStream stream;
    uint8_t* end = blend->EmitPose(~0ull, bench.data, stream);
    EXPECT_NE(end, bench.data);
    EXPECT_EQ(stream.Count(), 2u);  // opcode 1 and its fraction: A alone
    JointTransform d, abs, da, absA;
    blend->GetRootTransforms(d, abs);
    a->GetRootTransforms(da, absA);
    EXPECT_EQ(abs.translation.z, absA.translation.z);
    EXPECT_FLOAT_EQ(blend->GetDuration(), 1000.0f);
    // Children that emit nothing give no blend opcode.
    a->animation = nullptr;
    b->animation = nullptr;
    blend->weight = 0.5f;
    stream.Clear();
    EXPECT_EQ(blend->EmitPose(~0ull, bench.data, stream), bench.data);
    EXPECT_EQ(stream.Count(), 0u);
    // A yaw of 0 leaves the absolute rotation as it is.
    blend->SetYawOffset(0.0f);
    JointTransform r;
    MathUtil::EulerToQuaternion(&r.rotation, 0.1f, 0.2f, 0.3f);
    const Vector3 before = r.rotation;
    ApplyYawOffset(r, blend->yawSin, blend->yawCos);
    EXPECT_EQ(r.rotation.y, before.y);
    EXPECT_EQ(r.rotation.w, before.w);
    blend->Destroy();
}

TEST_F(AnimationCardTest, MirroredBlendOfMirroredChildrenCancels) {
    test::PoseBench bench;
    bench.Upload();
    auto build = [&](bool mirror) {
        auto* blend = new IAL0_BlendCard(0.4f);
        blend->childA = AL0_QuatAnimationCard::Create(&animations[0], 100.0f);
        blend->childB = AL0_QuatAnimationCard::Create(&animations[1], 100.0f);
        blend->childA->Advance(300.0f);
        blend->childB->Advance(700.0f);
        blend->mirrored = blend->childA->mirrored = blend->childB->mirrored = mirror;
        return blend;
    };
    Matrix44 results[2];
    for (int m = 0; m < 2; ++m) {
        IAL0_BlendCard* blend = build(m == 1);
        bench.stream.Clear();
        bench.cursor = blend->EmitPose(~0ull, bench.data, bench.stream);
        bench.stream.Append(kPoseFinish);
        bench.stream.Append(kPoseEnd);
        RunPoseProgram(bench.skeleton, bench.data, bench.mirror, bench.work, bench.cursor, bench.stream.Words(),
                       bench.current.data());
        results[m] = bench.work[2];
        blend->Destroy();
    }
    EXPECT_EQ(results[1], results[0]);
}

TEST_F(AnimationCardTest, StreamsRoundTripAndKeepToTheirBudgets) {
    auto* blend = new IAL0_BlendCard(0.3f);
    blend->SetYawOffset(0.5f);
    auto* a = AL0_QuatAnimationCard::Create(&animations[0], 100.0f);
    auto* b = AL0_QuatAnimationCard::Create(&animations[2], 100.0f);
    a->SetParameter(0, 250.0f);
    b->SetParameter(0, 600.0f);
    b->mirrored = 1;
    blend->childA = a;
    blend->childB = b;

    // The byte form, by the table: type 1, yaw and weight (16 bits each),
    // children flag; each child type 0, mirror, index (16 bits), time.
    uint8_t buffer[64] = {};
    uint8_t* cursor = buffer;
    ASSERT_TRUE(IAL0_FrameCard::Write(blend, cursor, buffer + sizeof buffer, table));
    ASSERT_EQ(cursor - buffer, 6 + 6 + 6);
    // yaw (0.5 + pi) x 65535 / 2pi = 37982 = 0x945E; weight 0.3 x 65535 =
    // 19660 = 0x4CCC; times 250 and 600 x 65535 / 30000 = 546 and 1310.
    const uint8_t expected[18] = {1, 0x5E, 0x94, 0xCC, 0x4C, 1, 0, 0, 0, 0, 0x22, 0x02, 0, 1, 2, 0, 0x1E, 0x05};
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 18), std::vector<uint8_t>(expected, expected + 18));
    const uint8_t* read = buffer;
    IAL0_FrameCard* copy = ReadCardTree(read, cursor, table);
    ASSERT_NE(copy, nullptr);
    auto* c = static_cast<IAL0_BlendCard*>(copy);
    EXPECT_NEAR(c->weight, 0.3f, 1.0f / 65535);
    EXPECT_NEAR(c->yawOffset, 0.5f, 2 * 3.1416f / 65535);
    EXPECT_NEAR(c->childA->time, 250.0f, 30000.0f / 65535);
    EXPECT_NEAR(c->childB->time, 600.0f, 30000.0f / 65535);
    EXPECT_EQ(c->childB->mirrored, 1);
    copy->Destroy();

    // Bits: type, weight (8), children bit, then the leaves (1 + 1 + 10 + 14).
    uint8_t bits[16] = {};
    BitStream stream(bits, sizeof bits);
    ASSERT_TRUE(IAL0_FrameCard::WriteBits(blend, stream, table));
    EXPECT_EQ(stream.BitPosition(), 10u + 2 * 26u);
    BitStreamReader reader(bits, sizeof bits);
    copy = ReadCardTreeBits(reader, table);
    ASSERT_NE(copy, nullptr);
    EXPECT_NEAR(static_cast<IAL0_BlendCard*>(copy)->weight, 0.3f, 1.0f / 255);
    EXPECT_NEAR(static_cast<IAL0_BlendCard*>(copy)->childB->time, 600.0f, 30000.0f / 16383);
    copy->Destroy();

    // Ten bytes left after the blend's own five: only the dominant child A,
    // and the weight reads back as 0.
    uint8_t small[16] = {};
    cursor = small;
    ASSERT_TRUE(IAL0_FrameCard::Write(blend, cursor, small + 15, table));
    EXPECT_EQ(cursor - small, 6 + 6);
    read = small;
    copy = ReadCardTree(read, cursor, table);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(static_cast<IAL0_BlendCard*>(copy)->weight, 0.0f);
    EXPECT_EQ(static_cast<IAL0_BlendCard*>(copy)->childB, nullptr);
    copy->Destroy();
    blend->Destroy();
}

TEST_F(AnimationCardTest, AddAndHoldCardsEmitTheirOpcodes) {
    test::PoseBench bench;
    auto* add = new IAL0_AddCard();
    add->child = AL0_QuatAnimationCard::Create(&animations[0], 100.0f);
    add->additive = AL0_QuatAnimationCard::Create(&animations[1], 100.0f);
    PoseCommandStream stream;
    add->EmitPose(~0ull, bench.data, stream);
    ASSERT_EQ(stream.Count(), 5u);
    EXPECT_EQ(stream.Words()[4], uint32_t(kPoseAdd));
    add->Destroy();

    auto* hold = new IAL0_HoldPositionCard(27);
    hold->child = AL0_QuatAnimationCard::Create(&animations[0], 100.0f);
    hold->mirrored = 1;
    stream.Clear();
    hold->EmitPose(~0ull, bench.data, stream);  // 4, 1 h, 10 p, 3
    ASSERT_EQ(stream.Count(), 6u);
    EXPECT_EQ(stream.Words()[3], uint32_t(kPoseCapture));
    EXPECT_EQ(hold->captured, 1);
    stream.Clear();
    hold->EmitPose(~0ull, bench.data, stream);  // 4, 11 p, 3
    ASSERT_EQ(stream.Count(), 4u);
    EXPECT_EQ(stream.Words()[1], uint32_t(kPoseReplay));
    hold->Destroy();
    EXPECT_EQ(IAL0_HoldPositionCard::g_Pool->used(), 0u);
    EXPECT_EQ(AL0_QuatAnimationCard::g_Pool->used(), 0u);
}

TEST_F(AnimationCardTest, BitFormRefusesAnIndexBeyondTenBits) {
    std::vector<IAL0_Animation> many(1100);
    many[1050] = animations[0];
    AL0_AnimationTable big{many.data(), 1100, 100.0f};
    AL0_QuatAnimationCard* card = AL0_QuatAnimationCard::Create(&many[1050], 100.0f);
    uint8_t bits[8] = {};
    BitStream stream(bits, sizeof bits);
    EXPECT_FALSE(IAL0_FrameCard::WriteBits(card, stream, big));
    card->Destroy();
}

}  // namespace animation_card_test

namespace animation_card_test {

using AnimationCardDeathTest = AnimationCardTest;

TEST_F(AnimationCardDeathTest, ASampleRecordPastTheWorkAreaStops) {
    AL0_QuatAnimationCard* card = AL0_QuatAnimationCard::Create(&animations[0], 100.0f);
    PoseCommandStream stream;
    uint8_t* nearEnd = platform::ScratchpadBase() + platform::kScratchpadBytes - 64;
    EXPECT_DEATH(card->EmitPose(~0ull, nearEnd, stream), "passes the end of the skeleton's work area");
    card->Destroy();
}

// A looping clip of 31 frames at 5.3e14 frames a second lasts 5.7e-11 ms, far
// below a float's step at 16 ms: taking the length off lap by lap never ends.
// Packs refuse such rates; the card and its event track must still wrap in
// one step, forwards, backwards and by a jump. (Run in a child process with
// an alarm, so that a hang fails the test in seconds.)
TEST_F(AnimationCardDeathTest, ALoopTooShortForTheTimesStepStillWrapsInOneStep) {
    animations[0].framesPerSecond = 5.3e14f;
    AL0_QuatAnimationCard* card = AL0_QuatAnimationCard::Create(&animations[0], 100.0f);
    card->RegisterEventId(128);
    EXPECT_EXIT(
        {
            alarm(5);
            const float d = card->GetDuration();
            card->Advance(16.0f);
            const bool forward = card->time >= 0.0f && card->time <= d && card->Tracks()[0].time <= d;
            // Each lap fires the clip's two events, up to the step's bound.
            const size_t fired = card->pendingEvents.size();
            const bool bounded = fired >= 2u && fired <= 2u * (kMaxLapsPerStep + 1);
            card->Advance(-33.0f);
            const bool backward = card->time >= 0.0f && card->time <= d && card->Tracks()[0].time >= 0.0f;
            card->SetParameter(0, 29000.0f);
            const bool jumped = card->time >= 0.0f && card->time <= d;
            std::_Exit(forward && bounded && backward && jumped ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    card->Destroy();
}

TEST(ScratchPadTransfers, CopiesAreCheckedBothWays) {
    auto* block = new uint8_t[64];
    for (int i = 0; i < 64; ++i) block[i] = static_cast<uint8_t>(i);
    const uint32_t scratch = ScratchPad::Start() + 1024;
    MemoryToScratchPad(scratch, platform::DmaAddressOf(block), 4);
    EXPECT_EQ(ScratchPad::Pointer(scratch, 64, "test")[63], 63);
    EXPECT_DEATH(ScratchPadToMemory(platform::DmaAddressOf(block), ScratchPad::End() - 16, 2), "leaves its memory");
    EXPECT_DEATH(ScratchPad::Pointer(ScratchPad::End() - 8, 16, "a user"), "a user: 16 bytes at scratchpad offset");
    delete[] block;
}

}  // namespace animation_card_test

// Keys never come from past the frame table's end: a position at or beyond
// the clip's last frame (a ball clip mirrored from its holder's longer clip)
// holds the last frame, and a key two frames on stops at the last frame.
TEST(AnimationKeysTest, StayWithinTheFrameTable) {
    test::ChannelBuilder even;  // keys on even frames, and on the last
    even.blocks = {{0u}, {0u}, {0u}};
    even.table = {0, 0, 1, 2};  // frames 0-3: no odd-key flag
    const std::vector<uint8_t> evenData = even.Build();
    const IAL0_Animation evenClip = test::MakeAnimation(evenData, 4);
    test::ChannelBuilder odd;  // a key on every frame
    odd.blocks = {{0u}, {0u}, {0u}};
    odd.table = {0, 0x8001, 1, 0x8002};
    const std::vector<uint8_t> oddData = odd.Build();
    const IAL0_Animation oddClip = test::MakeAnimation(oddData, 4);
    const struct {
        const IAL0_Animation* clip;
        float p;
        uint32_t a, b;
        float h;
    } cases[] = {
        {&evenClip, 1.0f, 0, 2, 0.5f}, {&evenClip, 2.5f, 2, 3, 0.5f}, {&evenClip, 3.0f, 3, 3, 0.0f},
        {&evenClip, 40.0f, 3, 3, 0.0f}, {&evenClip, NAN, 3, 3, 0.0f}, {&oddClip, 2.5f, 2, 3, 0.5f},
        {&oddClip, 7.0f, 3, 3, 0.0f},
    };
    for (const auto& c : cases) {
        const AnimationKeys k = FindAnimationKeys(*c.clip, c.p);
        EXPECT_EQ(k.entryA, c.a) << c.p;
        EXPECT_EQ(k.entryB, c.b) << c.p;
        EXPECT_FLOAT_EQ(k.h, c.h) << c.p;
    }
}
