/*
 * Exercises textures whose content is drawn on the chip instead of loaded. The plain tests work on
 * addresses, layouts and register fields. The fixture-based ones register a texture, draw it
 * through a list sent to the host chip and then read pixels back from its memory. Evicting the
 * streamed textures between two draws makes placement and content drawing run again.
 */
#include <gtest/gtest.h>

#include <new>

#include "core/FrameHeaps.h"
#include "gfx/RenderedTexture.h"
#include "gfx/ScreenBufferTextures.h"
#include "gfx/TexManager.h"
#include "platform/ByteOrder.h"
#include "platform/Dma.h"
#include "platform/Gs.h"
#include "render/DisplaySettings.h"
#include "render/DrawList.h"
#include "render/FrameBuffer.h"
#include "render/ScreenPrimitives.h"
#include "render/View.h"
#include "tests/gfx/TexChipFixture.h"

namespace {

using namespace texreg;

// The match is exact and case-sensitive. Text it does not match, even the 24-bit name, falls back
// to 2, the 16-bit format.
TEST(RenderedTextureTest, PixelFormatTexts) {
    struct Case {
        const char* text;
        uint8_t psm;
    } cases[] = {{"QOB_GS_PSMCT32", 0}, {"QOB_GS_PSMCT16", 2}, {"QOB_GS_PSMCT16S", 10},
                 {"QOB_GS_PSMCT24", 2}, {"qob_gs_psmct32", 2},  {"", 2}};
    for (const Case& c : cases) EXPECT_EQ(RenderedTexture::PixelFormatFromText(c.text), c.psm) << c.text;
}

TEST(RenderedTextureTest, DepthPagesFollowTheColourPagesAndPlacementSpreadsTheAddresses) {
    RenderedTexture rt("screen", 64, 128, kPsmCt32, 0, true);  // height first
    EXPECT_EQ(rt.Width(), 128u);
    EXPECT_EQ(rt.Height(), 64u);
    EXPECT_EQ(rt.DepthFormat(), 48);
    EXPECT_EQ(rt.VramBytes(), 128u * 64 * 4);
    const TexLayout& l = rt.Env().Layout();
    // Colour takes 128 * 64 * 4 = 32768 bytes, four pages of 8192, so depth starts at page 4 and
    // brings the total to eight.
    EXPECT_EQ(l.depthOffset, 4u * 8192);
    EXPECT_EQ(l.pages, 8u);
    EXPECT_EQ(rt.TexelAddress(), kNotResident);

    BitMap::VramAllocator a{0x100000, 0x100000, 0x400000, 0x100000};
    rt.Place(a);
    EXPECT_EQ(rt.TexelAddress(), 0x100000u);
    EXPECT_EQ(rt.DepthAddress(), 0x100000u + 4 * 8192);
    EXPECT_EQ(a.next, 0x100000u + 8 * 8192);
    EXPECT_EQ(Field(rt.Env().Tex0(), kTbp0, 14), 0x1000u);
    // Frame and depth bases count 8192-byte pages (0x100000 / 8192 = 128, depth four later), while
    // TBP0 above counts 256-byte blocks.
    EXPECT_EQ(rt.Target()->Frame(0) & 0x1FF, 128u);
    EXPECT_EQ(rt.Target()->Zbuf() & 0x1FF, 132u);

    // From 0x3F8000 to 0x400000 there are four pages where eight are needed. The failed placement
    // also drops the address gained from the first allocator.
    BitMap::VramAllocator full{0x3F8000, 0x3F8000, 0x400000, 0x3F8000};
    rt.Place(full);
    EXPECT_EQ(rt.TexelAddress(), kNotResident);
    EXPECT_FALSE(rt.Env().Resident());

    RenderedTexture sixteen("s", 32, 64, kPsmCt16, 0, true);
    EXPECT_EQ(sixteen.DepthFormat(), 50);
    EXPECT_TRUE(sixteen.Env().HasTexa());
}

class RenderedDrawTest : public TexChipTest {
protected:
    static void Draw(Texture* t) {
        DrawList list;
        list.OpenOnPacketHeap();
        t->Draw(list);
        SendRenderLists(list.Close(), nullptr, true);
    }
    // ReadPixel takes a block address, hence the division by 256. The texture must be resident, or
    // the sum starts from the marker kNotResident.
    static uint32_t Pixel(const RenderedTexture& rt, uint32_t level, uint32_t x, uint32_t y) {
        const TexLevelLayout& lv = rt.Env().Layout().level[level];
        return platform::Gs().Memory().ReadPixel(kPsmCt32, (rt.TexelAddress() + lv.Offset()) / 256, lv.tbw, x, y);
    }
};

// Paints the top-left quadrant red.
void Quadrant(void* user, RenderedTexture& rt, DrawList& list, int) {
    ++*static_cast<int*>(user);
    list.OpenDirect();
    // Coordinates are in sixteenths of a pixel, so Width() * 8 is half the width: 128 * 8 = 1024
    // units, or 64 pixels.
    const GsValue w = GsValue(rt.Width() * 8), h = GsValue(rt.Height() * 8);
    new (list.Reserve(sizeof(CentredRect))) CentredRect(0, GsPoint(GsValue(-w), GsValue(-h)), w, h, 0, 0xFF, 0, 0, 0x80);
    list.CloseDirect();
}

TEST_F(RenderedDrawTest, ContentIsDrawnWhenPlacedAndAgainAfterEveryEviction) {
    RenderedTexture rt("crowd", 128, 128, kPsmCt32, 1, false);
    rt.SetClearColour(0, 0, 0xFF, 0x80);
    int calls = 0;
    rt.SetDrawCallback(&Quadrant, &calls);
    const int id = rt.AddToTexManager();
    // The name given was "crowd": registration appends ".pim", and the lookup ignores case.
    EXPECT_EQ(TexManager::GetTexId("CROWD.PIM"), id);
    Texture* t = TexManager::GetTexture(id);
    EXPECT_EQ(t->Source().translucency, 5);
    Draw(t);
    ASSERT_TRUE(t->Resident());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(t->TexelBlockAddress() * 256, rt.TexelAddress());
    // Pixels read as alpha, blue, green, red from the high byte down, so this is the callback's
    // red and the next one the blue clear colour.
    EXPECT_EQ(Pixel(rt, 0, 10, 10), 0x800000FFu);
    EXPECT_EQ(Pixel(rt, 0, 100, 100), 0x80FF0000u);
    // The level below: a half-size copy, sampled from the top.
    EXPECT_EQ(Pixel(rt, 1, 5, 5), 0x800000FFu);
    EXPECT_EQ(Pixel(rt, 1, 50, 50), 0x80FF0000u);
    // On the half-size level (50, 5) stands for (100, 10) above, right of the quadrant.
    EXPECT_EQ(Pixel(rt, 1, 50, 5), 0x80FF0000u);

    // Resident: drawing again draws no content.
    Draw(t);
    EXPECT_EQ(calls, 1);
    // Its half left, it is placed and drawn again.
    TexManager::DeallocateAllStreamedTextures();
    EXPECT_FALSE(t->Resident());
    // Wiping the memory means the red found below can come only from the second draw.
    platform::Gs().Memory().Clear();
    Draw(t);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(Pixel(rt, 0, 10, 10), 0x800000FFu);
    TexManager::RemoveTex(id);
}

TEST_F(RenderedDrawTest, WithoutACallbackTheContentIsOnlyCleared) {
    RenderedTexture rt("plain", 64, 64, kPsmCt32, 0, false);
    rt.SetClearColour(0x10, 0x20, 0x30, 0x40);
    Texture* t = TexManager::GetTexture(rt.AddToTexManager());
    Draw(t);
    EXPECT_EQ(Pixel(rt, 0, 0, 0), 0x40302010u);
    EXPECT_EQ(Pixel(rt, 0, 63, 63), 0x40302010u);
    // With neither clearing nor a callback, the redraw leaves the wiped zeros in place.
    rt.SetClearEnabled(false);
    TexManager::DeallocateAllStreamedTextures();
    platform::Gs().Memory().Clear();
    Draw(t);
    EXPECT_EQ(Pixel(rt, 0, 0, 0), 0u);
    TexManager::RemoveTex(rt.TextureId());
}

TEST(ScreenBufferTexturesTest, BufferOneFollowsBufferZeroAndTwoEnvironmentsIgnoreAlpha) {
    FrameBuffer screen(0, 640, 512, kPsmCt32, true, true);
    ScreenBufferTextures sbt(&screen, 640, 512);
    EXPECT_EQ(ScreenBufferTextures::ms_instance, &sbt);
    EXPECT_EQ(sbt.Buffer0Address(), 0u);
    // One buffer is 640 * 512 * 4 = 0x140000 bytes.
    EXPECT_EQ(sbt.Buffer1Address(), 0x140000u);
    EXPECT_EQ(sbt.m_colours[0], 128u);
    const uint32_t expectTbp[4] = {0, 0x140000 / 256, 0, 0x140000 / 256};
    const uint32_t expectTcc[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Field(sbt.Env(i)->Tex0(), kTbp0, 14), expectTbp[i]) << i;
        EXPECT_EQ(Field(sbt.Env(i)->Tex0(), kTcc, 1), expectTcc[i]) << i;
        // TW holds a power of two: 640 rounds up to 1024, which is 2 to the 10th.
        EXPECT_EQ(Field(sbt.Env(i)->Tex0(), kTw, 4), 10u) << i;
    }
    FrameBuffer later(80 * 2048, 640, 448, kPsmCt32, true, true);
    // The frame buffer's first argument counts four-byte words, so 80 * 2048 words are 80 pages;
    // 640 * 448 * 4 bytes add 140 more.
    EXPECT_EQ(ScreenBufferTextures::Buffer0Address(&later), 80u * 8192);
    EXPECT_EQ(ScreenBufferTextures::Buffer1Address(&later), (80u + 140) * 8192);
}

}  // namespace
