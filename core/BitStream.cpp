/*
 * Copies runs of bits one at a time between plain byte buffers and a packed stream. Writer and
 * reader each keep a bit cursor that moves only when the whole run fits. The stream stores no
 * layout, so fields must be read back in the order and widths they were written.
 */
#include "core/BitStream.h"

#include <cstring>

namespace {

// Bit 11 is bit 3 (11 & 7) of byte 1 (11 >> 3).
bool GetBit(const uint8_t* bytes, size_t bit) { return (bytes[bit >> 3] >> (bit & 7)) & 1; }

void PutBit(uint8_t* bytes, size_t bit, bool value) {
    uint8_t mask = static_cast<uint8_t>(1u << (bit & 7));
    bytes[bit >> 3] = static_cast<uint8_t>(value ? bytes[bit >> 3] | mask : bytes[bit >> 3] & ~mask);
}

}  // namespace

BitStream::BitStream(uint8_t* start, size_t capacityBytes) : m_start(start), m_capacityBits(capacityBytes * 8) {}

bool BitStream::WriteBits(const void* source, size_t bitCount) {
    // Subtracting avoids the wrap that cursor + bitCount could have; the cursor stays within the
    // capacity, so the difference cannot go below 0.
    if (bitCount > m_capacityBits - m_bitPosition) return false;
    const uint8_t* src = static_cast<const uint8_t*>(source);
    for (size_t i = 0; i < bitCount; ++i, ++m_bitPosition) {
        // A byte is started clean, so the bits above the last one written
        // are always 0 whatever the buffer held.
        if ((m_bitPosition & 7) == 0) m_start[m_bitPosition >> 3] = 0;
        PutBit(m_start, m_bitPosition, GetBit(src, i));
    }
    return true;
}

bool BitStream::WriteBitsAt(size_t bitPosition, const void* source, size_t bitCount) {
    // Only bits already appended may be replaced; the first test keeps the subtraction in the
    // second from wrapping.
    if (bitPosition > m_bitPosition || bitCount > m_bitPosition - bitPosition) return false;
    const uint8_t* src = static_cast<const uint8_t*>(source);
    for (size_t i = 0; i < bitCount; ++i) PutBit(m_start, bitPosition + i, GetBit(src, i));
    return true;
}

BitStreamReader::BitStreamReader(const uint8_t* start, size_t sizeBytes) : m_start(start), m_sizeBits(sizeBytes * 8) {}

bool BitStreamReader::ReadBits(void* dest, size_t bitCount) {
    if (bitCount > m_sizeBits - m_bitPosition) return false;
    uint8_t* out = static_cast<uint8_t*>(dest);
    // The loop sets bitCount bits only, so the rest of the last byte has to be cleared here.
    std::memset(out, 0, (bitCount + 7) / 8);
    for (size_t i = 0; i < bitCount; ++i, ++m_bitPosition) PutBit(out, i, GetBit(m_start, m_bitPosition));
    return true;
}
