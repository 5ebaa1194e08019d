/*
 * Hands out memory by moving a cursor through one block, and stops the program when the block is
 * too small. A block the arena took itself is freed with it; a borrowed one is left to its owner.
 */
#include "anim/motion/MotionArena.h"

#include <cstring>

#include "core/CrashScreen.h"
#include "core/MemPool.h"

namespace MotionUnit {

namespace {

uintptr_t AlignUp(uintptr_t p, uint32_t alignment) {
    // Division instead of a bit mask, so the alignment need not be a power of two: 35 at alignment
    // 16 gives 50 / 16 * 16 = 48.
    if (alignment <= 1) return p;
    return (p + alignment - 1) / alignment * alignment;
}

}  // namespace

MotionArena::MotionArena(uint32_t bytes) : m_block(MallocAligned(16, bytes)), m_owned(true) {
    m_cursor = reinterpret_cast<uintptr_t>(m_block);
    m_end = m_cursor + bytes;
}

MotionArena::MotionArena(void* block, size_t bytes) : m_block(block) {
    m_cursor = reinterpret_cast<uintptr_t>(block);
    m_end = m_cursor + bytes;
}

MotionArena::~MotionArena() {
    if (m_owned) Free(m_block);
}

uintptr_t MotionArena::CountBytes(uint32_t size, uint32_t alignment) {
    m_countCursor = AlignUp(m_countCursor, alignment) + size;
    return m_countCursor;
}

void* MotionArena::ArenaTake(uint32_t size, uint32_t alignment) {
    const uintptr_t at = AlignUp(m_cursor, alignment);
    // at is compared first, since m_end - at would wrap round if alignment had carried it past the
    // end.
    if (at > m_end || size > m_end - at)
        FatalErrorf("MotionArena: the motion database needs more than its %u bytes",
                    static_cast<unsigned>(m_end - reinterpret_cast<uintptr_t>(m_block)));
    m_cursor = at + size;
    return reinterpret_cast<void*>(at);
}

void* MotionArena::ArenaTakeArray(uint32_t count, uint32_t elementSize, uint32_t alignment) {
    // Multiplied in 64 bits, so the product cannot wrap before the check.
    const uint64_t bytes = uint64_t(count) * elementSize;
    if (bytes > 0xFFFFFFFFu) FatalErrorf("MotionArena: an array of %u elements of %u bytes", count, elementSize);
    return ArenaTake(static_cast<uint32_t>(bytes), alignment);
}

const char* MotionArena::CopyName(const char* name) {
    const size_t n = std::strlen(name) + 1;
    char* copy = static_cast<char*>(ArenaTake(static_cast<uint32_t>(n), 1));
    std::memcpy(copy, name, n);
    return copy;
}

}  // namespace MotionUnit
