#include "ai/ballplay/PassAssessmentLink.h"

#include "ai/ballplay/BallUserTactics.h"
#include "ai/ballplay/PaPass.h"
#include "ai/ballplay/PassAssessment.h"
#include "ai/framework/Player.h"

namespace Ai {

// The receiver's option of the pass target assessment, seen through the
// passer's picture (his ball-use context) when he has one. The assessment's
// power is a lead in seconds, not the pass's strength: it takes the pass's
// own time to contact.
bool AssessPassTarget(PaPass& pass, Player* receiver, float power, PassAssessment*& out, Vector3& target) {
    (void)power;
    out = nullptr;
    if (!receiver) return false;
    Player* passer = pass.GetPlayer();
    auto* context = passer ? static_cast<BallUserTactics*>(passer->GetBallUserContext()) : nullptr;
    PassAssessment* assessment = PassAssessment::CreateFor(&pass, receiver, context, -1.0f);
    const PassOption* option = assessment->GetReceiverOption();
    if (!option) {
        delete assessment;
        return false;
    }
    target = option->target;
    target.w = 1.0f;
    out = assessment;
    return true;
}

void DestroyPassAssessment(PassAssessment* assessment) { delete assessment; }

}  // namespace Ai
