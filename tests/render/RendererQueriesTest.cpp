#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "render/LitBoxRenderer.h"
#include "render/ParticleSystem.h"
#include "render/Shader.h"
#include "render/SkinnedBatches.h"
#include "tests/common/CompiledDocument.h"

namespace renderer_queries_test {

std::unique_ptr<ParticleSystem> MakeSystem() {
    test::Document doc("<R><PARTICLE_SYSTEM><PLABEL>Q</PLABEL><START_COL>255,255,255</START_COL><END_COL>0,0,0,0</END_COL>"
                      "<RADIUS>10,20</RADIUS><NUMBER>16</NUMBER></PARTICLE_SYSTEM></R>");
    return std::make_unique<ParticleSystem>(doc.Root()->FirstChild(), "", "test.xml");
}

// What the render graph asks of each kind of drawable: the shader id (the
// shader's sort id, or 0), an instance id (0, or one of its own from the
// creation counter) and the two pass flags (the shader's translucency bits
// 0 and 1, or fixed).
TEST(RendererQueries, EachDrawableAnswersTheGraphsFourQuestions) {
    Shader translucent;
    translucent.sortId = 17;
    translucent.translucency = 2;
    Shader opaque;
    opaque.sortId = 4;
    opaque.translucency = 1;
    HardSkinnedBatch hard;
    SoftSkinnedBatch soft;
    LitBoxRenderer box(&translucent, 9, 1);
    LitBoxRenderer plainBox(nullptr, 11, 3);
    auto sparks = MakeSystem(), smoke = MakeSystem();
    sparks->shader = &opaque;
    smoke->shader = &translucent;
    struct Case {
        const char* what;
        const Renderer& renderer;
        int16_t shaderId;
        bool ownId;  // a non-zero id of its own; otherwise 0 or as given
        uint32_t instanceId;
        bool first, second;
    } cases[] = {
        {"hard-skinned batch", hard, 0, false, 0, true, true},
        {"soft-skinned batch", soft, 0, false, 0, true, true},
        {"lit box with a shader", box, 17, false, 9, false, true},
        {"lit box without one", plainBox, 0, false, 11, true, true},
        {"opaque particles", *sparks, 4, true, 0, true, false},
        {"translucent particles", *smoke, 17, true, 0, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.renderer.GetShaderId(), c.shaderId) << c.what;
        if (c.ownId)
            EXPECT_NE(c.renderer.GetInstanceId(), 0u) << c.what;
        else
            EXPECT_EQ(c.renderer.GetInstanceId(), c.instanceId) << c.what;
        EXPECT_EQ(c.renderer.IsFirstPass(), c.first) << c.what;
        EXPECT_EQ(c.renderer.IsSecondPass(), c.second) << c.what;
    }
    // Ids come from one counter: two systems made one after the other
    // differ, and a later one is larger (the leaves' order stays the order
    // of creation from run to run).
    EXPECT_LT(sparks->GetInstanceId(), smoke->GetInstanceId());
}

}  // namespace renderer_queries_test
