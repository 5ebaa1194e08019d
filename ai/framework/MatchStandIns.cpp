/*
 * Keeps the one MatchPoints and the one ControllerManager, both allocated on the AI heap. Create
 * needs that heap to exist and first destroys an earlier instance, so a repeated call starts
 * afresh. Destroy must come before the heap goes away.
 */
#include "ai/framework/MatchStandIns.h"

#include "ai/framework/MemMngr.h"

namespace Ai {

MatchPoints* MatchPoints::m_pInstance = nullptr;
void* MatchPoints::operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
void MatchPoints::operator delete(void* p) { FreeOnAiHeap(p); }
void MatchPoints::Create() {
    Destroy();
    m_pInstance = new MatchPoints;
}
void MatchPoints::Destroy() {
    delete m_pInstance;
    m_pInstance = nullptr;
}

ControllerManager* ControllerManager::m_pInstance = nullptr;
void* ControllerManager::operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
void ControllerManager::operator delete(void* p) { FreeOnAiHeap(p); }
void ControllerManager::Create() {
    Destroy();
    m_pInstance = new ControllerManager;
}
void ControllerManager::Destroy() {
    delete m_pInstance;
    m_pInstance = nullptr;
}

}  // namespace Ai
