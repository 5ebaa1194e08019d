/*
 * Turns raw pad bytes into held buttons and analogue values. PadKindFromModeByte gives the kind
 * that selects a map from kPadInputMaps, and ApplyInputMap walks that map's records and the data
 * side by side, using the two axis functions to scale single bytes. The maps are constant tables,
 * so a new pad layout needs a new table and not new code.
 */
#include "core/PadInputMap.h"

#include "core/Controller.h"

// 0x41 gives digital, 0x73 analogue and 0x79 pressure. For type 7 a length of 3 words is just the
// 6 bytes of buttons and sticks; other lengths count as pressure.
PadKind PadKindFromModeByte(uint8_t modeByte) {
    switch (modeByte >> 4) {
    case 4:
        return kPadKindDigital;
    case 7:
        return (modeByte & 0x0F) == 3 ? kPadKindAnalogue : kPadKindPressure;
    case 2:
        return kPadKindType2;
    case 5:
        return kPadKindType5;
    default:
        return kPadKindNone;
    }
}

// The two early returns also cover low equal to high, so the division never sees a zero width.
float UnsignedAxisValue(uint8_t byte, int low, int high) {
    if (byte <= low) return 0.0f;
    if (byte >= high) return 1.0f;
    return static_cast<float>(byte - low) / static_cast<float>(high - low);
}

// With the limits -128, -20, 19, 127, byte 54 gives s = -74 and 54/108 - 1 = -0.5, while byte 201
// gives s = 73 and 54/108 = 0.5. Testing the limits in ascending order keeps an empty slope, such
// as low equal to deadStart, from dividing by zero.
float SignedAxisValue(uint8_t byte, int low, int deadStart, int deadEnd, int high) {
    int s = byte - 128;
    if (s <= low) return -1.0f;
    if (s <= deadStart) return static_cast<float>(s - low) / static_cast<float>(deadStart - low) - 1.0f;
    if (s <= deadEnd) return 0.0f;
    if (s <= high) return static_cast<float>(s - deadEnd) / static_cast<float>(high - deadEnd);
    return 1.0f;
}

void ApplyInputMap(const InputMapRecord* map, const uint8_t* data, size_t size, Controller* controller) {
    size_t at = 0;
    for (const InputMapRecord* r = map; r->kind != kInputMapEnd; ++r) {
        size_t need = 0;
        switch (r->kind) {
        case kInputMapSkip:
            need = 1;
            break;
        case kInputMapSkipBytes:
            need = r->arg[0];
            break;
        case kInputMapButtons:
            need = 2;
            break;
        case kInputMapUnsignedAxis:
        case kInputMapSignedAxis:
            need = 1;
            break;
        default:
            // Moves on to the next record without consuming data.
            continue;
        }
        // at never passes size, so the unsigned subtraction cannot wrap. Records already run keep
        // their effect when the data ends early.
        if (size - at < need) return;
        const uint8_t* b = data + at;
        at += need;
        switch (r->kind) {
        case kInputMapButtons: {
            uint16_t mask = static_cast<uint16_t>(r->arg[0] | (r->arg[1] << 8));
            // A pressed button is a 0 bit, hence the inversion. Bytes FF BF become 0x0040, one
            // held button, with the first byte in the high half.
            uint16_t bits = static_cast<uint16_t>(~((b[0] << 8) | b[1]));
            controller->SetHeld(controller->Held() | (bits & mask));
            break;
        }
        case kInputMapUnsignedAxis:
            controller->SetAnalogue(r->arg[0], UnsignedAxisValue(b[0], r->arg[1], r->arg[2]));
            break;
        case kInputMapSignedAxis:
            controller->SetAnalogue(r->arg[0],
                                    SignedAxisValue(b[0], static_cast<int8_t>(r->arg[1]), static_cast<int8_t>(r->arg[2]),
                                                    static_cast<int8_t>(r->arg[3]), static_cast<int8_t>(r->arg[4])));
            break;
        default:
            break;
        }
    }
}

namespace {

using R = InputMapRecord;

// Digital pads send only the buttons; the stick places are left unread.
constexpr InputMapRecord kDigitalMap[] = {
    R::Buttons(0xFFFF), R::Ignored(), R::Ignored(), R::Ignored(), R::Ignored(), R::End(),
};

// Sticks: full range, dead zone -20..19 around the centre.
constexpr InputMapRecord Stick(uint8_t index) { return R::SignedAxis(index, -128, -20, 19, 127); }

constexpr InputMapRecord kAnalogueMap[] = {R::Buttons(0xFFFF), Stick(0), Stick(1), Stick(2), Stick(3), R::End()};

constexpr InputMapRecord kPressureMap[] = {
    R::Buttons(0xFFFF),
    Stick(0),
    Stick(1),
    Stick(2),
    Stick(3),
    R::UnsignedAxis(4, 0, 255),
    R::UnsignedAxis(5, 0, 255),
    R::UnsignedAxis(6, 0, 255),
    R::UnsignedAxis(7, 0, 255),
    R::UnsignedAxis(8, 0, 255),
    R::UnsignedAxis(9, 0, 255),
    R::UnsignedAxis(10, 0, 255),
    R::UnsignedAxis(11, 0, 255),
    R::UnsignedAxis(12, 0, 255),
    R::UnsignedAxis(13, 0, 255),
    R::UnsignedAxis(14, 0, 255),
    R::UnsignedAxis(15, 0, 255),
    R::End(),
};

}  // namespace

// Indexed by PadKind, so the order must follow the enum.
const InputMapRecord* const kPadInputMaps[kPadKindCount] = {
    nullptr, kDigitalMap, kAnalogueMap, kPressureMap, nullptr, nullptr,
};
