#include "ai/framework/OfficialGroup.h"

#include "ai/framework/MemMngr.h"
#include "data/MatchData.h"

namespace Ai {

void* OfficialGroup::operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
void OfficialGroup::operator delete(void* p) { FreeOnAiHeap(p); }

bool MatchHasOfficials() { return gMatchData.lastSwitch != 0; }

void OfficialGroup::RefereeSignal(int32_t code, int32_t subCode, const Vector3& position, int32_t end) {
    m_referee = Signal{code, subCode, position, end, -1};
    ++m_signals;
}

void OfficialGroup::LinesmanSignal(int32_t code, const Vector3& position, int32_t end) {
    const bool first = code == 3 ? position.z > 0.0f : position.x > 0.0f;
    m_linesman = Signal{code, -1, position, end, first ? 0 : 1};
    ++m_signals;
}

}  // namespace Ai
