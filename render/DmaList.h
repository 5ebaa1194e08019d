#pragma once
// A closed DMA chain, held by its terminating end tag (ID 7, QWC 0) whose
// address field names the chain's first tag in DMA form. Appending links
// lists in constant time: the appended list's end tag takes over the first
// tag's address and the old end tag becomes a next tag to the appended list.
// Valid for the frame that built it. Null means an empty list.
#include <cstdint>

class DmaList {
public:
    DmaList() = default;
    explicit DmaList(uint8_t* endTag) : m_endTag(endTag) {}

    bool Empty() const { return m_endTag == nullptr; }
    uint8_t* EndTag() const { return m_endTag; }
    // The first tag's address (DMA form), from the end tag.
    uint32_t Head() const;

    // This chain followed by l (this becomes the combined list).
    void Append(const DmaList& l);

private:
    uint8_t* m_endTag = nullptr;
};
