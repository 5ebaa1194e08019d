/*
 * Tests lens flares from template XML through to pixels. The helpers turn small structs into
 * template and floodlight documents, so each test states just the values it varies. The first
 * fixture checks how lights are grouped into flares by template and how the catalogue is counted.
 * The second adds the shader, microcode and camera setup, draws one flare into emulated graphics
 * memory and reads red values back. Templates and flares are held globally, so they are unloaded
 * between draws and at teardown.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "camera/camera/CameraGraphics.h"
#include "core/VuProgramManager.h"
#include "core/Xml.h"
#include "platform/DmaSink.h"
#include "platform/Gs.h"
#include "render/DrawList.h"
#include "render/LensFlare.h"
#include "render/Locator.h"
#include "render/ShaderManager.h"
#include "render/View.h"
#include "tests/common/CompiledDocument.h"
#include "tests/common/RenderFixtures.h"
#include "tests/common/TestHeapBlocks.h"
#include "tests/common/ViewSetUp.h"

namespace lens_flare_test {

// The defaults describe one element at the light itself, in constant red with alpha 120 and no
// floor, so a test changes just the fields under study.
struct Recipe {
    int levels = 1;
    float distance = 0.0f;
    float startR = 255.0f, startA = 120.0f, endR = 255.0f, endA = 120.0f;
    float size = 2.0f, growth = 0.0f;
    float sharpness = 1.0f, minimum = 0.0f;
    int fade = 0;
};

// The text must fit in 640 bytes: snprintf would cut a longer one short and leave broken XML. %g
// keeps six significant digits, enough for the values used here.
std::string Template(const Recipe& r) {
    char b[640];
    std::snprintf(b, sizeof b,
                  "<TEMPLATE><LEVELS Num=\"%d\" Distance=\"%g\"/><START_COLOUR R=\"%g\" G=\"0\" B=\"0\" A=\"%g\"/>"
                  "<END_COLOUR R=\"%g\" G=\"0\" B=\"0\" A=\"%g\"/><SIZE WidthAndHeight=\"%g\" Growth=\"%g\"/>"
                  "<SHARPNESS Value=\"%g\"/><MIN_FLARE Value=\"%g\"/><TEXTURE Name=\"flare_glow.pim\"/>"
                  "<FADE_FACTOR Value=\"%d\"/></TEMPLATE>",
                  r.levels, r.distance, r.startR, r.startA, r.endR, r.endA, r.size, r.growth, r.sharpness, r.minimum,
                  r.fade);
    return b;
}

// The document is destroyed on return, so the loaded templates have to stand without it. Returns
// the loader's template count.
int32_t Load(const std::vector<Recipe>& recipes) {
    std::string text = "<LENS_FLARES>";
    for (const Recipe& r : recipes) text += Template(r);
    test::Document doc(text + "</LENS_FLARES>", "LensFlareTemplates.xml");
    return LoadLensFlareTemplates(doc.Root(), "LensFlareTemplates.xml");
}

// Writes the bit pattern rather than the decimal value, so 1.0f becomes 3F800000 and the float
// reaches the locator exactly.
std::string Hex(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    char b[16];
    std::snprintf(b, sizeof b, "%08X", w);
    return b;
}

// A floodlight locator: position, direction and the template word.
struct Light {
    Vector3 p, d;
    float which;
};
// The caller owns the document stored in keep and must delete it. Any pointer already there is
// overwritten, not freed.
std::unique_ptr<Locator> Lights(const std::vector<Light>& lights, test::Document** keep) {
    std::string s = "<LOCATOR><LABEL>STADIUM_FLOODLIGHT</LABEL><NUM>" + std::to_string(lights.size()) + "</NUM>";
    for (const Light& l : lights)
        s += "<PTVH>" + Hex(l.p.x) + "," + Hex(l.p.y) + "," + Hex(l.p.z) + ",3F800000," + Hex(l.d.x) + "," +
             Hex(l.d.y) + "," + Hex(l.d.z) + "," + Hex(l.which) + "</PTVH>";
    *keep = new test::Document(s + "</LOCATOR>");
    return std::make_unique<Locator>((*keep)->Root(), "test.xml");
}

class LensFlareTest : public testing::Test {
protected:
    // Flares go before the document their locator was read from.
    void TearDown() override {
        UnloadLensFlares();
        delete m_doc;
    }
    test::TestHeapBlocks memory;
    test::Document* m_doc = nullptr;
};

// A floodlight's fourth direction word names its template, truncated; one
// outside the table takes the first. A template nobody names makes no flare.
TEST_F(LensFlareTest, LightsGroupByTheTemplateTheyName) {
    // With three templates, 2.7 truncates to 2, while 3.0 is the first value past the end and
    // falls back to 0.
    struct Case {
        float word;
        int32_t count, expected;
    } cases[] = {{2.7f, 3, 2}, {-3.0f, 3, 0}, {40.0f, 3, 0}, {-1.0f, 3, 0}, {0.9f, 3, 0}, {3.0f, 3, 0}, {1.0f, 3, 1}};
    for (const Case& c : cases) EXPECT_EQ(LensFlareTemplateFor(c.word, c.count), c.expected) << c.word;

    ASSERT_EQ(Load({Recipe{}, Recipe{}, Recipe{}}), 3);
    // The lookup is not symmetrical: a negative index gives the first template, but one past the
    // end gives null.
    EXPECT_EQ(GetLensFlareTemplate(-1), GetLensFlareTemplate(0));
    EXPECT_EQ(GetLensFlareTemplate(3), nullptr);
    std::vector<LensFlare*> made;
    // The words select templates 2, 0, 0 and 1, so four lights make three flares, and the one for
    // template 0 has two sources.
    const auto locator = Lights({{Vector3(1, 2, 3), Vector3(0, -3, 4), 2.7f},
                                 {Vector3(4, 5, 6), Vector3(0, 0, 1), -3.0f},
                                 {Vector3(7, 8, 9), Vector3(0, 0, 1), 40.0f},
                                 {Vector3(7, 8, 9), Vector3(0, 0, 1), 1.0f}},
                                &m_doc);
    CreateLensFlares(*locator, &made);
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[0]->TemplateIndex(), 0);
    EXPECT_EQ(made[0]->SourceCount(), 2);
    EXPECT_EQ(made[1]->TemplateIndex(), 1);
    EXPECT_EQ(made[2]->TemplateIndex(), 2);
    // Drops template 1's flare from the local vector only, which moves template 2's flare to index
    // 1. The global count below is still 3.
    made.erase(made.begin() + 1);
    ASSERT_EQ(made[1]->SourceCount(), 1);
    // The direction normalised, with the distance; the position with the
    // sharpness.
    EXPECT_FLOAT_EQ(made[1]->SourceDirection(0).y, -0.6f);
    // (0, -3, 4) has length 5, giving (0, -0.6, 0.8).
    EXPECT_FLOAT_EQ(made[1]->SourceDirection(0).z, 0.8f);
    EXPECT_FLOAT_EQ(made[1]->SourcePosition(0).w, 1.0f);
    EXPECT_EQ(LensFlareCount(), 3);
    UnloadLensFlares();
    EXPECT_EQ(LensFlareCount(), 0);
    EXPECT_EQ(LensFlareTemplateCount(), 0);
}

// The count is a byte: the 256th template and after are refused.
TEST_F(LensFlareTest, TheCatalogueHoldsAtMost255Templates) {
    EXPECT_EQ(Load(std::vector<Recipe>(256)), 255);
}

TEST_F(LensFlareTest, ATemplateMissingAKeyStopsNamingTheFile) {
    test::Document doc("<LENS_FLARES><TEMPLATE><LEVELS Num=\"2\" Distance=\"1\"/></TEMPLATE></LENS_FLARES>");
    // The death test runs the load in a child process, so the stop does not end the test run.
    EXPECT_DEATH(LoadLensFlareTemplates(doc.Root(), "LensFlareTemplates.xml"),
                 "LensFlareTemplates.xml: TEMPLATE 0 has no START_COLOUR");
}

// Drawn through the flare program into the chip, untextured, blended by
// alpha over black, seen from the origin along +z: 32 pixels a unit at ten.
class LensFlareDrawTest : public LensFlareTest {
protected:
    void SetUp() override {
        test::InitDrawingTest();
        MakeVuMicroCodeLibraries();
        RegisterLensFlareProgram();
        gVu1MicroCode->ResetCache();
        gVu1MicroCode->LoadFirstProgram();
        std::vector<std::unique_ptr<XmlFile>> docs;
        test::ParseInline(memory, docs,
                          "<SHADERS><SHADER><PLABEL>LensFlares</PLABEL><FILTER_LOAD/><RENDER_PASS>"
                          "<RENDERER>None</RENDERER><ALPHA_BLEND><FORMULA>Cv = (( Cs - 0 ) * As ) + Cd</FORMULA>"
                          "</ALPHA_BLEND><PRIM_FLAGS><PRIM>Sprite</PRIM><TME>Off</TME></PRIM_FLAGS></RENDER_PASS>"
                          "</SHADER></SHADERS>");
        // The shader manager takes over the parsed document here, and TearDown hands it back
        // through ReleaseDocuments.
        ShaderManager::LoadShaders(std::move(docs.back()), "test.xml", "", nullptr);
        ShaderManager::GenerateIds();
    }
    // The base teardown runs first, so flares and their document are gone before the shaders and
    // heaps are released.
    void TearDown() override {
        LensFlareTest::TearDown();
        ShaderManager::ReleaseDocuments();
        ShaderManager::ReleaseShaders();
        platform::SetDmaSink(nullptr);
        THeap::Free();
        FreePHeap();
    }
    // The frame register's low nine bits count pages of 32 blocks, and bits 16 to 21 hold the
    // buffer width. Red is the low byte of the pixel. Row 224 is where a light at y = 0 lands.
    uint32_t Red(uint32_t x, uint32_t y = 224) const {
        const uint64_t frame = View::m_instance.Frame(View::m_instance.CurrentBuffer());
        return platform::Gs().Memory().ReadPixel(platform::kPsmCt32, uint32_t(frame & 0x1FF) * 32,
                                                 uint32_t(frame >> 16 & 0x3F), x, y) &
               0xFF;
    }
    // One light of one template, drawn.
    void Draw(const Recipe& recipe, const Vector3& p, const Vector3& d) {
        // A failed ASSERT leaves only this helper, and the calling test carries on to its pixel
        // checks.
        ASSERT_EQ(Load({recipe}), 1);
        // Lights overwrites the pointer, so the previous draw's document is freed first. Clearing
        // it keeps TearDown from deleting it twice if a later step fails.
        delete m_doc;
        m_doc = nullptr;
        std::vector<LensFlare*> made;
        CreateLensFlares(*Lights({{p, d, 0.0f}}, &m_doc), &made);
        ASSERT_EQ(made.size(), 1u);
        DrawList list;
        test::OpenClearedScreenList(list);
        CameraGraphics camera;
        Matrix44 clip;
        // Moves z into w for the perspective divide and leaves 1 in z, so depth becomes 1/z and
        // nearer points get larger values.
        clip.m[2][2] = 0, clip.m[2][3] = 1, clip.m[3][2] = 1, clip.m[3][3] = 0;
        Matrix44 screen;
        screen.m[0][0] = 320, screen.m[1][1] = 224, screen.m[2][2] = 16777215.0f;
        screen.m[3][0] = screen.m[3][1] = CameraGraphics::kScreenCentre;
        camera.matrices[CameraGraphics::kClipTest] = clip;
        // Vectors are rows, so clip applies first. For (-6, 0, 10), x becomes -6 * 320 / 10 = -192
        // from the centre, which is pixel column 128.
        camera.matrices[CameraGraphics::kWorldToScreen] = clip * screen;
        list.AddCameraMatrices(camera);
        made[0]->Draw(camera, list, nullptr, nullptr);
        SendRenderLists(list.Close(), nullptr, true);
    }
};

// Elements step out along the light's direction by 0, 1, 3, 6 distances.
TEST_F(LensFlareDrawTest, ElementsStepOutAlongTheLight) {
    Recipe r;
    // A floor of 1 leaves nothing for the angle to scale, so the sideways light draws at full
    // strength. Size 0.25 keeps each element clear of the next whole unit, 32 pixels away.
    r.levels = 4, r.distance = 1.0f, r.size = 0.25f, r.minimum = 1.0f;
    Draw(r, Vector3(-6, 0, 10), Vector3(1, 0, 0));
    // Starting at -6, the elements fall at -6, -5, -3 and 0, or columns 128, 160, 224 and 320.
    for (float x : {-6.0f, -5.0f, -3.0f, 0.0f}) EXPECT_GT(Red(uint32_t(320 + 32 * x)), 0u) << x;
    for (float x : {-4.0f, -2.0f, -1.0f, 1.0f}) EXPECT_EQ(Red(uint32_t(320 + 32 * x)), 0u) << x;
}

// The strength: the floor plus the rest times the cosine squared SHARPNESS
// times (at least once); a light turned away shows the floor; alpha at
// most 127.
TEST_F(LensFlareDrawTest, StrengthFollowsTheAngleAboveTheFloor) {
    // The third direction has cosine 0.5 towards the viewer. Sharpness 1 gives 0.25 * 120 = 30,
    // sharpness 2 gives 0.0625 * 120 = 7.5, and sharpness 0 counts as 1.
    const Vector3 facing(0, 0, -1), away(0, 0, 1), sixty(0.8660254f, 0, -0.5f);
    struct Case {
        Vector3 d;
        float minimum, sharpness, alpha;
        float expected;
    } cases[] = {
        {facing, 0.0f, 1, 120, 120}, {away, 0.0f, 1, 120, 0},     {away, 0.25f, 1, 120, 30},
        {sixty, 0.0f, 1, 120, 30},   {sixty, 0.0f, 2, 120, 7.5f},  {sixty, 0.0f, 0, 120, 30},
        {facing, 0.0f, 1, 200, 127},
    };
    for (const Case& c : cases) {
        Recipe r;
        r.minimum = c.minimum, r.sharpness = c.sharpness, r.startA = r.endA = c.alpha;
        Draw(r, Vector3(0, 0, 10), c.d);
        // Alpha is rounded to a whole number and 128 stands for one in the blend, so alpha 120
        // gives 255 * 120 / 128, about 239. The tolerance absorbs rounding.
        EXPECT_NEAR(Red(320), 255.0f * std::floor(c.expected + 0.5f) / 128.0f, 1.5f)
            << c.d.x << " " << c.minimum << " " << c.sharpness;
        // Draw expects a load of exactly one template, so this case's template and flare go before
        // the next.
        UnloadLensFlares();
    }
}

// The colour moves from the start towards the end by 1 - (1 - t)^2^fade.
TEST_F(LensFlareDrawTest, ColourFadesByThePowerOfTheFadeFactor) {
    // With two levels the second element has t = 0.5, the index over the level count. Fade 2 then
    // gives 1 - 0.5^4 = 0.9375.
    for (auto [fade, mix] : {std::pair{0, 0.5f}, std::pair{1, 0.75f}, std::pair{2, 0.9375f}}) {
        Recipe r;
        r.levels = 2, r.distance = 1.0f, r.size = 0.25f, r.minimum = 1.0f, r.fade = fade;
        r.startR = 0.0f, r.endR = 255.0f, r.startA = r.endA = 127.0f;
        Draw(r, Vector3(-6, 0, 10), Vector3(1, 0, 0));
        // The first element has t = 0 and keeps the start colour, whose red is 0, whatever the
        // fade.
        EXPECT_EQ(Red(320 - 6 * 32), 0u);
        // For fade 1, 255 * 0.75 rounds to 191, and blending at alpha 127 leaves about 189.5.
        EXPECT_NEAR(Red(320 - 5 * 32), std::floor(255.0f * mix + 0.5f) * 127.0f / 128.0f, 1.5f) << fade;
        UnloadLensFlares();
    }
}

}  // namespace lens_flare_test
