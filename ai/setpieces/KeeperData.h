#pragma once
// What the goalkeeper keeps for the match. Stand-in until goalkeeping lands.
#include <cstddef>
#include <cstdint>

#include "ai/framework/MemMngr.h"

namespace Ai {

class KeeperData {
public:
    static void* operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
    static void operator delete(void* p) { FreeOnAiHeap(p); }
    int32_t m_rushOut = 0;
};

}  // namespace Ai
