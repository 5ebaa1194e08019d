#pragma once
// The blend-tree limiter: the motion unit's card trees grow wide while blends
// fade in and out. Before a player's skeleton is evaluated its tree is looked
// at: when it has more animation leaves than allowed and some of them weigh
// almost nothing, a smaller copy without those leaves is built and installed
// on the skeleton as a card override for this evaluation. One object, made by
// the match program; an instant replay switches it off while it plays.
#include <cstdint>

class IAL0_AnimatedSkeleton;
class IAL0_FrameCard;
struct ReplayEvent;

struct BlendTreeLeaf {
    IAL0_FrameCard* card = nullptr;
    float weight = 0.0f;
};

struct BlendTreeLimiter {
    static constexpr int32_t kMaxLeaves = 96;

    int32_t made = 0;  // set to 1 by the match program
    int32_t enabled = 0;
    float weightThreshold = 0.05f;  // leaves at or below it may be dropped
    float dropBudget = 0.1f;        // the most accumulated weight dropped
    int32_t maxLeaves = 2;          // trees with more leaves are pruned
    int32_t keepHeaviestOnly = 0;   // a pruned tree becomes its heaviest leaf
    float minWeight = 1.0f;         // the lightest leaf of the last gathering
    int32_t leafCount = 0;
    BlendTreeLeaf leaves[kMaxLeaves];
    // Set when the last gathering found more leaves than the array holds: that
    // tree is left as it is.
    int32_t overflowed = 0;
    // Trees rebuilt since initialisation (for the match's report).
    int32_t rebuilds = 0;
};

// The match's limiter; null outside a match.
extern BlendTreeLimiter* gpBlendTreeLimiter;

// Defaults, enabled, and the replay event's handler connected.
void InitBlendTreeLimiter(BlendTreeLimiter& limiter);
// Disabled, handler disconnected.
void ShutdownBlendTreeLimiter(BlendTreeLimiter& limiter);
// The replay event's handler: an instant replay (automatic 0) sets `enabled`
// to its live flag; automatic replays leave it. Answers 1, or the automatic
// value when that is non-zero.
int32_t OnBlendTreeLimiterReplay(BlendTreeLimiter& limiter, const ReplayEvent& event);

// Limits the skeleton's card tree; unless peeking, a different tree that came
// back is installed with PushCardOverride. Answers the size estimate.
int32_t LimitSkeletonCards(BlendTreeLimiter& limiter, IAL0_AnimatedSkeleton& skeleton, int32_t peekOnly);
// The tree to evaluate: the root itself when nothing is dropped, a rebuilt
// tree otherwise (null when peeking and something would be dropped). The
// estimate is 1 when no leaf remains, else (36 x leaves - 2) / 8.
IAL0_FrameCard* LimitBlendTree(BlendTreeLimiter& limiter, IAL0_FrameCard* root, int32_t& estimate, int32_t peekOnly);

// What an AI-driven entity does each time it evaluates a player's pose: pops
// the last override (destroying the last rebuilt tree), sets the motion
// unit's card, limits the tree when the limiter is enabled.
void PrepareSkeletonCards(IAL0_AnimatedSkeleton& skeleton, IAL0_FrameCard* card);
