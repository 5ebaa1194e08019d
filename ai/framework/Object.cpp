/*
 * Sends creation and deletion of AI objects to the AI heap.
 */
#include "ai/framework/Object.h"

#include "ai/framework/MemMngr.h"

namespace Ai {

void* Object::operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }

void Object::operator delete(void* p) { FreeOnAiHeap(p); }

}  // namespace Ai
