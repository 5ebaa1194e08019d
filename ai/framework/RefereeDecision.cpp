#include "ai/framework/RefereeDecision.h"

#include "ai/framework/AiGame.h"
#include "ai/framework/MemMngr.h"

namespace Ai {

void* RefereeDecision::operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
void RefereeDecision::operator delete(void* p) { FreeOnAiHeap(p); }

RefereeDecision::RefereeDecision(int32_t kind) : m_kind(kind) {
    if (Game::m_pInstance) {
        const BallVec p = Game::m_pInstance->GetBall().GetPhysics().GetPosition();
        m_position = Vector3(p.x, p.y, p.z, p.w);
    }
}

DecisionList* DecisionList::m_pInstance = nullptr;

void* DecisionList::operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
void DecisionList::operator delete(void* p) { FreeOnAiHeap(p); }

void DecisionList::Create() {
    Destroy();
    m_pInstance = new DecisionList;
}

void DecisionList::Destroy() {
    delete m_pInstance;
    m_pInstance = nullptr;
}

void DecisionList::Add(RefereeDecision* decision) {
    if (!decision) return;
    // A second decision on the same incident, or one the full list cannot
    // hold, would never be judged: it goes at once.
    if (HasPending(decision->GetKind()) || m_count == kCapacity) {
        delete decision;
        return;
    }
    m_pDecisions[m_count++] = decision;
}

void DecisionList::Process() {}

void DecisionList::Reset() {
    for (int32_t i = 0; i < m_count; ++i) {
        delete m_pDecisions[i];
        m_pDecisions[i] = nullptr;
    }
    m_count = 0;
}

void DecisionList::OnStateChanged(int32_t previousId, int32_t newId) {
    (void)newId;
    const ClassRecord* left = GetClassRecord(previousId);
    if (left && (left->IsA(CLASS_GSNORMALPLAY) || left->IsA(CLASS_GSPENALTYSHOOTOUT))) Reset();
}

bool DecisionList::HasPending(int32_t kind) const {
    for (int32_t i = 0; i < m_count; ++i)
        if (m_pDecisions[i]->GetKind() == kind) return true;
    return false;
}

}  // namespace Ai
