#pragma once
// A float in [minimum, maximum] stored in 1 to 32 bits: the code is
// (value - minimum) x scale, truncated, with scale = (2^bits - 1) /
// (maximum - minimum). Written as (bits + 7) / 8 little-endian bytes, or as
// `bits` bits of a bit stream.
#include <cstdint>

class BitStream;
class BitStreamReader;

class QuantisedFloat {
public:
    // Bits outside 1..32 or a range with maximum below minimum stop the
    // program. A range of one value has the code 0 and reads back as it.
    void Init(int bits, float minimum, float maximum, float value);
    // Clamps into the range (NaN becomes the minimum) and stores.
    void Set(float value);
    float Get() const { return m_value; }

    uint32_t Code() const;
    int Bits() const { return m_bits; }
    int Bytes() const { return (m_bits + 7) / 8; }

    // The code, low byte first; the cursor moves past it.
    void Write(uint8_t*& cursor) const;
    // The inverse: value = code / scale + minimum.
    void Read(const uint8_t*& cursor);
    // The code's bits through a bit stream; false when the stream is full.
    bool WriteBits(BitStream& stream) const;
    bool ReadBits(BitStreamReader& stream);

private:
    void SetFromCode(uint32_t code);

    float m_minimum = 0.0f;
    float m_maximum = 0.0f;
    int m_bits = 0;
    float m_value = 0.0f;
    float m_scale = 0.0f;
};
