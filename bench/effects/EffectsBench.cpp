// 2,000 live particles a frame: the particle system's step and its draw
// through vector unit 1's sprite program (the chip's sink drops the
// sprites), against a plain Euler step of as many particles.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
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
#include "platform/Dma.h"
#include "platform/DmaSink.h"
#include "platform/GsMemory.h"
#include "render/DrawList.h"
#include "render/ParticleSystem.h"
#include "render/ShaderManager.h"
#include "render/View.h"
#include "tools/xmlc/XmlCompiler.h"

namespace {

class ProgramsOnlySink : public platform::DmaSink {};

constexpr uint32_t kParticles = 2000;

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

struct Bench {
    std::unique_ptr<ParticleSystem> sparks;
    CameraGraphics camera;
};

Bench& Get() {
    static Bench* b = nullptr;
    if (b != nullptr) return *b;
    b = new Bench;
    bench::InitDrawingView();
    RegisterParticlePrograms();
    // Untextured: the program's work without the texture's upload.
    const std::string shaders =
        "<SHADERS><SHADER><PLABEL>Spark</PLABEL><FILTER_LOAD/><RENDER_PASS><RENDERER>None</RENDERER>"
        "<PRIM_FLAGS><PRIM>Sprite</PRIM><TME>Off</TME></PRIM_FLAGS></RENDER_PASS></SHADER></SHADERS>";
    ShaderManager::LoadShaders(std::unique_ptr<XmlFile>(Parse(shaders, "bench.xml")), "bench.xml", "", nullptr);
    ShaderManager::GenerateIds();
    // Long lives and a fast emitter fill the pool in the first frame.
    XmlFile* doc = Parse(
        "<R><PARTICLE_SYSTEM><PLABEL>SPARKS</PLABEL><START_COL>255,240,200</START_COL><END_COL>255,80,0,0</END_COL>"
        "<RADIUS>0.1,0.05</RADIUS><NUMBER>2000</NUMBER><LIFE_RANGE>1000,0</LIFE_RANGE><GRAVITY>0.0981</GRAVITY>"
        "<MASS_RANGE>1000,0</MASS_RANGE><SHADER_REF><SHADER_NAME>Spark</SHADER_NAME></SHADER_REF>"
        "<EMITTER><TYPE>Sphere</TYPE><POSITION>0,5,0</POSITION><RADIUS>3</RADIUS><RATE>200000</RATE>"
        "<SPEED_RANGE>1,0.5</SPEED_RANGE></EMITTER></PARTICLE_SYSTEM></R>",
        "sparks.xml");
    b->sparks = std::make_unique<ParticleSystem>(doc->RootNode()->FirstChild(), "", "sparks.xml");
    b->sparks->emitting = 1;
    b->sparks->Update();
    b->sparks->emitting = 0;
    GameCamera game;
    game.LookAt(GameCamera::kBroadcastPosition, Vector3(0.0f, 5.0f, 0.0f, 1.0f));
    b->camera.SetFromGameCamera(game, 640, 448);
    return *b;
}

void BM_ParticleSystemFrame(benchmark::State& state) {
    Bench& b = Get();
    ProgramsOnlySink sink;
    platform::SetDmaSink(&sink);
    for (auto _ : state) {
        b.sparks->Step();
        SwapPHeap();
        THeap::Swap();
        DrawList list;
        list.OpenOnPacketHeap();
        list.AddCameraMatrices(b.camera);
        b.sparks->Draw(b.camera, list, nullptr, nullptr);
        SendRenderLists(list.Close(), nullptr, true);
    }
    platform::SetDmaSink(nullptr);
    state.counters["live"] = double(b.sparks->LiveCount());
    state.SetItemsProcessed(int64_t(state.iterations() * kParticles));
}
BENCHMARK(BM_ParticleSystemFrame)->Unit(benchmark::kMicrosecond);

// The same arithmetic as plain loops: Euler, age, then the projection of
// two sprite corners.
void BM_PlainEulerFrame(benchmark::State& state) {
    Bench& b = Get();
    std::vector<Vector3> p(b.sparks->positions, b.sparks->positions + kParticles);
    std::vector<Vector3> v(b.sparks->velocities, b.sparks->velocities + kParticles);
    const Matrix44& m = b.camera.matrices[CameraGraphics::kWorldToScreen];
    std::vector<float> out(kParticles * 4);
    const float t = 0.02f;
    for (auto _ : state) {
        for (uint32_t i = 0; i < kParticles; ++i) {
            p[i] = p[i] + v[i] * t;
            p[i].w += v[i].w * t * 60.0f;
            v[i].y -= 9.81f * t;
            for (int k = 0; k < 2; ++k) {
                const float c = k == 0 ? -0.1f : 0.1f;
                const float x = p[i].x + c, y = p[i].y + c, z = p[i].z;
                const float w = x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + m.m[3][3];
                out[4 * i + 2 * k] = (x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0]) / w;
                out[4 * i + 2 * k + 1] = (x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1]) / w;
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kParticles));
}
BENCHMARK(BM_PlainEulerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, {{"BM_ParticleSystemFrame", "BM_PlainEulerFrame", "us"}});
}
