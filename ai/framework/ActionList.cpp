/*
 * Keeps player actions newest first in one array from the AI heap, taking a reference on entry and
 * giving it back when an action falls off the end or the list is cleared.
 */
#include "ai/framework/ActionList.h"

#include <cstring>

#include "ai/framework/MemMngr.h"
#include "ai/framework/PlayerAction.h"
#include "core/CrashScreen.h"

namespace Ai {

ActionList::ActionList(int32_t capacity) : m_capacity(capacity) {
    if (!MemMngr::m_pInstance) FatalErrorScreen("AI action list made with no AI heap");
    // One spare entry past the capacity, as the array has always had.
    const uint32_t bytes = uint32_t(capacity + 1) * uint32_t(sizeof(PlayerAction*));
    m_pActions = static_cast<PlayerAction**>(MemMngr::m_pInstance->Allocate(bytes));
    std::memset(static_cast<void*>(m_pActions), 0, bytes);
}

ActionList::~ActionList() {
    if (!m_pActions) return;
    Clear();
    MemMngr::m_pInstance->Free(m_pActions);
    m_pActions = nullptr;
}

// With capacity 3 and C, B, A in the list, pushing D releases A, shifts two entries and leaves D,
// C, B. The shift starts at the far end so that no entry is overwritten before it has moved.
void ActionList::Push(PlayerAction* action) {
    if (m_count == m_capacity) m_pActions[m_capacity - 1]->ReleaseReference();
    const int32_t moved = m_count < m_capacity - 1 ? m_count : m_capacity - 1;
    for (int32_t i = moved; i > 0; --i) m_pActions[i] = m_pActions[i - 1];
    m_pActions[0] = action;
    action->AddReference();
    if (m_count < m_capacity) ++m_count;
    ++m_pushes;
}

int32_t ActionList::FindByClass(int32_t id) const {
    if (m_count == 0) return m_count;
    const ClassRecord* record = GetClassRecord(id);
    // An id without a class record falls back to the null record, so there is always a record to
    // ask.
    if (!(record ? *record : GetNullClassRecord()).IsA(CLASS_PLAYERACTION)) return m_count;
    for (int32_t i = 0; i < m_count; ++i)
        if (m_pActions[i]->IsA(id)) return i;
    return m_count;
}

void ActionList::Clear() {
    for (int32_t i = 0; i < m_count; ++i) m_pActions[i]->ReleaseReference();
    std::memset(static_cast<void*>(m_pActions), 0, size_t(m_capacity) * sizeof(PlayerAction*));
    m_count = 0;
}

}  // namespace Ai
