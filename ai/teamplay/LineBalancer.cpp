// Stand-in until the line balancer lands: nobody changes line.
#include "ai/teamplay/TeamPhase.h"

namespace Ai {

void LineBalancer::Step() {}

}  // namespace Ai
