#pragma once
// Input maps: how the data bytes of one kind of pad become held buttons and
// analogue values. A map is a list of records read in order against the pad's
// data (from the byte after the mode byte), ended by a record of kind 0.
#include <cstddef>
#include <cstdint>

class Controller;

// Pad kinds, from the pad's mode byte.
enum PadKind : int {
    kPadKindNone = 0,
    kPadKindDigital = 1,
    kPadKindAnalogue = 2,
    kPadKindPressure = 3,
    kPadKindType2 = 4,
    kPadKindType5 = 5,
    kPadKindCount = 6,
};

// High nibble the pad type, low nibble the data length in 16-bit words.
PadKind PadKindFromModeByte(uint8_t modeByte);

enum InputMapKind : uint32_t {
    kInputMapEnd = 0,
    kInputMapSkip = 1,          // one data byte
    kInputMapSkipBytes = 2,     // arg[0] data bytes
    kInputMapButtons = 3,       // two bytes, active low, masked by arg[0..1] (little-endian)
    kInputMapUnsignedAxis = 4,  // one byte: arg index, low, high
    kInputMapSignedAxis = 5,    // one byte: arg index, low, dead-zone start, dead-zone end, high (signed)
    kInputMapIgnored = 6,       // 6 and above consume nothing
};

struct InputMapRecord {
    uint32_t kind;
    uint8_t arg[8];

    static constexpr InputMapRecord End() { return {kInputMapEnd, {}}; }
    static constexpr InputMapRecord Skip() { return {kInputMapSkip, {}}; }
    static constexpr InputMapRecord SkipBytes(uint8_t n) { return {kInputMapSkipBytes, {n}}; }
    static constexpr InputMapRecord Ignored() { return {kInputMapIgnored, {}}; }
    static constexpr InputMapRecord Buttons(uint16_t mask) {
        return {kInputMapButtons, {static_cast<uint8_t>(mask), static_cast<uint8_t>(mask >> 8)}};
    }
    static constexpr InputMapRecord UnsignedAxis(uint8_t index, uint8_t low, uint8_t high) {
        return {kInputMapUnsignedAxis, {index, low, high}};
    }
    static constexpr InputMapRecord SignedAxis(uint8_t index, int8_t low, int8_t deadStart, int8_t deadEnd,
                                               int8_t high) {
        return {kInputMapSignedAxis,
                {index, static_cast<uint8_t>(low), static_cast<uint8_t>(deadStart), static_cast<uint8_t>(deadEnd),
                 static_cast<uint8_t>(high)}};
    }
};
static_assert(sizeof(InputMapRecord) == 12);

// The value of an unsigned axis byte: 0 at or below low, 1 at or above high,
// linear between.
float UnsignedAxisValue(uint8_t byte, int low, int high);
// The value of a signed axis byte (s = byte - 128): -1 at or below low, linear
// up to the dead zone, 0 inside it, linear up to high, 1 above.
float SignedAxisValue(uint8_t byte, int low, int deadStart, int deadEnd, int high);

// Runs `data` (size bytes) through the map into the controller: buttons are
// added to held, axes set the current analogue values. A record that would
// read past the data ends the walk.
void ApplyInputMap(const InputMapRecord* map, const uint8_t* data, size_t size, Controller* controller);

// The maps of the pad kinds; null for the kinds without one (0, 4, 5).
extern const InputMapRecord* const kPadInputMaps[kPadKindCount];
