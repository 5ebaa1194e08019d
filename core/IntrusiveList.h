#pragma once
// A singly linked list of caller-owned elements whose link field lives inside
// the element, at a byte offset the list is told once. The list allocates
// nothing.
#include <cstddef>
#include <cstdint>

class IntrusiveList {
public:
    explicit IntrusiveList(size_t linkOffset) : m_linkOffset(linkOffset) {}

    void* First() const { return m_first; }
    void* Next(const void* element) const;
    uint16_t Count() const { return m_count; }

    // Adds the element at the front. More than 65,535 elements stop the
    // program: the count is 16 bits.
    void PushFront(void* element);
    // Adds the element after `predecessor` (at the front for null).
    void InsertAfter(void* predecessor, void* element);
    // Unlinks the element, whose predecessor in the list is given (null for
    // the first), and returns its successor. A predecessor that does not link
    // to the element stops the program: the list would be corrupted.
    void* Remove(void* element, void* predecessor);

private:
    void* Link(const void* element) const;
    void SetLink(void* element, void* next) const;
    void CountOneMore();

    void* m_first = nullptr;
    size_t m_linkOffset;
    uint16_t m_count = 0;
};
