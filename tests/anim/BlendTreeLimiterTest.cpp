/*
 * Checks the step that drops the lightest leaves of a blend tree and rebuilds the rest as a
 * separate tree. The fixture loads one looping clip and builds trees over it, storing a leaf's
 * index in its time so that the leaves of a result can be read back. When leaves are dropped the
 * test holds two trees and destroys both; when none are, the result is the input itself and is
 * destroyed once. The later tests cover event hand-over, switching by replay events, and the
 * skeleton step that reaches the limiter through gpBlendTreeLimiter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/layer/AnimPack.h"
#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/AnimationLayer.h"
#include "anim/layer/BlendTreeLimiter.h"
#include "anim/layer/FrameCard.h"
#include "anim/layer/PoseMath.h"
#include "anim/layer/QuatAnimationCard.h"
#include "core/EventManager.h"
#include "core/ReplayEvent.h"
#include "tools/animtool/AnimWriter.h"

namespace blend_tree_limiter_test {

std::vector<uint8_t> MakePack() {
    animtool::PackAnimation a;
    a.name = "idle";
    a.frames = 31;
    a.loop = true;
    a.rotationMask = 0x4u;
    a.keys.resize(31);
    a.hasKey.assign(31, false);
    // Keys on the even frames 0 to 30, so both the first and the last frame have one.
    for (uint32_t f = 0; f < 31; f += 2) {
        a.hasKey[f] = true;
        a.keys[f].rotations.push_back(PoseMath::PackKey(511, 0, f * 20));
    }
    std::vector<uint8_t> out;
    std::string error;
    animtool::WritePack({{"SKEL", {a}}}, &out, &error);
    return out;
}

// Leaves are told apart by their times (leaf i plays at 10 i ms).
class BlendTreeLimiterTest : public testing::Test {
protected:
    // The limiter is set up anew for each test and starts enabled; TearDown undoes the steps in
    // reverse, so the animation is freed only after the limiter is shut down.
    void SetUp() override {
        InitAnimationLayer(0.02f);
        bytes = MakePack();
        pack.SetBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
        animation = IAL0_Animation::AllocateArray(1);
        ASSERT_TRUE(AnimPack::LoadAnimationByName(pack, animation, "idle"));
        InitBlendTreeLimiter(limiter);
    }
    void TearDown() override {
        ShutdownBlendTreeLimiter(limiter);
        IAL0_Animation::Free(animation);
        ShutdownAnimationLayer();
    }

    AL0_QuatAnimationCard* Leaf(int i) {
        AL0_QuatAnimationCard* card = AL0_QuatAnimationCard::Create(animation, 100.0f);
        // Mode 0 jumps to the time instead of playing up to it, so the leaf starts without pending
        // events. Leaf 3 stands at 30 ms.
        card->SetParameter(0, 10.0f * static_cast<float>(i));
        return card;
    }
    // A chain of blends whose leaves weigh `weights` (summing to 1), leaf 0
    // as the root's child A.
    IAL0_FrameCard* Tree(const std::vector<float>& weights, size_t from = 0, float rest = 1.0f) {
        // The recursion ends at the last weight, so the list must hold at least one entry.
        if (from + 1 == weights.size()) return Leaf(static_cast<int>(from));
        // A blend's weight is child B's share of what is left. For {0.6, 0.36, 0.04} the root gets
        // 1 - 0.6 / 1 = 0.4 and the inner blend 1 - 0.36 / 0.4 = 0.1, which gives leaf 1 0.4 x 0.9
        // = 0.36 and leaf 2 0.04.
        auto* blend = new IAL0_BlendCard(1.0f - weights[from] / rest);
        blend->childA = Leaf(static_cast<int>(from));
        blend->childB = Tree(weights, from + 1, rest - weights[from]);
        return blend;
    }
    // Leaf times of a tree with their weights, depth first.
    static void Leaves(IAL0_FrameCard* card, float weight, std::vector<std::pair<int, float>>& out) {
        if (card == nullptr) return;
        if (card->GetType() == IAL0_FrameCard::kBlendCard) {
            auto* b = static_cast<IAL0_BlendCard*>(card);
            Leaves(b->childA, weight * (1.0f - b->weight), out);
            Leaves(b->childB, weight * b->weight, out);
        } else {
            // Undoes Leaf(): 20 ms gives 2.0 + 0.5, cut to 2. The half keeps a time slightly under
            // its multiple of ten from falling to the index below. It holds only while no card has
            // been advanced.
            out.push_back({static_cast<int>(card->time / 10.0f + 0.5f), weight});
        }
    }

    std::vector<uint8_t> bytes;
    AnimPack pack;
    IAL0_Animation* animation = nullptr;
    BlendTreeLimiter limiter;
};

TEST_F(BlendTreeLimiterTest, DropsLightLeavesWithinTheBudget) {
    struct Case {
        std::vector<float> weights;
        std::vector<int> kept;  // leaf indices left, depth first
        int32_t estimate;
    };
    const Case cases[] = {
        {{0.6f, 0.36f, 0.04f}, {0, 1}, (36 * 2 - 2) / 8},
        {{0.5f, 0.46f, 0.04f}, {0, 1}, (36 * 2 - 2) / 8},
        {{0.4f, 0.3f, 0.3f}, {0, 1, 2}, (36 * 3 - 2) / 8},
        // 0.04 + 0.04 = 0.08 fits the budget; a third would make 0.12.
        {{0.04f, 0.04f, 0.04f, 0.88f}, {-1, 3}, (36 * 2 - 2) / 8},
        {{0.7f, 0.3f}, {0, 1}, (36 * 2 - 2) / 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.weights));
        IAL0_FrameCard* root = Tree(c.weights);
        int32_t estimate = 0;
        IAL0_FrameCard* out = LimitBlendTree(limiter, root, estimate, 0);
        ASSERT_NE(out, nullptr);
        std::vector<std::pair<int, float>> leaves;
        Leaves(out, 1.0f, leaves);
        std::vector<int> kept;
        for (auto& l : leaves) kept.push_back(l.first);
        // Nearly equal light weights (-1): which of them stays is the
        // rounding's; the count and the heavy leaves are not.
        ASSERT_EQ(kept.size(), c.kept.size());
        for (size_t i = 0; i < kept.size(); ++i)
            if (c.kept[i] >= 0) {
                EXPECT_EQ(kept[i], c.kept[i]);
            }
        // The estimate counts the leaves kept, not those given, and divides as integers: two
        // leaves give 70 / 8 = 8, three give 106 / 8 = 13.
        EXPECT_EQ(estimate, c.estimate);
        // With nothing to drop, as for {0.4, 0.3, 0.3}, no copy is made and the same pointer comes
        // back; this also decides whether there is a second tree to destroy.
        EXPECT_EQ(out == root, c.kept.size() == c.weights.size());
        // The dropped leaves keep again for the next frame.
        if (out != root) {
            // Every card of the original tree is kept for the next frame.
            std::vector<IAL0_FrameCard*> stack{root};
            while (!stack.empty()) {
                IAL0_FrameCard* card = stack.back();
                stack.pop_back();
                if (card->GetType() == IAL0_FrameCard::kBlendCard) {
                    stack.push_back(static_cast<IAL0_BlendCard*>(card)->childA);
                    stack.push_back(static_cast<IAL0_BlendCard*>(card)->childB);
                } else {
                    EXPECT_EQ(static_cast<AL0_QuatAnimationCard*>(card)->keep, 1);
                }
            }
            out->Destroy();
        }
        root->Destroy();
    }
}

TEST_F(BlendTreeLimiterTest, PeekingChangesNothingAndGivesNoTree) {
    IAL0_FrameCard* root = Tree({0.6f, 0.36f, 0.04f});
    int32_t estimate = 0;
    // A last argument of 1 only asks for the estimate: it is filled in as for a real call, but no
    // tree is built, so there is nothing to destroy.
    EXPECT_EQ(LimitBlendTree(limiter, root, estimate, 1), nullptr);
    EXPECT_EQ(estimate, (36 * 2 - 2) / 8);
    // The real call after the peek must still drop the 0.04 leaf.
    IAL0_FrameCard* again = LimitBlendTree(limiter, root, estimate, 0);
    std::vector<std::pair<int, float>> leaves;
    Leaves(again, 1.0f, leaves);
    EXPECT_EQ(leaves.size(), 2u);
    again->Destroy();
    root->Destroy();
}

TEST_F(BlendTreeLimiterTest, KeepHeaviestOnlyGivesOneLeafAtItsTime) {
    limiter.keepHeaviestOnly = 1;
    IAL0_FrameCard* root = Tree({0.3f, 0.66f, 0.04f});
    static_cast<IAL0_BlendCard*>(root)->childA->mirrored = 1;
    // Child A of the inner blend is leaf 1, the heaviest at 0.66; its time of 10 ms and its mirror
    // flag are what the single card must carry.
    static_cast<IAL0_BlendCard*>(static_cast<IAL0_BlendCard*>(root)->childB)->childA->mirrored = 1;
    int32_t estimate = 0;
    IAL0_FrameCard* out = LimitBlendTree(limiter, root, estimate, 0);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->GetType(), IAL0_FrameCard::kAnimationCard);
    EXPECT_FLOAT_EQ(out->time, 10.0f);
    EXPECT_EQ(out->mirrored, 1);
    EXPECT_EQ(estimate, (36 - 2) / 8);
    out->Destroy();
    root->Destroy();
}

TEST_F(BlendTreeLimiterTest, ATreeWiderThanTheLeafArrayIsLeftUnpruned) {
    std::vector<float> weights(BlendTreeLimiter::kMaxLeaves + 4, 0.001f);
    // The last leaf takes the remainder so that the weights sum to 1. One leaf of 0.001 is far
    // within the budget, so an unpruned result comes from the overflow and not from the weights.
    weights.back() = 1.0f - 0.001f * static_cast<float>(weights.size() - 1);
    IAL0_FrameCard* root = Tree(weights);
    int32_t estimate = 0;
    EXPECT_EQ(LimitBlendTree(limiter, root, estimate, 0), root);
    // Gathering stops at the array's size and sets the flag instead of writing past the end. The
    // result is the root itself, hence the single Destroy.
    EXPECT_EQ(limiter.leafCount, BlendTreeLimiter::kMaxLeaves);
    EXPECT_EQ(limiter.overflowed, 1);
    root->Destroy();
}

TEST_F(BlendTreeLimiterTest, EqualWeightsDropInTreeOrder) {
    // Four light leaves of exactly one weight (0.03) under a 0.12 branch:
    // the budget takes three, always the first three gathered.
    auto pair = [&](int a, int b) {
        auto* blend = new IAL0_BlendCard(0.5f);
        blend->childA = Leaf(a);
        blend->childB = Leaf(b);
        return blend;
    };
    for (int run = 0; run < 3; ++run) {
        auto* light = new IAL0_BlendCard(0.5f);
        light->childA = pair(0, 1);
        light->childB = pair(2, 3);
        // The light branch weighs 1 - 0.88 = 0.12, and two even splits leave 0.03 a leaf. Halving
        // is exact in floating point, so the four weights are equal to the last bit and only the
        // order of the tree can decide between them.
        auto* root = new IAL0_BlendCard(0.88f);
        root->childA = light;
        root->childB = Leaf(4);
        int32_t estimate = 0;
        IAL0_FrameCard* out = LimitBlendTree(limiter, root, estimate, 0);
        std::vector<std::pair<int, float>> leaves;
        Leaves(out, 1.0f, leaves);
        std::vector<int> kept;
        for (auto& l : leaves) kept.push_back(l.first);
        // Leaves 0, 1 and 2 go, 0.09 together; leaf 3 would bring the sum to 0.12.
        EXPECT_EQ(kept, (std::vector<int>{3, 4}));
        out->Destroy();
        root->Destroy();
    }
}

TEST_F(BlendTreeLimiterTest, AKeptLeafHandsItsFrameEventsToItsCopy) {
    IAL0_FrameCard* root = Tree({0.6f, 0.36f, 0.04f});
    // Leaf 0, at 0.6, survives the limit, but as a new card in the rebuilt tree.
    auto* first = static_cast<AL0_QuatAnimationCard*>(static_cast<IAL0_BlendCard*>(root)->childA);
    const uint8_t payload[4] = {1, 0, 0, 0};
    FireEvent(first->pendingEvents, payload, 4, 130, 5.0f);
    int32_t estimate = 0;
    IAL0_FrameCard* out = LimitBlendTree(limiter, root, estimate, 0);
    ASSERT_NE(out, root);
    auto* copy = static_cast<AL0_QuatAnimationCard*>(static_cast<IAL0_BlendCard*>(out)->childA);
    ASSERT_EQ(copy->pendingEvents.size(), 1u);
    EXPECT_EQ(copy->pendingEvents[0]->eventId, 130);
    // The event is moved, not duplicated: left on both cards, it could be reported twice.
    EXPECT_TRUE(first->pendingEvents.empty());
    out->Destroy();
    root->Destroy();
}

TEST_F(BlendTreeLimiterTest, AnInstantReplaySwitchesItOffAndAnAutomaticOneDoesNot) {
    EXPECT_EQ(limiter.enabled, 1);
    // Sent through the event manager and not to the limiter directly, so this also shows that
    // InitBlendTreeLimiter connected it.
    EventManager::ms_instance.Emit(ReplayEvent{0, 0, 1});  // automatic start
    EXPECT_EQ(limiter.enabled, 1);
    EventManager::ms_instance.Emit(ReplayEvent{0, 0, 0});  // instant start
    EXPECT_EQ(limiter.enabled, 0);
    // The end of an automatic replay must not switch on again what an instant one switched off.
    EventManager::ms_instance.Emit(ReplayEvent{0, 1, 1});  // automatic end
    EXPECT_EQ(limiter.enabled, 0);
    EventManager::ms_instance.Emit(ReplayEvent{0, 1, 0});  // instant end
    EXPECT_EQ(limiter.enabled, 1);
    // The handler returns 1 whether or not the event changes the limiter.
    EXPECT_EQ(OnBlendTreeLimiterReplay(limiter, ReplayEvent{0, 1, 1}), 1);
    EXPECT_EQ(OnBlendTreeLimiterReplay(limiter, ReplayEvent{0, 1, 0}), 1);
    // TearDown shuts the same limiter down again, so a second shutdown has to be harmless.
    ShutdownBlendTreeLimiter(limiter);
    EXPECT_EQ(limiter.enabled, 0);
    EventManager::ms_instance.Emit(ReplayEvent{0, 1, 0});
    EXPECT_EQ(limiter.enabled, 0);  // disconnected
}

TEST_F(BlendTreeLimiterTest, TheEntityStepPopsSetsAndLimits) {
    auto* skeleton = new IAL0_AnimatedSkeleton;
    IAL0_FrameCard* root = Tree({0.6f, 0.36f, 0.04f});
    gpBlendTreeLimiter = &limiter;
    PrepareSkeletonCards(*skeleton, root);
    // The skeleton now plays the rebuilt tree and remembers the caller's tree in savedCard.
    EXPECT_EQ(skeleton->overrideActive, 1);
    EXPECT_NE(skeleton->card, root);
    EXPECT_EQ(skeleton->savedCard, root);
    // The next frame pops (destroying the rebuilt tree) before limiting again.
    PrepareSkeletonCards(*skeleton, root);
    EXPECT_EQ(skeleton->savedCard, root);
    // With the limiter off, the step still pops the previous override, then leaves the caller's
    // tree in place.
    limiter.enabled = 0;
    PrepareSkeletonCards(*skeleton, root);
    EXPECT_EQ(skeleton->overrideActive, 0);
    EXPECT_EQ(skeleton->card, root);
    // The limiter belongs to the fixture, so the global must not outlive this test.
    gpBlendTreeLimiter = nullptr;
    // The skeleton gives up the tree before it is deleted; root belongs to the test and is
    // destroyed once, below.
    skeleton->card = nullptr;
    delete skeleton;
    root->Destroy();
}

}  // namespace blend_tree_limiter_test
