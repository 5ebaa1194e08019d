// 2,000 live particles a frame: the particle system's step and its draw
// through vector unit 1's sprite program (the chip's sink drops the
// sprites), against a plain Euler step of as many particles; and a goal net
// of the sample's size hit by the ball and relaxed a frame, against a plain
// Verlet step and relax of its nodes.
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
#include "scene/GoalNetModel.h"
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

// A net of centimetres folded over a goal whose mouth is on x = 0 (posts at
// z = +-366, bar at 244): a roof of 6 rows back to x = -200 and a back of 8
// more rows down to the ground, 25 columns each (350 nodes, about the sample
// net's 348), joined to their four grid neighbours; the bar's row and the
// ground's held; two nodes at the mouth's foot close the outline.
constexpr int kNetRows = 14, kNetColumns = 25;
constexpr uint16_t kNetNodes = kNetRows * kNetColumns + 2;

Vector3 NetPoint(int row, int column) {
    const float z = -366.0f + 732.0f * float(column) / float(kNetColumns - 1);
    if (row <= 5) return Vector3(-40.0f * float(row), 244.0f, z);
    return Vector3(-200.0f, 244.0f - 244.0f * float(row - 5) / 8.0f, z);
}

std::unique_ptr<GoalNetModel> MakeNet() {
    auto net = std::make_unique<GoalNetModel>(kNetNodes, "bench net");
    auto index = [](int row, int column) { return uint16_t(row * kNetColumns + column); };
    for (int r = 0; r < kNetRows; ++r)
        for (int c = 0; c < kNetColumns; ++c) net->AddNode(index(r, c), NetPoint(r, c));
    const uint16_t footLeft = kNetNodes - 2, footRight = kNetNodes - 1;
    net->AddNode(footLeft, Vector3(0.0f, 0.0f, 366.0f));
    net->AddNode(footRight, Vector3(0.0f, 0.0f, -366.0f));
    for (int r = 0; r < kNetRows; ++r)
        for (int c = 0; c < kNetColumns; ++c) {
            uint16_t n[4];
            float rest[4];
            uint8_t count = 0;
            const int steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            for (const auto& d : steps) {
                const int r2 = r + d[0], c2 = c + d[1];
                if (r2 < 0 || r2 >= kNetRows || c2 < 0 || c2 >= kNetColumns) continue;
                n[count] = index(r2, c2);
                rest[count] = (NetPoint(r, c) - NetPoint(r2, c2)).Length();
                ++count;
            }
            net->SetNeighbours(index(r, c), n, rest, count);
            if (r == 0 || r == kNetRows - 1) net->SetHeld(index(r, c), true);
        }
    net->SetHeld(footLeft, true);
    net->SetHeld(footRight, true);
    net->BuildOutline({footLeft, index(0, kNetColumns - 1), index(0, 0), footRight, index(kNetRows - 1, kNetColumns - 1),
                       index(5, kNetColumns - 1), index(5, kNetColumns / 2), index(5, 0), index(kNetRows - 1, 0)});
    net->SaveRestShape();
    return net;
}

// A frame of a struck net: put back at rest, the ball (11 cm) driven 70 cm
// through the back, then one simulated frame (tethers, spread, relax).
void BM_GoalNetFrame(benchmark::State& state) {
    auto net = MakeNet();
    int contacts = 0;
    for (auto _ : state) {
        net->ResetToRest();
        contacts = net->CollideBall(Vector3(-150.0f, 100.0f, 30.0f), Vector3(-70.0f, 0.0f, 0.0f), 11.0f);
        benchmark::DoNotOptimize(net->Simulate());
    }
    state.counters["contacts"] = double(contacts);
}
BENCHMARK(BM_GoalNetFrame)->Unit(benchmark::kMicrosecond);

// The same nodes as plain arrays: a Verlet step of the free nodes, then one
// pass over every neighbour pair moving both ends halfway to the rest length.
void BM_PlainVerletNetFrame(benchmark::State& state) {
    std::vector<Vector3> current, previous;
    std::vector<uint8_t> held;
    struct Pair {
        uint16_t a, b;
        float rest;
    };
    std::vector<Pair> pairs;
    for (int r = 0; r < kNetRows; ++r)
        for (int c = 0; c < kNetColumns; ++c) {
            current.push_back(NetPoint(r, c));
            held.push_back(r == 0 || r == kNetRows - 1);
            const uint16_t i = uint16_t(r * kNetColumns + c);
            if (c + 1 < kNetColumns) pairs.push_back({i, uint16_t(i + 1), (NetPoint(r, c) - NetPoint(r, c + 1)).Length()});
            if (r + 1 < kNetRows)
                pairs.push_back({i, uint16_t(i + kNetColumns), (NetPoint(r, c) - NetPoint(r + 1, c)).Length()});
        }
    const std::vector<Vector3> rest = current;
    for (auto _ : state) {
        current = rest;
        previous = rest;
        // The ball's push: the nodes it touches moved back 10 cm.
        for (size_t n = 0; n < current.size(); ++n)
            if ((current[n] - Vector3(-200.0f, 100.0f, 30.0f)).Length() < 30.0f) current[n].x -= 10.0f;
        for (size_t n = 0; n < current.size(); ++n) {
            if (held[n]) continue;
            const Vector3 c = current[n];
            current[n] = c + (c - previous[n]) * 0.9f;
            previous[n] = c;
        }
        for (const Pair& p : pairs) {
            const Vector3 d = current[p.b] - current[p.a];
            const float length = d.Length();
            if (length <= 0.0f) continue;
            const Vector3 move = d * (0.5f * (length - p.rest) / length);
            if (!held[p.a]) current[p.a] = current[p.a] + move;
            if (!held[p.b]) current[p.b] = current[p.b] - move;
        }
        benchmark::DoNotOptimize(current.data());
    }
}
BENCHMARK(BM_PlainVerletNetFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {{"BM_ParticleSystemFrame", "BM_PlainEulerFrame", "us"},
                                 {"BM_GoalNetFrame", "BM_PlainVerletNetFrame", "us"}});
}
