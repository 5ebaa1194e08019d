#include "ai/framework/MatchStandIns.h"

#include "ai/framework/AiGame.h"
#include "ai/framework/MemMngr.h"
#include "ai/framework/Team.h"
#include "data/MatchData.h"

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

void ControllerManager::Init() {
    Game* game = Game::m_pInstance;
    for (int32_t pad = 0; pad < kPadCount; ++pad) {
        if (m_controllers[pad]) continue;
        const int32_t code = gMatchData.GetControllerSide(pad);
        const int32_t side = code == MatchData::kSideHome ? 0 : code == MatchData::kSideAway ? 1 : -1;
        Team* team = side >= 0 && game ? game->GetTeam(side) : nullptr;
        if (!team) continue;
        m_controllers[pad] = new Controller(pad);
        team->AddController(m_controllers[pad]);
    }
}

ControllerManager::~ControllerManager() {
    for (Controller*& controller : m_controllers) {
        if (!controller) continue;
        if (Team* team = controller->GetTeam()) team->RemoveController(controller);
        delete controller;
        controller = nullptr;
    }
}

}  // namespace Ai
