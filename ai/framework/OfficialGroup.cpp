#include "ai/framework/OfficialGroup.h"

#include "ai/framework/MemMngr.h"
#include "data/MatchData.h"

namespace Ai {

void* OfficialGroup::operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
void OfficialGroup::operator delete(void* p) { FreeOnAiHeap(p); }

bool MatchHasOfficials() { return gMatchData.lastSwitch != 0; }

}  // namespace Ai
