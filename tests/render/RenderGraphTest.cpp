#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "camera/camera/CameraGraphics.h"
#include "core/FrameHeaps.h"
#include "platform/ByteOrder.h"
#include "render/DrawList.h"
#include "render/FrameBuffer.h"
#include "render/References.h"
#include "render/RenderGraph.h"
#include "render/ShaderManager.h"
#include "render/View.h"
#include "tests/common/CompiledDocument.h"
#include "tests/common/TestHeapBlocks.h"
#include "tests/common/ViewSetUp.h"
#include "tools/xmlc/XmlCompiler.h"

namespace {

using platform::ReadU32LE;
using platform::ReadU64LE;

// A drawable that notes each draw ("name" and the pass it was drawn in, read
// from the list's depth-masked flag) and appends one marker quadword.
class NotingRenderer : public Renderer {
public:
    NotingRenderer(std::string name, std::vector<std::string>* log, int16_t shader, uint32_t id, bool first,
                   bool second)
        : name(std::move(name)), log(log), shader(shader), id(id), first(first), second(second) {}
    void Draw(CameraGraphics&, DrawList& list, TextureList*, void*) override {
        log->push_back(name + (list.m_depthMasked ? "1" : "0"));
        list.AppendQuad(0, 0, 0, 0);
    }
    int16_t GetShaderId() const override { return shader; }
    uint32_t GetInstanceId() const override { return id; }
    bool IsFirstPass() const override { return first; }
    bool IsSecondPass() const override { return second; }

    std::string name;
    std::vector<std::string>* log;
    int16_t shader;
    uint32_t id;
    bool first, second;
};

class RenderGraphTest : public testing::Test {
protected:
    void SetUp() override {
        test::InitView();
        CreatePHeap(0x40000);
        list.OpenOnPacketHeap();
    }
    void TearDown() override {
        list.Close();
        FreePHeap();
        ShaderManager::ReleaseDocuments();
        ShaderManager::ReleaseShaders();
        References::ClearLabels();
    }
    std::unique_ptr<RenderGraph> Graph(const std::string& body, uint32_t buckets = 0) {
        doc = std::make_unique<test::Document>("<GRAPH>" + body + "</GRAPH>", "graph.xml");
        return std::make_unique<RenderGraph>(doc->Root(), "graph.xml", buckets);
    }
    // Makes n untextured opaque shaders and gives them ids 0 to n - 1.
    void GenerateShaderIds(int n) {
        ShaderManager::ReleaseDocuments();
        ShaderManager::ReleaseShaders();
        std::string text = "<SHADERS>";
        for (int i = 0; i < n; ++i)
            text += "<SHADER><PLABEL>S" + std::to_string(i) +
                    "</PLABEL><FILTER_LOAD/><RENDER_PASS><PRIM_FLAGS><TME>Off</TME></PRIM_FLAGS>"
                    "<TRANSLUCENCY><TYPE>Opaque</TYPE></TRANSLUCENCY></RENDER_PASS></SHADER>";
        text += "</SHADERS>";
        std::vector<uint8_t> compiled;
        std::string error;
        ASSERT_TRUE(xmlc::CompileText(text, "ids.xml", ".", compiled, error)) << error;
        uint8_t* buffer = memory.Alloc(compiled.size(), 16);
        std::memcpy(buffer, compiled.data(), compiled.size());
        auto file = std::make_unique<XmlFile>();
        file->Attach(buffer, static_cast<uint32_t>(compiled.size()), "ids.xml");
        ShaderManager::LoadShaders(std::move(file), "ids.xml", "", nullptr);
        ShaderManager::GenerateIds();
        ASSERT_EQ(ShaderManager::ShaderCount(), n);
    }
    RenderInstance* Instance(const char* node, const char* name, int16_t shader, uint32_t id = 0, bool first = true,
                             bool second = true) {
        renderers.push_back(std::make_unique<NotingRenderer>(name, &log, shader, id, first, second));
        auto* n = static_cast<RenderGraphNode*>(References::ResolveReference(node, References::REF_RENDER_NODE));
        EXPECT_NE(n, nullptr) << node;
        instances.push_back(std::make_unique<RenderInstance>(nullptr, n, renderers.back().get(), nullptr));
        return instances.back().get();
    }
    std::string Drawn() const {
        std::string s;
        for (const std::string& d : log) s += (s.empty() ? "" : " ") + d;
        return s;
    }

    test::TestHeapBlocks memory;
    std::unique_ptr<test::Document> doc;
    DrawList list;
    CameraGraphics camera;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<NotingRenderer>> renderers;
    std::vector<std::unique_ptr<RenderInstance>> instances;
};

// The three pass packets of a graph that draws nothing: enable, masked,
// enable, each a cnt tag with FLUSH and DIRECT 5, a GIF tag of four A+D
// writes, ZBUF_1/_2 and TEST_1/_2.
TEST_F(RenderGraphTest, AGraphWithoutNodesDrawsOnlyThePassPackets) {
    auto graph = Graph("<OTHER/>");
    uint8_t* at = list.m_cursor;
    graph->Render(camera, list, nullptr);
    ASSERT_EQ(list.m_cursor - at, 3 * 6 * 16);
    const uint64_t zbuf = View::m_instance.Zbuf() & ~gsword::kZbufZmsk;
    const uint64_t tests[3] = {kTestDepthWritePass, kTestDepthMaskedPass, kTestDepthWritePass};
    for (int p = 0; p < 3; ++p) {
        const uint8_t* q = at + p * 96;
        SCOPED_TRACE(p);
        EXPECT_EQ(ReadU32LE(q), 0x10000005u);
        EXPECT_EQ(ReadU32LE(q + 8), 0x11000000u);
        EXPECT_EQ(ReadU32LE(q + 12), 0x50000005u);
        EXPECT_EQ(ReadU64LE(q + 16), 0x1000000000008004ull);
        EXPECT_EQ(ReadU64LE(q + 24), 0xEull);
        const uint64_t z = zbuf | (p == 1 ? gsword::kZbufZmsk : 0);
        EXPECT_EQ(ReadU64LE(q + 32), z);
        EXPECT_EQ(ReadU64LE(q + 40), 0x4Eull);
        EXPECT_EQ(ReadU64LE(q + 48), z);
        EXPECT_EQ(ReadU64LE(q + 56), 0x4Full);
        EXPECT_EQ(ReadU64LE(q + 64), tests[p]);
        EXPECT_EQ(ReadU64LE(q + 72), 0x47ull);
        EXPECT_EQ(ReadU64LE(q + 80), tests[p]);
        EXPECT_EQ(ReadU64LE(q + 88), 0x48ull);
    }
    EXPECT_EQ(list.m_depthMasked, 0u);
    EXPECT_EQ(list.m_test, kTestDepthWritePass);
}

// A target without depth: tag, GIF tag, TEST_1, TEST_2; the list keeps the
// ZBUF it had, since nothing wrote the chip's.
TEST_F(RenderGraphTest, ATargetWithoutDepthGetsOnlyTheTestWrites) {
    const FrameBuffer flat(0x100000, 64, 64, 0, false, false);
    ASSERT_FALSE(flat.HasDepth());
    list.m_zbuf = 0x1234;
    uint8_t* at = list.m_cursor;
    AddZBufferMasked(list, &flat);
    ASSERT_EQ(list.m_cursor - at, 4 * 16);
    EXPECT_EQ(ReadU32LE(at), 0x10000003u);
    EXPECT_EQ(ReadU32LE(at + 12), 0x50000003u);
    EXPECT_EQ(ReadU64LE(at + 16), 0x1000000000008002ull);
    EXPECT_EQ(ReadU64LE(at + 32), kTestDepthMaskedPass);
    EXPECT_EQ(ReadU64LE(at + 56), 0x48ull);
    EXPECT_EQ(list.m_zbuf, 0x1234u);
    EXPECT_EQ(list.m_depthMasked, 1u);
}

// Fast leaves stand at the top only; their bucket count is the
// constructor's, or 384 for 0. Labels resolve while the graph lives.
TEST_F(RenderGraphTest, FastLeavesStandAtTheTopWithTheGraphsBucketCount) {
    const std::string body =
        "<BRANCH><PLABEL>B</PLABEL><LEAF_FAST><PLABEL>Inner</PLABEL></LEAF_FAST>"
        "<LEAF><PLABEL>L</PLABEL><SORT>Shader</SORT></LEAF></BRANCH><LEAF_FAST><PLABEL>Top</PLABEL></LEAF_FAST>";
    for (uint32_t buckets : {0u, 10u}) {
        auto graph = Graph(body, buckets);
        EXPECT_EQ(References::ResolveReference("Inner", References::REF_RENDER_NODE), nullptr);
        auto* top = static_cast<RenderGraphFastLeaf*>(References::ResolveReference("Top", References::REF_RENDER_NODE));
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->BucketCount(), buckets ? buckets : 384u);
        ASSERT_EQ(graph->ChildCount(), 2);
        EXPECT_EQ(static_cast<RenderGraphBranch*>(graph->Children()[0])->ChildCount(), 1);
        graph.reset();
        EXPECT_EQ(References::ResolveReference("Top", References::REF_RENDER_NODE), nullptr);
        EXPECT_EQ(References::ResolveReference("L", References::REF_RENDER_NODE), nullptr);
    }
}

// Sorting and the pass filter, leaf by leaf: what is filed, in order, and
// what both passes draw.
TEST_F(RenderGraphTest, LeavesSortStablyAndFilterByPass) {
    struct Filed {
        const char* name;
        int16_t shader;
        uint32_t id;
        bool first, second;
    };
    struct Case {
        const char* sort;
        std::vector<Filed> filed;
        const char* drawn;
    } cases[] = {
        {"Shader", {{"A", 7, 0, 1, 1}, {"B", 2, 0, 1, 1}, {"C", 7, 0, 1, 1}}, "B0 A0 C0 B1 A1 C1"},
        {"Shader", {{"A", -1, 0, 1, 0}, {"B", -2, 0, 1, 0}, {"C", 300, 0, 1, 0}}, "B0 A0 C0"},
        {"Instance", {{"A", 0, 0xFFFFFFFF, 1, 0}, {"B", 0, 1, 1, 0}, {"C", 0, 1, 1, 0}}, "B0 C0 A0"},
        {"Microcode", {{"A", 9, 9, 1, 1}, {"B", 1, 1, 1, 1}}, "A0 B0 A1 B1"},
        {"Unsorted", {{"A", 9, 9, 0, 0}, {"B", 1, 1, 1, 1}, {"C", 0, 0, 0, 1}}, "B0 B1 C1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sort);
        auto graph = Graph(std::string("<LEAF><PLABEL>L</PLABEL><SORT>") + c.sort + "</SORT></LEAF>");
        log.clear();
        for (const Filed& f : c.filed) Instance("L", f.name, f.shader, f.id, f.first, f.second)->AddToRenderGraph();
        graph->Render(camera, list, nullptr);
        EXPECT_EQ(Drawn(), c.drawn);
        // Cleared, the next frame draws the pass packets alone.
        graph->ClearInstances();
        log.clear();
        uint8_t* at = list.m_cursor;
        graph->Render(camera, list, nullptr);
        EXPECT_EQ(Drawn(), "");
        EXPECT_EQ(list.m_cursor - at, 3 * 96);
    }
}

// The graph reads only the cached keys: a renderer that changes its shader
// keeps its place until the graph's cached values are refreshed.
TEST_F(RenderGraphTest, SortKeysAreTheCachedOnesUntilRefreshed) {
    auto graph = Graph("<BRANCH><LEAF><PLABEL>L</PLABEL><SORT>Shader</SORT></LEAF></BRANCH>");
    Instance("L", "A", 1)->AddToRenderGraph();
    Instance("L", "B", 2)->AddToRenderGraph();
    renderers[0]->shader = 3;
    graph->Render(camera, list, nullptr);
    EXPECT_EQ(Drawn(), "A0 B0 A1 B1");
    graph->UpdateCachedValues();
    log.clear();
    graph->Render(camera, list, nullptr);
    EXPECT_EQ(Drawn(), "B0 A0 B1 A1");
}

// A fast leaf visits its buckets in id order. An id without a usable bucket
// is not filed (before, -1 wrote in front of the buckets); an instance
// filed while more ids existed is cleared although the usable count has
// since shrunk (before, it stayed filed and came back later).
TEST_F(RenderGraphTest, FastLeafFilesOnlyUsableIdsAndClearsEveryFiledBucket) {
    GenerateShaderIds(8);
    auto graph = Graph("<LEAF_FAST><PLABEL>F</PLABEL></LEAF_FAST>", 16);
    auto* leaf = static_cast<RenderGraphFastLeaf*>(References::ResolveReference("F", References::REF_RENDER_NODE));
    ASSERT_EQ(leaf->UsableBuckets(), 8u);
    Instance("F", "A", 5)->AddToRenderGraph();
    Instance("F", "B", 0)->AddToRenderGraph();
    Instance("F", "C", -1)->AddToRenderGraph();
    Instance("F", "D", 8)->AddToRenderGraph();
    Instance("F", "E", 5, 0, true, false)->AddToRenderGraph();
    graph->Render(camera, list, nullptr);
    EXPECT_EQ(Drawn(), "B0 A0 E0 B1 A1");
    EXPECT_EQ(graph->Counts().refused, 2u);
    EXPECT_EQ(graph->Counts().filed, 3u);

    GenerateShaderIds(3);
    graph->ClearInstances();
    GenerateShaderIds(8);
    log.clear();
    graph->Render(camera, list, nullptr);
    EXPECT_EQ(Drawn(), "");
}

// The free two-pass draw asks the renderers live.
TEST_F(RenderGraphTest, RendererListsDrawInBothPassesAskedLive) {
    NotingRenderer a("A", &log, 0, 0, true, true), b("B", &log, 0, 0, false, true), c("C", &log, 0, 0, true, false);
    uint8_t* at = list.m_cursor;
    DrawRenderersTwoPass(camera, list, nullptr, {&a, &b, &c}, nullptr, nullptr);
    EXPECT_EQ(Drawn(), "A0 C0 A1 B1");
    EXPECT_EQ(list.m_cursor - at, 3 * 96 + 4 * 16);
}

using RenderGraphDeathTest = RenderGraphTest;

// A leaf whose order nobody chose stops the program naming the document.
TEST_F(RenderGraphDeathTest, ALeafNeedsOneOfTheFourSorts) {
    EXPECT_EXIT(Graph("<LEAF><PLABEL>L</PLABEL></LEAF>"), testing::ExitedWithCode(1), "graph.xml: LEAF L has no SORT");
    EXPECT_EXIT(Graph("<BRANCH><LEAF><PLABEL>L</PLABEL><SORT>shader</SORT></LEAF></BRANCH>"),
                testing::ExitedWithCode(1), "graph.xml: LEAF L: SORT \"shader\" is none of");
}

}  // namespace
