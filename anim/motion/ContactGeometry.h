#pragma once
// The ground geometry of the contact and keeper planners and of the reach
// check, as plain functions of numbers: where a keeper releases a pass inside
// his own area, how a keeper's save is turned and offset towards the ball,
// the offset of an action without a contact, the playback-rate fit of an
// action's contact timing and the side values of the linesman's stands.
// Ground vectors are (first, second) components in the motion unit's (z, x)
// order.
#include <cstdint>

namespace MotionUnit {

struct GroundPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// ---- The keeper's pass inside his area ----
// The margin a keeper keeps from the area's edge: 1.1 x the contact vector's
// length x body scale + 2 m.
float KeeperPassMargin(float contactLength, float bodyScale);
struct KeeperPassRelease {
    GroundPoint point;  // where the pass is released
    bool step = false;  // a step back inside the area comes first
};
// From the hand-over point: across (first component) the point keeps M from
// both bounds; along (second component) only the bound of the smaller
// magnitude (the edge towards halfway) counts: a point less than M inside it,
// or beyond it, moves to M inside it and asks for a step. The goal-line bound
// is never enforced; an across correction alone asks for no step. Each pair
// of bounds may come in either order.
KeeperPassRelease KeeperPassReleasePoint(GroundPoint handOver, float acrossA, float acrossB, float alongA,
                                         float alongB, float margin);

// ---- The keeper save check ----
struct KeeperSaveInput {
    // Parameter 50 (a heading-relative angle with its range) and 29.
    float angleValue = 0.0f, angleMin = 0.0f, angleMax = 0.0f;
    float reachValue = 0.0f, reachMin = 0.0f, reachMax = 0.0f;
    bool mirrored = false;
    // The entry's contact offset on the ground, mirrored and scaled already.
    GroundPoint contactOffset;
    GroundPoint handOver;  // the hand-over position
    GroundPoint target;    // the ground point of parameter 25
};
struct KeeperSaveResult {
    bool ok = false;
    float facing = 0.0f;  // the latched facing angle
    GroundPoint offset;   // the work record's offset vector
    // The ball lies within both the angle and the reach range: the save is
    // made as the motion plays, not at a stretch or a step short of it.
    bool withinRanges = false;
};
// Fails when the angle range is empty (its ends within 0.0001) or the reach
// value is 0.
KeeperSaveResult KeeperSaveGeometry(const KeeperSaveInput& in);

// ---- The offset of an action without a contact ----
// The work record's offsets (x, y) turned by facing + pi; -G instead when the
// offset would carry the character past the target (G . (G + offset) < 0).
GroundPoint NoContactOffset(GroundPoint offsets, float facing, GroundPoint handOver, GroundPoint target);

// ---- The contact timing fit ----
struct ContactRateFit {
    bool fitted = false;      // rate, time to contact and the contact time moved
    float rate = 1.0f;        // playback rate of the action, 0.78 to 1.3
    float timeToContact = 0.0f;
    float contactTime = 0.0f; // T after the fit (or unchanged)
    float approachSpeed = 0.0f;
};
// c the clip's contact time, timeLeft the time to the contact, distance the
// approach's plain length, approach the length with the contact vector, T the
// contact time, fps the frame rate. The rate r = c / (timeLeft - distance /
// v) with v = approach / timeLeft: above 1.3 no fit; below 0.78 it is 0.78.
// T moves by (frames of c - frames of c / r) frames; the fit holds when that
// leaves T >= 0. Without a fit the approach speed becomes distance /
// (timeLeft - c). No time left for the action itself (timeLeft within the
// approach) is no fit rather than a negative rate.
ContactRateFit FitContactRate(float c, float timeLeft, float distance, float approach, float T, float fps);
// Round to nearest whole frames of (t + 0.001), in frames.
int32_t RoundToFrames(float seconds, float fps);

// ---- Side values ----
// The side value of parameter 62 for an entry played mirrored or not (the
// parameter's mirror map).
int32_t MirroredSideValue(int32_t value, bool mirrored);
// The linesman's signal direction along the touch line: (1, 0) on the
// negative side of the first ground component, else (-1, 0).
GroundPoint LinesmanSignalDirection(GroundPoint handOver);

}  // namespace MotionUnit
