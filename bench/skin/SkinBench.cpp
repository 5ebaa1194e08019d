// 25 characters a frame, each a hard-skinned body (26 joints, a strip batch
// of 52 vertices per joint) and a soft-skinned head (200 vertices of four
// weighted joints). BM_HardSkin: both batches' preparation of the hard
// models and their draw through vector unit 1's programs (the GIF packets
// dropped), in vertices a second; BM_HardReference: the same vertices
// through the joint, world and screen matrices and the lights in a plain
// loop. BM_SoftSkin: vector unit 0's skinning of the heads; BM_SoftReference:
// the same blend in a plain loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/RatioReporter.h"
#include "camera/camera/CameraGraphics.h"
#include "core/FrameHeaps.h"
#include "core/MemPool.h"
#include "core/VuProgramManager.h"
#include "platform/Dma.h"
#include "platform/DmaSink.h"
#include "platform/GsMemory.h"
#include "render/DrawList.h"
#include "render/FogParams.h"
#include "render/MeshPrograms.h"
#include "render/Shader.h"
#include "render/SkinPrograms.h"
#include "render/SkinnedBatches.h"
#include "render/SkinnedMeshFiles.h"
#include "render/View.h"

namespace {

// Nothing is overridden, so the base sink's own handling applies and the timing holds the
// programs' work without any drawing of their output.
class ProgramsOnlySink : public platform::DmaSink {};

constexpr int kCharacters = 25;
constexpr int kJoints = 26;
constexpr int kBatchVertices = 52;
constexpr int kHeadVertices = 200;

// One character's pose and its two models. The bindings and the store keep addresses of members in
// here, so a Character must stay where it is once Get has set it up.
struct Character {
    Matrix44* joints;  // 2 x 27
    Matrix44* base;
    // The stride counts one matrix more than the joints, 27, and has to agree with the 2 x 27
    // block that Get allocates.
    int32_t index = 0, perBuffer = kJoints + 1;
    SkinJointStore store;
    Matrix44 world;
    // Each binding is declared before the model that takes its pointer, so the model is destroyed
    // first.
    std::unique_ptr<HardSkinBinding> hardBinding;
    std::unique_ptr<HardSkinnedModel> body;
    std::unique_ptr<SoftSkinBinding> softBinding;
    std::unique_ptr<SoftSkinnedModel> head;
};

// Everything the benchmarks share. The two vertex arrays are plain copies of what goes into the
// mesh files, so the reference loops work on the same input.
struct Scene {
    Shader shader;
    Matrix44* inverse;
    // An int cannot become a Character, so the braces choose the size constructor: 25 elements in
    // place, never resized afterwards.
    std::vector<Character> characters{kCharacters};
    std::vector<skinfile::HardVertex> bodyVertices;
    std::vector<skinfile::SoftVertex> headVertices;
    HardSkinnedBatch hard;
    SoftSkinnedBatch soft;
    CameraGraphics camera;
};

// Builds the scene on the first call and hands out the same one later. Each benchmark calls it
// ahead of its timed loop, so the set-up is not measured. Heaps and vector unit programs are set
// up before the meshes and models are made.
Scene& Get() {
    static Scene* s = nullptr;
    if (s != nullptr) return *s;
    s = new Scene;
    View::Init(640, 512, 640, 512, 3, platform::kPsmCt32, platform::kPsmZ24, 2, View::kLayoutDoubleBuffered, 0, 0);
    View::ms_doubleBufferIndex = 0;
    CreatePHeap(0x400000);
    THeap::Create(true);
    MakeVuMicroCodeLibraries();
    InitVuMicroCode();
    gVu1MicroCode->LoadFirstProgram();
    RegisterMeshPrograms();
    RegisterSkinPrograms();
    s->shader.translucency = 3;

    // The body: a strip per joint, a box's side 20 x 40 in the joint's space.
    skinfile::HardPart part{"SHIRT_SHORTS", {}};
    for (int j = 0; j < kJoints; ++j) {
        std::vector<skinfile::HardVertex> strip(kBatchVertices);
        for (int i = 0; i < kBatchVertices; ++i) {
            skinfile::HardVertex& v = strip[i];
            // Two columns of points zigzag along x: i = 0 gives (-500, 0, 0) and i = 51 gives
            // (500, 400, 0).
            v.p[0] = int16_t(i / 2 * 40 - 500), v.p[1] = int16_t(i % 2 * 400), v.p[2] = int16_t(50 * (i % 3));
            // 4096 stands for one here, as the reference's division shows; the normal points back
            // at a camera looking along +z.
            v.normal[2] = -4096;
            // The whole strip follows a single joint, which is what makes the body hard-skinned.
            v.palette = uint8_t(j);
            s->bodyVertices.push_back(v);
        }
        part.batches.push_back(strip);
    }
    const std::vector<uint8_t> body = skinfile::WriteHsm2({part}, 0, 0);
    auto* bodyImage = static_cast<uint8_t*>(MallocAligned(64, uint32_t(body.size())));
    std::memcpy(bodyImage, body.data(), body.size());
    HardSkinnedManager::ConstructMesh(bodyImage, "Body", int(body.size()), false);

    std::vector<skinfile::SoftVertex> head(kHeadVertices);
    for (int i = 0; i < kHeadVertices; ++i) {
        skinfile::SoftVertex& v = head[i];
        // A grid of 20 columns and 10 rows with a ripple in z; i = 199 gives (950, 450, 90).
        v.p[0] = int16_t(i % 20 * 50), v.p[1] = int16_t(i / 20 * 50), v.p[2] = int16_t(i % 7 * 30);
        v.normal[2] = -4096;
        // Four neighbouring joints, wrapping at 26, so vertex 25 uses 25, 0, 1 and 2. The weights
        // must add up to 4096, and 4 x 1024 does.
        for (int k = 0; k < 4; ++k) v.palette[k] = uint8_t((i + k) % kJoints), v.weights[k] = 1024;
    }
    s->headVertices = head;
    const std::vector<uint8_t> headFile = skinfile::WriteSsm({{"FACE", head}}, 2);
    auto* headImage = static_cast<uint8_t*>(MallocAligned(64, uint32_t(headFile.size())));
    std::memcpy(headImage, headFile.data(), headFile.size());
    SoftSkinnedManager::UseLoadType(FileSystem::LOAD_TYPE_1);
    SoftSkinnedManager::ConstructMesh(headImage, "Head", int(headFile.size()), false);

    s->inverse = static_cast<Matrix44*>(MallocAligned(64, kJoints * sizeof(Matrix44)));
    // The pool's memory is raw, so each matrix is assigned. They are left at the default, and the
    // joint matrices then decide the pose alone.
    for (int j = 0; j < kJoints; ++j) s->inverse[j] = Matrix44();
    for (int c = 0; c < kCharacters; ++c) {
        Character& ch = s->characters[c];
        ch.joints = static_cast<Matrix44*>(MallocAligned(64, 2 * (kJoints + 1) * sizeof(Matrix44)));
        for (int j = 0; j < 2 * (kJoints + 1); ++j) {
            ch.joints[j] = Matrix44();
            // The remainder by 27 gives both halves the same pose: entries 1 and 28 both sit at y
            // = 400. The step equals a strip's height, so the strips stack.
            ch.joints[j].m[3][1] = float(j % (kJoints + 1)) * 400.0f;
        }
        ch.base = ch.joints;
        // The store is given addresses, not values, so later changes to base, index or perBuffer
        // would be seen through it.
        ch.store = SkinJointStore{&ch.base, &ch.index, &ch.perBuffer};
        for (int i = 0; i < 3; ++i) ch.world.m[i][i] = 0.01f;
        // Five columns 900 apart and five rows 500 apart in depth: character 0 stands at x =
        // -1800, z = 2000 and character 24 at x = 1800, z = 4000. At the nearest row x reaches
        // 1800 / 2000 x 320 = 288 of the 320 units either side of the centre.
        ch.world.m[3][0] = float(c % 5 - 2) * 900.0f;
        ch.world.m[3][1] = -200.0f;
        ch.world.m[3][2] = 2000.0f + float(c / 5) * 500.0f;
        ch.hardBinding = std::make_unique<HardSkinBinding>(&ch.world, nullptr, nullptr, kJoints, &ch.store);
        ch.body = std::make_unique<HardSkinnedModel>(ch.hardBinding.get());
        ch.body->AddMesh("Body");
        ch.body->SetMaterial(ModelManager::kShirtShorts, &s->shader, nullptr, ModelManager::kFirst);
        ch.body->Initialise();
        ch.softBinding = std::make_unique<SoftSkinBinding>(&ch.world, nullptr, nullptr, kJoints, &ch.store, s->inverse, 0);
        ch.head = std::make_unique<SoftSkinnedModel>(ch.softBinding.get());
        ch.head->AddMesh("Head");
        ch.head->SetMaterial(ModelManager::kFace, &s->shader, nullptr, ModelManager::kFirst);
        ch.head->Initialise();
    }
    // Looking along +z from the origin.
    Matrix44 clip;
    // With row vectors this turns (x, y, z, 1) into (x, y, 1, z): w takes the depth, so the later
    // divide gives the perspective.
    clip.m[2][2] = 0, clip.m[2][3] = 1, clip.m[3][2] = 1, clip.m[3][3] = 0;
    Matrix44 screen;
    // The constant 1 in clip z becomes 16777215 / z after the divide, so nearer points get larger
    // depths; z = 2000 gives about 8388.
    screen.m[0][0] = 320, screen.m[1][1] = 224, screen.m[2][2] = 16777215.0f;
    // These entries are multiplied by w, so the divide leaves the plain screen centre added to x
    // and y.
    screen.m[3][0] = screen.m[3][1] = CameraGraphics::kScreenCentre;
    s->camera.matrices[CameraGraphics::kClipTest] = clip;
    s->camera.matrices[CameraGraphics::kWorldToScreen] = clip * screen;
    return *s;
}

// Builds one frame's list: camera, clip and fog data first, then the models' preparation and draw.
// A false flag leaves that batch empty, though its calls are still made. Both heaps are swapped
// before anything is written for the new frame.
DmaList Frame(Scene& s, bool hard, bool soft) {
    SwapPHeap();
    THeap::Swap();
    DrawList list;
    list.OpenOnPacketHeap();
    list.AddCameraMatrices(s.camera);
    list.AddClipMatrices(s.camera);
    AddFogParams(list);
    // The batches live in the scene and are also filled by BM_SoftSkin, so earlier models are
    // dropped before this frame's are added.
    s.hard.Clear();
    s.soft.Clear();
    for (Character& c : s.characters) {
        if (hard) s.hard.AddModel(c.body.get());
        if (soft) s.soft.AddModel(c.head.get());
    }
    s.hard.PrepareFrame(s.camera, list);
    s.soft.PrepareFrame(s.camera, list);
    s.hard.Draw(s.camera, list, nullptr, nullptr);
    s.soft.Draw(s.camera, list, nullptr, nullptr);
    return list.Close();
}

// The timed part covers both building the list and sending it, so preparation on the processor
// counts as well as the programs. One iteration is 25 x 26 x 52 = 33800 vertices.
void BM_HardSkin(benchmark::State& state) {
    Scene& s = Get();
    ProgramsOnlySink sink;
    platform::SetDmaSink(&sink);
    for (auto _ : state) SendRenderLists(Frame(s, true, false), nullptr, true);
    // The sink is a local object, so it must be unset before the function returns.
    platform::SetDmaSink(nullptr);
    state.SetItemsProcessed(int64_t(state.iterations() * kCharacters * s.bodyVertices.size()));
}
BENCHMARK(BM_HardSkin)->Unit(benchmark::kMicrosecond);

// Per vertex: its joint's matrix, the world and screen, the divide, a light.
void BM_HardReference(benchmark::State& state) {
    Scene& s = Get();
    std::vector<uint32_t> out(s.bodyVertices.size() * 4);
    for (auto _ : state) {
        for (Character& c : s.characters) {
            const Matrix44* palette = c.store.Palette();
            Matrix44 joint[kJoints];
            // The matrices are folded once per joint, in the order joint, world, screen for row
            // vectors, so each vertex costs a single transform.
            for (int j = 0; j < kJoints; ++j) joint[j] = palette[j] * c.world * s.camera.matrices[0];
            for (size_t v = 0; v < s.bodyVertices.size(); ++v) {
                const skinfile::HardVertex& x = s.bodyVertices[v];
                const Matrix44& m = joint[x.palette];
                float q[4];
                for (int k = 0; k < 4; ++k) q[k] = x.p[0] * m.m[0][k] + x.p[1] * m.m[1][k] + x.p[2] * m.m[2][k] + m.m[3][k];
                // A point at or behind the eye gets a factor of 0 instead of a division by zero or
                // a mirrored position.
                const float w = q[3] > 1e-6f ? 1.0f / q[3] : 0.0f;
                // A normal of -4096 gives a light of 1 and so a colour of 128; normals facing away
                // are held at 0.
                const float light = std::max(0.0f, -x.normal[2] / 4096.0f);
                // Sixteenths of a pixel in the low 16 bits: 100.5 becomes 1608.
                out[4 * v] = uint32_t(q[0] * w * 16.0f) & 0xFFFF;
                out[4 * v + 1] = uint32_t(q[1] * w * 16.0f) & 0xFFFF;
                out[4 * v + 2] = uint32_t(std::fmax(q[2] * w, 0.0f));
                out[4 * v + 3] = uint32_t(std::min(255.0f, 128.0f * light));
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kCharacters * s.bodyVertices.size()));
}
BENCHMARK(BM_HardReference)->Unit(benchmark::kMicrosecond);

// The models are added once outside the loop, and each iteration skins the same batch again. No
// list is built and nothing is sent, so only the skinning is timed.
void BM_SoftSkin(benchmark::State& state) {
    Scene& s = Get();
    std::vector<uint8_t> buffer(kCharacters * 4096 + 4096);
    auto* at = static_cast<uint8_t*>(MallocAligned(64, uint32_t(buffer.size())));
    s.soft.Clear();
    for (Character& c : s.characters) s.soft.AddModel(c.head.get());
    for (auto _ : state) {
        // A fresh stream for each iteration starts writing at the block's beginning again; a
        // single one would run on towards its end.
        DmaStream stream(at, at + buffer.size());
        s.soft.SkinAll(stream);
        benchmark::DoNotOptimize(at);
    }
    Free(at);
    state.SetItemsProcessed(int64_t(state.iterations() * kCharacters * kHeadVertices));
}
BENCHMARK(BM_SoftSkin)->Unit(benchmark::kMicrosecond);

// Per vertex: four weighted matrices, the normal by the first.
void BM_SoftReference(benchmark::State& state) {
    Scene& s = Get();
    // Six values per vertex, the normal in 0 to 2 and the position in 3 to 5; each character
    // overwrites the one before.
    std::vector<int16_t> out(kHeadVertices * 6);
    for (auto _ : state) {
        for (Character& c : s.characters) {
            const Matrix44* palette = c.store.Palette();
            for (int v = 0; v < kHeadVertices; ++v) {
                const skinfile::SoftVertex& x = s.headVertices[v];
                float p[3] = {0, 0, 0};
                for (int k = 0; k < 4; ++k) {
                    // The product is formed for each influence, 800 times a head. Folding it per
                    // joint, as BM_HardReference does, would change what the ratio means.
                    const Matrix44 m = s.inverse[x.palette[k]] * palette[x.palette[k]];
                    // 1024 / 4096 is a quarter. Vertex 0 blends joints at y = 0, 400, 800 and 1200
                    // and lands at y = 600.
                    const float w = x.weights[k] / 4096.0f;
                    for (int e = 0; e < 3; ++e)
                        p[e] += w * (x.p[0] * m.m[0][e] + x.p[1] * m.m[1][e] + x.p[2] * m.m[2][e] + m.m[3][e]);
                }
                const Matrix44& n = palette[x.palette[0]];
                for (int e = 0; e < 3; ++e) {
                    // Only the rotation rows are used, as a normal must not pick up the joint's
                    // translation.
                    out[6 * v + e] = int16_t(x.normal[0] * n.m[0][e] + x.normal[1] * n.m[1][e] + x.normal[2] * n.m[2][e]);
                    out[6 * v + 3 + e] = int16_t(p[e]);
                }
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kCharacters * kHeadVertices));
}
BENCHMARK(BM_SoftReference)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The names must match the registered benchmarks. Both sides of a pair handle the same number
    // of vertices per iteration, so their times compare directly.
    return bench::RunWithRatios(argc, argv, {{"BM_HardSkin", "BM_HardReference", "us"},
                                             {"BM_SoftSkin", "BM_SoftReference", "us"}});
}
