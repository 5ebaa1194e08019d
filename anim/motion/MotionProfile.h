#pragma once
// A character's tuning profile: how fast he turns, speeds up and slows down,
// his top speed and his body scale. Plan preparation computes it; motion
// states and the track share it by reference count (the count is the first
// word). Every motion instance reads the body scale through the track.
#include <cstddef>
#include <cstdint>

namespace MotionUnit {

class MotionProfile {
public:
    // A profile with no holders and a body scale of 1; general heap.
    static MotionProfile* Create();
    virtual ~MotionProfile() = default;

    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    void AddReference() { ++references; }
    // Drops one reference; the last one destroys the profile.
    static void Release(MotionProfile* profile);

    int32_t references = 0;
    float turnValue = 0.0f;
    float acceleration = 0.0f;
    float topSpeed = 0.0f;
    float deceleration = 0.0f;
    float accelerationAgain = 0.0f;
    float bodyScale = 1.0f;
    uint32_t frame = 0;
};

}  // namespace MotionUnit
