/*
 * Works out where a character acts on the ground and when his contact falls, from plain numbers
 * alone. Each function returns its result without keeping any state, so they can be called in any
 * order. The save and the no-contact offset build on the small vector helpers, and the rate fit
 * builds on the frame rounding. Angles are radians, measured from the first ground component
 * towards the second.
 */
#include "anim/motion/ContactGeometry.h"

#include <cmath>

#include "anim/motion/MotionVector.h"
#include "anim/motion/ParamEvaluators.h"

namespace MotionUnit {

namespace {
constexpr float kHalfPi = 1.5707964f;

float Heading(GroundPoint v) { return std::atan2(v.y, v.x); }
float Length(GroundPoint v) { return std::sqrt(v.x * v.x + v.y * v.y); }
GroundPoint Turn(GroundPoint v, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}
GroundPoint Scaled(GroundPoint v, float s) { return {v.x * s, v.y * s}; }
}  // namespace

float KeeperPassMargin(float contactLength, float bodyScale) { return 1.1f * contactLength * bodyScale + 2.0f; }

KeeperPassRelease KeeperPassReleasePoint(GroundPoint handOver, float acrossA, float acrossB, float alongA,
                                         float alongB, float margin) {
    KeeperPassRelease out;
    out.point = handOver;
    const float low = std::fmin(acrossA, acrossB), high = std::fmax(acrossA, acrossB);
    // The low bound is tested first, so it wins where the bounds lie closer together than two
    // margins.
    if (out.point.x - low < margin)
        out.point.x = low + margin;
    else if (high - out.point.x < margin)
        out.point.x = high - margin;
    // The edge towards halfway is the bound nearer the centre line; inside
    // the area lies towards the other (goal-line) bound.
    const bool aIsEdge = std::fabs(alongA) < std::fabs(alongB);
    const float edge = aIsEdge ? alongA : alongB;
    const float goalLine = aIsEdge ? alongB : alongA;
    const float inward = goalLine >= edge ? 1.0f : -1.0f;
    // Positive inside the edge, negative beyond it. With along bounds -36 and -52.5, margin 3 and
    // y at -35, inward is -1 and inside is -1, so y moves to -39 and a step is asked for.
    const float inside = (out.point.y - edge) * inward;
    if (inside < margin) {
        out.point.y = edge + inward * margin;
        out.step = true;
    }
    return out;
}

KeeperSaveResult KeeperSaveGeometry(const KeeperSaveInput& in) {
    KeeperSaveResult out;
    // The negated comparison also rejects a NaN range; a reach value of 0 would be a divisor
    // below.
    if (!(std::fabs(in.angleMax - in.angleMin) > 0.0001f) || in.reachValue == 0.0f) return out;
    float upper = in.angleMax - in.angleValue, lower = in.angleMin - in.angleValue;
    if (in.mirrored) {
        // Mirroring negates the angles, so the ends must swap too: -0.2 to 0.5 becomes -0.5 to
        // 0.2.
        upper = -(in.angleMin - in.angleValue);
        lower = -(in.angleMax - in.angleValue);
    }
    const float base = in.handOver.y < 0.0f ? kHalfPi : -kHalfPi;
    const GroundPoint near = Scaled(in.contactOffset, in.reachMin / in.reachValue);
    const GroundPoint far = Scaled(in.contactOffset, in.reachMax / in.reachValue);
    const GroundPoint g{in.target.x - in.handOver.x, in.target.y - in.handOver.y};
    const float d = Length(g);
    // The turn away from base that points the contact at the target. With base -1.571, target
    // heading -1.2 and contact heading 0.1, e is 0.271; with bounds of -0.2 and 0.2 the nearer
    // end, 0.2, gives a facing of -1.371.
    const float e = WrapAngle(Heading(g) - base - Heading(in.contactOffset));
    const bool inAngle = WrapAngle(upper - e) > 0.0f && WrapAngle(e - lower) > 0.0f;
    if (inAngle)
        out.facing = base + e;
    else
        out.facing = base + (std::fabs(WrapAngle(e - lower)) < std::fabs(WrapAngle(upper - e)) ? lower : upper);
    bool inReach = false;
    if (d < Length(near)) {
        // Target plus offset is where he must stand for his shortest reach to meet the target.
        // Within the reach range, the offset leads back to the hand-over point instead, so he need
        // not shift.
        out.offset = Scaled(Turn(near, out.facing), -1.0f);
    } else if (d < Length(far)) {
        out.offset = {in.handOver.x - in.target.x, in.handOver.y - in.target.y};
        inReach = true;
    } else {
        out.offset = Scaled(Turn(far, out.facing), -1.0f);
    }
    out.withinRanges = inAngle && inReach;
    out.ok = true;
    return out;
}

GroundPoint NoContactOffset(GroundPoint offsets, float facing, GroundPoint handOver, GroundPoint target) {
    GroundPoint offset = Turn(offsets, facing + kMotionPi);
    const GroundPoint g{target.x - handOver.x, target.y - handOver.y};
    if (g.x * (g.x + offset.x) + g.y * (g.y + offset.y) < 0.0f) offset = {-g.x, -g.y};
    return offset;
}

int32_t RoundToFrames(float seconds, float fps) {
    return static_cast<int32_t>(std::lround((seconds + 0.001f) * fps));
}

ContactRateFit FitContactRate(float c, float timeLeft, float distance, float approach, float T, float fps) {
    ContactRateFit out;
    out.contactTime = T;
    out.timeToContact = c;
    const float frameTime = 1.0f / fps;
    if (!(timeLeft > 0.1f * frameTime)) return out;
    float v = approach / timeLeft;
    out.approachSpeed = v;
    if (!(distance > 0.001f)) return out;
    const float forAction = v > 0.0f ? timeLeft - distance / v : timeLeft;
    if (forAction > 0.0f) {
        float r = c / forAction;
        if (r <= 1.3f) {
            // With c 0.3 and 0.5 s for the action, r rises from 0.6 to 0.78 and the contact comes
            // at about 0.385 s. At 30 fps that is 12 frames against 9, so T moves 3 frames
            // earlier.
            if (r < 0.78f) r = 0.78f;
            const float fittedTime = c / r;
            const float moved = T + static_cast<float>(RoundToFrames(c, fps) - RoundToFrames(fittedTime, fps)) *
                                        frameTime;
            if (moved >= 0.0f) {
                out.fitted = true;
                out.rate = r;
                out.timeToContact = fittedTime;
                out.contactTime = moved;
                return out;
            }
        }
    }
    if (timeLeft - c > 0.0f) out.approachSpeed = distance / (timeLeft - c);
    return out;
}

int32_t MirroredSideValue(int32_t value, bool mirrored) {
    if (!mirrored) return value;
    ParamWord in = IntWord(value), out = in;
    MirrorMapSide7(out, in, 1.0f);
    return static_cast<int32_t>(out);
}

GroundPoint LinesmanSignalDirection(GroundPoint handOver) {
    return handOver.x < 0.0f ? GroundPoint{1.0f, 0.0f} : GroundPoint{-1.0f, 0.0f};
}

}  // namespace MotionUnit
