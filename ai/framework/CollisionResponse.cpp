/*
 * Moves an official clear of a character who has run into him, and ends itself soon after the last
 * contact. Start and Restart both flag the response as re-aimed, and Update turns that flag into a
 * fresh frame count before it counts towards the end. Kind 0 sends the official to a point worked
 * out by StepAside, while kind 1 submits a motion plan of its own and owns one reference to it.
 * That reference goes back when a newer plan replaces it, on Exit or on destruction.
 */
#include "ai/framework/CollisionResponse.h"

#include <cmath>

#include "ai/framework/MemMngr.h"
#include "anim/motion/ServerSidePlan.h"

namespace Ai {

namespace {
// Compared with squared lengths, so a vector counts as zero below a length of about 0.003.
constexpr float kStill = 0.00001f;
constexpr float kStepSpeed = 0.15f;
constexpr float kTurnSpeed = 0.65f;

Vector3 Ground(const Vector3& v) { return Vector3(v.x, 0.0f, v.z, 0.0f); }

Object* MakeResponse(void* owner) { return new EaCollisionResponse(static_cast<Extra*>(owner), 0); }
ClassRecord gResponseRecord(CLASS_EACOLLISIONRESPONSE, &MakeResponse);
}  // namespace

uint8_t* EaCollisionResponse::ms_pShared = nullptr;

EaCollisionResponse::EaCollisionResponse(Extra* official, int32_t kind) : ExtraAction(official), m_kind(kind) {
    if (const ClassRecord* record = Ai::GetClassRecord(CLASS_EACOLLISIONRESPONSE)) SetClassRecord(*record);
    if (!ms_pShared) {
        ms_pShared = static_cast<uint8_t*>(AllocateOnAiHeap(1));
        *ms_pShared = 0;
    }
}

EaCollisionResponse::~EaCollisionResponse() { ReleasePlan(); }

void EaCollisionResponse::FreeShared() {
    FreeOnAiHeap(ms_pShared);
    ms_pShared = nullptr;
}

// The member is cleared before the release, so a repeated call finds null and cannot give the same
// reference back twice.
void EaCollisionResponse::ReleasePlan() {
    if (MotionUnit::CServerSidePlan* plan = m_pPlan) {
        m_pPlan = nullptr;
        plan->Release();
    }
}

void EaCollisionResponse::Enter() { SetFlag(1); }

void EaCollisionResponse::Exit() {
    ReleasePlan();
    SetFlag(0);
    // A step aside ends standing.
    if (m_kind == 0)
        if (Extra* official = GetExtra()) official->RequestMotion(Extra::kStandMotion, 0);
}

// Example with a clearance of 0.8: the other runs along +z and the official stands 0.3 to his +x
// side. The first side vector is -x, so the offset is -0.3; both are flipped and the official
// moves 0.5 along +x.
Vector3 EaCollisionResponse::StepAside(const Vector3& position, const Vector3& other, const Vector3& otherVelocity) {
    const float clear = 2.0f * kBodyRadius;
    Vector3 d = Ground(position - other);
    const Vector3 v = Ground(otherVelocity);
    Vector3 target;
    if (v.LengthSquared() > kStill) {
        // Out of the other's path, on the side the official already is.
        const Vector3 along = v.Normalised();
        Vector3 side(-along.z, 0.0f, along.x, 0.0f);
        float offset = d.Dot(side);
        if (offset < 0.0f) {
            side = side * -1.0f;
            offset = -offset;
        }
        target = offset >= clear ? position : position + side * (clear - offset);
    } else {
        const float apart = d.Length();
        // Two bodies on the same spot give no direction to part in, so +x is taken; normalising a
        // zero vector would not give one.
        if (d.LengthSquared() <= kStill) d = Vector3(1.0f, 0.0f, 0.0f, 0.0f);
        target = apart >= clear ? position : other + d.Normalised() * clear;
    }
    return Vector3(target.x, position.y, target.z, 1.0f);
}

void EaCollisionResponse::Aim(Character* other) {
    Extra* official = GetExtra();
    if (!official || !other) return;
    if (m_kind == 0) {
        // Only a standing official is sent aside; one already moving keeps his motion, but the
        // contact is still noted below.
        if (Ground(official->GetDirection() * official->GetSpeed()).LengthSquared() <= kStill) {
            const Vector3 velocity = other->GetDirection() * other->GetSpeed();
            official->MoveTo(StepAside(official->GetPosition(), other->GetPosition(), velocity), 0.0f, kStepSpeed,
                             Extra::kStandMotion, 0);
        }
        official->SetNearestContact(other);
    }
}

int32_t EaCollisionResponse::Start(Character* other) {
    Extra* official = GetExtra();
    if (!official || !other) return 0;
    if (m_kind == 1) {
        // Turn the running motion a quarter turn away from the other.
        const MotionUnit::CServerSidePlan* running = official->GetMotionHandle();
        if (!running) return 0;
        int32_t motion = Extra::kStandMotion;
        running->GetParam(MotionUnit::kParamMotionId, motion);
        const Vector3 away = Ground(official->GetPosition() - other->GetPosition());
        const Vector3 heading = Ground(official->GetDirection());
        Vector3 turn(-heading.z, 0.0f, heading.x, 0.0f);
        // Of the two quarter turns the one pointing away from the other is kept. Heading +z gives
        // -x first; with the other on the -x side that is flipped to +x.
        if (turn.Dot(away) < 0.0f) turn = turn * -1.0f;
        if (turn.LengthSquared() <= kStill) turn = away.LengthSquared() > kStill ? away.Normalised() : Vector3(1.0f, 0.0f, 0.0f, 0.0f);
        MotionUnit::CServerSidePlan* plan = MotionUnit::CreateServerSidePlan();
        plan->SetParam(MotionUnit::kParamPlanType, MotionUnit::kPlanMovement);
        plan->SetCharacterParam(MotionUnit::kParamCharacter, official);
        plan->SetParam(MotionUnit::kParamMotionId, motion);
        plan->SetFloatParam(MotionUnit::kParamSpeedFactor, kTurnSpeed);
        // A movement without a target moves in place along this direction.
        plan->SetVectorParam(MotionUnit::kParamBallFirst, turn);
        // The reference is taken before planning, so the failure path and ReleasePlan each give
        // back exactly one. The old plan is dropped only once the new one is submitted, so a
        // failure leaves it in place.
        plan->AddReference();
        if (!plan->Plan() || !plan->Submit()) {
            plan->Release();
            return 0;
        }
        ReleasePlan();
        m_pPlan = plan;
    } else {
        Aim(other);
    }
    m_reaimed = 1;
    return 1;
}

// Aim does nothing for kind 1, so a repeat only extends that response's life and its plan keeps
// the first direction.
void EaCollisionResponse::Restart(Character* other) {
    Aim(other);
    m_reaimed = 1;
}

// The first update after an aim only zeroes the count; the fourth one after that finishes the
// response, unless a new contact comes first.
void EaCollisionResponse::Update() {
    if (m_reaimed) {
        m_reaimed = 0;
        m_frames = 0;
        return;
    }
    if (++m_frames >= kFramesToLive) Finish();
}

}  // namespace Ai
