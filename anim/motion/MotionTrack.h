#pragma once
// The motion track: the runtime player of one character's motion. It holds
// the queue of motion states a plan has lined up, the selection slots through
// which the running selection and its motion instance are updated, the
// character's motion record, the look target, and the keep-away rules the AI
// sets (contact character, ball exclusion, keep-out rectangles). Each frame
// the plan manager calls Advance, Step, Constrain, UpdateFacing and LimitTurn
// in that order; the character's animated entity then calls
// AdjustContactHeight on the skeleton it has just evaluated.
#include <cstdint>

#include "anim/motion/AnimationSelection.h"
#include "anim/motion/MotionCharacter.h"
#include "anim/motion/MotionVector.h"
#include "core/Vector3.h"

class IAL0_AnimatedSkeleton;
class IAL0_FrameCard;

namespace MotionUnit {

class CMotionState;
class CMotionTrack;
class CParamIdList;
class CSelectAnim;
class MotionProfile;

// The running selection of one slot, and the track it plays on.
struct SSelectionSlot {
    CMotionTrack* track = nullptr;
    CSelectAnim* selection = nullptr;
};

// States collected by a plan before they are handed to a track. Owns its
// chain until then.
class CMotionStateList {
public:
    CMotionStateList() = default;
    CMotionStateList(const CMotionStateList&) = delete;
    CMotionStateList& operator=(const CMotionStateList&) = delete;
    virtual ~CMotionStateList();

    // Links the state after the last one (destroying whatever followed the
    // old last state); the tail moves to the end of the state's chain.
    void AppendState(CMotionState* state);
    // Moves the other list's chain after the last state; it becomes empty.
    void AppendList(CMotionStateList& other);
    // Forgets the chain without destroying it (its new owner has it).
    void Clear() { first = last = nullptr, count = 0; }

    CMotionState* first = nullptr;
    CMotionState* last = nullptr;
    int32_t count = 0;
};

// A keep-out rectangle: four corners (x, height, z, w), the used flag, the
// side word (kKeepsIn, as the plan adds them by default: the edges hold the
// character inside; any other value: outside) and the kind word passed to the
// character.
struct SKeepOutRect {
    enum : int32_t { kKeepsOut = 0, kKeepsIn = 1 };

    float corners[4][4] = {};
    int32_t used = 0;
    int32_t side = 0;
    int32_t kind = 0;
};

class CMotionTrack : public ISelectionTrack {
public:
    static constexpr int32_t kMaxSlots = 4;
    static constexpr int32_t kMaxKeepOutRects = 8;
    // Turn limit: frame time x 25 x 0.5 rad.
    static constexpr float kTurnRate = 12.5f;
    // The part of the turn rate a cross-fade between two headings may take:
    // the motions' own turning and the turn limit's steering come on top.
    static constexpr float kFadeTurnShare = 0.75f;

    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    CMotionTrack() = default;
    CMotionTrack(const CMotionTrack&) = delete;
    CMotionTrack& operator=(const CMotionTrack&) = delete;
    // Destroys the queue, releases the slots' selections and the profile.
    ~CMotionTrack() override;

    // ---- Queue ----
    void AppendState(CMotionState* state);
    void AppendList(CMotionStateList& list);
    // The state begins on the track and its chain becomes the queue; the old
    // current state is detached and destroyed.
    void SetCurrentState(CMotionState* state);
    // Lines up a list of states behind the running ones (mode 0), or right
    // after the current one (mode non-zero), so that the switch comes blend
    // seconds from now on a frame boundary; below one frame it starts at
    // once. Answers 1; the list is emptied.
    int32_t QueueState(CMotionStateList& list, int32_t mode, float blendTime);
    // Makes the state current at once and starts its request; 1 when it
    // carried one.
    int32_t StartState(CMotionState* state);
    void AddSelectionSlot(SSelectionSlot* slot);
    // Stores the motion record and empties the slot list.
    void SetPlanRecord(SMotionRecord* record);
    // Moves every start time of the running selection's fade chain back by t.
    void RebaseTimes(float t);
    // The first slot switches to the request's started selection (the
    // step-sequence state's hand-over).
    void SwitchFirstSlot(CParamIdList* request);

    // ---- Frame ----
    void Advance(float dt);
    // 0 the state goes on, 1 moved to the next state, 2 no next state.
    int32_t Step();
    // The keep-away corrections (KeepAway.cpp).
    void Constrain();
    void UpdateFacing();
    void LimitTurn();
    // Brings an impact motion's contact height to its target on the joint
    // matrices the skeleton has just written.
    void AdjustContactHeight(IAL0_AnimatedSkeleton& skeleton);
    // Puts the impact contact where the selection will meet it and tells the
    // character.
    void PlaceContact(SMotionRecord& record, CSelectAnim* selection, CMotionState* state, float time);

    // ---- Keep-away rules ----
    void SetContactCharacter(CMotionCharacter* other);
    void SetBallExclusion(const Vector3& ball, float radius);
    void ClearBallExclusion() { keepAway[1] = 0; }
    // Index of the rectangle added, -1 when all eight are used.
    int32_t AddKeepOutRect(const float corners[4][4], int32_t kind, int32_t side = SKeepOutRect::kKeepsIn);
    void ClearKeepOutRects();

    // ---- What motion instances read ----
    float GetWantedSpeed() const { return wantedSpeed; }
    float GetBodyScale() const;
    // The character's movement in metres per second (ground order z, x).
    const MotionVector& GetMovement() const;

    // ---- What selections and requests read ----
    const CMotionTrack* GetInstanceTrack() const override { return this; }
    SMotionRecord* GetMotionRecord() override { return m_pRecord; }
    CMotionState* GetCurrentState() override { return m_pCurrent; }
    float GetStateTime() const override { return stateTime; }
    CSelectAnim* GetRunningSelection() override { return GetSelection(); }
    ISelectionTrack* GetPairedTrack() override { return pairedTrack; }
    bool GetStateTargetPoint(MotionVector& out) override;

    CMotionState* GetCurrent() const { return m_pCurrent; }
    CMotionState* GetLastState() const { return m_pLast; }
    int32_t GetQueuedCount() const { return m_queued; }
    SMotionRecord* GetRecord() const { return m_pRecord; }
    // The running selection of the first slot; null when none.
    CSelectAnim* GetSelection() const;
    SSelectionSlot* GetSlot(int32_t i) const { return i < m_slotCount ? m_slots[i] : nullptr; }
    int32_t GetSlotCount() const { return m_slotCount; }
    MotionProfile* GetProfile() const { return m_pProfile; }
    CMotionState* GetFirstState() const { return m_pFirst; }

    // Contact callback installed by the plan for its contact mode.
    void (*contactCallback)(CParamIdList* request, ISelectionTrack* track) = nullptr;
    CMotionTrack* pairedTrack = nullptr;
    Vector3 lookTarget{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t lookFlag = 0;
    float stateTime = 0.0f;
    float rootHeading = 0.0f;
    float rebasedTime = -10000.0f;
    IAL0_FrameCard* runningCard = nullptr;
    // Contact character, ball exclusion, keep-out rectangles.
    uint8_t keepAway[3] = {0, 0, 0};
    CMotionCharacter* contactCharacter = nullptr;
    SKeepOutRect keepOut[kMaxKeepOutRects];
    float ballPosition[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float ballRadius = 0.0f;
    int32_t stateKind = 0;
    MotionVector previousPosition{0.0f, 0.0f, 0.0f, 0.0f};
    // The turn (rad) the last LimitTurn gave the running selection: the
    // character's facing shows it only in the next frame, whose turn it
    // shares.
    float steeredTurn = 0.0f;
    // The speed the steering asks of the motion instances, m/s.
    float wantedSpeed = 0.0f;
    // The body scale while no state has given the track a profile.
    float bodyScale = 1.0f;

private:
    // Makes the request's started selection the first slot's running one,
    // redoing the choice for the step animations that must start on a foot.
    void SwitchToStarted(CParamIdList* request, SSelectionSlot& slot);
    // The request's started selection becomes the slot's running one, the
    // old one fading out behind it.
    void TakeStarted(SSelectionSlot& slot, CParamIdList* request);
    // Starts the request a state carries as the state becomes current; 1
    // when it carried one.
    int32_t StartRequest(CMotionState* state, bool hadCurrent);
    // The look target, and for blends the blend aim, for one slot.
    void UpdateLook(SSelectionSlot& slot);
    void ReleaseProfile();
    // Destroys the slots' running selections.
    void ReleaseSlots();
    // The current state's chain becomes the queue: the tail and the count.
    void ResetQueue();

    CMotionState* m_pCurrent = nullptr;
    CMotionState* m_pLast = nullptr;
    int32_t m_queued = 0;
    SSelectionSlot* m_slots[kMaxSlots] = {};
    int32_t m_slotCount = 0;
    SMotionRecord* m_pRecord = nullptr;
    MotionProfile* m_pProfile = nullptr;
    CMotionState* m_pFirst = nullptr;
};

// The step animations the slot switch chooses again on the next foot: name
// texts and the position each must stand at. Null restores the built-in list.
void SetReselectNamePatterns(const char* const* texts, const int32_t* positions, int32_t count);

}  // namespace MotionUnit
