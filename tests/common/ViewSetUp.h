#pragma once
// The screen as start-up configures it (a 640 x 512 double buffer with
// depth, field mode, the main-area viewport) and vector unit 1's library,
// which the loading bar of a match build loads its program from. Once per
// process: the view and the libraries live for the whole run.
#include "core/FrameHeaps.h"
#include "core/VuProgramManager.h"
#include "gfx/TexManager.h"
#include "platform/Dma.h"
#include "platform/Gs.h"
#include "platform/GsMemory.h"
#include "render/MeshPrograms.h"
#include "render/SkinPrograms.h"
#include "render/View.h"

namespace test {

inline void InitView() {
    static bool up = false;
    if (up) return;
    up = true;
    View::Init(640, 512, 640, 512, 3, platform::kPsmCt32, platform::kPsmZ32, 2, View::kLayoutDoubleBuffered, 0, 0);
    View::MakeMainAreaViewPort();
    MakeVuMicroCodeLibraries();
}

// Vector unit 1's resident program and the mesh and skinned draws' routines
// (unit 0's skinning among them), as start-up registers them: a match's
// frame dresses and draws its characters with them.
inline void InitVuPrograms() {
    InitView();
    gVu1MicroCode->ResetCache();
    gVu1MicroCode->LoadFirstProgram();
    RegisterMeshPrograms();
    RegisterSkinPrograms();
}

// A drawing test's start: the view on its first buffer, fresh packet and
// temporary heaps, the chip reset with its memory cleared and receiving
// the DMA, and the texture manager above the frame buffers.
inline void InitDrawingTest() {
    InitView();
    View::ms_doubleBufferIndex = 0;
    CreatePHeap(0x40000);
    THeap::Create(true);
    platform::SetDmaSink(&platform::GsSink());
    platform::Gs().Reset();
    platform::Gs().Memory().Clear();
    TexManager::Init(View::GetFrameBufferMemorySize(), 0, 0);
    TexManager::SetVramMode(2);
}

}  // namespace test
