#include "anim/layer/PoseSample.h"

#include <cstring>

#include "anim/layer/AnimPack.h"
#include "anim/layer/AnimPackFormat.h"
#include "anim/layer/PoseProgram.h"
#include "core/CrashScreen.h"
#include "platform/ByteOrder.h"
#include "platform/DmaAddress.h"

namespace {

// Slots up to the highest set bit of a mask's first word.
uint32_t SlotCount(uint32_t mask) { return mask == 0 ? 0 : 32 - static_cast<uint32_t>(__builtin_clz(mask)); }

}  // namespace

AnimationKeys FindAnimationKeys(const IAL0_Animation& a, float p) {
    AnimationKeys k;
    // The frame table ends at the clip's last frame. A position at or past
    // it (a ball clip mirrored from a longer clip of its holder's) holds that
    // frame: read beyond the table, the keys came from whatever lay after it.
    const uint32_t last = a.frameCount > 0 ? static_cast<uint32_t>(a.frameCount) - 1u : 0u;
    if (last == 0 || !(p < static_cast<float>(last))) {
        k.entryA = k.entryB = last;
        k.h = 0.0f;
        return k;
    }
    const uint32_t c = p > 0.0f ? static_cast<uint32_t>(p) : 0u;
    const uint16_t e = a.FrameEntry(c | 1u);
    if (e & AnimPackFormat::kOddKeyFlag) {
        k.entryA = c;
        k.entryB = c + 1;
        k.h = p - static_cast<float>(c);
    } else {
        k.entryA = c & ~1u;
        k.entryB = k.entryA + 2 <= last ? k.entryA + 2 : last;
        // Keys two frames apart or, at the end, one: a half is exact, so
        // the product is the quotient's bits without the division's wait.
        const float d = p - static_cast<float>(k.entryA);
        k.h = k.entryB - k.entryA == 2 ? d * 0.5f : d;
    }
    return k;
}

uint8_t* WriteSampleRecord(uint8_t* data, const IAL0_Animation& a, const AnimationKeys& keys, bool expand,
                           const uint8_t* limit) {
    const uint32_t rotMask = platform::ReadU32LE(a.RotationMask());
    const uint32_t transMask = platform::ReadU32LE(a.TranslationMask());
    const uint32_t scaleMask = platform::ReadU32LE(a.ScaleMask());
    const uint32_t rotSlots = expand ? SlotCount(rotMask) : 0;
    const uint32_t transSlots = expand ? SlotCount(transMask) : 0;
    const uint32_t scaleSlots = expand ? SlotCount(scaleMask) : 0;
    const uint32_t keyBytes = 4 * rotSlots + 12 * transSlots + 12 * scaleSlots;
    const uint32_t total = (SampleRecord::kKeyARotations + 2 * keyBytes + 15) & ~15u;
    if (data + total > limit)
        FatalErrorf("animation sample record of %u bytes passes the end of the skeleton's work area", total);
    std::memset(data, 0, SampleRecord::kKeyARotations);
    for (int m = 0; m < 3; ++m) std::memcpy(data + 16 * m, a.channelData + 12 * m, 12);
    const uint16_t entryA = a.FrameEntry(keys.entryA), entryB = a.FrameEntry(keys.entryB);
    uint32_t counts = a.channelCounts & 0x00FFFFFFu;
    counts |= uint32_t(entryA >> 14) << 24 | uint32_t(entryB >> 14) << 26;
    platform::WriteU32LE(data + SampleRecord::kChannelCounts, counts);

    uint8_t* slots[2] = {data + SampleRecord::kKeyARotations, data + SampleRecord::kKeyARotations + keyBytes};
    const uint16_t entries[2] = {entryA, entryB};
    // A record wholly inside the scratchpad (as the cards write it) has its
    // addresses a run of offsets from its own.
    const bool inside = platform::InScratchpad(data, size_t(total) + 1);
    const uint32_t base = inside ? platform::DmaAddressOf(data) : 0;
    auto address = [&](const uint8_t* p) {
        return inside ? base + static_cast<uint32_t>(p - data) : platform::DmaAddressOf(p);
    };
    for (int key = 0; key < 2; ++key) {
        uint8_t* rot = slots[key];
        uint8_t* trans = rot + 4 * rotSlots;
        uint8_t* scale = trans + 12 * transSlots;
        if (key == 0) {
            platform::WriteU32LE(data + SampleRecord::kKeyATranslations, address(trans));
            platform::WriteU32LE(data + SampleRecord::kKeyAScales, address(scale));
        } else {
            platform::WriteU32LE(data + SampleRecord::kKeyBRotations, address(rot));
            platform::WriteU32LE(data + SampleRecord::kKeyBTranslations, address(trans));
            platform::WriteU32LE(data + SampleRecord::kKeyBScales, address(scale));
        }
        if (!expand) continue;
        const uint8_t* src = a.channelData + (entries[key] & AnimPackFormat::kFrameOffsetMask) * 4u;
        // The keyed slots only, lowest first.
        for (uint32_t m = rotMask; m != 0; m &= m - 1) {
            std::memcpy(rot + 4 * static_cast<uint32_t>(__builtin_ctz(m)), src, 4);
            src += 4;
        }
        for (uint32_t m = transMask; m != 0; m &= m - 1) {
            const uint32_t j = static_cast<uint32_t>(__builtin_ctz(m));
            for (int c = 0; c < 3; ++c) platform::WriteF32LE(trans + 12 * j + 4 * c, platform::ReadF32LE(src + 4 * c) * 10000.0f);
            src += 12;
        }
        for (uint32_t m = scaleMask; m != 0; m &= m - 1) {
            std::memcpy(scale + 12 * static_cast<uint32_t>(__builtin_ctz(m)), src, 12);
            src += 12;
        }
    }
    platform::WriteU32LE(data + SampleRecord::kNextRecord, platform::DmaAddressOf(data + total));
    return data + total;
}
