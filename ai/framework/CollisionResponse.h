#pragma once
// An official's response when a character collides with him: kind 0 steps
// aside from a standing start, kind 1 turns his running motion away. A
// response lives until four frames after it was last re-aimed at the
// colliding character.
#include <cstdint>

#include "ai/framework/Officials.h"

namespace Ai {

class EaCollisionResponse : public ExtraAction {
public:
    // The body radius each character keeps clear of the other.
    static constexpr float kBodyRadius = 0.4f;
    static constexpr uint32_t kFramesToLive = 4;

    EaCollisionResponse(Extra* official, int32_t kind);
    ~EaCollisionResponse() override;

    void Enter() override;
    void Exit() override;
    void Update() override;
    // Sets the response up against the other character; 0 when it cannot.
    int32_t Start(Character* other);
    // The same collision again: the response is aimed anew.
    void Restart(Character* other);

    int32_t GetKind() const { return m_kind; }
    bool IsReaimed() const { return m_reaimed != 0; }
    uint32_t GetFrameCount() const { return m_frames; }
    MotionUnit::CServerSidePlan* GetPlan() const { return m_pPlan; }

    // Where an official standing at position steps to keep clear of the
    // other character at other (moving with otherVelocity): out of the
    // other's path, 2 body radii from him.
    static Vector3 StepAside(const Vector3& position, const Vector3& other, const Vector3& otherVelocity);

    // The one-byte block the first response of a match makes; freed at the
    // match's end.
    static uint8_t* GetShared() { return ms_pShared; }
    static void FreeShared();

private:
    void Aim(Character* other);
    void ReleasePlan();

    MotionUnit::CServerSidePlan* m_pPlan = nullptr;
    int32_t m_kind;
    int32_t m_reaimed = 0;
    uint32_t m_frames = 0;
    static uint8_t* ms_pShared;
};

}  // namespace Ai
