#pragma once
// A texture manager over a freshly reset host chip that draws what is sent:
// the frame heaps, a default display and texture memory from 1 MiB, every
// texture removed afterwards.
#include <gtest/gtest.h>

#include "core/FrameHeaps.h"
#include "gfx/TexManager.h"
#include "platform/Dma.h"
#include "platform/Gs.h"
#include "render/DisplaySettings.h"
#include "render/View.h"

class TexChipTest : public testing::Test {
protected:
    void SetUp() override {
        SetDisplaySettings(DisplaySettings{});
        View::ms_doubleBufferIndex = 0;
        CreatePHeap(0x40000);
        THeap::Create(true);
        platform::SetDmaSink(&platform::GsSink());
        platform::Gs().Reset();
        platform::Gs().Memory().Clear();
        TexManager::Init(0x100000, 0, 0);
        TexManager::SetVramMode(0);
    }
    void TearDown() override {
        TexManager::RemoveAllTextures();
        TexManager::m_CurrentTexGroupId = 0;
        platform::SetDmaSink(nullptr);
        THeap::Free();
        FreePHeap();
    }
};
