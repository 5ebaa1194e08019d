/*
 * Packs a float from a known range into a few bits and restores it. Init fixes the range and
 * scale, Set keeps the value inside them, and the byte and bit-stream writers both send what Code
 * returns. Reader and writer must use the same Init arguments, since only the code is stored.
 */
#include "core/QuantisedFloat.h"

#include <cmath>

#include "core/BitStream.h"
#include "core/CrashScreen.h"
#include "platform/ByteOrder.h"

namespace {

// Shifting a 32-bit value by 32 is undefined, so the full width is handled apart.
uint32_t Mask(int bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u; }

}  // namespace

void QuantisedFloat::Init(int bits, float minimum, float maximum, float value) {
    if (bits < 1 || bits > 32) FatalErrorf("QuantisedFloat: %d bits (1 to 32)", bits);
    // Written as a negated comparison so that a NaN limit fails too.
    if (!(maximum >= minimum) || !std::isfinite(minimum) || !std::isfinite(maximum))
        FatalErrorf("QuantisedFloat: range %g to %g", minimum, maximum);
    m_bits = bits;
    m_minimum = minimum;
    m_maximum = maximum;
    m_scale = maximum > minimum ? static_cast<float>(Mask(bits)) / (maximum - minimum) : 0.0f;
    // Set clamps against the range, so it has to come last.
    Set(value);
}

void QuantisedFloat::Set(float value) {
    if (!(value >= m_minimum)) value = m_minimum;
    if (value > m_maximum) value = m_maximum;
    m_value = value;
}

// With 8 bits over 0 to 1, 0.5 scales to 127.5 and gives code 127, which reads back as about
// 0.498. Get still returns 0.5 until a code is read in.
uint32_t QuantisedFloat::Code() const {
    // Truncated in 64 bits and limited to the largest code rather than
    // masked: above 24 bits the float scale rounds up, and the maximum's
    // code would otherwise wrap to 0.
    double code = std::floor(static_cast<double>((m_value - m_minimum) * m_scale));
    uint64_t wide = code > 0.0 ? static_cast<uint64_t>(code) : 0;
    return wide > Mask(m_bits) ? Mask(m_bits) : static_cast<uint32_t>(wide);
}

void QuantisedFloat::SetFromCode(uint32_t code) {
    // Read fills whole bytes, so a 12-bit code arrives with 4 spare bits that are dropped here.
    code &= Mask(m_bits);
    Set(m_scale > 0.0f ? static_cast<float>(code) / m_scale + m_minimum : m_minimum);
}

void QuantisedFloat::Write(uint8_t*& cursor) const {
    uint32_t code = Code();
    for (int i = 0; i < Bytes(); ++i) *cursor++ = static_cast<uint8_t>(code >> (8 * i));
}

void QuantisedFloat::Read(const uint8_t*& cursor) {
    uint32_t code = 0;
    for (int i = 0; i < Bytes(); ++i) code |= static_cast<uint32_t>(*cursor++) << (8 * i);
    SetFromCode(code);
}

bool QuantisedFloat::WriteBits(BitStream& stream) const {
    uint8_t bytes[4];
    platform::WriteU32LE(bytes, Code());
    return stream.WriteBits(bytes, static_cast<size_t>(m_bits));
}

bool QuantisedFloat::ReadBits(BitStreamReader& stream) {
    uint8_t bytes[4] = {};
    // On failure the old value stays.
    if (!stream.ReadBits(bytes, static_cast<size_t>(m_bits))) return false;
    SetFromCode(platform::ReadU32LE(bytes));
    return true;
}
