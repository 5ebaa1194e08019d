#include "anim/layer/BlendTreeLimiter.h"

#include <algorithm>
#include <cstdio>

#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/FrameCard.h"
#include "anim/layer/QuatAnimationCard.h"
#include "anim/motion/MotionDatabase.h"
#include "core/EventManager.h"
#include "core/ReplayEvent.h"

BlendTreeLimiter* gpBlendTreeLimiter = nullptr;

namespace {

// The one limiter the replay event reaches (the event manager calls plain
// functions); the match program's, set while it is initialised.
BlendTreeLimiter* gpConnected = nullptr;
// The warning about a card the rebuild has no case for is given once a run.
bool gWarnedOtherCard = false;

void OnReplayEvent(const ReplayEvent& event) {
    if (gpConnected != nullptr) OnBlendTreeLimiterReplay(*gpConnected, event);
}

void Gather(BlendTreeLimiter& limiter, IAL0_FrameCard* card, float weight) {
    if (card == nullptr) return;
    const int32_t type = card->GetType();
    if (type == IAL0_FrameCard::kBlendCard) {
        auto* blend = static_cast<IAL0_BlendCard*>(card);
        Gather(limiter, blend->childA, weight * (1.0f - blend->weight));
        Gather(limiter, blend->childB, weight * blend->weight);
    } else if (type == IAL0_FrameCard::kAnimationCard) {
        // A tree wider than the array is left unpruned rather than overrun.
        if (limiter.leafCount >= BlendTreeLimiter::kMaxLeaves) {
            limiter.overflowed = 1;
            return;
        }
        limiter.leaves[limiter.leafCount++] = {card, weight};
        if (weight < limiter.minWeight) limiter.minWeight = weight;
    }
}

// A copy of a leaf: same animation, mirror flag and time. The frame's events
// the leaf holds move to the copy, so that pruning loses no contact, strike
// or release of a kept leaf (the original would otherwise keep them until a
// later, unpruned frame fired them late).
IAL0_FrameCard* CopyLeaf(AL0_QuatAnimationCard* leaf) {
    AL0_QuatAnimationCard* copy = AL0_QuatAnimationCard::Create(leaf->animation, MotionUnit::MotionSkeletonScale());
    copy->mirrored = leaf->mirrored;
    copy->SetParameter(1, leaf->time);
    CopyEvents(copy->pendingEvents, leaf->pendingEvents);
    FreeEvents(leaf->pendingEvents);
    return copy;
}

IAL0_FrameCard* Rebuild(IAL0_FrameCard* card) {
    if (card == nullptr) return nullptr;
    const int32_t type = card->GetType();
    if (type == IAL0_FrameCard::kAnimationCard) {
        auto* leaf = static_cast<AL0_QuatAnimationCard*>(card);
        if (leaf->keep != 0) return CopyLeaf(leaf);
        leaf->keep = 1;  // dropped this frame only
        FreeEvents(leaf->pendingEvents);
        return nullptr;
    }
    if (type == IAL0_FrameCard::kBlendCard) {
        auto* old = static_cast<IAL0_BlendCard*>(card);
        auto* blend = new IAL0_BlendCard(old->weight);
        blend->childA = Rebuild(old->childA);
        blend->childB = Rebuild(old->childB);
        if (blend->childA != nullptr && blend->childB != nullptr) return blend;
        IAL0_FrameCard* only = blend->childA != nullptr ? blend->childA : blend->childB;
        blend->childA = blend->childB = nullptr;
        blend->Destroy();
        return only;
    }
    // Gathering passes over other cards; should one reach here, it is left
    // out of the copy rather than given an unset result.
    if (!gWarnedOtherCard) {
        std::fprintf(stderr, "Blend-tree limiter: a card of type %d left out of a rebuilt tree\n", type);
        gWarnedOtherCard = true;
    }
    return nullptr;
}

}  // namespace

void InitBlendTreeLimiter(BlendTreeLimiter& limiter) {
    limiter.enabled = 1;
    limiter.maxLeaves = 2;
    limiter.weightThreshold = 0.05f;
    limiter.dropBudget = 0.1f;
    limiter.keepHeaviestOnly = 0;
    limiter.rebuilds = 0;
    if (gpConnected == nullptr) EventManager::ms_instance.Connect(&OnReplayEvent);
    gpConnected = &limiter;
}

void ShutdownBlendTreeLimiter(BlendTreeLimiter& limiter) {
    limiter.enabled = 0;
    if (gpConnected == &limiter) {
        EventManager::ms_instance.Disconnect(&OnReplayEvent);
        gpConnected = nullptr;
    }
}

int32_t OnBlendTreeLimiterReplay(BlendTreeLimiter& limiter, const ReplayEvent& event) {
    if (event.automatic == 0 && (event.live == 0 || event.live == 1)) limiter.enabled = event.live;
    return event.automatic != 0 ? event.automatic : 1;
}

IAL0_FrameCard* LimitBlendTree(BlendTreeLimiter& limiter, IAL0_FrameCard* root, int32_t& estimate, int32_t peekOnly) {
    limiter.leafCount = 0;
    limiter.minWeight = 1.0f;
    limiter.overflowed = 0;
    Gather(limiter, root, 1.0f);
    auto estimateOf = [](int32_t leaves) { return leaves <= 0 ? 1 : (36 * leaves - 2) / 8; };
    if (limiter.overflowed != 0 || limiter.leafCount <= limiter.maxLeaves ||
        limiter.minWeight >= limiter.weightThreshold) {
        estimate = estimateOf(limiter.leafCount);
        return root;
    }
    // Lightest first; a stable sort keeps equal weights in gathering order so
    // that two runs drop the same leaves.
    std::stable_sort(limiter.leaves, limiter.leaves + limiter.leafCount,
                     [](const BlendTreeLeaf& a, const BlendTreeLeaf& b) { return a.weight < b.weight; });
    if (limiter.keepHeaviestOnly != 0) {
        auto* heaviest = static_cast<AL0_QuatAnimationCard*>(limiter.leaves[limiter.leafCount - 1].card);
        limiter.leafCount = 1;
        estimate = estimateOf(1);
        if (peekOnly != 0) return nullptr;
        ++limiter.rebuilds;
        return CopyLeaf(heaviest);
    }
    float sum = 0.0f;
    int32_t dropped = 0;
    for (int32_t i = 0; i < limiter.leafCount - 1; ++i) {
        const BlendTreeLeaf& leaf = limiter.leaves[i];
        if (leaf.weight > limiter.weightThreshold) continue;
        sum += leaf.weight;
        if (sum > limiter.dropBudget) break;
        ++dropped;
        if (peekOnly == 0) static_cast<AL0_QuatAnimationCard*>(leaf.card)->keep = 0;
    }
    limiter.leafCount -= dropped;
    estimate = estimateOf(limiter.leafCount);
    if (peekOnly != 0) return nullptr;
    if (dropped == 0) return root;
    ++limiter.rebuilds;
    return Rebuild(root);
}

int32_t LimitSkeletonCards(BlendTreeLimiter& limiter, IAL0_AnimatedSkeleton& skeleton, int32_t peekOnly) {
    int32_t estimate = 1;
    IAL0_FrameCard* tree = LimitBlendTree(limiter, skeleton.card, estimate, peekOnly);
    if (peekOnly == 0 && tree != nullptr && tree != skeleton.card) skeleton.PushCardOverride(tree);
    return estimate;
}

void PrepareSkeletonCards(IAL0_AnimatedSkeleton& skeleton, IAL0_FrameCard* card) {
    skeleton.PopCardOverride();
    skeleton.SetCard(card);
    if (gpBlendTreeLimiter != nullptr && gpBlendTreeLimiter->enabled != 0)
        LimitSkeletonCards(*gpBlendTreeLimiter, skeleton, 0);
}
