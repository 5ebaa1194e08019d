// The trajectory base's heap and count until the ball trajectories land.
#include "ai/ballplay/BallTrajectory.h"
#include "ai/framework/MemMngr.h"

namespace Ai {

void* Trajectory::operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
void Trajectory::operator delete(void* p) { FreeOnAiHeap(p); }

void Trajectory::ReleaseReference() {
    if (--m_references <= 0) delete this;
}

}  // namespace Ai
