/*
 * Runs one displayed frame from start to end: swap the heaps, read the pads, update the program,
 * wait for the vertical blank, tick the clock, render and flip the buffer. The order carries the
 * data, since the program update sees the pads read just before it and the rendering follows that
 * update. The pass count links the pad script to the frames.
 */
#include "app/FrameLoop.h"

#include "ai/framework/ActionChooser.h"
#include "app/ApplicationSettings.h"
#include "app/InGameProgram.h"
#include "app/Launcher.h"
#include "app/ProgramManager.h"
#include "camera/GameCamera.h"
#include "camera/replay/ReplayTape.h"
#include "core/Clock.h"
#include "core/Controller.h"
#include "core/FileSystem.h"
#include "core/FrameCount.h"
#include "core/FrameHeaps.h"
#include "core/InputDevice.h"
#include "core/Vibration.h"
#include "gfx/TexManager.h"
#include "platform/Pad.h"
#include "render/View.h"

unsigned long gFramePasses = 0;

namespace {

constexpr uint16_t kStart = 0x800;
constexpr uint16_t kSelect = 0x100;

bool StartAndSelectHeld(int controller) {
    // A missing controller counts as not held, so FramePass can ask for both pads without checking
    // them first.
    Controller* c = gController[controller];
    return c != nullptr && (c->Held() & (kStart | kSelect)) == (kStart | kSelect);
}

}  // namespace

void FramePass() {
    Ai::OnFrameStart();
    if (gQuitToLauncher != 0) ExitToLauncher();
    SwapPHeap();
    THeap::Swap();
    // The pad script enters the frame the game reads its pads.
    platform::GetPadHost().StartFrame(static_cast<uint32_t>(gFramePasses));
    UpdateInputDevices();
    TexManager::UpdatePaletteAdjustment(false);
    gProgramManager.Update();
    UpdateVibration();
    View::ProcessingSync();
    IPUManager::Synchronise();
    if (StartAndSelectHeld(0)) ExitToLauncher();
    if (StartAndSelectHeld(1)) ExitToLauncher();
    // The mip-map distance from the camera's zoom: the stand-in camera keeps
    // the default focal length.
    if (gProgramManager.GetInGameProgram() != nullptr && GameCamera::GetCurrent() != nullptr)
        TexManager::UpdateLodBias(GameCamera::kFocalLength, 3.5f);
    Ai::OnFrameEnd();
    View::VBlankSync();
    View::ReadInterlaceField();
    View::UpdateFades();
    Clock::m_Instance.Tick(ApplicationSettings::ms_framesPerSecond);
    ViewRenderFrame();
    View::FlipBuffer();
    if (InGameProgram* match = gProgramManager.GetInGameProgram()) {
        int mode = match->GetMode();
        // The live replay position stands still in the in-game menu and during an instant replay;
        // in other match modes each pass adds one tape frame.
        if (mode != kModeInGameMenu && mode != kModeInstantReplay) gReplayLivePosition += ReplayTape::kFrame;
    }
    FileSystem::Update();
    // Counted last, so the pad script is given 0 on the first pass.
    ++gFramePasses;
}
