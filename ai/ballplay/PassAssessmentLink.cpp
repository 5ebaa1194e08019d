/*
 * Builds a PassAssessment for a pass and its receiver, or moves an existing one to a new origin
 * and aim point, and takes the receiver's option from it as the target point. An assessment handed
 * out by AssessPassTarget stays allocated until DestroyPassAssessment deletes it.
 */
#include "ai/ballplay/PassAssessmentLink.h"

#include "ai/ballplay/BallUserTactics.h"
#include "ai/ballplay/PaPass.h"
#include "ai/ballplay/PassAssessment.h"
#include "ai/framework/Player.h"

namespace Ai {

bool AssessPassTarget(PaPass& pass, Player* receiver, float power, PassAssessment*& out, Vector3& target) {
    out = nullptr;
    Player* passer = pass.GetPlayer();
    if (!receiver || !passer) return false;
    auto* context = static_cast<BallUserTactics*>(passer->GetBallUserContext());
    // The power is the lead the receiver has before the ball is played:
    // the pass's own (its time to contact).
    (void)power;
    PassAssessment* assessment = PassAssessment::CreateFor(&pass, receiver, context, -1.0f);
    if (!assessment) return false;
    const PassOption* option = assessment->GetReceiverOption();
    if (!option) {
        // Nothing is handed out without an option, so the assessment is freed here and out stays
        // null.
        delete assessment;
        return false;
    }
    target = option->target;
    target.w = 1.0f;
    out = assessment;
    return true;
}

bool ReassessPassTarget(PassAssessment& assessment, const Vector3& origin, const Vector3& aimPoint, Vector3& target) {
    assessment.Retarget(origin, aimPoint, -1.0f);
    // The option is read only after this update; when there is none, target keeps its old value.
    assessment.Update();
    const PassOption* option = assessment.GetReceiverOption();
    if (!option) return false;
    target = option->target;
    target.w = 1.0f;
    return true;
}

void DestroyPassAssessment(PassAssessment* assessment) { delete assessment; }

}  // namespace Ai
