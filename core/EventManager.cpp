/*
 * Keeps a fixed row of handler records for each event id, filled from the front, and calls them
 * synchronously on emission. Connecting takes two steps: GetNextHandler lends the first unused
 * record, the caller fills it, and InternalConnect commits it by raising the count. Disconnecting
 * closes the gap at once unless the id is being emitted; then the record is only cleared, and the
 * outermost emission compacts the row when it ends.
 */
#include "core/EventManager.h"

#include "core/CrashScreen.h"

constinit EventManager EventManager::ms_instance;

namespace {

bool IsCleared(const EventManager::EventHandler& h) { return h.function == nullptr && !h.hasMember; }

}  // namespace

bool EventManager::EventHandler::Matches(const EventHandler& other) const {
    if (function != nullptr) return function == other.function;
    // All kMemberBytes are compared, even for a shorter pointer. That works because
    // InternalCreateHandler blanks the record before copying, so the unused tail is zero on both
    // sides.
    return hasMember && other.hasMember && object == other.object && invoke == other.invoke &&
           std::memcmp(member, other.member, kMemberBytes) == 0;
}

void EventManager::EventHandler::InternalCreateHandler(EventHandler& handler, void* object, const void* memberBytes,
                                                       unsigned memberSize, Invoke invoke) {
    handler = EventHandler{};
    handler.object = object;
    std::memcpy(handler.member, memberBytes, memberSize);
    handler.hasMember = true;
    handler.invoke = invoke;
}

void EventManager::EventHandler::CreateFunctionHandler(EventHandler& handler, Function function, Invoke invoke) {
    handler = EventHandler{};
    handler.function = function;
    handler.invoke = invoke;
}

void EventManager::Open() {
    Reset();
    m_open = 1;
}

// Leaves m_emitDepth alone, so an emission that is still running counts back to 0 correctly; it
// finds its remaining records blank and skips them.
void EventManager::Reset() {
    m_lastId = 255;
    for (int id = 0; id < kMaxEventTypes; ++id) {
        m_count[id] = 0;
        m_needsCompact[id] = false;
        for (EventHandler& h : m_handlers[id]) h = EventHandler{};
    }
}

int EventManager::TakeNextId() {
    // The sum wraps in eight bits: 255 + 1 gives id 0 for the first type. After id 31 the next is
    // 32, which stops the program.
    uint8_t next = static_cast<uint8_t>(m_lastId + 1);
    if (next >= kMaxEventTypes) FatalErrorf("EventManager: more than %d event types", kMaxEventTypes);
    m_lastId = next;
    return next;
}

void EventManager::CheckId(int id, const char* operation) const {
    if (id < 0 || id >= kMaxEventTypes) FatalErrorf("EventManager: %s of event id %d", operation, id);
}

EventManager::EventHandler& EventManager::GetNextHandler(int id) {
    CheckId(id, "connection");
    // Records cleared during a running emission still count here until the row is compacted.
    if (m_count[id] >= kMaxHandlersPerEvent)
        FatalErrorf("EventManager: more than %d handlers for event id %d", kMaxHandlersPerEvent, id);
    return m_handlers[id][m_count[id]];
}

int EventManager::InternalConnect(EventHandler& handler, int id) {
    CheckId(id, "connection");
    // The record must be the one GetNextHandler gave out; anything else would
    // leave a gap or overwrite a live handler.
    if (&handler != &m_handlers[id][m_count[id]])
        FatalErrorf("EventManager: connection of event id %d with a record not from GetNextHandler", id);
    ++m_count[id];
    return HandlerCount(id);
}

int EventManager::InternalDisconnect(const EventHandler& handler, int id) {
    CheckId(id, "disconnection");
    EventHandler* records = m_handlers[id];
    for (int i = 0; i < m_count[id]; ++i) {
        if (!records[i].IsLive() || !records[i].Matches(handler)) continue;
        records[i] = EventHandler{};
        // While the id is being emitted the records must keep their places:
        // the emission walks them by index.
        if (m_emitDepth[id] > 0) {
            m_needsCompact[id] = true;
        } else {
            // Shifting keeps connection order: with three records, removing index 0 moves 1 and 2
            // down and blanks index 2.
            for (int j = i + 1; j < m_count[id]; ++j) records[j - 1] = records[j];
            records[--m_count[id]] = EventHandler{};
        }
        // A handler connected twice needs two disconnections.
        break;
    }
    return HandlerCount(id);
}

void EventManager::InternalEmit(int id, const void* payload) {
    CheckId(id, "emission");
    // Handlers connected by a handler of this emission are first called by
    // the next one; handlers disconnected before their turn are not called.
    const int count = m_count[id];
    ++m_emitDepth[id];
    for (int i = 0; i < count; ++i) {
        const EventHandler& h = m_handlers[id][i];
        if (h.IsLive()) h.invoke(h, payload);
    }
    // A handler may emit the same id again. Only the outermost emission compacts, since moving
    // records earlier would shift them under the outer loop's index.
    if (--m_emitDepth[id] == 0 && m_needsCompact[id]) Compact(id);
}

void EventManager::Compact(int id) {
    EventHandler* records = m_handlers[id];
    int kept = 0;
    for (int i = 0; i < m_count[id]; ++i) {
        if (IsCleared(records[i])) continue;
        if (kept != i) records[kept] = records[i];
        ++kept;
    }
    for (int i = kept; i < m_count[id]; ++i) records[i] = EventHandler{};
    m_count[id] = kept;
    m_needsCompact[id] = false;
}

int EventManager::HandlerCount(int id) const {
    if (id < 0 || id >= kMaxEventTypes) return 0;
    int n = 0;
    for (int i = 0; i < m_count[id]; ++i)
        if (!IsCleared(m_handlers[id][i])) ++n;
    return n;
}
