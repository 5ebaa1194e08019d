#include "render/DmaList.h"

#include "platform/ByteOrder.h"

using platform::ReadU32LE;
using platform::WriteU32LE;

uint32_t DmaList::Head() const { return m_endTag ? ReadU32LE(m_endTag + 4) : 0; }

void DmaList::Append(const DmaList& l) {
    if (l.Empty()) return;
    if (Empty()) {
        m_endTag = l.m_endTag;
        return;
    }
    const uint32_t first = ReadU32LE(m_endTag + 4);
    const uint32_t appended = ReadU32LE(l.m_endTag + 4);
    // (a) l's end tag now names this chain's first tag.
    WriteU32LE(l.m_endTag + 4, first);
    // (b) this end tag becomes a next tag to l's first; QWC, PCE and IRQ stay.
    const uint32_t w0 = ReadU32LE(m_endTag);
    WriteU32LE(m_endTag, (w0 & ~0x70000000u) | 0x20000000u);
    WriteU32LE(m_endTag + 4, appended);
    // (c)
    m_endTag = l.m_endTag;
}
