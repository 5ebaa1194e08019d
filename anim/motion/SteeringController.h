#pragma once
// The speed and steering controller of the step-sequence motion state:
// locomotion is steered like a vehicle. Each frame a speed solver says how
// fast the character should go, the acceleration limits say how much that
// speed may change this frame, and a turn rate (a lateral acceleration, so
// less turning at higher speed) says how far the heading may turn. The state
// writes the result into the character's motion record; the locomotion
// animations are chosen to match that velocity.
//
// The record and the operations here read nothing but the record itself, the
// tuning profile and the unit's frame rate; the parts of the steering update
// that need the state, its steps and the track live with the state.
#include <cstdint>

#include "anim/motion/MotionVector.h"

namespace MotionUnit {

class CMotionTemplate;
class CParamIdList;
class CSelectAnim;
class StepSequenceState;
class MotionProfile;

// Option flags of a step-sequence state (its motion-state flags word).
enum SteeringOption : uint32_t {
    kSteerToPoint = 1u << 0,       // steer towards the target point
    kSteerMarkHandOver = 1u << 1,  // hand-over flag 0x10 every frame
    kSteerStopDistance = 1u << 2,  // solver choice
    kSteerTimedArrival = 1u << 3,
    kSteerArrivalFit = 1u << 4,  // solver choice
    kSteerFinishAtTime = 1u << 5,
    kSteerFixedTime = 1u << 6,
    kSteerEarliestFinish = 1u << 7,
};

// One step of a step sequence: the request it plays once it ends, its end
// condition, and how the controller moves the character during it.
struct MotionStep {
    enum State : int32_t { kStarted = 2, kEnded = 4 };

    // Called with the state and the running selection when the step has
    // ended and the sequence moves on.
    void (*endCallback)(StepSequenceState* state, CSelectAnim* selection) = nullptr;
    void (*startCallback)(StepSequenceState* state) = nullptr;
    int32_t kind = 2;
    int32_t subKind = 0;
    int32_t state = 0;
    // The state holds one reference.
    CParamIdList* request = nullptr;
    float threshold = 0.0f;
    // 0: the controller slows the character to a halt during this step.
    int32_t moveFlag = 0;
    // A speed above 0 is raised to it; at or below it the heading need not
    // be aligned.
    float minMovingSpeed = 0.0f;
    // The cap when mode bit 1 is set and mode bit 0 clear.
    float maxSpeed = 0.0f;
    // 1 turn the velocity to the facing, 2 to the desired heading.
    int32_t startMode = 0;
};

constexpr int32_t kMaxMotionSteps = 3;

struct SteeringRecord {
    MotionVector targetPoint;
    MotionVector* targetPointRef = nullptr;
    // Its length is the end speed; without option bit 0 it is also the
    // desired vector.
    MotionVector targetVector;
    MotionVector* targetVectorRef = nullptr;
    // Read only by the planners' callbacks.
    MotionVector thirdVector;
    MotionVector* thirdVectorRef = nullptr;
    // The state's duration minus the track's state time.
    float timeLeft = 0.0f;
    // Length: the remaining distance; angle: the desired heading.
    MotionVector desired;
    // The frame's outputs.
    float targetSpeed = 0.0f;
    float speedChange = 0.0f;
    float headingChange = 0.0f;
    MotionVector acceleration;
    float decelerationLimit = 0.0f;  // negative, speed per second
    float accelerationLimit = 0.0f;  // positive
    float cruiseSpeed = 0.0f;
    float minSpeed = 0.1f;
    float alignTolerance = 0.0f;
    const MotionProfile* profile = nullptr;
    // The motion record's vectors, taken when the state begins.
    MotionVector* position = nullptr;
    MotionVector* velocity = nullptr;
    MotionVector* facing = nullptr;
    // Read only by the planners' callbacks.
    MotionVector limits[3];
    // Written by the stop-distance and arrival-profile solvers.
    float stopDistance = 0.0f;
    int32_t reselectCount = 0;
    // The step list.
    int32_t currentStep = 0;
    MotionStep steps[kMaxMotionSteps];
    int32_t stepCount = 0;

    // The current step, null without steps.
    MotionStep* CurrentStep() { return stepCount > 0 ? &steps[currentStep] : nullptr; }
    const MotionStep* CurrentStep() const { return stepCount > 0 ? &steps[currentStep] : nullptr; }
};

using SteeringOperation = void (*)(SteeringRecord& record);

// The four operations the option flags choose.
struct SteeringOperations {
    SteeringOperation targetUpdate = nullptr;
    SteeringOperation speedSolver = nullptr;
    SteeringOperation speedStep = nullptr;
    SteeringOperation headingStep = nullptr;
};

// The choice of SetFlags for the given option flags.
SteeringOperations ChooseSteeringOperations(uint32_t flags);
// Points the three references at the record's own vectors.
void PointAtOwnVectors(SteeringRecord& record);

// Target updates: the desired vector from the target point (minus the
// position, both forms) or from the target vector.
void TargetFromPoint(SteeringRecord& record);
void TargetFromVector(SteeringRecord& record);

// Speed solvers: each writes the target speed.
void CruiseSolver(SteeringRecord& record);
void EndSpeedSolver(SteeringRecord& record);
void EndSpeedLimitSolver(SteeringRecord& record);
void ArrivalFitSolver(SteeringRecord& record);
void StopDistanceSolver(SteeringRecord& record);
void ArrivalProfileSolver(SteeringRecord& record);
void FixedTimeSolver(SteeringRecord& record);

// The speed change the limits allow this frame towards the target speed.
void SpeedStep(SteeringRecord& record);
// SpeedStep, then the acceleration vector.
void AccelerationStep(SteeringRecord& record);
// The heading change: at most turn rate / (frames per second x speed), exact
// alignment when that reaches the desired heading, unlimited at rest.
void HeadingStep(SteeringRecord& record);
// Above the current step's minimum moving speed: the heading lies within
// the alignment tolerance of the desired heading; at or below it: yes.
bool HeadingAligned(const SteeringRecord& record);

// The speed range a motion template covers: a speed set's first and last
// member speeds, a dynamic move's and a blend's range, 0 and 0 for a clip
// (and for none).
void TemplateSpeedRange(float& low, float& high, const CMotionTemplate* motionTemplate);

// True when option bit 0 is set, the target lies within 2 r + 0.01 and
// inside the turning circle of radius r that touches the velocity's
// direction on the target's side: it cannot be reached without first moving
// away. A velocity of 0 can turn on the spot: false.
bool CanTurnWithin(const MotionVector& velocity, uint32_t flags, const MotionVector& offset, float r);

// Bends a velocity that would carry the character away from the contact
// position round it instead, keeping its length (out = v otherwise).
void BendAroundContact(MotionVector& out, const MotionVector& v, const MotionVector& position,
                       const MotionVector& contact);

// A copy of the vector known in both forms.
MotionVector Resolved(const MotionVector& v);
// Its length, 0 when it has no polar form.
float ResolvedLength(const MotionVector& v);
// Its angle; the fallback when it has no polar form or no length.
float ResolvedAngleOr(const MotionVector& v, float fallback);
// A 3-D point (x, y, z) as a ground vector (z, x), known in both forms.
MotionVector GroundVectorOf(const float* p);

}  // namespace MotionUnit
