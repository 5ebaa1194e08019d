#pragma once
// What the drawing benchmarks set up alike: the 640 x 512 view with its
// double-buffered frame, the packet and temporary heaps, the texture
// manager above the frame buffers, and vector unit 1's first program
// loaded.
#include "core/FrameHeaps.h"
#include "core/VuProgramManager.h"
#include "gfx/TexManager.h"
#include "platform/GsMemory.h"
#include "render/View.h"

namespace bench {

inline void InitDrawingView() {
    View::Init(640, 512, 640, 512, 3, platform::kPsmCt32, platform::kPsmZ24, 2, View::kLayoutDoubleBuffered, 0, 0);
    View::ms_doubleBufferIndex = 0;
    CreatePHeap(0x200000);
    THeap::Create(true);
    TexManager::Init(View::GetFrameBufferMemorySize(), 0, 0);
    TexManager::SetVramMode(2);
    MakeVuMicroCodeLibraries();
    InitVuMicroCode();
    gVu1MicroCode->LoadFirstProgram();
}

}  // namespace bench
