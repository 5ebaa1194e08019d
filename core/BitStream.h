#pragma once
// Bit-packed records: bits are appended from bit 0 of each byte upwards, the
// source's bits taken from bit 0 of its first byte upwards. Both ends are
// bounded by the buffer given at construction: a write or read that would
// pass the end is refused whole.
#include <cstddef>
#include <cstdint>

class BitStream {
public:
    BitStream(uint8_t* start, size_t capacityBytes);

    // Appends the low `bitCount` bits of `source`. False, writing nothing,
    // when they do not fit.
    bool WriteBits(const void* source, size_t bitCount);
    // Overwrites `bitCount` bits at a position taken earlier from
    // BitPosition(), leaving the bits around them and the cursor alone.
    bool WriteBitsAt(size_t bitPosition, const void* source, size_t bitCount);

    // Bits written since the start.
    size_t BitPosition() const { return m_bitPosition; }
    // Bits that still fit.
    size_t RemainingBits() const { return m_capacityBits - m_bitPosition; }
    // Bytes touched, a partly filled last byte included.
    size_t BytesWritten() const { return (m_bitPosition + 7) / 8; }
    const uint8_t* Start() const { return m_start; }

private:
    uint8_t* m_start;
    size_t m_capacityBits;
    size_t m_bitPosition = 0;
};

class BitStreamReader {
public:
    BitStreamReader(const uint8_t* start, size_t sizeBytes);

    // Reads `bitCount` bits into the low bits of (bitCount + 7) / 8 bytes of
    // `dest`; the unused high bits of the last byte are 0. False, reading
    // nothing, when the stream holds fewer bits.
    bool ReadBits(void* dest, size_t bitCount);
    size_t BitPosition() const { return m_bitPosition; }

private:
    const uint8_t* m_start;
    size_t m_sizeBits;
    size_t m_bitPosition = 0;
};
