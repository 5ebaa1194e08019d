// The render graph's frame against the plain alternative, and the scene
// graph's cull against a flat one.
//
// Graph frame: 2,000 instances whose renderers use 200 shaders are filed in
// four "Shader" leaves (1,000) and a fast leaf (1,000), then the graph draws
// both passes (each leaf sorted once, the fast leaf visited by shader id) and
// is cleared; the reference sorts the same keys with std::stable_sort in a
// vector and calls the same draws in a plain loop. Draws append one
// quadword, so the list is what both write.
//
// Cull: the sample stadium's box scene ("BoxEntity.xml") from the broadcast camera
// following eight ball positions, the graph's volumes rejecting groups,
// against every entity's box tested on its own; both file what they see.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "camera/camera/CameraGraphics.h"
#include "camera/GameCamera.h"
#include "core/FrameHeaps.h"
#include "core/MemPool.h"
#include "core/Xml.h"
#include "render/DrawList.h"
#include "render/References.h"
#include "render/RenderGraph.h"
#include "render/ShaderManager.h"
#include "render/View.h"
#include "render/ViewPort.h"
#include "scene/SceneGraph.h"
#include "render/Volume.h"
#include "scene/entity/ZelEntity.h"
#include "tools/xmlc/XmlCompiler.h"

namespace {

// Times a frame of the render graph and a cull of the scene graph, each beside a hand-written loop
// over the same objects. The first call of Get() builds one Data, which the four benchmarks share
// and which is never freed, so its cost stays out of the timed loops. The frame pair draws the
// same instances into a new DrawList each iteration. The cull pair takes its cameras from the same
// list and empties the stadium's graph after each cull, since visible entities are filed there.
// main then pairs the results by benchmark name.
constexpr int kInstances = 2000, kShaders = 200;

// The compiled bytes are copied because the callers' vector dies when they return, while the file
// stays attached to the memory it was given.
std::unique_ptr<XmlFile> Parse(const std::vector<uint8_t>& compiled, const char* name) {
    auto* buffer = static_cast<uint8_t*>(MallocAligned(64, static_cast<unsigned>(compiled.size())));
    std::memcpy(buffer, compiled.data(), compiled.size());
    auto file = std::make_unique<XmlFile>();
    file->Attach(buffer, static_cast<uint32_t>(compiled.size()), name);
    return file;  // the buffer lives for the run
}

std::unique_ptr<XmlFile> ParseText(const std::string& text, const char* name) {
    std::vector<uint8_t> compiled;
    std::string error;
    if (!xmlc::CompileText(text, name, ".", compiled, error)) std::fprintf(stderr, "%s\n", error.c_str());
    return Parse(compiled, name);
}

std::unique_ptr<XmlFile> ParseFile(const char* path) {
    std::vector<uint8_t> compiled;
    std::string error;
    if (!xmlc::CompileFile(path, compiled, error)) std::fprintf(stderr, "%s\n", error.c_str());
    return Parse(compiled, path);
}

// The cheapest renderer that still shows the draw order: each draw appends one quadword whose
// first word is the instance's id.
class QuadRenderer : public Renderer {
public:
    QuadRenderer(int16_t shader, uint32_t id) : m_shader(shader), m_id(id) {}
    void Draw(CameraGraphics&, DrawList& list, TextureList*, void*) override { list.AppendQuad(m_id, 0, 0, 0); }
    int16_t GetShaderId() const override { return m_shader; }
    uint32_t GetInstanceId() const override { return m_id; }
    bool IsFirstPass() const override { return true; }
    // Ids divisible by four draw in both passes, so 2,000 instances make 2,000 + 500 = 2,500 draws
    // a frame. In the first thousand those ids all fall in leaf L0, so L1 to L3 have nothing to
    // draw in the second pass.
    bool IsSecondPass() const override { return (m_id & 3) == 0; }

private:
    int16_t m_shader;
    uint32_t m_id;
};

struct Data {
    std::unique_ptr<XmlFile> shaders, graphDoc, stadiumGraph, sceneDoc;
    std::unique_ptr<RenderGraph> graph, stadium;
    // Owns the renderers; the instances are handed plain pointers to them, so an entry must not be
    // dropped while its instance is in use.
    std::vector<std::unique_ptr<QuadRenderer>> renderers;
    std::vector<std::unique_ptr<RenderInstance>> instances;
    std::unique_ptr<SceneGraph> scene;
    std::unique_ptr<ViewPort> viewport;
    std::vector<CameraGraphics> cameras;

    Data() {
        View::Init(640, 512, 640, 512, 3, 0, 0x31, 2, View::kLayoutDoubleBuffered, 0, 0);
        CreatePHeap(0x200000);
        // 200 untextured shaders, among them the two the stadium uses.
        std::string text = "<SHADERS>";
        for (int i = 0; i < kShaders; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "S%d", i);
            // The first two labels are replaced, so the list runs Lit, PreLit, S2 and on to S199,
            // still kShaders in all.
            if (i < 2) std::snprintf(name, sizeof name, "%s", i == 0 ? "Lit" : "PreLit");
            text += std::string("<SHADER><PLABEL>") + name + "</PLABEL><FILTER_LOAD/><RENDER_PASS><PRIM_FLAGS><TME>Off</TME>"
                    "</PRIM_FLAGS><TRANSLUCENCY><TYPE>Opaque</TYPE></TRANSLUCENCY></RENDER_PASS></SHADER>";
        }
        ShaderManager::LoadShaders(ParseText(text + "</SHADERS>", "bench.xml"), "bench.xml", "", nullptr);
        ShaderManager::GenerateIds();

        graphDoc = ParseText(
            "<G><BRANCH><LEAF><PLABEL>L0</PLABEL><SORT>Shader</SORT></LEAF><LEAF><PLABEL>L1</PLABEL><SORT>Shader"
            "</SORT></LEAF></BRANCH><LEAF><PLABEL>L2</PLABEL><SORT>Shader</SORT></LEAF><LEAF><PLABEL>L3</PLABEL>"
            "<SORT>Shader</SORT></LEAF><LEAF_FAST><PLABEL>Fast</PLABEL></LEAF_FAST></G>",
            "graph.xml");
        // Built before the instances, which look up its leaves by their PLABEL names.
        graph = std::make_unique<RenderGraph>(graphDoc->RootNode(), "graph.xml");
        const char* nodes[5] = {"L0", "L1", "L2", "L3", "Fast"};
        uint32_t seed = 12345;
        for (int i = 0; i < kInstances; ++i) {
            // A fixed seed and unsigned wraparound give the same shaders on every run. The low
            // bits of such a generator repeat quickly, hence the shift by 8: the first seed is
            // 3554416254, which shifted is 13884438, and modulo 200 gives shader 38.
            seed = seed * 1103515245u + 12345u;
            renderers.push_back(std::make_unique<QuadRenderer>(int16_t((seed >> 8) % kShaders), uint32_t(i)));
            // Instances 0 to 999 are dealt in turn to L0 to L3, 250 each (5 goes to L1), and the
            // rest go to Fast. BM_StableSortLoop repeats this rule and must change with it.
            const char* node = i < kInstances / 2 ? nodes[i % 4] : nodes[4];
            instances.push_back(std::make_unique<RenderInstance>(
                nullptr, static_cast<RenderGraphNode*>(References::ResolveReference(node, References::REF_RENDER_NODE)),
                renderers.back().get(), nullptr));
        }

        stadiumGraph = ParseFile(GRAPH_DOCUMENT);
        stadium = std::make_unique<RenderGraph>(stadiumGraph->RootNode(), "rendergraph.xml");
        sceneDoc = ParseFile(SCENE_DOCUMENT);
        scene = std::make_unique<SceneGraph>(sceneDoc->RootNode(), "BoxEntity.xml");
        // Nothing moves the scene during the run, so its cached values are brought up to date
        // once, outside the timed loops.
        scene->UpdateCachedValues();
        viewport = std::make_unique<ViewPort>(&View::m_instance, 0, 0, 640, 448);
        const float balls[8][2] = {{0, 0}, {-40, -20}, {40, 20}, {-52, 0}, {52, 0}, {0, 30}, {20, -30}, {-25, 15}};
        for (const auto& b : balls) {
            // A new GameCamera for each ball position, so no view depends on the one before it.
            // The pairs are x and z, with the ball on the ground at y = 0.
            GameCamera game;
            game.Follow(Vector3(b[0], 0, b[1], 1), 1.0f);
            CameraGraphics c;
            c.SetFromGameCamera(game, 640, 448);
            cameras.push_back(c);
        }
    }
};

Data& Get() {
    static Data* data = new Data;
    return *data;
}

// Swaps before opening, so that the list starts on the heap as the swap leaves it. Both frame
// benchmarks call this inside their loops and so pay the same for it.
void OpenList(DrawList& list) {
    SwapPHeap();
    list.OpenOnPacketHeap();
}

void BM_GraphFrame(benchmark::State& state) {
    Data& d = Get();
    CameraGraphics camera;
    for (auto _ : state) {
        DrawList list;
        OpenList(list);
        for (auto& instance : d.instances) instance->AddToRenderGraph();
        d.graph->Render(camera, list, nullptr);
        // The same instances are filed again in the next iteration, so the graph has to be emptied
        // first. The clearing is part of the measured time.
        d.graph->ClearInstances();
        list.Close();
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_GraphFrame)->Unit(benchmark::kMicrosecond);

void BM_StableSortLoop(benchmark::State& state) {
    Data& d = Get();
    CameraGraphics camera;
    std::vector<RenderInstance*> leaves[5];
    // Room is reserved once and clear() keeps it, so filling the leaves allocates nothing in the
    // timed loop.
    for (auto& l : leaves) l.reserve(kInstances);
    for (auto _ : state) {
        DrawList list;
        OpenList(list);
        for (auto& l : leaves) l.clear();
        for (int i = 0; i < kInstances; ++i) leaves[i < kInstances / 2 ? i % 4 : 4].push_back(d.instances[size_t(i)].get());
        for (auto& l : leaves)
            std::stable_sort(l.begin(), l.end(), [](const RenderInstance* a, const RenderInstance* b) {
                // Only the shader id is compared; the stable sort keeps instances of one shader in
                // the order they were filed.
                return a->CachedShaderId() < b->CachedShaderId();
            });
        // The pass is the outer loop, so all leaves finish their first-pass draws before any
        // second-pass draw, and each leaf is sorted once for both.
        for (int pass = 0; pass < 2; ++pass)
            for (auto& l : leaves)
                for (RenderInstance* r : l)
                    if (pass == 0 ? r->CachedFirstPass() : r->CachedSecondPass()) r->Draw(camera, list, nullptr, nullptr);
        list.Close();
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_StableSortLoop)->Unit(benchmark::kMicrosecond);

void BM_SceneGraphCull(benchmark::State& state) {
    Data& d = Get();
    size_t k = 0;
    for (auto _ : state) {
        // The cameras are taken in turn, 0 to 7 and round again, so the time is an average over
        // the eight views. k starts at 0 in each run, as it does in BM_FlatCull.
        d.scene->Cull(*d.viewport, d.cameras[k++ % d.cameras.size()]);
        d.stadium->ClearInstances();
    }
}
BENCHMARK(BM_SceneGraphCull)->Unit(benchmark::kMicrosecond);

void BM_FlatCull(benchmark::State& state) {
    Data& d = Get();
    size_t k = 0;
    for (auto _ : state) {
        CameraGraphics& camera = d.cameras[k++ % d.cameras.size()];
        // The clip planes are set from this iteration's camera before any entity is tested; left
        // out, the tests would meet the planes of an earlier camera.
        Volume::CalcClipPlanesInWorldSpace(camera);
        Volume::SetupClipPlanesInVu0Memory();
        // No group is rejected here: each entity is tested whatever the view, and any result but
        // kCulled submits its instances.
        for (const SceneGraph::Created& c : d.scene->DocumentEntities())
            if (c.entity->CullTest(*d.viewport, camera) != ZelEntity::kCulled) c.entity->SubmitRenderInstances();
        d.stadium->ClearInstances();
    }
}
BENCHMARK(BM_FlatCull)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, {
        {"BM_GraphFrame", "BM_StableSortLoop", "microseconds per frame of 2,000 instances"},
        {"BM_SceneGraphCull", "BM_FlatCull", "microseconds per cull of the sample stadium"}
    });
}
