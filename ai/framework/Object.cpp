#include "ai/framework/Object.h"

#include "ai/framework/MemMngr.h"
#include "core/CrashScreen.h"

namespace Ai {

void* Object::operator new(size_t bytes) {
    // Outside a match there is no AI heap, and no AI object may exist.
    if (!MemMngr::m_pInstance) FatalErrorScreen("AI object made with no AI heap");
    if (bytes > MemMngr::kMaxHeapBytes) FatalErrorScreen("Out of AI Memory");
    return MemMngr::m_pInstance->Allocate(uint32_t(bytes));
}

void Object::operator delete(void* p) {
    if (!p) return;
    if (!MemMngr::m_pInstance) FatalErrorScreen("AI object released with no AI heap");
    MemMngr::m_pInstance->Free(p);
}

}  // namespace Ai
