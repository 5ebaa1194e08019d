#include "ai/framework/Team.h"

#include "ai/framework/AiGame.h"
#include "ai/framework/MemMngr.h"
#include "ai/framework/TeamRole.h"

namespace Ai {

void* Team::operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
void Team::operator delete(void* p) { FreeOnAiHeap(p); }

Team::Team(Game* game, int32_t index) : m_pGame(game), m_index(index) {}

Team::~Team() { Release(); }

void Team::Init(int32_t playerCount) { m_playerCount = playerCount; }

void Team::Release() {
    if (m_pRole) {
        m_pRole->Exit();
        delete m_pRole;
        m_pRole = nullptr;
    }
}

void Team::OnStateChanged() {
    Release();
    m_pRole = m_pGame->CreateTeamRole(this);
    if (m_pRole) m_pRole->Enter();
}

void Team::SetPossessionState(int32_t state) {
    if (state == m_possessionState) return;
    m_previousPossessionState = m_possessionState;
    m_possessionState = state;
    ++m_reroles;
}

}  // namespace Ai
