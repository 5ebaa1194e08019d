#pragma once
// A character of the plan manager's table that keeps what it is told: the
// planners' tests move him through the plans they choose.
#include "anim/motion/MotionCharacter.h"
#include "anim/motion/PlanCharacter.h"
#include "anim/motion/ServerSidePlan.h"

namespace test {

// A character of the plan manager's table that keeps what it is told.
class Walker : public MotionUnit::CPlanCharacter {
public:
    void SetMotionResult(const Vector3& p, const Vector3&, const Vector3& v, const Vector3&) override {
        position = p, velocity = v;
    }
    void SetMotionHandle(MotionUnit::CServerSidePlan* plan) override {
        if (plan != nullptr) plan->AddReference();
        if (handle != nullptr) handle->Release();
        handle = plan;
    }
    MotionUnit::CServerSidePlan* GetMotionHandle() const override { return handle; }
    void OnMotionEnded(int32_t how) override {
        if (how == 0) ++motionEnded;
    }
    bool IsMotionLocked() const override { return false; }
    int32_t GetTeamValue() const override { return 0; }
    void GetSpeedValues(float& a, float& b) const override { a = speeds[0], b = speeds[1]; }
    bool GetPlanPlayerData(MotionUnit::SPlanPlayerData& out) const override {
        if (!player) return false;
        out.height = 178;
        out.abilities[0] = out.abilities[1] = out.abilities[2] = out.abilities[3] = 50;
        out.skillVarianceUpper = 3.0f;
        out.skillVarianceLower = -4.0f;
        return true;
    }
    AiAnimEntity* GetPlanAnimEntity() const override { return nullptr; }
    int32_t GetCollisionFlag() const override { return 0; }
    int32_t GetAiClassId() const override { return classId >= 0 ? classId : player ? kPlayerClassId : 0; }
    int32_t GetCollisionPriorityCategory() override { return 0; }
    uint32_t GetActivityFlags() const override { return 0; }
    Vector3 GetAiPosition() const override { return position; }
    float GetReachRadiusSq() const override { return 0.2f; }
    MotionUnit::SMotionRecord* GetMotionRecord() override { return &record; }
    void OnKeepAway() override {}
    void OnKeepOutEdge(int32_t, const MotionUnit::SKeepOutEdge[4], int32_t, int32_t) override {}
    void OnContactPlaced(const float[4], float) override {}

    MotionUnit::CServerSidePlan* handle = nullptr;
    MotionUnit::SMotionRecord record;
    Vector3 position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 velocity{0.0f, 0.0f, 0.0f, 1.0f};
    float speeds[2] = {5.0f, 3.0f};
    bool player = true;
    // Times he was told his motion reached its end.
    int32_t motionEnded = 0;
    // An AI class other than a player's or none (10: a linesman); -1 keeps those.
    int32_t classId = -1;
};

}  // namespace test
