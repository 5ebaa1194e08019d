#pragma once
// What the render tests' fixtures do alike: a ".pim" image registered as a
// permanent texture, a document written inline compiled and parsed, both in
// the fixture's own blocks so that they outlive the calls, a draw list that
// starts on a cleared screen, and a camera looking straight ahead.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "camera/camera/CameraGraphics.h"
#include "core/FrameHeaps.h"
#include "core/Xml.h"
#include "gfx/BitMap.h"
#include "gfx/PimWriter.h"
#include "gfx/TexManager.h"
#include "platform/Dma.h"
#include "render/DrawList.h"
#include "render/ShaderManager.h"
#include "render/ShaderPass.h"
#include "render/View.h"
#include "tests/common/GifPackets.h"
#include "tests/common/TestHeapBlocks.h"
#include "tools/xmlc/XmlCompiler.h"

namespace test {

// What a render fixture's tear-down gives back, in the order it was taken:
// the shader documents and shaders, every texture, the chip's sink, and the
// frame heaps.
inline void ReleaseRenderState() {
    ShaderManager::ReleaseDocuments();
    ShaderManager::ReleaseShaders();
    TexManager::RemoveAllTextures();
    platform::SetDmaSink(nullptr);
    THeap::Free();
    FreePHeap();
}

inline void AddPermanentTexture(TestHeapBlocks& memory, const char* name, const PimImage& p) {
    const std::vector<uint8_t> bytes = WritePim(p);
    uint8_t* image = memory.Alloc(bytes.size(), 64);
    std::memcpy(image, bytes.data(), bytes.size());
    BitMap* b = new BitMap(false);
    b->InitPim(image, static_cast<uint32_t>(bytes.size()), name);
    TexManager::AddTex(b, name, Texture::kPermanent, Texture::kPermanent, nullptr, true);
}

inline const XmlNode* ParseInline(TestHeapBlocks& memory, std::vector<std::unique_ptr<XmlFile>>& docs,
                                  const std::string& text) {
    std::vector<uint8_t> compiled;
    std::string error;
    EXPECT_TRUE(xmlc::CompileText(text, "test.xml", ".", compiled, error)) << error;
    uint8_t* buffer = memory.Alloc(compiled.size(), 16);
    std::memcpy(buffer, compiled.data(), compiled.size());
    docs.push_back(std::make_unique<XmlFile>());
    docs.back()->Attach(buffer, static_cast<uint32_t>(compiled.size()), "test.xml");
    return docs.back()->RootNode();
}

// Loads a shader document written inline ("shaders.xml", textures under
// "resources\\"), kept in the fixture's blocks.
inline void LoadInlineShaders(TestHeapBlocks& memory, const std::string& text) {
    std::vector<uint8_t> compiled;
    std::string error;
    ASSERT_TRUE(xmlc::CompileText(text, "shaders.xml", ".", compiled, error)) << error;
    uint8_t* buffer = memory.Alloc(compiled.size(), 16);
    std::memcpy(buffer, compiled.data(), compiled.size());
    auto doc = std::make_unique<XmlFile>();
    doc->Attach(buffer, static_cast<uint32_t>(compiled.size()), "shaders.xml");
    ShaderManager::LoadShaders(std::move(doc), "shaders.xml", "resources\\", nullptr);
}

// The screen's centre at pixel (320, 224); the camera at the origin looking
// along +z, x to the right, y down: a point (x, y, z) lands on pixel
// (320 + 320 x / z, 224 + 224 y / z) at depth 2^24 / z.
inline CameraGraphics AheadCamera() {
    CameraGraphics c;
    c.SetNearFar(1.0f, c.FarDistance());
    Matrix44 clip;
    clip.m[2][2] = 0, clip.m[2][3] = 1, clip.m[3][2] = 1, clip.m[3][3] = 0;
    Matrix44 screen;
    screen.m[0][0] = 320, screen.m[1][1] = 224, screen.m[2][2] = 16777215.0f;
    screen.m[3][0] = screen.m[3][1] = CameraGraphics::kScreenCentre;
    c.matrices[CameraGraphics::kClipTest] = clip;
    c.matrices[CameraGraphics::kWorldToScreen] = clip * screen;
    c.matrices[CameraGraphics::kWorldToCamera] = Matrix44();
    return c;
}

// Opens the list on the packet heap with the view's frame and depth buffers
// (depth always passes), the screen's offset and scissor, and the whole
// 640 x 448 screen cleared to black.
inline void OpenClearedScreenList(DrawList& list) {
    const uint64_t frame = View::m_instance.Frame(View::m_instance.CurrentBuffer());
    const uint64_t zbuf = View::m_instance.Zbuf() & ~(uint64_t(1) << 32);
    list.OpenOnPacketHeap();
    list.m_test = 0x30000;
    list.m_zbuf = zbuf;
    list.OpenDirect();
    const std::pair<uint64_t, uint64_t> writes[] = {
        {0x1A, 1}, {0x46, 1}, {0x4C, frame}, {0x4E, zbuf}, {0x47, 0x30000}, {0x42, kDefaultAlpha1}, {0x4A, 0},
        {0x18, uint64_t((2048 - 320) * 16) | uint64_t((2048 - 224) * 16) << 32},
        {0x40, GsScissorValue(0, 639, 0, 447)},
        {0x00, 6}, {0x01, 0}, {0x05, GsXyzValue(1728 * 16, 1824 * 16, 0)},
        {0x05, GsXyzValue(2368 * 16, 2272 * 16, 0)}};
    list.AppendQuad(uint32_t(std::size(writes)), 0x10000000u, 0xE, 0);
    for (const auto& [reg, value] : writes) list.AppendQuad(uint32_t(value), uint32_t(value >> 32), uint32_t(reg), 0);
    list.AppendQuad(0x8000, 0, 0, 0);
    list.CloseDirect();
}

}  // namespace test
