#include "ai/framework/MatchStandIns.h"

#include "ai/framework/MemMngr.h"

namespace Ai {

void* Controller::operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
void Controller::operator delete(void* p) { FreeOnAiHeap(p); }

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
