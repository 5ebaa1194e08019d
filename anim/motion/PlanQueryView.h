#pragma once
// A match plan seen through the queries' and builders' interface: the
// planners build their requests over it. The view reads the plan's own
// parameter record and runtime fields; the plan of a character named in the
// plan is viewed through a second view the first one keeps.
#include <cstdint>

#include "anim/motion/AnimationRequest.h"
#include "anim/motion/PlanQueries.h"

namespace MotionUnit {

class CServerSidePlan;

class CPlanQueryView : public IQueryPlan, public IRequestPlan {
public:
    explicit CPlanQueryView(CServerSidePlan& plan) : m_plan(plan) {}
    ~CPlanQueryView() override;
    CPlanQueryView(const CPlanQueryView&) = delete;
    CPlanQueryView& operator=(const CPlanQueryView&) = delete;

    bool HasParam(int32_t id) const override;
    bool GetIntParam(int32_t id, int32_t& out) const override;
    bool GetFloatParam(int32_t id, float& out) const override;
    float* VectorParam(int32_t id) override;
    IQueryPlan* CharacterPlan(int32_t id) override;
    const float* CharacterPosition(int32_t id) override;
    int32_t GetCharacterKind() const override;
    CMotionTrack* GetOwnTrack() override;
    MotionProfile* GetProfile() override;
    int32_t GetState() const override;
    CParamIdList* GetCurrentRequest() override;
    CParamIdList* GetWorkRequest() override;
    float GetReachDistance() const override { return m_reach; }
    void SetReachDistance(float distance) override { m_reach = distance; }
    float GetEndTime() const override;
    bool GetHandOver(int32_t forType, SMotionRecord& out, float& time) override;
    uint8_t GetSameRequestFlag() const override;
    uint8_t GetPlacementFlag() const override;
    uint8_t GetConstructionFlag() const override;
    int32_t GetVariation() const override;
    uint32_t GetPlanningFrame() const override;
    bool HasActiveNode() const override;
    bool GetContactPoint(float out[4]) override;
    bool GetStepPoint(float out[4]) override;
    void SetApproach(float travelTime, float heading, uint32_t flag) override;
    float GetApproachHeading() const override;
    uint32_t GetApproachFlag() const override;
    bool GetBallPosition(float out[4]) override;
    IRequestPlan* GetRequestPlan() override { return this; }
    IMotionGroups* GetGroups() override;

    // IRequestPlan: the character's ground position; no plan records.
    const float* GetPositionRecord() override;
    const float* GetTargetRecord(int32_t kind) override {
        (void)kind;
        return nullptr;
    }
    bool GetTargetValue(int32_t kind, float& value) override {
        (void)kind, (void)value;
        return false;
    }

    CServerSidePlan& Plan() { return m_plan; }

private:
    CServerSidePlan& m_plan;
    CPlanQueryView* m_pOther = nullptr;
    float m_position[4][4] = {};
    float m_ground[2] = {0.0f, 0.0f};
    float m_reach = 0.0f;
};

}  // namespace MotionUnit
