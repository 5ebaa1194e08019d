/*
 * Turns lists of points into one GS packet per call, written straight into the caller's DrawList.
 * Both draw methods keep the same order: BeginPacket writes the set-up and reserves room for the
 * vertex words, the loop fills that room through MapPoint, and EndPacket pads the list.
 */
#include "render/LinePrimitive.h"

#include "platform/ByteOrder.h"
#include "render/DisplaySettings.h"
#include "render/DrawList.h"

using platform::WriteU64LE;

namespace {
constexpr uint32_t kDrawOffset = 0x8000;
}

LinePrimitive::LinePrimitive() = default;
LinePrimitive::~LinePrimitive() = default;
LinePairPrimitive::LinePairPrimitive() = default;

// Coordinates become sixteenths of a pixel counted from half the target's size, then move to
// 0x8000. With display and target both 640 wide, x = 0.5 gives 0x8000 and x = 0 gives -5120,
// stored as 0x6C00.
uint64_t LinePrimitive::MapPoint(const LineTarget& target, float x, float y, float z) {
    const DisplaySettings& d = GetDisplaySettings();
    const int32_t sx = static_cast<int32_t>((x * float(d.displayWidth) - float(target.width / 2)) * 16.0f);
    const int32_t sy = static_cast<int32_t>((y * float(d.displayHeight) - float(target.height / 2)) * 16.0f);
    const uint32_t X = (uint32_t(sx) + kDrawOffset) & 0xFFFF, Y = (uint32_t(sy) + kDrawOffset) & 0xFFFF;
    // Going through int64_t keeps z = -1 defined; casting that float straight to uint32_t would
    // not be.
    const uint32_t Z = static_cast<uint32_t>(static_cast<int64_t>(z * 16777215.0f));
    return X | (uint64_t(Y) << 16) | (uint64_t(Z) << 32);
}

uint8_t* LinePrimitive::BeginPacket(DrawList& list, int n, uint32_t colour) {
    blendFlag = (colour >> 24) == 0x80 ? 0x80 : 0x40;
    list.Align16();
    uint8_t* p = list.Reserve(16 * 4 + 16);
    // ALPHA_1 by A+D.
    WriteU64LE(p, 1 | 0x8000 | (uint64_t(1) << 60));
    WriteU64LE(p + 8, 0xE);
    WriteU64LE(p + 16, 0x44);
    WriteU64LE(p + 24, 0x42);
    // PRIM and RGBAQ.
    WriteU64LE(p + 32, 1 | (uint64_t(1) << 58) | (uint64_t(2) << 60));
    WriteU64LE(p + 40, 0x10);
    WriteU64LE(p + 48, primType | blendFlag);
    WriteU64LE(p + 56, colour);
    // The vertices.
    WriteU64LE(p + 64, uint64_t(uint32_t(n) & 0x7FFF) | 0x8000 | (uint64_t(1) << 58) | (uint64_t(1) << 60));
    WriteU64LE(p + 72, 5);
    // The last tag describes the words after it, so this room must directly follow the 80 bytes
    // above.
    return list.Reserve(8 * uint32_t(n));
}

// An odd vertex count ends in half a quadword: three words take 24 bytes and are padded to 32.
void LinePrimitive::EndPacket(DrawList& list) { list.Align16(); }

void LinePrimitive::DrawPolyline(const LineTarget& target, DrawList& list, int count, const LinePoint& offset,
                                 LinePoint* points, uint32_t colour) {
    const int n = count > 0 ? count : 0;
    uint8_t* out = BeginPacket(list, n, colour);
    for (int i = 0; i < n; ++i) {
        // offset.z takes no part here, unlike in DrawSegments.
        points[i].x += offset.x;
        points[i].y += offset.y;
        WriteU64LE(out + 8 * i, MapPoint(target, points[i].x, points[i].y, points[i].z));
    }
    EndPacket(list);
}

void LinePairPrimitive::DrawSegments(const LineTarget& target, DrawList& list, int count, const LinePoint& offset,
                                     const LinePoint* points, uint32_t colour) {
    const int n = count > 0 ? 2 * count : 0;
    uint8_t* out = BeginPacket(list, n, colour);
    for (int i = 0; i < n; ++i)
        WriteU64LE(out + 8 * i, MapPoint(target, points[i].x + offset.x, points[i].y + offset.y, points[i].z + offset.z));
    EndPacket(list);
}
