#include "ai/ballplay/PassAssessmentLink.h"

#include "ai/ballplay/PaPass.h"
#include "ai/framework/Player.h"

namespace Ai {

// Until the assessment of the reachable rim is in, the receiver is met
// where he runs to: his position led by his velocity over the ball's
// flight at a pass's mean speed.
bool AssessPassTarget(PaPass& pass, Player* receiver, float power, PassAssessment*& out, Vector3& target) {
    (void)power;
    out = nullptr;
    if (!receiver) return false;
    constexpr float kMeanSpeed = 15.0f;
    const Vector3 from = pass.GetOrigin();
    Vector3 at = receiver->GetPosition();
    Vector3 run = receiver->GetDirection() * receiver->GetSpeed();
    run.y = 0.0f;
    run.w = 0.0f;
    Vector3 gap = at - from;
    gap.y = 0.0f;
    const float lead = gap.Length() / kMeanSpeed;
    target = at + run * lead;
    target.w = 1.0f;
    return true;
}

void DestroyPassAssessment(PassAssessment* assessment) { (void)assessment; }

}  // namespace Ai
