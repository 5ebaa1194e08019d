/*
 * Splices elements in and out by rewriting link pointers stored inside them, reached through a
 * byte offset, while a 16-bit count follows each insertion and removal.
 */
#include "core/IntrusiveList.h"

#include <cstring>

#include "core/CrashScreen.h"

void* IntrusiveList::Link(const void* element) const {
    void* next;
    // Copied bytewise, so the field needs no particular alignment or declared type.
    std::memcpy(&next, static_cast<const unsigned char*>(element) + m_linkOffset, sizeof next);
    return next;
}

void IntrusiveList::SetLink(void* element, void* next) const {
    std::memcpy(static_cast<unsigned char*>(element) + m_linkOffset, &next, sizeof next);
}

void* IntrusiveList::Next(const void* element) const { return Link(element); }

void IntrusiveList::CountOneMore() {
    if (m_count == UINT16_MAX) FatalErrorf("IntrusiveList: more than %u elements", unsigned(UINT16_MAX));
    ++m_count;
}

void IntrusiveList::PushFront(void* element) { InsertAfter(nullptr, element); }

void IntrusiveList::InsertAfter(void* predecessor, void* element) {
    CountOneMore();
    if (predecessor == nullptr) {
        SetLink(element, m_first);
        m_first = element;
    } else {
        // The element takes over the successor first; in the other order it would end up linked to
        // itself.
        SetLink(element, Link(predecessor));
        SetLink(predecessor, element);
    }
}

void* IntrusiveList::Remove(void* element, void* predecessor) {
    void* linked = predecessor == nullptr ? m_first : Link(predecessor);
    // The null test matters at the tail, where the last element's null link would otherwise match
    // a null element.
    if (element == nullptr || linked != element)
        FatalErrorf("IntrusiveList::Remove: element is not linked after the given predecessor");
    void* next = Link(element);
    if (predecessor == nullptr)
        m_first = next;
    else
        SetLink(predecessor, next);
    --m_count;
    return next;
}
