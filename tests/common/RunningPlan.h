#pragma once
// A movement plan a test holds itself and hands to a character as his
// current plan: it answers a fixed speed (motion value 5) and lends its own
// track to the plan that follows it, so that the AI's next plans still start.
// It lives on the test's stack: two references of its own keep the motion
// unit from destroying it, and it lets go of the character when it goes.
// Declare it after the match harness so that it goes first.
#include "ai/framework/Character.h"
#include "anim/motion/MotionTrack.h"
#include "anim/motion/ServerSidePlan.h"

namespace test {

struct RunningPlan : MotionUnit::CServerSidePlan {
    RunningPlan(Ai::Character* character, float speed) : m_pCharacter(character), m_speed(speed) {
        AddReference();
        AddReference();
        SetParam(MotionUnit::kParamPlanType, MotionUnit::kPlanMovement);
        SetCharacterParam(MotionUnit::kParamCharacter, character);
        track = new MotionUnit::CMotionTrack;
        ownsTrack = 1;
        track->SetPlanRecord(character->GetMotionRecord());
    }
    ~RunningPlan() override {
        if (m_pCharacter->GetMotionHandle() == this) m_pCharacter->SetMotionHandle(nullptr);
    }
    // Makes it the character's current plan.
    void Run() { m_pCharacter->SetMotionHandle(this); }

    int32_t GetMotionValue(int32_t id, float& out, int32_t argument, float time) override {
        (void)argument, (void)time;
        if (id != 5) return 0;
        out = m_speed;
        return 1;
    }

    Ai::Character* m_pCharacter;
    float m_speed;
};

}  // namespace test
