/*
 * Poses skeletons and places them in the world, frame by frame. Live skeletons share a table of
 * slots and state bytes: BeginAnimationFrame readies the states, Evaluate runs the stages still
 * missing and hands the card's events to the handlers, and EndAnimationFrame swaps the joint
 * buffers of those evaluated. RunStages builds local joints in the scratchpad, moves the root into
 * the world matrix, joins children to parents and stores the result in the current buffer. An
 * attached skeleton reads its parent's current buffer and world matrix, so the parent has to be
 * evaluated first.
 */
#include "anim/layer/AnimatedSkeleton.h"

#include <cstdio>
#include <cstring>

#include "anim/layer/AnimationLayer.h"
#include "anim/layer/FrameCard.h"
#include "anim/layer/JointTransform.h"
#include "anim/layer/ManualJoints.h"
#include "anim/layer/PoseProgram.h"
#include "anim/layer/SkeletonHierarchy.h"
#include "core/CrashScreen.h"
#include "core/MemPool.h"
#include "core/RigidInverse.h"
#include "core/ScratchPad.h"
#include "core/VuProgramManager.h"
#include "platform/DmaAddress.h"
#include "platform/Vu.h"

IAL0_AnimatedSkeleton* IAL0_AnimatedSkeleton::g_apTable[kTablePointers] = {};
int32_t IAL0_AnimatedSkeleton::g_nTable = 0;
uint8_t IAL0_AnimatedSkeleton::g_acState[kMaxSkeletons] = {};
uint64_t IAL0_AnimatedSkeleton::g_nEvaluations = 0;

namespace {
constexpr uint8_t kFree = 0, kRegistered = 1, kEvaluated = 2;
}

void CopyJointsToScratch(Matrix44* work, const Matrix44* buffer, int count) {
    if (count <= 0) return;
    MemoryToScratchPad(platform::DmaAddressOf(work), platform::DmaAddressOf(buffer), static_cast<uint32_t>(count) * 4);
}

void CopyJointsFromScratch(Matrix44* buffer, const Matrix44* work, int count) {
    if (count <= 0) return;
    ScratchPadToMemory(platform::DmaAddressOf(buffer), platform::DmaAddressOf(work), static_cast<uint32_t>(count) * 4);
}

// Returns the cursor as it was, which the caller has to put back when done. A second taker before
// that gets the fatal error.
uint32_t TakeScratchWorkArea(const char* user, Matrix44** work) {
    const uint32_t saved = ScratchPad::m_uiCurrentAddress;
    if (saved != ScratchPad::Start()) {
        char message[160];
        std::snprintf(message, sizeof message, "%s: the scratchpad is in use (cursor 0x%08X); it needs all 16 KiB", user,
                      saved);
        FatalErrorScreen(message);
    }
    *work = reinterpret_cast<Matrix44*>(ScratchPad::Pointer(saved, IAL0_AnimatedSkeleton::kWorkAreaBytes, user));
    ScratchPad::m_uiCurrentAddress = saved + IAL0_AnimatedSkeleton::kWorkAreaBytes;
    return saved;
}

// The lowest free slot is reused before the table grows: with slots 0 to 2 handed out and 1 given
// up, the next skeleton gets 1 and the one after it 3.
IAL0_AnimatedSkeleton::IAL0_AnimatedSkeleton() {
    int32_t slot = -1;
    for (int32_t i = 0; i < g_nTable; ++i)
        if (g_acState[i] == kFree) {
            slot = i;
            break;
        }
    if (slot < 0) {
        // The state bytes end at 500: a further id would write past them.
        if (g_nTable >= kMaxSkeletons)
            FatalErrorScreen("IAL0_AnimatedSkeleton: more than 500 skeletons at once; the skeleton table is full");
        slot = g_nTable++;
    }
    id = slot;
    g_acState[id] = kRegistered;
    g_apTable[id] = this;
}

// The override card is the skeleton's to destroy; the saved one is put back untouched.
void IAL0_AnimatedSkeleton::EndOverride() {
    if (overrideActive == 0) return;
    if (card != nullptr) card->Destroy();
    card = savedCard;
    savedCard = nullptr;
    overrideActive = 0;
}

IAL0_AnimatedSkeleton::~IAL0_AnimatedSkeleton() {
    EndOverride();
    // After ResetTable the slot may be empty or belong to a newer skeleton, so it is cleared only
    // while it still points here.
    if (id >= 0 && id < kMaxSkeletons && g_apTable[id] == this) {
        g_apTable[id] = nullptr;
        g_acState[id] = kFree;
    }
    eventManager.ReleaseAll();
    for (AL0_ManualJoint* m : manualJoints) delete m;
    manualJoints.clear();
    Free(matrices);
    delete[] jointFlags;
}

// Replaces both joint buffers, which share one block, so an earlier pose is lost. h must not be
// null, needs at least one joint because entry 0 is written regardless, and is kept by pointer
// without being owned.
void IAL0_AnimatedSkeleton::SetHierarchy(SkeletonHierarchy* h) {
    Free(matrices);
    delete[] jointFlags;
    hierarchy = h;
    jointCount = h->jointCount;
    matrices = static_cast<Matrix44*>(MallocAligned(128, static_cast<unsigned>(sizeof(Matrix44) * 2 * jointCount)));
    for (int i = 0; i < 2 * jointCount; ++i) new (&matrices[i]) Matrix44();
    jointFlags = new uint16_t[jointCount];
    bufferIndex = 0;
    jointFlags[0] = 0x17F;
    for (int j = 1; j < jointCount; ++j) jointFlags[j] = h->jointFlags[j];
}

void IAL0_AnimatedSkeleton::SetCard(IAL0_FrameCard* c) {
    card = c;
    if (card == nullptr) return;
    // A new card has not been told of ids added earlier, so they are registered again here;
    // AddEventHandler covers those that come later.
    for (AL0_EventElem* e : eventManager.Elements())
        if (e != nullptr) card->RegisterEventId(e->eventId);
}

void IAL0_AnimatedSkeleton::AddEventHandler(int32_t eventId, AL0_EventHandler handler, void* user) {
    eventManager.AddHandler(eventId, handler, user);
    if (card != nullptr) card->RegisterEventId(eventId);
}

void IAL0_AnimatedSkeleton::RemoveEventHandler(int32_t eventId, AL0_EventHandler handler) {
    eventManager.RemoveHandler(eventId, handler);
}

// Overrides do not stack: with card A, pushing B and then C destroys B and keeps A saved, so one
// pop brings A back.
void IAL0_AnimatedSkeleton::PushCardOverride(IAL0_FrameCard* c) {
    if (overrideActive == 0) {
        savedCard = card;
        overrideActive = 1;
    } else if (card != nullptr) {
        card->Destroy();
    }
    card = c;
}

IAL0_FrameCard* IAL0_AnimatedSkeleton::PopCardOverride() {
    if (overrideActive == 0) return nullptr;
    EndOverride();
    return card;
}

void IAL0_AnimatedSkeleton::Advance(float dtMs) {
    if (card != nullptr) card->Advance(dtMs);
}

// The override bit lasts until the next local pose stage clears it. Without a card, that stage
// takes this matrix in place of the hierarchy's.
void IAL0_AnimatedSkeleton::SetJointMatrix(int joint, const Matrix44& matrix) {
    if (joint < 0 || joint >= jointCount) return;
    CurrentBuffer()[joint] = matrix;
    jointFlags[joint] |= kOverride;
}

Matrix44 IAL0_AnimatedSkeleton::JointWorld(int joint, bool finished) const {
    const Matrix44* buffer = finished ? FinishedBuffer() : CurrentBuffer();
    return buffer[joint] * worldMatrix;
}

void IAL0_AnimatedSkeleton::Evaluate(int32_t stages, bool rootFromCard) {
    if (hierarchy == nullptr) return;
    ++g_nEvaluations;
    Matrix44* work = nullptr;
    const uint32_t saved = TakeScratchWorkArea("IAL0_AnimatedSkeleton::Evaluate", &work);
    bool needVu = card != nullptr;
    if (attachment != nullptr && attachment->parent != nullptr && (attachment->parent->stagesDone & kLocalPose) == 0)
        needVu = true;
    if (needVu && gVu0ProgramChoice != 1) {
        SelectVuMicroProgram(1);
        SetupVu0ForSkeletons();
    }
    RunStages(work, stages, rootFromCard);
    // Released before the events go out, so that a handler that evaluates another skeleton finds
    // the scratchpad free.
    ScratchPad::m_uiCurrentAddress = saved;
    DispatchEvents();
}

void IAL0_AnimatedSkeleton::RunStages(Matrix44* work, int32_t stages, bool rootFromCard) {
    if (id >= 0 && g_acState[id] == kRegistered) {
        stagesDone = 0;
        g_acState[id] = kEvaluated;
    } else if ((stagesDone & 7) == 7) {
        return;
    }
    const int32_t todo = stages & ~stagesDone;
    Matrix44* current = CurrentBuffer();

    if ((stagesDone & kLocalPose) == 0) {
        if (card != nullptr) {
            platform::Vu0().vi[14] = kVu0SkeletonStackTop;
            if (g_pVu0BindHierarchy != hierarchy) UploadBindPose(hierarchy->matrices, jointCount, hierarchy);
            // The work area holds the joint matrices, then the mirror table, then the data the
            // card emits; together they have to fit in kWorkAreaBytes.
            uint8_t* mirror = reinterpret_cast<uint8_t*>(work + jointCount);
            uint8_t* data = mirror + WriteMirrorTable(mirror, jointCount);
            PoseCommandStream stream;
            // 25 joints give 0x1FFFFFF. From 64 joints up the shift would be undefined, hence the
            // separate full mask.
            const uint64_t mask = jointCount >= 64 ? ~0ull : ((1ull << jointCount) - 1);
            uint8_t* dataEnd = card->EmitPose(mask, data, stream);
            stream.Append(kPoseFinish);
            stream.Append(kPoseEnd);
            PoseSkeleton pose;
            pose.jointCount = jointCount;
            pose.jointFlags = jointFlags;
            pose.translationScale = translationScale;
            pose.rootGiven = rootFromCard;
            RunPoseProgram(pose, data, mirror, work, dataEnd, stream.Words(), current);
            // Done after the pose program so that the card's root replaces joint 0's result. With
            // attachedToJoint set, the delta is used even when kAbsoluteRoot is asked for.
            if (rootFromCard) {
                JointTransform delta, absolute;
                JointTransform::Reset(delta);
                JointTransform::Reset(absolute);
                card->GetRootTransforms(delta, absolute);
                const bool useAbsolute = (stages & kAbsoluteRoot) != 0 && attachedToJoint == 0;
                JointTransform::ToMatrix(useAbsolute ? absolute : delta, work[0]);
            }
            for (int j = 0; j < jointCount; ++j) {
                SetJointState(jointFlags[j], 1);
                jointFlags[j] &= static_cast<uint16_t>(~kOverride);
            }
        } else {
            for (int j = 0; j < jointCount; ++j) {
                if ((jointFlags[j] & kOverride) != 0) {
                    work[j] = current[j];
                    jointFlags[j] &= static_cast<uint16_t>(~kOverride);
                } else {
                    work[j] = hierarchy->matrices[j];
                }
                SetJointState(jointFlags[j], 1);
            }
        }
        stagesDone |= kLocalPose;
    } else {
        // The local pose is already in the current buffer (an earlier call
        // did stage 1): the later stages work on it there rather than taking
        // it through the scratchpad and back.
        work = current;
    }

    // The root's matrix moves into worldMatrix and joint 0 becomes identity, so the placement is
    // not applied twice. In the last case worldMatrix accumulates: a step of 2 units a frame makes
    // 6 after three frames. The stagesDone test keeps a second call in the frame from adding the
    // step again.
    if ((todo & kPlaceRoot) != 0 && (stagesDone & kPlaceRoot) == 0) {
        SetJointState(jointFlags[0], 2);
        if (attachedToJoint != 0 && attachment != nullptr && attachment->parent != nullptr) {
            const IAL0_AnimatedSkeleton* p = attachment->parent;
            attachment->attachMatrix = p->CurrentBuffer()[attachment->parentJoint] * p->worldMatrix;
            worldMatrix = work[0] * attachment->attachMatrix;
        } else if ((stages & kAbsoluteRoot) != 0) {
            worldMatrix = work[0];
        } else {
            worldMatrix = work[0] * worldMatrix;
        }
        work[0].SetIdentity();
        stagesDone |= kPlaceRoot;
    }

    if ((todo & (kWorldJoints | kPlaceRoot)) != 0 && (stagesDone & kWorldJoints) == 0) {
        if (attachment != nullptr && attachment->parent != nullptr) {
            const IAL0_AnimatedSkeleton* p = attachment->parent;
            const Matrix44 inverse = MathUtil::RigidInverse(p->CurrentBuffer()[attachment->parentJoint]);
            for (const AL0_JointMapping* map : attachment->mappings) {
                if (map->childJoint < 0 || map->childJoint >= jointCount || map->parentJoint < 0 ||
                    map->parentJoint >= p->jointCount)
                    continue;
                SetJointState(jointFlags[map->childJoint], 2);
                // The inverse expresses the parent's joint relative to the attachment joint. State
                // 2 keeps the loop below from multiplying this matrix again, while its child
                // joints still build on it.
                work[map->childJoint] = p->CurrentBuffer()[map->parentJoint] * inverse;
            }
        }
        SetJointState(jointFlags[0], 2);
        // Parents need lower numbers than their children, so that work[parent] is finished when
        // read. In the chain 0, 1, 4, 7, joint 1 stays, 4 is multiplied by 1, and 7 by the
        // finished 4.
        for (int j = 1; j < jointCount; ++j) {
            const int parent = Parent(j);
            if ((jointFlags[j] & kStateMask) != kStateLocal) continue;
            // The root's placement lives in the world matrix, so children of
            // joint 0 keep their matrix.
            if (parent != kNoParent && parent != 0 && parent < jointCount) work[j] = work[j] * work[parent];
            SetJointState(jointFlags[j], 2);
        }
        stagesDone |= kWorldJoints;
    }

    if (work != current) CopyJointsFromScratch(current, work, jointCount);
}

void IAL0_AnimatedSkeleton::DispatchEvents() {
    if (g_bAnimEventsEnabled == 0 || card == nullptr) return;
    IAL0_EventVector events;
    if (card->CollectEvents(&eventManager, events)) {
        for (IAL0_EventStruct* e : events) {
            e->state = 0;
            AL0_EventElem** slot = eventManager.Find(e->eventId);
            if (slot != nullptr && *slot != nullptr) IAL0_EventManager::Notify(*slot, this, card, *e);
        }
    }
    // Runs even when CollectEvents returned false, so anything it left in the list is released.
    FreeEvents(events);
}

void IAL0_AnimatedSkeleton::BeginAnimationFrame() {
    for (int32_t i = 0; i < g_nTable; ++i)
        if (g_acState[i] != kFree) g_acState[i] = kRegistered;
}

// The console gathered the table into the scratchpad first; the host reads it
// in place.
void IAL0_AnimatedSkeleton::EndAnimationFrame() {
    // A skeleton not evaluated this frame is left alone, since swapping would present its older
    // pose as the finished one.
    for (int32_t i = 0; i < g_nTable; ++i)
        if (g_apTable[i] != nullptr && g_acState[i] == kEvaluated) g_apTable[i]->bufferIndex ^= 1;
}

void IAL0_AnimatedSkeleton::ReleaseAllSkeletonCards() {
    for (int32_t i = 0; i < g_nTable; ++i) {
        IAL0_AnimatedSkeleton* s = g_apTable[i];
        if (s == nullptr) continue;
        s->EndOverride();
        // The skeleton's own card is let go without Destroy; an override card was already
        // destroyed by EndOverride.
        s->card = nullptr;
        s->eventManager.ReleaseAll();
    }
}

// The skeletons themselves are not touched: one still alive keeps an id whose slot no longer
// points to it, which the destructor tests for.
void IAL0_AnimatedSkeleton::ResetTable() {
    std::memset(g_apTable, 0, sizeof g_apTable);
    std::memset(g_acState, 0, sizeof g_acState);
    g_nTable = 0;
}

// Pointers are counted because g_nTable also includes slots given up and not yet reused.
int IAL0_AnimatedSkeleton::LiveCount() {
    int n = 0;
    for (int32_t i = 0; i < g_nTable; ++i) n += g_apTable[i] != nullptr;
    return n;
}
