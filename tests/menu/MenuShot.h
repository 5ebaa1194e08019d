#pragma once
// The menu tests' picture of a list of looks: the screen's registers, the
// list drawn into the viewport, the frame sent to a freshly reset chip and
// read back.
#include "menu/graphics/MenuGraphicList.h"
#include "platform/Dma.h"
#include "platform/Gs.h"
#include "platform/GsMemory.h"
#include "render/DrawList.h"
#include "render/FrameBuffer.h"
#include "render/ViewPort.h"
#include "tests/common/GsCompare.h"

namespace test {

inline platform::RgbaImage ShootMenuLooks(FrameBuffer& screen, ViewPort& vp, MenuGraphicList& looks) {
    DrawList target;
    target.OpenOnPacketHeap();
    target.OpenDirect();
    screen.AddRegisterPacket(target);
    target.CloseDirect();
    DmaList frame = target.Close();
    vp.SetClearColour(0x80000000u);
    looks.DrawGraphics(&vp);
    DmaList second;
    vp.Draw(&frame, &second, 0, 0);
    platform::Gs().Reset();
    platform::Gs().Memory().Clear();
    platform::SetDmaSink(&platform::GsSink());
    SendRenderLists(frame, nullptr, true);
    platform::SetDmaSink(nullptr);
    vp.ResetPendingLists();
    return ReadChipFrame(platform::Gs(), 0, 0, 0, 640, 512);
}

}  // namespace test
