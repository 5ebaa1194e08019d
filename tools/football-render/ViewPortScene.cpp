#include "tools/football-render/ViewPortScene.h"

#include <new>

#include "platform/GsMemory.h"
#include "render/DisplaySettings.h"
#include "render/DrawList.h"
#include "render/FrameBuffer.h"
#include "render/ScreenPrimitives.h"
#include "render/View.h"
#include "render/ViewPort.h"

namespace render_tool {
namespace {

// A flat sprite about the viewport's centre, in pixels.
void Rect(DrawList& list, int x, int y, int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    new (list.Reserve(sizeof(CentredRect))) CentredRect(0, GsPoint(GsValue(x * 16), GsValue(y * 16)),
                                                        GsValue(width * 16), GsValue(height * 16), 0, r, g, b, 0x80);
}

}  // namespace

DmaList BuildViewPortScene() {
    DisplaySettings display = GetDisplaySettings();
    display.displayWidth = kViewPortSceneWidth;
    display.displayHeight = kViewPortSceneHeight;
    SetDisplaySettings(display);
    View::ms_doubleBufferIndex = 0;

    FrameBuffer screen(0, kViewPortSceneWidth, kViewPortSceneHeight, platform::kPsmCt32, platform::kPsmZ24, 2, false,
                       false);
    ViewPort whole(&screen);
    ViewPort left(&screen, 24, 24, 288, 400);
    ViewPort right(&screen, 328, 24, 288, 400);
    whole.SetClearColour(0x80201810);
    left.SetClearColour(0x80206020);
    right.SetClearColour(0x80803020);

    DrawList target;
    target.OpenOnPacketHeap();
    target.OpenDirect();
    screen.AddRegisterPacket(target);
    target.CloseDirect();
    DmaList frame = target.Close();

    DrawList onLeft;
    onLeft.OpenOnPacketHeap();
    onLeft.OpenDirect();
    Rect(onLeft, -100, -300, 1000, 250, 0xF0, 0xD0, 0x30);  // runs off three sides
    Rect(onLeft, -400, 100, 500, 60, 0xF0, 0xF0, 0xF0);      // off the left side
    onLeft.CloseDirect();
    left.QueueLists(onLeft.Close(), DmaList());

    DrawList onRight;
    onRight.OpenOnPacketHeap();
    onRight.OpenDirect();
    right.SubRectangleScissor(onRight.Reserve(48), 40, 40, 120, 80);
    Rect(onRight, -500, -500, 1000, 1000, 0xE0, 0x30, 0x30);
    right.ScissorReset(onRight.Reserve(48));
    Rect(onRight, -40, 60, 80, 400, 0xF0, 0xF0, 0xF0);  // cut at the bottom edge
    onRight.CloseDirect();
    // Over the whole right viewport the green channel alone takes the clear
    // colour's green (0x30): the white sprite turns magenta, the rest keeps.
    right.AddMaskedClear(onRight, ViewPort::kClearGreen | ViewPort::kClearKeepDepthState, 0);
    right.QueueLists(onRight.Close(), DmaList());

    DmaList second;
    for (ViewPort* vp : {&whole, &left, &right}) vp->Draw(&frame, &second, 0, 0);
    return frame;
}

}  // namespace render_tool
