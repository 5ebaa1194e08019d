/*
 * Checks the packets that the screen primitives build, by reading their 64-bit register words back
 * and comparing positions, colours and flags with values worked out by hand. Some primitives are
 * objects that hold their whole packet in bytes; others write into a draw list over a buffer the
 * fixture owns. Positions are GS fixed point, sixteen steps to a pixel, with the screen centre at
 * 0x8000. Display settings are global, so the fixture puts the defaults in place before and after
 * each test.
 */
#include <gtest/gtest.h>

#include <new>

#include "core/FrameHeaps.h"
#include "platform/ByteOrder.h"
#include "platform/Dma.h"
#include "platform/Gs.h"
#include "render/DisplaySettings.h"
#include "render/DrawList.h"
#include "render/LinePrimitive.h"
#include "render/ScreenPrimitives.h"
#include "tests/common/TestHeapBlocks.h"

namespace {

using platform::ReadU64LE;

// Skips the packet's 16-byte GIF tag. The registers after it lie two to a quadword, so word i
// starts at byte 16 + 8 * i.
uint64_t Word(const uint8_t* packet, int i) { return ReadU64LE(packet + 16 + 8 * i); }
uint32_t X(uint64_t xyz) { return xyz & 0xFFFF; }
uint32_t Y(uint64_t xyz) { return (xyz >> 16) & 0xFFFF; }
uint32_t Z(uint64_t xyz) { return uint32_t(xyz >> 32); }

class ScreenPrimitivesTest : public testing::Test {
protected:
    void SetUp() override {
        SetDisplaySettings(DisplaySettings{});
        buf = memory.Alloc(4096, 16);
        list.Open(buf, nullptr, 4096);
        list.m_cursor = list.m_start;  // no preamble needed here
    }
    void TearDown() override { SetDisplaySettings(DisplaySettings{}); }
    test::TestHeapBlocks memory;
    uint8_t* buf = nullptr;
    DrawList list;
};

TEST_F(ScreenPrimitivesTest, TileUvCornersAndSixteenBitWrap) {
    const TileUv t(gs::kOrigin, 0x1000, 0x1000, 7, GsTextureUv(0, 0), 0x400, 0x400);
    // The register list reads from the lowest digit up: PRIM, UV, RGBAQ, XYZ3, UV, XYZ2. The word
    // indexes below follow it, so word 2 is the colour and word 5 the far corner.
    EXPECT_EQ(ReadU64LE(t.bytes + 8), 0x53D130u);
    EXPECT_EQ(Word(t.bytes, 0), 0x116u);
    EXPECT_EQ(Word(t.bytes, 2), 0x3F80000080808080ull);
    EXPECT_EQ(X(Word(t.bytes, 5)), 0x9000u);
    EXPECT_EQ(Y(Word(t.bytes, 5)), 0x9000u);
    EXPECT_EQ(Z(Word(t.bytes, 5)), 7u);
    EXPECT_EQ(Word(t.bytes, 4), 0x04000400u);
    // A sum keeps its low sixteen bits: 0xFF00 + 0x200 is 0x10100, stored as 0x0100, for positions
    // and texture coordinates alike.
    const TileUvRgba w(GsPoint(0xFF00, 0), 0x200, 0x10, 0, GsTextureUv(0xFF00, 0), 0x200, 0, 1, 2, 3, 4);
    EXPECT_EQ(X(Word(w.bytes, 5)), 0x0100u);
    EXPECT_EQ(Word(w.bytes, 4) & 0xFFFF, 0x0100u);
    EXPECT_EQ(Word(w.bytes, 0), 0x156u);
    EXPECT_EQ(uint32_t(Word(w.bytes, 2)), 0x04030201u);
    TileUvRgba screen = w;
    screen.SetAlpha(0x20);
    EXPECT_EQ(uint32_t(Word(screen.bytes, 2)), 0x20030201u);
    static_assert(sizeof(TileUvRgba) == 64 && sizeof(CentredRect) == 48 && sizeof(ShadedRect) == 96 &&
                  sizeof(TexturedQuad) == 96 && sizeof(PerspectiveQuad) == 128 && sizeof(DisplayUnitSprite) == 48);
}

TEST_F(ScreenPrimitivesTest, CentredRectangleStartsAtTheCentre) {
    const CentredRect r(0x40, gs::kZeroPoint, 0x100, 0x80, 3, 9, 8, 7, 6);
    EXPECT_EQ(Word(r.bytes, 0), 0x46u);
    EXPECT_EQ(X(Word(r.bytes, 2)), 0x8000u);
    EXPECT_EQ(Y(Word(r.bytes, 2)), 0x8000u);
    EXPECT_EQ(X(Word(r.bytes, 3)), 0x8100u);
    EXPECT_EQ(Y(Word(r.bytes, 3)), 0x8080u);
    // rr holds the red of the four corners, so word 7, the colour of corner 3, has rr[3] = 4 in
    // its low byte.
    const uint8_t rr[4] = {1, 2, 3, 4}, z4[4] = {};
    const ShadedRect s(gs::kZeroPoint, 0x10, 0x20, 0, rr, z4, z4, z4);
    EXPECT_EQ(Word(s.bytes, 0), 0x14Cu);
    EXPECT_EQ(X(Word(s.bytes, 4)), 0x8010u);  // corner 1: right
    EXPECT_EQ(Y(Word(s.bytes, 6)), 0x8020u);  // corner 2: below
    EXPECT_EQ(Word(s.bytes, 7) & 0xFF, 4u);
}

TEST_F(ScreenPrimitivesTest, DisplayUnitsMapFromTheTopLeft) {
    // A 640 x 512 display and a full-screen viewport.
    EXPECT_EQ(DisplayUnitsToGs(640, 512, 0.5f, 0.5f).Packed(), gs::kOrigin.Packed());
    const GsPoint corner = DisplayUnitsToGs(640, 512, 0.0f, 0.0f);
    EXPECT_EQ(corner.x, 0x8000 - 320 * 16);
    EXPECT_EQ(corner.y, 0x8000 - 256 * 16);
    const DisplayUnitSprite sprite(640, 512, 0, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0x80FFFFFF);
    EXPECT_EQ(Z(Word(sprite.bytes, 2)), 0u);
    // 0.5 * 16777215 is 8388607.5 and the fraction is dropped; 1.0 gives the largest 24-bit depth,
    // 16777215.
    EXPECT_EQ(Z(Word(sprite.bytes, 3)), 8388607u);
    const DisplayUnitLine line(640, 512, 0, 0.0f, 0.0f, 1.0f, 0.5f, 0.5f, 0x80FFFFFF);
    EXPECT_EQ(Word(line.bytes, 0), 1u);
    EXPECT_EQ(Z(Word(line.bytes, 3)), 16777215u);
}

TEST_F(ScreenPrimitivesTest, StripsCutWideRectanglesIntoSixtyFourPixelPieces) {
    // A strip is 0x400 wide, 64 pixels of sixteen steps each. A width of 0x3FF holds no whole
    // strip, and 0x1000 holds four.
    DrawTexturedStrip(list, 0x1000, 0x100, GsTextureUv(0, 0), 0x3FF, 0x100, 1, 2, 3, 4, gs::kOrigin, 0);
    EXPECT_EQ(list.BytesUsed(), 0u);  // shorter than one strip
    DrawTexturedStrip(list, 0x1000, 0x100, GsTextureUv(0, 0), 0x1000, 0x100, 1, 2, 3, 4, gs::kOrigin, 0);
    ASSERT_EQ(list.BytesUsed(), 4 * 64u);
    // Four strips, each a quarter of the width, the texture 0x400 on each.
    EXPECT_EQ(X(Word(buf + 64 * 3, 3)), 0x8000u + 3 * 0x400);
    EXPECT_EQ(Word(buf + 64 * 3, 1) & 0xFFFF, 3u * 0x400);
    list.m_cursor = list.m_start;
    DrawRectangleStrip(list, 0x3FF, 0x10, 1, 1, 1, 1, 0, 0);
    EXPECT_EQ(list.BytesUsed(), 0u);
    DrawRectangleStrip(list, 0x800, 0x10, 1, 1, 1, 1, 0, 0);
    ASSERT_EQ(list.BytesUsed(), 2 * 48u);
    EXPECT_EQ(Y(Word(buf, 2)), 0x8000u - 256 * 16);
    EXPECT_EQ(X(Word(buf + 48, 2)), 0x8400u);
}

TEST_F(ScreenPrimitivesTest, LinePrimitiveBlendFlagAndMapping) {
    DisplaySettings d;
    d.displayWidth = 640;
    d.displayHeight = 448;
    SetDisplaySettings(d);
    const LineTarget target{640, 448};
    EXPECT_EQ(LinePrimitive::MapPoint(target, 0.5f, 0.5f, 0.0f), 0x80008000ull);
    LinePrimitive line;
    LinePoint pts[2] = {{0.5f, 0.5f, 0.0f, 0.0f}, {0.75f, 0.5f, 0.0f, 0.0f}};
    // Alpha 0x80 gives a line strip (2) with antialiasing (0x80); the alpha of 0x7F further down
    // gives blending (0x40) instead.
    line.DrawPolyline(target, list, 2, LinePoint{}, pts, 0x80000000u | 0xFF);
    EXPECT_EQ(ReadU64LE(buf + 48), 0x82u);  // PRIM
    EXPECT_EQ(ReadU64LE(buf + 16), 0x44u);  // ALPHA_1 (Cs - Cd) x As + Cd
    EXPECT_EQ(ReadU64LE(buf + 24), 0x42u);
    list.m_cursor = list.m_start;
    line.DrawPolyline(target, list, 2, LinePoint{}, pts, 0x7F0000FFu);
    EXPECT_EQ(ReadU64LE(buf + 48), 0x42u);
    EXPECT_EQ(line.blendFlag, 0x40u);
    // A count of 0: the set-up and an empty vertex list.
    list.m_cursor = list.m_start;
    line.DrawPolyline(target, list, 0, LinePoint{}, pts, 0x80000000u);
    EXPECT_EQ(list.BytesUsed(), 80u);
    EXPECT_EQ(ReadU64LE(buf + 64) & 0x7FFF, 0u);
}

TEST_F(ScreenPrimitivesTest, PolylineKeepsItsMovedPointsSegmentsDoNot) {
    const LineTarget target{640, 512};
    LinePrimitive line;
    LinePoint pts[2] = {{0.5f, 0.5f, 0.0f, 0.0f}, {0.5f, 0.25f, 0.0f, 0.0f}};
    const LinePoint offset{0.125f, 0.0f, 0.0f, 0.0f};
    // Each call adds the offset to the caller's array in place, 0.5 to 0.625 to 0.75, so an array
    // drawn again drifts unless it is refilled. The second packet's x is 0.25 * 640 = 160 pixels
    // right of the centre.
    line.DrawPolyline(target, list, 2, offset, pts, 0x80000000u);
    line.DrawPolyline(target, list, 2, offset, pts, 0x80000000u);
    EXPECT_EQ(pts[0].x, 0.75f);  // moved twice
    const uint64_t second = ReadU64LE(buf + 96 + 80);
    EXPECT_EQ(X(second), 0x8000u + 160 * 16);
    LinePairPrimitive pairs;
    LinePoint seg[2] = {{0.5f, 0.5f, 0.25f, 0.0f}, {0.75f, 0.5f, 0.25f, 0.0f}};
    list.m_cursor = list.m_start;
    // The moved depth, 0.25 + 0.25, goes into the packet only and the caller's points stay as they
    // were. One segment makes two vertices.
    pairs.DrawSegments(target, list, 1, LinePoint{0.0f, 0.0f, 0.25f, 0.0f}, seg, 0x80000000u);
    EXPECT_EQ(seg[0].z, 0.25f);
    EXPECT_EQ(Z(ReadU64LE(buf + 80)), uint32_t(0.5f * 16777215.0f));
    EXPECT_EQ(ReadU64LE(buf + 64) & 0x7FFF, 2u);
}

}  // namespace
