#pragma once
// Stand-ins for the motion track and the motion state, holding only what the
// motion templates and instances read of them until the track lands: the
// wanted speed, the body scale of the tuning profile, the movement vector and
// the state's kind.
#include <cstdint>

#include "anim/motion/MotionVector.h"

namespace MotionUnit {

class CMotionTrack {
public:
    float GetWantedSpeed() const { return wantedSpeed; }
    float GetBodyScale() const { return bodyScale; }
    // The character's movement in metres per second (ground order z, x).
    const MotionVector& GetMovement() const { return movement; }

    float wantedSpeed = 0.0f;
    float bodyScale = 1.0f;
    MotionVector movement{0.0f, 0.0f, 0.0f, 0.0f};
};

class CMotionState {
public:
    virtual ~CMotionState() = default;
    // 2 for a step-sequence state, 1 for a root-motion state.
    virtual int32_t GetStateKind() const { return stateKind; }
    float GetBodyScale() const { return bodyScale; }

    int32_t stateKind = 1;
    float bodyScale = 1.0f;
};

}  // namespace MotionUnit
