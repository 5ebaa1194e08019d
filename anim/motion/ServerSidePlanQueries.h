#pragma once
// A match plan as the queries and the request builders read it: the plan's
// query slots and planners wrap the plan in one of these for the duration
// of a call (it holds no reference).
#include <cstdint>

#include "anim/motion/PlanQueries.h"

namespace MotionUnit {

class CServerSidePlan;

class CServerSidePlanQuery : public IQueryPlan {
public:
    explicit CServerSidePlanQuery(CServerSidePlan& plan) : m_plan(plan) {}
    ~CServerSidePlanQuery() override;
    CServerSidePlanQuery(const CServerSidePlanQuery&) = delete;
    CServerSidePlanQuery& operator=(const CServerSidePlanQuery&) = delete;

    bool HasParam(int32_t id) const override;
    bool GetIntParam(int32_t id, int32_t& out) const override;
    bool GetFloatParam(int32_t id, float& out) const override;
    float* VectorParam(int32_t id) override;
    IQueryPlan* CharacterPlan(int32_t id) override;
    const float* CharacterPosition(int32_t id) override;
    // Officials by their AI class (8 and 9 referee, 10 linesman); a player
    // whose plan asks for the keeper's stance (motion id 4) is a keeper.
    int32_t GetCharacterKind() const override;
    CMotionTrack* GetOwnTrack() override;
    MotionProfile* GetProfile() override;
    int32_t GetState() const override;
    // The current work record's request.
    CParamIdList* GetCurrentRequest() override;
    CParamIdList* GetWorkRequest() override;
    // The current work record's.
    float GetReachDistance() const override;
    void SetReachDistance(float d) override;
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
    IRequestPlan* GetRequestPlan() override { return nullptr; }
    IMotionGroups* GetGroups() override;

private:
    CServerSidePlan& m_plan;
    CServerSidePlanQuery* m_others[4] = {};
};

}  // namespace MotionUnit
