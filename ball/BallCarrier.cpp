// The ball's carrier link: its skeleton, the ball animations and the mirror
// of the holder's card tree.
#include <cstring>

#include "anim/layer/AnimPack.h"
#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/FrameCard.h"
#include "anim/layer/ManualJoints.h"
#include "anim/layer/QuatAnimationCard.h"
#include "anim/layer/SkeletonHierarchy.h"
#include "ball/BallPhysics.h"
#include "platform/Print.h"

BallPhysics::~BallPhysics() { ReleaseResources(); }

// Returns true only when the pack held ball animations. Without a hierarchy nothing stays
// allocated; without animations the skeleton is still set up, although the result is false.
// Releasing first lets a second call replace the earlier resources.
bool BallPhysics::LoadResources(const AnimPack& pack) {
    ReleaseResources();
    SkeletonHierarchy* hierarchy = GetSkeletonHierarchy(kSkeletonFile);
    if (hierarchy == nullptr) {
        platform::Printf("BallPhysics: no ball skeleton \"%s\"\n", kSkeletonFile);
        return false;
    }
    m_skeleton = new IAL0_AnimatedSkeleton;
    m_attachment = new SkeletonAttachment;
    m_ballAnimations = LoadBallAnimations(pack, &m_ballAnimationCount);
    // Leaves name ball animations by their directory names.
    const uint8_t* directory = nullptr;
    int i = 0;
    if (m_ballAnimations != nullptr && AnimPack::GetAnimationDirectory(pack, &directory) &&
        AnimPack::DirectoryBegin(directory, &i)) {
        // An animation is matched to its directory name by the address of its chunk in the pack.
        // The stored pairs point into m_ballAnimations, so the two must be released together.
        do {
            const uint8_t* chunk = nullptr;
            if (!AnimPack::GetEntryAddress(pack, &chunk, directory, i)) continue;
            for (int k = 0; k < m_ballAnimationCount; ++k)
                if (m_ballAnimations[k].chunk == chunk)
                    m_ballAnimationNames.emplace_back(AnimPack::EntryName(directory, i), &m_ballAnimations[k]);
        } while (AnimPack::DirectoryNext(directory, &i));
    }
    if (m_ballAnimations == nullptr) platform::Printf("BallPhysics: the pack has no \"%s\" animations\n", kAnimationEntry);
    m_skeleton->SetHierarchy(hierarchy);
    return m_ballAnimations != nullptr;
}

// Every pointer and the animation count are cleared as well as freed, so a repeated call, as from
// LoadResources and then the destructor, finds nothing left to delete.
void BallPhysics::ReleaseResources() {
    if (m_skeleton != nullptr) {
        m_skeleton->card = nullptr;  // the reused cards are ours, below
        delete m_skeleton;
        m_skeleton = nullptr;
    }
    delete m_attachment;
    m_attachment = nullptr;
    for (AL0_QuatAnimationCard*& c : m_leafCards) {
        delete c;
        c = nullptr;
    }
    for (IAL0_BlendCard*& c : m_blendCards) {
        delete c;  // not Destroy: the children are reused cards too
        c = nullptr;
    }
    if (m_ballAnimations != nullptr) IAL0_Animation::Free(m_ballAnimations);
    m_ballAnimations = nullptr;
    m_ballAnimationCount = 0;
    m_ballAnimationNames.clear();
}

// The joint is remembered, but the attachment itself uses joint 0 of the holder. Before
// LoadResources has made a skeleton, only the holder and the joint are noted.
void BallPhysics::AttachToSkeleton(const void* holderSkeleton, int joint) {
    if (holderSkeleton == nullptr) {
        // A holder without a skeleton: no earlier holder's root may keep
        // placing the ball.
        DetachFromSkeleton();
        // DetachFromSkeleton sets the joint to -1, so it has to be written after that call.
        m_holderJoint = joint;
        return;
    }
    m_holderSkeleton = holderSkeleton;
    m_holderJoint = joint;
    if (m_skeleton == nullptr) return;
    // The ball's own animation places it relative to the holder's root.
    m_attachment->parent = static_cast<IAL0_AnimatedSkeleton*>(const_cast<void*>(holderSkeleton));
    m_attachment->parentJoint = 0;
    m_skeleton->attachment = m_attachment;
    m_skeleton->attachedToJoint = 1;
}

void BallPhysics::DetachFromSkeleton() {
    m_holderSkeleton = nullptr;
    m_holderJoint = -1;
    if (m_skeleton == nullptr) return;
    m_skeleton->attachment = nullptr;
    m_skeleton->attachedToJoint = 0;
    m_attachment->parent = nullptr;
    m_skeleton->SetCard(nullptr);
}

// Builds the ball's version of the holder's card tree from the reused cards and returns its root,
// or null when no leaf below has a ball animation. Slots are handed out by the two counters, which
// UpdateHeld sets back to 0 before each walk.
IAL0_FrameCard* BallPhysics::MirrorHolderCards(IAL0_FrameCard* holderCard) {
    if (holderCard == nullptr) return nullptr;
    switch (holderCard->GetType()) {
    case IAL0_FrameCard::kAnimationCard: {
        auto* leaf = static_cast<AL0_QuatAnimationCard*>(holderCard);
        const char* name = leaf->animation != nullptr && leaf->animation->chunk != nullptr
                               ? BallAnimationName(leaf->animation->chunk)
                               : nullptr;
        if (name == nullptr || m_leafCardsUsed >= kReusedCards) return nullptr;
        IAL0_Animation* ball = nullptr;
        for (const auto& entry : m_ballAnimationNames)
            if (entry.first == name) ball = entry.second;
        if (ball == nullptr) return nullptr;
        AL0_QuatAnimationCard*& card = m_leafCards[m_leafCardsUsed++];
        // A slot allocates its card on first use; later walks reset that card and give it the new
        // animation.
        if (card == nullptr) {
            card = AL0_QuatAnimationCard::Create(ball, 100.0f);
        } else {
            card->Reset();
            card->SetAnimation(ball, 100.0f);
        }
        // Taking over the leaf's time and mirroring keeps the ball in step with the holder's body.
        card->SetParameter(1, leaf->time);
        card->mirrored = leaf->mirrored;
        return card;
    }
    case IAL0_FrameCard::kBlendCard: {
        auto* blend = static_cast<IAL0_BlendCard*>(holderCard);
        IAL0_FrameCard* a = MirrorHolderCards(blend->childA);
        IAL0_FrameCard* b = MirrorHolderCards(blend->childB);
        // A blend with one usable side collapses to that side at full strength. If A has a ball
        // animation and B has none, A's mirror is returned and the weight is dropped.
        if (a == nullptr || b == nullptr) return a != nullptr ? a : b;
        // With the blend cards used up, side A stands for the whole blend.
        if (m_blendCardsUsed >= kReusedCards) return a;
        IAL0_BlendCard*& card = m_blendCards[m_blendCardsUsed++];
        if (card == nullptr) card = new IAL0_BlendCard;
        card->weight = blend->weight;
        card->SetYawOffset(blend->yawOffset);
        card->childA = a;
        card->childB = b;
        card->time = blend->time;
        card->mirrored = blend->mirrored;
        return card;
    }
    default: {
        // Add and hold-position cards: the ball follows their input.
        auto* single = dynamic_cast<IAL0_SingleInputCard*>(holderCard);
        return single != nullptr ? MirrorHolderCards(single->child) : nullptr;
    }
    }
}

// Row 3 of the joint's world matrix holds its translation. Without a usable ball joint, the ball's
// own position is scaled by 10000 instead, so 1.5 becomes 15000.
BallVec BallPhysics::HeldJointTranslation() const {
    if (m_skeleton == nullptr || m_skeleton->jointCount <= kBallJoint) return GetPosition() * 10000.0f;
    const Matrix44 world = m_skeleton->JointWorld(kBallJoint, false);
    return BallVec(world.m[3][0], world.m[3][1], world.m[3][2]);
}

void BallPhysics::UpdateHeld() {
    // Counting from 0 again reuses last frame's cards; without this the slots would run out and
    // the mirror would come back empty.
    m_leafCardsUsed = 0;
    m_blendCardsUsed = 0;
    if (m_skeleton == nullptr || m_skeleton->attachment == nullptr || m_attachment->parent == nullptr) {
        UpdateHeld(GetPosition() * 10000.0f);
        return;
    }
    m_skeleton->SetCard(MirrorHolderCards(m_attachment->parent->card));
    // The joint's world matrix is read just after this, so the new card tree must be set and
    // evaluated first.
    m_skeleton->Evaluate(IAL0_AnimatedSkeleton::kPlaceRoot, true);
    UpdateHeld(HeldJointTranslation());
}
