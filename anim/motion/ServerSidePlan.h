#pragma once
// Motion plans: the only way the match AI moves a character. A plan is a
// small record of parameters set by numeric id (what to do, where, how fast,
// what to face); the AI plans it (prepare, then choose a motion) and submits
// it. The plan manager starts a submitted plan when its start timer runs out:
// it takes over the character's motion track and becomes the character's
// current plan, which the AI reads back.
//
// Plans are reference counted and live in a process-wide list (newest
// first); one nobody holds is destroyed by the manager's next update.
#include <cstddef>
#include <cstdint>

#include "anim/layer/ObjectPool.h"
#include "anim/motion/MotionCharacter.h"
#include "anim/motion/MotionTrack.h"
#include "anim/motion/PlanBlend.h"
#include "core/Vector3.h"

namespace MotionUnit {

class CMotionTrack;
class CParamIdList;
class CPlanCharacter;
class MotionProfile;
struct SActiveNode;
struct SMotionInfo;
struct SMotionInfoArg;

// Parameter ids. Ids 0-24 are 32-bit words set through SetParam; 25-32 are
// vectors, 33-36 characters and 37-46 words or floats, all written into the
// block directly (SetVectorParam, SetCharacterParam, SetFloatParam) with
// SetParam marking them present; 47-57 are bytes.
enum PlanParamId : int32_t {
    kParamPlanType = 0,
    kParamActionKind = 1,    // selection key of the action
    kParamActionDetail = 2,
    kParamSetPieceDetail = 3,
    kParamReceive = 4,       // 1 keeper saves and crosses, one-time actions, receptions
    kParamFacingMode = 5,    // EFacingMode with ids 32 and 36
    kParamRefereeSignal = 6,   // the AI's signal kinds: the motion unit leaves 6 and 7 alone
    kParamLinesmanSignal = 7,
    kParamMarker = 8,        // presence only
    kParamMotionId = 10,
    kParamSkill = 11,
    kParamKeeperPositioning = 13,
    kParamKeeperDive = 14,
    kParamKeeperSave = 15,
    kParamKeeperDistribution = 16,
    kParamPlannedOrientation = 17,
    kParamKeeperSaveDetail = 18,
    kParamStrikeDetail = 19,
    kParamActionFacingMode = 20,  // used instead of 5 when present and not 3, with ids 31 and 35
    kParamGait = 22,              // gait class 0-5
    kParamContactMode = 23,       // 1 paired with id 34, 2 alone
    kParamTarget = 25,
    kParamPlacement = 26,
    kParamBallFirst = 28,
    kParamBallSecond = 29,
    kParamBallOffset = 30,
    kParamActionFacingPoint = 31,
    kParamFacingPoint = 32,
    kParamCharacter = 33,
    kParamContactCharacter = 34,
    kParamActionFacingCharacter = 35,
    kParamFacingCharacter = 36,
    kParamSpeedFactor = 38,
    kParamSecondSpeed = 39,
    kParamTime = 40,        // time to the contact or the target, seconds
    kParamSecondTime = 41,
    kParamMoveFlag = 47,
    kParamOneTime = 48,
    kParamSteppedSpeed = 52,
    kParamTimedArrival = 56,
    kParamCount = 58,
};

// Facing modes (ids 5 and 20).
enum EFacingMode : int32_t { kFaceCharacter = 0, kFacePoint = 1, kFaceBall = 2, kFaceNone = 3 };

// Plan types (id 0) as the AI uses them.
enum EPlanType : int32_t {
    kPlanPass = 1,
    kPlanShot = 2,
    kPlanStrike = 3,
    kPlanBallControl = 4,
    kPlanMovement = 5,
    kPlanKeeperSave = 6,
    kPlanOneOffMotion = 8,
    kPlanTackle = 11,
    kPlanUserMovement = 12,
    kPlanSetPieceMotion = 13,
    kPlanReaction = 15,
    kPlanShotBlock = 16,
    kPlanSpecialMove = 18,
    kPlanSpecialMoveStrike = 19,
    kPlanPushedAside = 20,
    kPlanKeeperHandling = 21,
    kPlanKeeperHandlingSecond = 22,
    kPlanIncidental = 23,
    kPlanRefereeSignal = 26,
    kPlanLinesmanSignal = 27,
    kPlanTypeCount = 28,
};

// The planner category of a plan type (0-27); -1 outside.
int32_t PlanCategory(int32_t type);
// The 2-bit hand-over flags of a plan type: 0 starts from the current
// motion's present state, otherwise from its next exit point.
uint32_t HandOverFlags(int32_t type);

// A reference-counted object in a process-wide list of live instances,
// newest first. Releasing the last reference destroys it.
template <class T>
class CRefType {
public:
    CRefType() {
        m_pNextLive = m_pFirst;
        if (m_pFirst != nullptr)
            m_pFirst->m_pPreviousLive = this;
        else
            m_pLast = this;
        m_pFirst = this;
    }
    virtual ~CRefType() {
        if (m_pPreviousLive != nullptr)
            m_pPreviousLive->m_pNextLive = m_pNextLive;
        else
            m_pFirst = m_pNextLive;
        if (m_pNextLive != nullptr)
            m_pNextLive->m_pPreviousLive = m_pPreviousLive;
        else
            m_pLast = m_pPreviousLive;
    }
    CRefType(const CRefType&) = delete;
    CRefType& operator=(const CRefType&) = delete;

    void AddReference() { ++m_references; }
    // One reference fewer; at 0 or less the object is destroyed.
    void Release() {
        if (--m_references <= 0) delete this;
    }
    int32_t GetReferenceCount() const { return m_references; }

    static T* FirstLive() { return static_cast<T*>(m_pFirst); }
    static T* LastLive() { return static_cast<T*>(m_pLast); }
    T* NextLive() const { return static_cast<T*>(m_pNextLive); }
    static int32_t LiveCount() {
        int32_t n = 0;
        for (CRefType* p = m_pFirst; p != nullptr; p = p->m_pNextLive) ++n;
        return n;
    }

protected:
    int32_t m_references = 0;

private:
    CRefType* m_pPreviousLive = nullptr;
    CRefType* m_pNextLive = nullptr;
    static inline CRefType* m_pFirst = nullptr;
    static inline CRefType* m_pLast = nullptr;
};

// The parameter record's presence half: the planned flag and one bit per id.
class PlanType : public CRefType<PlanType> {
public:
    bool IsParamPresent(int32_t id) const {
        return id >= 0 && id < 64 && ((m_presence[id >> 5] >> (id & 31)) & 1u) != 0;
    }
    bool IsPlanned() const { return m_planned != 0; }

protected:
    void MarkPresent(int32_t id) {
        if (id >= 0 && id < 64) m_presence[id >> 5] |= 1u << (id & 31);
    }
    void ClearPresent(int32_t id) {
        if (id >= 0 && id < 64) m_presence[id >> 5] &= ~(1u << (id & 31));
    }

    uint8_t m_planned = 0;
    uint32_t m_presence[2] = {0, 0};
};

// The parameter block, in the order it is kept.
struct SPlanParams {
    CPlanCharacter* characters[4] = {};  // ids 33-36
    float vectors[8][4] = {};            // ids 25-32 (x, y, z, w)
    union Word {
        int32_t i;
        float f;
    };
    Word words37[10] = {};               // ids 37-46
    int32_t words[25] = {};              // ids 0-24, by WordIndex
    uint8_t bytes[11] = {};              // ids 47-57
    // The characters' positions as a query last read them: requests keep
    // pointers to them past the query's own life.
    float characterPositions[4][4] = {};

    // Where id (0-24, not 8) sits in `words`: 0-17, 19, 20, 18, 21, 24, 23, 22.
    static int32_t WordIndex(int32_t id);
};

class CServerSidePlan : public PlanType, public AL0_Pooled<CServerSidePlan> {
public:
    static constexpr const char* kPoolName = "MotionUnit::CServerSidePlan";
    static constexpr uint32_t kPoolRequest = 75;
    using AL0_Pooled<CServerSidePlan>::operator new;
    using AL0_Pooled<CServerSidePlan>::operator delete;

    enum State : int32_t { kStateNew = 0, kStatePrepared = 1, kStateReady = 2, kStateFailed = 3, kStatePlanned = 4 };
    static constexpr float kUnsetTime = 9.0e20f;

    // Reference count 0, state 0, nothing present, newest in the live list;
    // draws its variation.
    CServerSidePlan();

    // The live list: every plan type is a plan.
    static CServerSidePlan* FirstLive() { return static_cast<CServerSidePlan*>(PlanType::FirstLive()); }
    CServerSidePlan* NextLive() const { return static_cast<CServerSidePlan*>(PlanType::NextLive()); }

    // ---- Parameters ----
    // Ids 0-24 (not 8) keep the value, 47-57 its low byte; every id below 58
    // is marked present. Ids of 58 or more do nothing.
    void SetParam(int32_t id, int32_t value);
    // False when id is not present; otherwise the word (0-24) or the byte
    // (47-57) into out. Present ids without word storage answer true and
    // leave out alone.
    bool GetParam(int32_t id, int32_t& out) const;
    // Writes and marks present: vectors (25-32), characters (33-36), floats
    // (37-46).
    void SetVectorParam(int32_t id, const Vector3& v);
    void SetCharacterParam(int32_t id, CPlanCharacter* character);
    void SetFloatParam(int32_t id, float value);
    // False when absent (out left alone).
    bool GetVectorParam(int32_t id, Vector3& out) const;
    bool GetFloatParam(int32_t id, float& out) const;
    // Null when absent.
    CPlanCharacter* GetCharacterParam(int32_t id) const;
    SPlanParams& Params() { return m_params; }
    const SPlanParams& Params() const { return m_params; }
    // Drops a presence bit (the planners' own bookkeeping).
    void ClearParam(int32_t id) { ClearPresent(id); }
    // The plan type, -1 when unset.
    int32_t GetType() const;
    // The character the plan moves (id 33), null when unset.
    CPlanCharacter* GetCharacter() const { return GetCharacterParam(kParamCharacter); }

    // A new plan with this one's parameter record (planned flag, presence,
    // block) and nothing else.
    CServerSidePlan* Clone() const;

    // ---- Virtual operations, in slot order ----
    // Slot 1: releases the profiles, the owned track, the work requests and
    // the start record; leaves the live list; back to the pool.
    ~CServerSidePlan() override;
    // Slot 2: id 25 only: stores the vector, presence untouched.
    virtual bool SetVector(int32_t id, const Vector3& v);
    virtual int32_t Slot3() { return 0; }
    virtual int32_t Slot4() { return 0; }
    // Slot 6: the motion value of an id at a time (only time 0 answers);
    // 0 when the plan has no value (out left alone). The AI asks id 5 for
    // the speed and id 12 for its out-of-position test.
    virtual int32_t GetMotionValue(int32_t id, float& out, int32_t argument, float time);
    // Slot 8: the motion information of a kind (QueryMotionInfo of the
    // plan queries); its count, 0 without an answer.
    virtual int32_t QueryMotionInfo(int32_t kind, SMotionInfo& out, const SMotionInfoArg& arg);
    // Slot 9: prepare and, when ready, choose; the choice's answer.
    virtual bool Plan();
    // Slot 10: defaults, profile, timing; true when ready (state 2).
    virtual bool Prepare();
    // Slot 11: the planner of the type's category; true at state 4.
    virtual bool Choose();
    // Slot 12: hands the plan to the manager (see the manager); true.
    virtual bool Submit();
    // Slots 14 and 15: the AI pushes the step sequence running on the
    // character's current track on (StepSequenceState::AdvanceSequence; a
    // non-zero `force` ends its current step now). An answer of 2 (the last
    // step ended) ends the sequence: end marker 128, no current step, and
    // the state reports itself finished, so that the character is told his
    // motion ended. Slot 14 then installs the contact callback of parameter
    // 23 on that track and answers whether it did (modes 1 and 2); slot 15
    // answers 0 (nothing moved, or no step sequence runs), 1 or 2.
    virtual bool AdvanceForContact(int32_t force);
    virtual int32_t AdvanceSelection(int32_t force);
    virtual int32_t Slot16() { return 0; }
    // Slot 19: where the current impact selection stands against its contact
    // window: 0 before, 1 inside, 2 past it; -1 without an impact selection.
    virtual int32_t GetContactWindow(int32_t argument);
    // Slot 20: the striking foot of the current impact selection, 10 or 11;
    // 0 without an answer.
    virtual int32_t GetStrikeFoot();
    // Slot 23: the contact character on the plan's track (null clears it);
    // false without a track.
    virtual bool SetContactCharacter(CPlanCharacter* other);
    // Slot 26: back to state 0 for re-planning: placement, planned and
    // pending flags; the current work request unless kept; the profiles; the
    // presence of ids 40 and 41. Every other parameter stays.
    virtual void Reset(bool keepRequest);
    // Slot 27: Reset, and the start record emptied.
    virtual void ResetAll();
    // Slot 30.
    virtual int32_t GetState() const { return m_state; }

    // ---- Client operations on the plan's track (false without one) ----
    bool SetBallExclusionRadius(float radius);
    bool ClearBallExclusionRadius();
    // A ninth rectangle is refused with a warning (false). By default the
    // rectangle holds a character inside it; with SKeepOutRect::kKeepsOut it
    // holds one outside it out.
    bool AddKeepOutRect(const Vector3& a, const Vector3& b, int32_t kind, int32_t side = SKeepOutRect::kKeepsIn);
    bool ClearEntriesOfKind(int32_t kind);
    bool ClearKind2Entries() { return ClearEntriesOfKind(2); }

    // ---- What the AI reads ----
    // The running speed in m/s from the track's motion record; 0 without one.
    float GetSpeed() const;
    // The plan's motion reached its end (its character was told).
    bool IsFinished() const { return endTold != 0; }
    // The track the plan plays on, or the current plan's (null when neither).
    CMotionTrack* GetEffectiveTrack() const;

    // ---- The hand-over point (this plan is the current one) ----
    // For a following plan of the type: end time and hand-over state.
    void ComputeHandOver(int32_t type);
    const SMotionRecord& GetHandOverState() const { return m_handOver; }

    // ---- Runtime fields the manager and the planners share ----
    float startTimer = 0.0f;
    int32_t pending = 0;
    CMotionTrack* track = nullptr;
    // Whether the plan owns its track (it does once it made or took it).
    uint8_t ownsTrack = 0;
    // Motion states the choice lined up; queued on the track at the start.
    CMotionStateList startRecord;
    MotionProfile* profile = nullptr;
    MotionProfile* profiles[6] = {};
    CServerSidePlan* previousPlan = nullptr;
    CServerSidePlan* successor = nullptr;
    uint32_t planningFrame = 0;
    uint8_t constructed = 1;
    uint8_t placement = 0;
    uint8_t sameRequest = 0;
    SActiveNode* activeNode = nullptr;
    float startTime = -1.0f;
    float contactTime = kUnsetTime;
    float timingValue = -2.0f;
    float endTime = -1.0f;
    int32_t endTimeFlag = 0;
    int32_t timingWord = 0;
    float travelTime = 0.0f;
    float approachHeading = 0.0f;
    uint32_t approachFlag = 0;
    // The locomotion steps the planners build for a step-sequence state.
    SBlendRecord blend;
    // The two work records' requests and the index of the current one.
    CParamIdList* workRequests[2] = {nullptr, nullptr};
    int32_t workIndex = 0;
    // What the reach check and the one-step planner keep beside each work
    // record's request. Ground vectors in (z, x) order.
    struct SWorkValues {
        float reachDistance = 0.0f;
        float arcOffset[2] = {0.0f, 0.0f};  // the offsets (x, y) of an arc approach
        float arcAngle = 0.0f;
        float offsetVector[2] = {0.0f, 0.0f};  // moves the approach's end point
        float contactOffset[2] = {0.0f, 0.0f};
    };
    SWorkValues workValues[2];
    SWorkValues& CurrentWorkValues() { return workValues[workIndex & 1]; }
    int32_t variation = 0;
    float planningClock = 0.0f;
    // The motion group the choice started (-1 none): its flag bit 2 lets
    // a following plan take over at once.
    int32_t motionGroup = -1;
    // OnMotionEnded(0) was told for this plan.
    uint8_t endTold = 0;

    void SetStateWord(int32_t state) { m_state = state; }
    void SetPlanned(bool planned) { m_planned = planned ? 1 : 0; }
    // Releases the current profile and the six (each set to null).
    void ReleaseProfiles();

private:
    SPlanParams m_params;
    int32_t m_state = kStateNew;
    SMotionRecord m_handOver;
};

// A new plan from the pool; the second form also sets id 33.
CServerSidePlan* CreateServerSidePlan();
CServerSidePlan* CreateServerSidePlan(CPlanCharacter* character);

}  // namespace MotionUnit
