#include "scene/GoalNetEntity.h"

namespace {
// The program's nets, newest first. Nets are few and live as long as their
// stadium, so a plain intrusive list does.
GoalNetEntity* gFirstNet = nullptr;
int32_t gNetCount = 0;
}  // namespace

GoalNetEntity::GoalNetEntity() : m_pNext(gFirstNet) {
    gFirstNet = this;
    ++gNetCount;
}

GoalNetEntity::~GoalNetEntity() {
    for (GoalNetEntity** link = &gFirstNet; *link; link = &(*link)->m_pNext) {
        if (*link == this) {
            *link = m_pNext;
            --gNetCount;
            break;
        }
    }
}

void GoalNetEntity::ResetAllNets() {
    for (GoalNetEntity* net = gFirstNet; net; net = net->m_pNext) net->Reset();
}

int32_t GoalNetEntity::GetNetCount() { return gNetCount; }
