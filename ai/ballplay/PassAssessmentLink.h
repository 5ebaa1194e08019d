#pragma once
// Where a pass meets its receiver: the pass target assessment's answer for
// the pass, its receiver and power, as the pass set-ups ask for it.
#include "core/Vector3.h"

namespace Ai {

class PaPass;
class PassAssessment;
class Player;

// The receiver's target for the pass; the assessment made for it (owned by
// the pass) in out, when one was made. False when no target is found.
bool AssessPassTarget(PaPass& pass, Player* receiver, float power, PassAssessment*& out, Vector3& target);
void DestroyPassAssessment(PassAssessment* assessment);

}  // namespace Ai
