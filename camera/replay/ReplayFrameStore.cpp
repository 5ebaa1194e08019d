/*
 * Keeps variable-length frames in a circular byte buffer and walks them in both directions. A
 * writer calls BeginFrame, WriteBlock and FinishFrame in that order; a reader moves with NextFrame
 * or PreviousFrame and then calls ReadBlock. Both share one cursor, the current header and the
 * data position, so after reading backwards the cursor must stand on the newest frame again before
 * BeginFrame. Reset has to supply a buffer first, and it leaves an empty frame open at offset 0,
 * so the first frame needs no BeginFrame.
 */
#include "camera/replay/ReplayFrameStore.h"

#include <cstring>

#include "core/MemPool.h"
#include "platform/ByteOrder.h"

ReplayFrameStore::~ReplayFrameStore() { Release(); }

void ReplayFrameStore::Release() {
    if (!m_external) Free(m_base);
    m_base = nullptr;
    m_external = false;
}

void ReplayFrameStore::Reset(uint8_t* buffer) {
    if (buffer != nullptr) {
        if (!m_external) Free(m_base);
        m_base = buffer;
        m_external = true;
    } else if (m_base == nullptr || m_external) {
        m_base = static_cast<uint8_t*>(MallocAligned(64, kCapacity + 64));
        m_external = false;
    }
    SetWords(0, 0, 0);
    m_dropped = 0;
    m_oldest = m_current = 0;
    m_data = 4;
    m_frameBytes = 0;
}

uint16_t ReplayFrameStore::PreviousWords(uint32_t header) const { return platform::ReadU16LE(m_base + header); }
uint16_t ReplayFrameStore::ThisWords(uint32_t header) const { return platform::ReadU16LE(m_base + header + 2); }

void ReplayFrameStore::SetWords(uint32_t header, uint16_t previous, uint16_t self) {
    platform::WriteU16LE(m_base + header, previous);
    platform::WriteU16LE(m_base + header + 2, self);
}

void ReplayFrameStore::NextFrame() {
    m_current = Wrap(uint64_t{m_current} + 4 + ThisWords(m_current) * 4u);
    m_data = Wrap(uint64_t{m_current} + 4);
}

void ReplayFrameStore::PreviousFrame() {
    // Adding the capacity first keeps the sum from going below zero: from header 8 with 5 previous
    // words, 8 + 524288 - 4 - 20 wraps to 524272.
    m_current = Wrap(uint64_t{m_current} + kCapacity - 4 - PreviousWords(m_current) * 4u);
    m_data = Wrap(uint64_t{m_current} + 4);
}

void ReplayFrameStore::BeginFrame() {
    const uint16_t words = ThisWords(m_current);
    m_data = Wrap(uint64_t{m_current} + 4 + words * 4u);
    // m_current still names the preceding frame here, so making room may drop older frames but not
    // that one.
    MakeRoom(4);
    m_current = m_data;
    SetWords(m_current, words, 0);
    m_data = Wrap(uint64_t{m_current} + 4);
    m_frameBytes = 0;
}

uint32_t ReplayFrameStore::FinishFrame() {
    SetWords(m_current, PreviousWords(m_current), static_cast<uint16_t>(m_frameBytes / 4));
    const uint32_t dropped = m_dropped;
    m_dropped = 0;
    return dropped;
}

void ReplayFrameStore::DropOldest() {
    m_oldest = Wrap(uint64_t{m_oldest} + 4 + ThisWords(m_oldest) * 4u);
    ++m_dropped;
}

void ReplayFrameStore::MakeRoom(uint32_t bytes) {
    // The oldest header counts as ahead of the data position, one lap on
    // when it lies behind (at the data position the ring is full); the
    // frame being written is never dropped.
    for (;;) {
        // With the data at 524280 and the oldest header at 16, ahead is 24: a request for 24 bytes
        // fits, one for 28 drops the oldest frame and measures again.
        const uint32_t ahead = Wrap(uint64_t{m_oldest} + kCapacity - m_data);
        if (ahead >= bytes || m_oldest == m_current) return;
        DropOldest();
    }
}

bool ReplayFrameStore::WriteBlock(const void* source, uint32_t bytes) {
    if (bytes > kMaxBlockBytes) return false;
    const uint32_t padded = (bytes + 3) & ~3u;
    MakeRoom(padded + 4);
    platform::WriteU32LE(m_base + m_data, bytes);
    const uint8_t* from = static_cast<const uint8_t*>(source);
    uint32_t at = Wrap(uint64_t{m_data} + 4);
    // A block of 20 bytes starting at 524280 puts 8 bytes at the end of the ring and 12 at its
    // start.
    const uint32_t first = bytes < kCapacity - at ? bytes : kCapacity - at;
    std::memcpy(m_base + at, from, first);
    std::memcpy(m_base, from + first, bytes - first);
    std::memset(m_base + Wrap(uint64_t{at} + bytes), 0, padded - bytes);
    m_data = Wrap(uint64_t{at} + padded);
    m_frameBytes += padded + 4;
    return true;
}

void ReplayFrameStore::Copy(uint8_t* to, uint32_t from, uint32_t bytes) const {
    const uint32_t first = bytes < kCapacity - from ? bytes : kCapacity - from;
    std::memcpy(to, m_base + from, first);
    std::memcpy(to + first, m_base, bytes - first);
}

int32_t ReplayFrameStore::ReadBlock(void* destination, uint32_t& bytes) {
    bytes = platform::ReadU32LE(m_base + m_data);
    // A refusal leaves the destination and the data position as they were, but bytes already holds
    // the length that was read.
    if (bytes > kMaxBlockBytes) return 2;
    const uint32_t at = Wrap(uint64_t{m_data} + 4);
    Copy(static_cast<uint8_t*>(destination), at, bytes);
    m_data = Wrap(uint64_t{at} + ((bytes + 3) & ~3u));
    return 1;
}
