// The sample pitch's grass and the sample banner. BM_GrassProgram: the
// grass chain of the pitch's grass block drawn with four layers through the
// grass program, the GIF packets it kicks dropped, in vertices a second
// (every layer's vertices); BM_GrassReference: the same vertices through a
// plain loop (the layer's lift, the texture coordinates, a 4 x 4 transform
// and the divide). BM_VertexAnimProgram: the banner halfway between two key
// frames through the vertex-animation program; BM_LinearBlend: the same
// vertices blended, transformed and divided by a plain loop.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchView.h"
#include "bench/RatioReporter.h"
#include "camera/GameCamera.h"
#include "camera/camera/CameraGraphics.h"
#include "core/FrameHeaps.h"
#include "core/MemPool.h"
#include "core/VuProgramManager.h"
#include "core/Xml.h"
#include "gfx/TexManager.h"
#include "platform/ByteOrder.h"
#include "platform/Dma.h"
#include "platform/DmaSink.h"
#include "platform/GsMemory.h"
#include "render/DrawList.h"
#include "render/FogParams.h"
#include "render/LayeredGrass.h"
#include "render/MeshData.h"
#include "render/MeshPrograms.h"
#include "render/PreloadedFiles.h"
#include "render/ShaderManager.h"
#include "render/VertexAnimMesh.h"
#include "render/View.h"
#include "tools/mkprim/MeshText.h"
#include "tools/mkvam/VamText.h"
#include "tools/xmlc/XmlCompiler.h"

namespace {

// Measures two vertex programs against plain float loops over the same vertices. The first call of
// Get() sets up the view, programs and shaders, then builds the pitch and banner from their text
// sources, keeping each both in the form the engine draws and as a flat array of positions. The
// program benchmarks have Draw() build a whole render list each iteration and send it to this
// sink, which adds nothing to DmaSink's own behaviour. The reference loops take the same camera
// and put their points through Project().
class ProgramsOnlySink : public platform::DmaSink {};

// Reads the whole file; a path that can't be opened gives an empty string and no error.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The caller owns the document returned: the shaders' one passes to LoadShaders in a unique_ptr,
// the banner's stays in Bench for the run.
XmlFile* Parse(const std::string& text, const char* name) {
    std::vector<uint8_t> compiled;
    std::string error;
    if (!xmlc::CompileText(text, name, ".", compiled, error)) std::abort();
    auto* buffer = static_cast<uint8_t*>(MallocAligned(16, uint32_t(compiled.size())));
    std::memcpy(buffer, compiled.data(), compiled.size());
    auto* doc = new XmlFile;
    doc->Attach(buffer, uint32_t(compiled.size()), name);
    return doc;
}

// Must stay where it was allocated: grass.world and halfway.world point at the matrices in this
// same object, so a copy would still refer to the first one's.
struct Bench {
    char* pitch = nullptr;
    uint8_t* strips = nullptr;
    GrassChain grass;
    std::vector<float> grassPositions;  // x, y, z per vertex, file units
    XmlFile* element = nullptr;
    std::unique_ptr<VertexAnimMesh> banner;
    std::vector<float> frames[2];  // the banner's first two frames
    uint64_t bannerVertices = 0;
    Matrix44 world;
    Matrix44 bannerWorld;
    VertexAnimInstance halfway;
    CameraGraphics camera;
};

Bench& Get() {
    static Bench* b = nullptr;
    if (b != nullptr) return *b;
    b = new Bench;
    bench::InitDrawingView();
    // Comes before the shaders are loaded, since their RENDERER elements name these programs.
    RegisterMeshPrograms();
    // Untextured passes: the programs' work without the texture's upload.
    const std::string shaders =
        "<SHADERS><SHADER><PLABEL>GrassLayersShader</PLABEL><FILTER_LOAD/><RENDER_PASS>"
        "<RENDERER>Vu1_TriStrip_PreLit_Tex_Scissor_Layers</RENDERER><PRIM_FLAGS><PRIM>Triangle_Strip</PRIM>"
        "<TME>Off</TME></PRIM_FLAGS></RENDER_PASS></SHADER>"
        "<SHADER><PLABEL>Banner</PLABEL><FILTER_LOAD/><RENDER_PASS>"
        "<RENDERER>Vu1_TriStrip_PreLit_Scissor_Fog</RENDERER><PRIM_FLAGS><PRIM>Triangle_Strip</PRIM>"
        "<TME>Off</TME></PRIM_FLAGS></RENDER_PASS></SHADER></SHADERS>";
    ShaderManager::LoadShaders(std::unique_ptr<XmlFile>(Parse(shaders, "bench.xml")), "bench.xml", "", nullptr);
    ShaderManager::GenerateIds();

    // The pitch's grass block.
    std::string error;
    mkprim::MeshDesc desc;
    std::vector<uint8_t> prim;
    if (!mkprim::ParseMeshText(ReadText(std::string(MESH_DIRECTORY) + "/pitch.mesh.txt"), "pitch", &desc, &error) ||
        !mkprim::WritePrim(desc, &prim, &error)) {
        std::fprintf(stderr, "bench_grass: %s\n", error.c_str());
        std::abort();
    }
    b->pitch = static_cast<char*>(MallocAligned(64, uint32_t(prim.size())));
    std::memcpy(b->pitch, prim.data(), prim.size());
    uint32_t offset = 0;
    mesh::Block block;
    while (mesh::NextBlock(b->pitch, uint32_t(prim.size()), &offset, &block, &error)) {
        // Only the block tagged "tic" whose payload begins with this name is wanted; the pitch's
        // other blocks are passed over.
        if (std::strcmp(block.tag, "tic") != 0 || std::strcmp(block.payload, "pitch_grass.pim") != 0) continue;
        const uint32_t bytes = mesh::PacketBytes(block.payload);
        b->strips = static_cast<uint8_t*>(MallocAligned(16, bytes));
        // The strips begin 32 bytes into the payload, after the name. They are copied to memory
        // aligned to a quadword, as DMA data must be, which stays allocated because the chain is
        // built from it.
        std::memcpy(b->strips, block.payload + 32, bytes);
        // The strips are prepared before the chain is built from them and before their positions
        // are read, so both sides see the same data.
        if (!PrepareGrassStrips(b->strips, bytes)) std::abort();
        BuildGrassLayerChain(b->grass, b->strips, bytes);
        for (uint32_t at = 0; at < bytes;) {
            uint32_t n = 0;
            const uint8_t* pos = nullptr;
            // Each call returns the end of the strip it read, and that becomes the next offset, so
            // the walk stops when the offset reaches the block's size.
            const uint8_t* next = ParseStripBlocks(3, b->strips + at, &n, &pos, nullptr, nullptr, nullptr);
            // The coordinates are 16-bit little-endian values, three to a vertex, starting 4 bytes
            // after pos: the second vertex's y is i = 4, read at pos + 12. Ten vertices add 30
            // floats.
            for (uint32_t i = 0; i < 3 * n; ++i) b->grassPositions.push_back(platform::ReadS16LE(pos + 4 + 2 * i));
            at = uint32_t(next - b->strips);
        }
    }
    ResetGrassSettings();
    // Scales file units to a hundredth, so a stored 3400 becomes 34 in the world. The program and
    // the reference loop both use this matrix.
    for (int i = 0; i < 3; ++i) b->world.m[i][i] = 0.01f;
    b->grass.world = &b->world;

    // The banner.
    mkvam::VamDesc vam;
    std::vector<uint8_t> file;
    if (!mkvam::ParseVamText(ReadText(std::string(MESH_DIRECTORY) + "/banner.vam.txt"), "banner", &vam, &error) ||
        !mkvam::BuildVam(vam, &file, &error)) {
        std::fprintf(stderr, "bench_grass: %s\n", error.c_str());
        std::abort();
    }
    mkvam::VamSummary summary;
    // The positions are read back from the built file and not from the text, so the reference
    // blends the same 16-bit values that the program is given.
    if (!mkvam::ReadVam(file, &summary, &error)) std::abort();
    for (int f = 0; f < 2; ++f)
        for (int16_t v : summary.positions[f][0]) b->frames[f].push_back(v);
    b->bannerVertices = b->frames[0].size() / 3;
    auto* data = static_cast<uint8_t*>(MallocAligned(64, uint32_t(file.size())));
    std::memcpy(data, file.data(), file.size());
    CreatePreloadedFileSet();
    // The mesh below asks for "banner.vam" by this name, so it is constructed after the file is
    // added and before the set is destroyed.
    AddPreloadedFile(data, "banner.vam", int(file.size()));
    b->element = Parse("<PRIM_MESH><SUB_MESH><SHADER_REF><SHADER_NAME>Banner</SHADER_NAME></SHADER_REF></SUB_MESH>"
                       "</PRIM_MESH>",
                       "banner.xml");
    b->banner = std::make_unique<VertexAnimMesh>(b->element->RootNode(), "banner.vam", "", "banner.xml");
    DestroyPreloadedFileSet();
    // Row 3 holds the translation, as Project() multiplies a row vector by the matrix.
    b->bannerWorld.m[3][0] = 54.0f, b->bannerWorld.m[3][1] = 3.0f, b->bannerWorld.m[3][2] = -14.0f;
    b->halfway.world = &b->bannerWorld;

    GameCamera game;
    game.LookAt(GameCamera::kBroadcastPosition, Vector3(-34.0f, 0.0f, 6.0f, 1.0f));
    b->camera.SetFromGameCamera(game, 640, 448);
    return *b;
}

// Builds one frame's list: the heaps are swapped before the list opens, and the camera, clip and
// fog data go in ahead of the mesh that is drawn with them. It runs inside the timed loop, so the
// program benchmarks include the cost of building the list.
DmaList Draw(Bench& b, bool grass) {
    SwapPHeap();
    THeap::Swap();
    DrawList list;
    list.OpenOnPacketHeap();
    list.AddCameraMatrices(b.camera);
    list.AddClipMatrices(b.camera);
    AddFogParams(list);
    if (grass) {
        DrawGrassLayers(b.grass, list, nullptr, b.camera);
    } else {
        // Halfway between the first two key frames, matching the two weights of 0.5 in
        // BM_LinearBlend; change them together.
        b.halfway.time = 0.5f;
        b.banner->Draw(b.camera, list, nullptr, &b.halfway);
    }
    return list.Close();
}

// 12.4 screen coordinates and depth of a point through m.
inline void Project(const Matrix44& m, const float p[3], uint32_t* out) {
    float c[4];
    // The point's fourth coordinate is taken as 1, so row 3 is added whole.
    for (int k = 0; k < 4; ++k) c[k] = p[0] * m.m[0][k] + p[1] * m.m[1][k] + p[2] * m.m[2][k] + m.m[3][k];
    // A point at or behind the eye gets q = 0, which puts it at the origin and avoids a division
    // by zero.
    const float q = c[3] > 1e-6f ? 1.0f / c[3] : 0.0f;
    // Multiplying by 16 leaves four fraction bits: a screen x of 320.5 becomes 5128. The mask
    // keeps the 16 bits of the field.
    out[0] = uint32_t(c[0] * q * 16.0f) & 0xFFFF;
    out[1] = uint32_t(c[1] * q * 16.0f) & 0xFFFF;
    // Negative depths are raised to 0 first, since converting a negative float to an unsigned
    // integer is undefined.
    out[2] = uint32_t(std::fmax(c[2] * q, 0.0f));
}

void BM_GrassProgram(benchmark::State& state) {
    Bench& b = Get();
    ProgramsOnlySink sink;
    platform::SetDmaSink(&sink);
    for (auto _ : state) SendRenderLists(Draw(b, true), nullptr, true);
    // The sink is a local, so it is taken out before the function returns and leaves a dangling
    // pointer behind.
    platform::SetDmaSink(nullptr);
    // A vertex counts once for each layer, as in the reference, so the two rates can be compared.
    state.SetItemsProcessed(int64_t(state.iterations() * b.grass.vertexTotal * uint64_t(GetGrassSettings().numLayers)));
}
BENCHMARK(BM_GrassProgram)->Unit(benchmark::kMicrosecond);

void BM_GrassReference(benchmark::State& state) {
    Bench& b = Get();
    const GrassSettings& g = GetGrassSettings();
    // World and camera are joined once outside the loop, leaving a single transform for each
    // vertex.
    const Matrix44 m = b.world * b.camera.matrices[CameraGraphics::kWorldToScreen];
    const size_t n = b.grassPositions.size() / 3;
    // Five words a vertex: x, y, depth and two texture coordinates. There is room for one layer,
    // and each layer overwrites the last.
    std::vector<uint32_t> out(n * 5);
    for (auto _ : state) {
        for (int k = 0; k < g.numLayers; ++k) {
            const float* p = b.grassPositions.data();
            for (size_t v = 0; v < n; ++v, p += 3) {
                // Layer k is lifted by k times the offset, so layer 0 lies on the mesh itself.
                const float q[3] = {p[0] + float(k) * g.offsetPerLayer[0], p[1] + float(k) * g.offsetPerLayer[1],
                                    p[2] + float(k) * g.offsetPerLayer[2]};
                Project(m, q, &out[5 * v]);
                // Taken from the unlifted position, so a vertex has the same texture coordinates
                // in every layer. 4096 stands for 1.0: a quarter of the width gives 1024. The
                // signed step lets positions left of the centre convert properly.
                out[5 * v + 3] = uint32_t(int32_t(p[0] / g.pitchWidthScale * 4096.0f));
                out[5 * v + 4] = uint32_t(int32_t(p[2] / g.pitchHeightScale * 4096.0f));
            }
            // Makes the results count as used after each layer; otherwise the compiler could drop
            // writes that the next layer replaces.
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations() * n * uint64_t(g.numLayers)));
}
BENCHMARK(BM_GrassReference)->Unit(benchmark::kMicrosecond);

void BM_VertexAnimProgram(benchmark::State& state) {
    Bench& b = Get();
    ProgramsOnlySink sink;
    platform::SetDmaSink(&sink);
    for (auto _ : state) SendRenderLists(Draw(b, false), nullptr, true);
    platform::SetDmaSink(nullptr);
    // A blended vertex counts once, though it is read from two key frames.
    state.SetItemsProcessed(int64_t(state.iterations() * b.bannerVertices));
}
BENCHMARK(BM_VertexAnimProgram)->Unit(benchmark::kMicrosecond);

void BM_LinearBlend(benchmark::State& state) {
    Bench& b = Get();
    Matrix44 world = b.bannerWorld;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) world.m[r][c] /= b.banner->Scale();
    const Matrix44 m = world * b.camera.matrices[CameraGraphics::kWorldToScreen];
    std::vector<uint32_t> out(b.bannerVertices * 3);
    for (auto _ : state) {
        const float *p0 = b.frames[0].data(), *p1 = b.frames[1].data();
        for (uint64_t v = 0; v < b.bannerVertices; ++v, p0 += 3, p1 += 3) {
            // Equal weights: stored values of 100 and 200 give 150.
            const float q[3] = {0.5f * p0[0] + 0.5f * p1[0], 0.5f * p0[1] + 0.5f * p1[1], 0.5f * p0[2] + 0.5f * p1[2]};
            Project(m, q, &out[3 * v]);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * b.bannerVertices));
}
BENCHMARK(BM_LinearBlend)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Each program is paired with the loop that handles the same vertices, the program first.
    return bench::RunWithRatios(argc, argv,
                                {{"BM_GrassProgram", "BM_GrassReference", "us"},
                                 {"BM_VertexAnimProgram", "BM_LinearBlend", "us"}});
}
