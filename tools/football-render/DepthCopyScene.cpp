/*
 * Builds a DMA list that draws three rectangles at different depths and then copies the depth
 * buffer into the colour buffer, and afterwards turns the result into a grey picture. Both steps
 * use the one screen kept by Screen(), so the read back looks at the buffer the list drew to. The
 * list has to be sent between the two calls.
 */
#include "tools/football-render/DepthCopyScene.h"

#include <new>

#include "core/MemPool.h"
#include "platform/ByteOrder.h"
#include "platform/GsMemory.h"
#include "render/DisplaySettings.h"
#include "render/DrawList.h"
#include "render/FrameBuffer.h"
#include "render/ScreenPrimitives.h"
#include "render/View.h"
#include "render/ViewPort.h"
#include "tools/football-render/PrimitivesScene.h"

namespace render_tool {
namespace {

FrameBuffer& Screen() {
    static FrameBuffer screen(0, kFrameWidth, kFrameHeight, platform::kPsmCt32, platform::kPsmZ24, 2, false, false);
    return screen;
}

ViewPort& Whole() {
    static ViewPort whole(&Screen());
    return whole;
}

void Rect(DrawList& list, int x, int y, int width, int height, int z, uint8_t r, uint8_t g, uint8_t b) {
    // The GS takes sixteenths of a pixel, so a width of 300 goes in as 4800. The object is
    // constructed in space reserved from the list, so it has no delete.
    new (list.Reserve(sizeof(CentredRect))) CentredRect(0, GsPoint(GsValue(x * 16), GsValue(y * 16)),
                                                        GsValue(width * 16), GsValue(height * 16), z, r, g, b, 0x80);
}

}  // namespace

DmaList BuildDepthCopyScene() {
    DisplaySettings display = GetDisplaySettings();
    display.displayWidth = kFrameWidth;
    display.displayHeight = kFrameHeight;
    SetDisplaySettings(display);
    View::ms_doubleBufferIndex = 0;
    Whole().SetClearColour(0x80302010);

    DrawList scene;
    scene.OpenOnPacketHeap();
    scene.m_test = gsword::Test(2);  // depth test on, greater or equal
    scene.OpenDirect();
    Whole().AddDrawEnvironment(scene, true, true);
    // Far, middle and near: the near one wins where they overlap, whatever
    // the order they are drawn in.
    Rect(scene, -120, -60, 300, 200, 0xE0C0A0, 0xF0, 0xD0, 0x30);
    // Drawn second but with the smallest depth, so it fails the test against 0xE0C0A0 where the
    // two meet.
    Rect(scene, -160, -100, 260, 180, 0x406080, 0x30, 0x90, 0xE0);
    Rect(scene, 60, 20, 320, 220, 0x90B0D0, 0xE0, 0x40, 0x40);
    scene.CloseDirect();
    Screen().AddDepthCopy(scene);
    return scene.Close();
}

void ReadBackDepthCopyScene(std::vector<uint8_t>& rgba) {
    // A read back carries at most two passes of 0x80000 bytes: the middle
    // 408 rows; the margins stay black.
    constexpr uint32_t kRows = 408, kTop = (kFrameHeight - kRows) / 2;
    ViewPort band(&Screen(), 0, kTop, kFrameWidth, kRows);
    // 640 x 408 x 4 is 1,044,480 bytes, just inside the two passes' 1,048,576.
    const uint32_t bytes = kFrameWidth * kRows * 4;
    auto* back = static_cast<uint8_t*>(MallocAligned(64, bytes));
    band.ReadBack(back, bytes);
    rgba.assign(size_t(kFrameWidth) * kFrameHeight * 4, 0);
    // Alpha is filled for the whole picture here because the copy below writes only red, green and
    // blue, starting at pixel 20 x 640 = 12,800.
    for (uint32_t i = 0; i < kFrameWidth * kFrameHeight; ++i) rgba[i * 4 + 3] = 0xFF;
    for (uint32_t i = 0; i < kFrameWidth * kRows; ++i)
        for (int c = 0; c < 3; ++c) rgba[(size_t(kTop) * kFrameWidth + i) * 4 + c] = back[i * 4 + 3];
    Free(back);
}

}  // namespace render_tool
