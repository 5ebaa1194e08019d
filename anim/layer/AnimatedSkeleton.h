#pragma once
// The animation layer's unit of evaluation: a joint hierarchy bound to a tree
// of animation cards, turned once a frame into one matrix per joint in a
// double buffer (the finished frame stays readable while the next one is
// evaluated into the other buffer). Every skeleton sits in one table whose
// state bytes say which were evaluated in the current animation frame.
#include <cstdint>
#include <vector>

#include "anim/layer/FrameEvents.h"
#include "anim/layer/ObjectPool.h"
#include "core/Matrix44.h"

class IAL0_FrameCard;
struct SkeletonHierarchy;
struct SkeletonAttachment;
struct AL0_ManualJoint;

class IAL0_AnimatedSkeleton : public AL0_Pooled<IAL0_AnimatedSkeleton> {
public:
    static constexpr const char* kPoolName = "IAL0_AnimatedSkeleton";
    static constexpr uint32_t kPoolRequest = 320;
    static constexpr int kTablePointers = 512;
    static constexpr int kMaxSkeletons = 500;  // the state bytes
    static constexpr uint32_t kWorkAreaBytes = 0x4000;

    enum Stage : int32_t { kLocalPose = 1, kWorldJoints = 2, kPlaceRoot = 4, kAbsoluteRoot = 0x10 };
    // Joint flag bits.
    static constexpr uint16_t kParentMask = 0x7F;
    static constexpr uint16_t kNoParent = 127;
    static constexpr uint16_t kStateMask = 0x180;
    static constexpr uint16_t kStateLocal = 0x80;
    static constexpr uint16_t kStateResolved = 0x100;
    static constexpr uint16_t kOverride = 0x200;
    static constexpr uint16_t kManual = 0x400;

    // The table: a 501st live skeleton stops the program.
    static IAL0_AnimatedSkeleton* g_apTable[kTablePointers];
    static int32_t g_nTable;
    static uint8_t g_acState[kMaxSkeletons];

    IAL0_AnimatedSkeleton();
    ~IAL0_AnimatedSkeleton();
    IAL0_AnimatedSkeleton(const IAL0_AnimatedSkeleton&) = delete;
    IAL0_AnimatedSkeleton& operator=(const IAL0_AnimatedSkeleton&) = delete;

    void SetHierarchy(SkeletonHierarchy* h);
    void SetCard(IAL0_FrameCard* c);
    void AddEventHandler(int32_t eventId, AL0_EventHandler handler, void* user);
    void RemoveEventHandler(int32_t eventId, AL0_EventHandler handler);
    void PushCardOverride(IAL0_FrameCard* c);
    IAL0_FrameCard* PopCardOverride();
    void Advance(float dtMs);
    void SetJointMatrix(int joint, const Matrix44& matrix);
    void Evaluate(int32_t stages, bool rootFromCard);

    // The buffer the next evaluation writes, and the one the last finished
    // frame left (what readers of the pose take).
    Matrix44* CurrentBuffer() const { return matrices + bufferIndex * jointCount; }
    Matrix44* FinishedBuffer() const { return matrices + (bufferIndex ^ 1) * jointCount; }
    int Parent(int joint) const { return jointFlags[joint] & kParentMask; }
    // A joint's world matrix in the buffer selected (current or finished).
    Matrix44 JointWorld(int joint, bool finished) const;

    static void BeginAnimationFrame();
    static void EndAnimationFrame();
    static void ReleaseAllSkeletonCards();
    // Clears the table (the pools that held the skeletons are gone).
    static void ResetTable();
    // Live skeletons and Evaluate calls since start-up (for the match report).
    static int LiveCount();
    static uint64_t g_nEvaluations;

    int32_t id = -1;
    SkeletonHierarchy* hierarchy = nullptr;
    Matrix44* matrices = nullptr;  // 2 x jointCount, in the arena
    uint16_t* jointFlags = nullptr;
    int32_t bufferIndex = 0;
    int32_t jointCount = 0;
    uint32_t reserved = 0;
    IAL0_FrameCard* card = nullptr;
    Matrix44 worldMatrix;
    SkeletonAttachment* attachment = nullptr;
    int32_t attachedToJoint = 0;
    int32_t stagesDone = 0;
    float translationScale = 1.0f;
    void* heldObject = nullptr;
    IAL0_EventManager eventManager;
    std::vector<AL0_ManualJoint*> manualJoints;
    int32_t overrideActive = 0;
    IAL0_FrameCard* savedCard = nullptr;

private:
    void EndOverride();
    void RunStages(Matrix44* work, int32_t stages, bool rootFromCard);
    void DispatchEvents();
};

// Sets a joint flag word's evaluation state (1 local, 2 resolved).
inline void SetJointState(uint16_t& flags, uint16_t state) {
    flags = static_cast<uint16_t>((flags & ~IAL0_AnimatedSkeleton::kStateMask) | (state << 7));
}

// Host copies between a joint buffer (arena) and the scratchpad work area.
void CopyJointsToScratch(Matrix44* work, const Matrix44* buffer, int count);
void CopyJointsFromScratch(Matrix44* buffer, const Matrix44* work, int count);
// Takes the whole scratchpad as a work area: the cursor must be at its start
// (a window someone else holds would be overwritten), which stops the program
// naming `user` otherwise. Returns the saved cursor.
uint32_t TakeScratchWorkArea(const char* user, Matrix44** work);
