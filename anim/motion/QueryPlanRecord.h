#pragma once
// A motion plan as plain fields: the parameter record and the runtime
// values the queries and builders read. The motion sandbox builds the
// requests of its scripted plans on it, and the tests use it to set up a
// plan in any state; the match's plans answer from their own fields.
#include <cstdint>

#include "anim/motion/MotionCharacter.h"
#include "anim/motion/PlanQueries.h"

namespace MotionUnit {

class CQueryPlanRecord : public IQueryPlan {
public:
    static constexpr int32_t kParamCount = 58;

    void SetInt(int32_t id, int32_t value);
    void SetFloat(int32_t id, float value);
    // A vector parameter 25-32 as a 3-D point (w 1).
    void SetVector(int32_t id, float x, float y, float z);
    // Marks the parameter present without a value (ids 8, 33-36).
    void Mark(int32_t id);
    void Clear(int32_t id);

    bool HasParam(int32_t id) const override;
    bool GetIntParam(int32_t id, int32_t& out) const override;
    bool GetFloatParam(int32_t id, float& out) const override;
    float* VectorParam(int32_t id) override;
    IQueryPlan* CharacterPlan(int32_t id) override;
    const float* CharacterPosition(int32_t id) override;
    int32_t GetCharacterKind() const override { return characterKind; }
    CMotionTrack* GetOwnTrack() override { return track; }
    MotionProfile* GetProfile() override { return profile; }
    int32_t GetState() const override { return state; }
    CParamIdList* GetCurrentRequest() override { return currentRequest; }
    CParamIdList* GetWorkRequest() override { return workRequest; }
    float GetReachDistance() const override { return reachDistance; }
    void SetReachDistance(float d) override { reachDistance = d; }
    float GetEndTime() const override { return endTime; }
    bool GetHandOver(int32_t forType, SMotionRecord& out, float& time) override;
    uint8_t GetSameRequestFlag() const override { return sameRequest; }
    uint8_t GetPlacementFlag() const override { return placement; }
    uint8_t GetConstructionFlag() const override { return 1; }
    int32_t GetVariation() const override { return variation; }
    uint32_t GetPlanningFrame() const override { return planningFrame; }
    bool HasActiveNode() const override { return activeNode; }
    bool GetContactPoint(float out[4]) override;
    bool GetStepPoint(float out[4]) override;
    void SetApproach(float travelTime, float heading, uint32_t flag) override;
    float GetApproachHeading() const override { return approachHeading; }
    uint32_t GetApproachFlag() const override { return approachFlag; }
    bool GetBallPosition(float out[4]) override;
    IRequestPlan* GetRequestPlan() override { return nullptr; }
    IMotionGroups* GetGroups() override { return groups; }

    // The characters of parameters 33-36 (index id - 33): their current
    // plans and positions.
    IQueryPlan* characterPlans[4] = {};
    const float* characterPositions[4] = {};
    int32_t characterKind = kOutfield;
    CMotionTrack* track = nullptr;
    MotionProfile* profile = nullptr;
    int32_t state = 0;
    CParamIdList* currentRequest = nullptr;
    CParamIdList* workRequest = nullptr;
    float reachDistance = 0.0f;
    float endTime = 0.0f;
    // The hand-over this plan offers its successor (from the track's record
    // when not given).
    bool hasHandOver = false;
    SMotionRecord handOver;
    uint8_t sameRequest = 0;
    uint8_t placement = 0;
    int32_t variation = 0;
    uint32_t planningFrame = 0;
    bool activeNode = false;
    bool hasContactPoint = false;
    float contactPoint[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    bool hasStepPoint = false;
    float stepPoint[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float travelTime = 0.0f;
    float approachHeading = 0.0f;
    uint32_t approachFlag = 0;
    bool hasBall = false;
    float ball[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    IMotionGroups* groups = nullptr;

private:
    uint64_t m_present = 0;
    int32_t m_ints[kParamCount] = {};
    float m_floats[kParamCount] = {};
    float m_vectors[8][4] = {};
};

}  // namespace MotionUnit
