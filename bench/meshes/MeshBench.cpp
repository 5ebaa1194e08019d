// The sample stadium's meshes from the broadcast camera. BM_MeshPrograms:
// every mesh drawn through its renderer's chain and vector unit 1's mesh
// programs, the GIF packets they kick dropped (a sink that runs the programs
// and draws nothing), in vertices a second; BM_ReferenceTransform: the same
// vertices through a plain 4 x 4 transform and divide into screen
// coordinates; BM_StadiumFrame: the frame with the host chip's rasteriser.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchView.h"
#include "bench/RatioReporter.h"
#include "camera/camera/CameraGraphics.h"
#include "camera/GameCamera.h"
#include "core/FrameHeaps.h"
#include "core/MemPool.h"
#include "core/VuProgramManager.h"
#include "core/Xml.h"
#include "gfx/TexManager.h"
#include "platform/ByteOrder.h"
#include "platform/Dma.h"
#include "platform/DmaSink.h"
#include "platform/Gs.h"
#include "platform/GsMemory.h"
#include "render/DrawList.h"
#include "render/FogParams.h"
#include "render/MeshData.h"
#include "render/MeshPrograms.h"
#include "render/Rsm.h"
#include "render/ShaderManager.h"
#include "render/View.h"
#include "tools/mkprim/MeshText.h"
#include "tools/xmlc/XmlCompiler.h"

namespace {

// Runs the mesh programs; whatever they kick goes nowhere.
class ProgramsOnlySink : public platform::DmaSink {};

struct Stadium {
    std::vector<char*> files;
    std::vector<std::unique_ptr<Rsm>> renderers;
    std::vector<float> positions;  // x, y, z per vertex, file units
    Matrix44 world;
    MeshInstanceData data;
    CameraGraphics camera;
    uint64_t vertices = 0;
};

Stadium& Get() {
    static Stadium* s = nullptr;
    if (s != nullptr) return *s;
    s = new Stadium;
    bench::InitDrawingView();
    RegisterMeshPrograms();

    // Every sub-mesh drawn by the untextured prelit program: the same
    // transform, clipping and fog work as the textured ones, one register
    // fewer a vertex.
    const std::string shaders =
        "<SHADERS><SHADER><PLABEL>Mesh</PLABEL><FILTER_LOAD/><GFX_RESOURCE>PreLit_Rsm</GFX_RESOURCE><RENDER_PASS>"
        "<RENDERER>Vu1_TriStrip_PreLit_Scissor_Fog</RENDERER><PRIM_FLAGS><PRIM>Triangle_Strip</PRIM><TME>Off</TME>"
        "</PRIM_FLAGS></RENDER_PASS></SHADER></SHADERS>";
    std::vector<uint8_t> compiled;
    std::string error;
    if (!xmlc::CompileText(shaders, "bench.xml", ".", compiled, error)) std::abort();
    auto* buffer = static_cast<uint8_t*>(MallocAligned(16, uint32_t(compiled.size())));
    std::memcpy(buffer, compiled.data(), compiled.size());
    auto doc = std::make_unique<XmlFile>();
    doc->Attach(buffer, uint32_t(compiled.size()), "bench.xml");
    ShaderManager::LoadShaders(std::move(doc), "bench.xml", "", nullptr);
    ShaderManager::GenerateIds();

    for (const char* name : {"pitch", "stands", "goals"}) {
        std::ifstream in(std::string(MESH_DIRECTORY) + "/" + name + ".mesh.txt");
        std::stringstream text;
        text << in.rdbuf();
        mkprim::MeshDesc desc;
        std::vector<uint8_t> prim;
        if (!mkprim::ParseMeshText(text.str(), name, &desc, &error) || !mkprim::WritePrim(desc, &prim, &error)) {
            std::fprintf(stderr, "bench_meshes: %s\n", error.c_str());
            std::abort();
        }
        char* file = static_cast<char*>(MallocAligned(64, uint32_t(prim.size())));
        std::memcpy(file, prim.data(), prim.size());
        s->files.push_back(file);
        uint32_t offset = 0;
        mesh::Block block;
        while (mesh::NextBlock(file, uint32_t(prim.size()), &offset, &block, &error)) {
            if (std::strcmp(block.tag, "tic") != 0) continue;
            char* payload = const_cast<char*>(block.payload);
            auto r = std::make_unique<Rsm>("Mesh", std::vector<std::string>{}, payload, nullptr, nullptr, 0, false, true, 0);
            const uint8_t* p = mesh::Packets(payload);
            for (uint32_t at = 0; at < mesh::PacketBytes(payload); at += mesh::BatchBytes(p + at, r->StreamCount())) {
                const uint32_t num = mesh::CodeNum(platform::ReadU32LE(p + at));
                for (uint32_t i = 0; i < 3 * num; ++i) s->positions.push_back(platform::ReadS16LE(p + at + 4 + 2 * i));
                s->vertices += num;
            }
            s->renderers.push_back(std::move(r));
        }
    }
    for (int i = 0; i < 3; ++i) s->world.m[i][i] = 0.01f;
    s->data.world = &s->world;
    GameCamera game;
    game.LookAt(GameCamera::kBroadcastPosition, Vector3(-34.0f, 0.0f, 6.0f, 1.0f));
    s->camera.SetFromGameCamera(game, 640, 448);
    return *s;
}

DmaList DrawStadium(Stadium& s) {
    SwapPHeap();
    THeap::Swap();
    DrawList list;
    list.OpenOnPacketHeap();
    // The screen: the view's first buffer, its depth written and tested
    // greater-or-equal, the drawing offset that centres it on (2048, 2048).
    const uint64_t zbuf = View::m_instance.Zbuf() & ~(uint64_t(1) << 32);
    const std::pair<uint64_t, uint64_t> writes[] = {{0x1A, 1},
                                                    {0x4C, View::m_instance.Frame(0)},
                                                    {0x4E, zbuf},
                                                    {0x47, 0x50000},
                                                    {0x18, uint64_t(1728 * 16) | uint64_t(1824 * 16) << 32},
                                                    {0x40, uint64_t(639) << 16 | uint64_t(447) << 48}};
    list.m_test = 0x50000;
    list.m_zbuf = zbuf;
    list.OpenDirect();
    list.AppendQuad(uint32_t(std::size(writes)), 0x10000000u, 0xE, 0);
    for (const auto& [reg, value] : writes) list.AppendQuad(uint32_t(value), uint32_t(value >> 32), uint32_t(reg), 0);
    list.AppendQuad(0x8000, 0, 0, 0);
    list.CloseDirect();
    list.AddCameraMatrices(s.camera);
    list.AddClipMatrices(s.camera);
    AddFogParams(list);
    for (auto& r : s.renderers) r->Draw(s.camera, list, nullptr, &s.data);
    return list.Close();
}

void BM_MeshPrograms(benchmark::State& state) {
    Stadium& s = Get();
    ProgramsOnlySink sink;
    platform::SetDmaSink(&sink);
    for (auto _ : state) SendRenderLists(DrawStadium(s), nullptr, true);
    platform::SetDmaSink(nullptr);
    state.SetItemsProcessed(int64_t(state.iterations() * s.vertices));
}
BENCHMARK(BM_MeshPrograms)->Unit(benchmark::kMicrosecond);

// The same vertices: world, camera and screen matrices in one, the divide,
// 12.4 coordinates and depth written out.
void BM_ReferenceTransform(benchmark::State& state) {
    Stadium& s = Get();
    const Matrix44 m = s.world * s.camera.matrices[CameraGraphics::kWorldToScreen];
    std::vector<uint32_t> out(s.vertices * 3);
    for (auto _ : state) {
        const float* p = s.positions.data();
        for (uint64_t v = 0; v < s.vertices; ++v, p += 3) {
            float c[4];
            for (int k = 0; k < 4; ++k) c[k] = p[0] * m.m[0][k] + p[1] * m.m[1][k] + p[2] * m.m[2][k] + m.m[3][k];
            const float q = c[3] > 1e-6f ? 1.0f / c[3] : 0.0f;
            out[3 * v] = uint32_t(c[0] * q * 16.0f) & 0xFFFF;
            out[3 * v + 1] = uint32_t(c[1] * q * 16.0f) & 0xFFFF;
            out[3 * v + 2] = uint32_t(std::fmax(c[2] * q, 0.0f));
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * s.vertices));
}
BENCHMARK(BM_ReferenceTransform)->Unit(benchmark::kMicrosecond);

void BM_StadiumFrame(benchmark::State& state) {
    Stadium& s = Get();
    platform::SetDmaSink(&platform::GsSink());
    for (auto _ : state) SendRenderLists(DrawStadium(s), nullptr, true);
    platform::SetDmaSink(nullptr);
}
BENCHMARK(BM_StadiumFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, {{"BM_MeshPrograms", "BM_ReferenceTransform", "us"}});
}
