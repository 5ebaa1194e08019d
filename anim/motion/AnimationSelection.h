#pragma once
// Selections: what a character is playing right now. A selection is one
// entry of a motion group, chosen by an animation request and started
// through its selection template as a running motion instance. The motion
// track holds the current selection; a new one keeps the one it replaces
// behind it and cross-fades it out through its fade record. Each frame the
// track asks the current selection for its card: during a cross-fade a blend
// card whose inputs are the new motion's card and, recursively, the older
// selections' tree.
//
// Plain entries start a CSelectAnim; impact entries (which meet the ball or
// another player at a contact point) a CSelectAnimImpact, which adds the
// contact geometry and timing.
#include <cstdint>

#include "anim/layer/ObjectPool.h"
#include "anim/motion/MotionCharacter.h"
#include "anim/motion/MotionVector.h"

class IAL0_BlendCard;
class IAL0_FrameCard;

namespace MotionUnit {

class CMotion;
class CMotionState;
class CMotionTrack;
class CParamIdList;
class CSelectAnim;
class CSelectTemplate;
class CSelectTemplateImpact;


// What a selection start and an animation request read of the motion track
// that plays them; the motion track implements it (tests give plain ones).
class ISelectionTrack {
public:
    virtual ~ISelectionTrack() = default;
    // The track a new motion instance reads its wanted speed and body scale
    // through (null: none).
    virtual const CMotionTrack* GetInstanceTrack() const = 0;
    virtual SMotionRecord* GetMotionRecord() = 0;
    virtual CMotionState* GetCurrentState() = 0;
    virtual float GetStateTime() const = 0;
    // The selection running in the first slot (null: none).
    virtual CSelectAnim* GetRunningSelection() = 0;
    // The other character's track of a paired contact (null: none).
    virtual ISelectionTrack* GetPairedTrack() = 0;
    // The target point (ground plane) of the current state when it is a
    // step-sequence state steering to a point (its flag bit 0); false
    // otherwise.
    virtual bool GetStateTargetPoint(MotionVector& out) = 0;
};

// While set, an outgoing selection is updated with its successor's fade.
extern int32_t g_bUpdateOutgoingSelections;

// The cross-fade record every selection carries: how the selection fades in
// over the one it replaced.
struct SelectFade {
    SelectFade() = default;
    // Destroys the previous selection (and with it every older one).
    ~SelectFade();
    SelectFade(const SelectFade&) = delete;
    SelectFade& operator=(const SelectFade&) = delete;

    // fraction <- x; at 1 or more the previous selection is destroyed.
    void SetFraction(float x);
    // Time-driven (mode 1) with a positive length: elapsed grows by dt and
    // the fraction is elapsed / length; phase-driven (other modes) with a
    // positive span: the fraction is (phase - start) / span; with neither
    // the fade completes at once. The outgoing selection follows (same time
    // step, or the same fraction of its own phase range) while the update
    // switch is on. forcePhase takes the phase-driven form whatever the mode.
    // A time-driven fade moves on by fadeDt when it is given (not below 0),
    // the outgoing selection still by dt.
    void Advance(float dt, float phase, bool forcePhase = false, float fadeDt = -1.0f);
    bool IsFading() const { return fraction >= 0.0f && fraction < 1.0f; }
    // No fade: the new selection has full weight at once.
    void SwitchOff();

    float start = 0.0f;
    float span = 0.0f;
    float length = 0.0f;
    int32_t mode = 1;
    CSelectAnim* previous = nullptr;
    float previousStart = 0.0f;
    float previousSpan = -1.0f;  // -1: not captured yet
    int32_t spare = 0;
    float fraction = 0.0f;
    float elapsed = 0.0f;
};

class CSelectAnim : public AL0_Pooled<CSelectAnim> {
public:
    static constexpr const char* kPoolName = "MotionUnit::CSelectAnim";
    static constexpr uint32_t kPoolRequest = 100;

    // A constructed selection from the pool; Release destroys it (and its
    // fade chain) and gives it back.
    static CSelectAnim* Create();
    static void Release(CSelectAnim* selection);

    CSelectAnim();
    CSelectAnim(const CSelectAnim&) = delete;
    CSelectAnim& operator=(const CSelectAnim&) = delete;

    // Drops the request reference, destroys the motion, the blend card and
    // the fade record (with the older selections).
    virtual ~CSelectAnim();  // 1
    // The end facing by the request's end-facing rule (below); `target` is
    // a 3-D point (x, height, z, w) or null.
    virtual void ComputeEndFacing(const SMotionRecord& frame, const float* target);  // 2
    virtual int32_t IsImpact() const { return 0; }                                    // 3
    // Captures the outgoing selection's phase on the first frame of a fade,
    // then advances the fade with the motion's phase; a time-driven fade
    // between two headings moves on no faster than the turn rate allows
    // (FadeStep).
    virtual void Update(float dt);  // 4
    // x in [0, 1]: the phase this outgoing selection takes from its
    // successor's fade (other x do nothing).
    virtual void SetPhase(float x);  // 5
    // The motion's step of the last update (ground order z, x).
    virtual void GetStep(float& a, float& b) const;  // 6

    // A selection no planner faced starts facing as the character does: its
    // card is turned so that the motion's root, which heads its own way at
    // its start, carries on from his heading rather than snapping to the
    // world's heading 0 and whipping round through the cross-fade. A facing
    // already set is kept.
    void StartFromFacing(const SMotionRecord& frame);
    // Stores them and takes one reference on the request.
    void Init(CSelectTemplate* entry, CMotion* motion, CParamIdList* request);
    MotionVector GetStartVector() const { return startVector; }
    // Takes a reference on the new request, then drops the old one.
    void SetRequest(CParamIdList* request);
    // The card tree to evaluate this frame, each motion's card turned to its
    // selection's facing.
    IAL0_FrameCard* GetCard();
    // The angle the motion's card is turned by: the facing's, 0 when unset.
    float CardHeading() const;
    // Outgoing selections keep playing under a time-driven fade: the motion
    // and the selection advance by dt.
    void UpdateOutgoing(float dt);
    // The time a timed cross-fade moves on in a frame of dt: the blend turns
    // the character from the outgoing motions' heading to the new one's by
    // the difference times the weight it moves, so it moves no further than
    // takes a share of the turn rate; an impact's fade is still done two
    // frames before its contact.
    float FadeStep(float dt);
    // Counts one more link on the chain; the fourth generation behind a
    // selection is destroyed.
    static void TrimFadeChain(CSelectAnim* selection);

    CParamIdList* GetRequest() const { return request; }
    CMotion* GetMotion() const { return motion; }
    CSelectTemplate* GetEntry() const { return entry; }
    bool IsCrossFading() const { return fade.previous != nullptr && fade.IsFading(); }

    MotionVector endFacing{kUnsetFloat, kUnsetFloat, kUnsetFloat, kUnsetFloat};
    IAL0_BlendCard* card = nullptr;
    SelectFade fade;
    SelectFade* successorFade = nullptr;
    CParamIdList* request = nullptr;
    CMotion* motion = nullptr;
    float startTime = 0.0f;
    CSelectTemplate* entry = nullptr;
    uint8_t waiting = 1;
    MotionVector startVector;
    float elapsedTime = 0.0f;
    int32_t chainCounter = 0;

protected:
    // Rules 2 to 5 and 7 to 10 set the end facing's angle (true); the
    // others leave it (false).
    bool RuleAngle(int32_t rule, const SMotionRecord& frame, const float* target, float& angle) const;
    // Brings the end facing to a known unit vector (an angle of 1000 or more
    // counts 0) and hands its angle to the request.
    void SettleEndFacing(bool normalise);
};

class CSelectAnimImpact : public CSelectAnim, public AL0_Pooled<CSelectAnimImpact> {
public:
    static constexpr const char* kPoolName = "MotionUnit::CSelectAnimImpact";
    static constexpr uint32_t kPoolRequest = 10;
    using AL0_Pooled<CSelectAnimImpact>::operator new;
    using AL0_Pooled<CSelectAnimImpact>::operator delete;
    using AL0_Pooled<CSelectAnimImpact>::CreatePool;
    using AL0_Pooled<CSelectAnimImpact>::DestroyPool;
    using AL0_Pooled<CSelectAnimImpact>::g_Pool;

    static CSelectAnimImpact* Create();
    static void Release(CSelectAnimImpact* selection);

    CSelectAnimImpact() = default;

    // Rule 6 faces for the contact by the request's contact mode: mode 1
    // aims the contact point at the target (the impact weight stretches the
    // step), 32 keeps the facing, others take it from the request's facing
    // record. Afterwards the contact correction and, with the timing flag,
    // the contact fractions.
    void ComputeEndFacing(const SMotionRecord& frame, const float* target) override;
    int32_t IsImpact() const override { return 1; }

    // Re-points the selection at another entry in the given form: a new
    // motion, and the contact geometry computed again.
    void Restart(CSelectTemplateImpact* newEntry, bool mirrored);
    // The contact geometry of an impact start: offset and contact vector
    // scaled by the body scale (and mirrored), side flag and reaches.
    void SetContactGeometry(const CSelectTemplateImpact& from, bool mirrored, float bodyScale);
    // The facing kinds of the request's facing record (see CParamIdList).
    void FacingFromRequest(const float* target, const SMotionRecord& frame);

    // The contact point from the character where the clip starts, and from
    // his root at the contact (ground (z, x) in the animation's frame,
    // scaled and in the played form): a clip's root need not start at its
    // origin, so the contact vector alone places neither.
    void StartToContact(float& a, float& b) const;
    void ContactFromRoot(float& a, float& b) const;
    // Whether the clip's root starts away from its origin (a clip authored
    // to walk in to its contact there).
    bool WalksIn() const;

    MotionVector contactVector;
    float timeToContact = 0.0f;
    float contactOffset[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The clip's root at its start and at the contact, as above.
    float rootAtStart[2] = {0.0f, 0.0f};
    float rootAtContact[2] = {0.0f, 0.0f};
    float forwardReach = 0.0f;
    float lateralReach = 0.0f;
    int32_t sideFlag = 0;
    float impactWeight = 1.0f;
    float contactFractions[2] = {0.0f, 0.0f};
    int32_t timingFlag = 0;
    // The contact vector less the offset's ground position, turned by the
    // end facing: what the root must add to reach the contact (set with the
    // end facing).
    MotionVector contactCorrection{0.0f, 0.0f, kUnsetFloat, kUnsetFloat};
};

// Puts the track's pending selection in front of the old one: the old one
// fades out behind it (its phase not captured yet) and the chain is trimmed.
// The pending reference is cleared; the result is the new selection.
CSelectAnim* LinkPendingSelection(CSelectAnim*& pending, CSelectAnim* old);

// An angle brought into [-pi, pi] by whole turns; 1000 or more counts 0.
float NormaliseAngle(float angle);

}  // namespace MotionUnit
