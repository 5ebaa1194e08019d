#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/FrameHeaps.h"
#include "platform/ByteOrder.h"
#include "render/DrawList.h"
#include "render/LightSet.h"
#include "render/References.h"
#include "tests/common/CompiledDocument.h"

namespace {

std::unique_ptr<test::Document> Doc(const std::string& body) {
    return std::make_unique<test::Document>("<SETS>" + body + "</SETS>", "lights.xml");
}

std::string Set(const std::string& label, const std::string& body = "") {
    return "<LIGHT_SET><PLABEL>" + label + "</PLABEL>" + body + "</LIGHT_SET>";
}

std::string Directional(const std::string& direction, const std::string& colour, const std::string& extra = "") {
    return "<LIGHT><TYPE>Directional</TYPE><DIRECTION>" + direction + "</DIRECTION><DIFFUSE_COLOUR>" + colour +
           "</DIFFUSE_COLOUR>" + extra + "</LIGHT>";
}

std::unique_ptr<LightSet> One(const std::string& body, std::unique_ptr<test::Document>* keep) {
    *keep = Doc(Set("S", body));
    return std::make_unique<LightSet>(keep->get()->Root()->FirstChild(), "lights.xml");
}

float Float(const uint8_t* p) {
    const uint32_t bits = platform::ReadU32LE(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

class LightSetTest : public testing::Test {
protected:
    void SetUp() override { LightSets::ResetRotation(); }
    void TearDown() override {
        ReleaseLightSets();
        References::ClearLabels();
    }
    std::unique_ptr<test::Document> keep;
};

// Two lights fill the first two columns of the direction matrix and the
// first two rows of the colour matrix; the rest stays zero. A fifth light
// is ignored, an unknown type skipped.
TEST_F(LightSetTest, LightsFillTheirColumnsAndRowsAndNoMore) {
    auto set = One(Directional("0, -2, 0", "0.5, 0.25, 1.0", "<INTENSITY>2</INTENSITY>") +
                       "<LIGHT><TYPE>Spot</TYPE></LIGHT>" + Directional("1, 0, 0", "0.1, 0.2, 0.3"),
                   &keep);
    ASSERT_EQ(set->Lights().size(), 2u);
    Matrix44 d, c;
    GetLightingMatrices(*set, Vector3(0, 0, 0, 1), &d, &c, 1.0f);
    // Column 0: towards the light (the direction negated), times 2.
    EXPECT_FLOAT_EQ(d.m[1][0], 2.0f);
    EXPECT_FLOAT_EQ(d.m[0][1], -1.0f);
    EXPECT_FLOAT_EQ(c.m[0][0], 0.5f);
    EXPECT_FLOAT_EQ(c.m[0][3], 1.0f);
    EXPECT_FLOAT_EQ(c.m[1][2], 0.3f);
    for (int r = 0; r < 4; ++r)
        for (int k = 2; k < 4; ++k) {
            EXPECT_EQ(d.m[r][k], 0.0f) << r << "," << k;
            EXPECT_EQ(c.m[k][r], 0.0f) << k << "," << r;
        }
    std::string five;
    for (int i = 0; i < 5; ++i) five += Directional("0, 1, 0", "1, 1, 1");
    EXPECT_EQ(One(five, &keep)->Lights().size(), 4u);
}

// A scale within 1/128 of 1 leaves the colours; another scales them by 0.7
// times the scale and the ambient by 0.95 times it.
TEST_F(LightSetTest, ColourScaleCountsOnlyBeyondOne128th) {
    auto set = One("<GLOBAL_AMBIENT_LIGHT>0.5, 0.5, 0.5</GLOBAL_AMBIENT_LIGHT><GLOBAL_AMBIENT_INTENSITY>2"
                   "</GLOBAL_AMBIENT_INTENSITY>" +
                       Directional("0, 1, 0", "1, 1, 1"),
                   &keep);
    struct Case {
        float scale, colour, ambient;
    } cases[] = {{1.003f, 1.0f, 128.0f}, {1.01f, 0.707f, 64.0f * 2.0f * 1.01f * 0.95f}};
    for (const Case& k : cases) {
        Matrix44 c;
        BuildColourMatrix(*set, Vector3(0, 0, 0, 1), &c, k.scale);
        EXPECT_NEAR(c.m[0][0], k.colour, 1e-5) << k.scale;
        EXPECT_NEAR(GetAmbientColour(*set, k.scale).x, k.ambient, 1e-3) << k.scale;
    }
    EXPECT_NEAR(GetAmbientColour(*set, 1.01f).x / (64.0f * 2.0f), 0.9595f, 1e-5);
}

// "Linear" takes the squared ratio, "Quadratic" the plain one; both are 0
// beyond the range; an unknown text attenuates nothing.
TEST_F(LightSetTest, PseudoPointAttenuation) {
    struct Case {
        const char* mode;
        float distance, expected;
    } cases[] = {{"Linear", 5, 0.75f},  {"Quadratic", 5, 0.5f}, {"Linear", 11, 0.0f},
                 {"Quadratic", 11, 0.0f}, {"None", 50, 1.0f},     {"Cubic", 50, 1.0f}};
    for (const Case& k : cases) {
        auto set = One(std::string("<LIGHT><TYPE>PseudoPoint</TYPE><POSITION>0,10,0</POSITION><DIFFUSE_COLOUR>1, 1, 1"
                                   "</DIFFUSE_COLOUR><ATTEN_FACTOR_FUNC>") +
                           k.mode + "</ATTEN_FACTOR_FUNC><ATTEN_MAX_DIST>10</ATTEN_MAX_DIST>"
                                    "<SHADOW_COLOUR>1, 2, 3, 200</SHADOW_COLOUR></LIGHT>",
                       &keep);
        ASSERT_EQ(set->Lights().size(), 1u);
        const Vector3 point(0, 10 - k.distance, 0, 1);
        EXPECT_NEAR(set->Lights()[0]->GetColour(point).x, k.expected, 1e-5) << k.mode << " " << k.distance;
        EXPECT_EQ(set->Lights()[0]->GetShadowColour(point) >> 24, uint32_t(int(200 * k.expected)));
        EXPECT_FLOAT_EQ(set->Lights()[0]->GetDirection(point).y, 1.0f);
    }
}

// Only the exact text "On" casts; without the element the light casts.
TEST_F(LightSetTest, CastShadowComparesExactly) {
    struct Case {
        const char* element;
        uint32_t casts;
    } cases[] = {{"<CAST_SHADOW>On</CAST_SHADOW>", 1}, {"<CAST_SHADOW>on</CAST_SHADOW>", 0},
                 {"<CAST_SHADOW>Off</CAST_SHADOW>", 0}, {"", 1}};
    for (const Case& k : cases)
        EXPECT_EQ(One(Directional("0, 1, 0", "1, 1, 1", k.element), &keep)->Lights()[0]->CastsShadow(), k.casts)
            << k.element;
}

// The VU1 block: a cnt tag of 9, NOP, UNPACK V4-32 of 9 at 27, the two
// matrices by rows and the ambient.
TEST_F(LightSetTest, LightingBlockBytes) {
    auto set = One("<GLOBAL_AMBIENT_LIGHT>0.25, 0.5, 1</GLOBAL_AMBIENT_LIGHT>" + Directional("0, 0, 1", "0.5, 0.5, 0.5"),
                   &keep);
    Matrix44 d, c;
    GetLightingMatrices(*set, Vector3(0, 0, 0, 1), &d, &c, 1.0f);
    CreatePHeap(0x10000);
    DrawList list;
    list.OpenOnPacketHeap();
    uint8_t* at = list.m_cursor;
    AddLightingBlock(*set, list, d, c, 1.0f);
    ASSERT_EQ(list.m_cursor - at, 10 * 16);
    EXPECT_EQ(platform::ReadU32LE(at), 0x10000009u);
    EXPECT_EQ(platform::ReadU32LE(at + 8), 0u);
    EXPECT_EQ(platform::ReadU32LE(at + 12), 0x6C09001Bu);
    EXPECT_FLOAT_EQ(Float(at + 16 + 2 * 16), -1.0f);  // row 2, column 0: z towards the light
    EXPECT_FLOAT_EQ(Float(at + 16 + 4 * 16), 0.5f);   // colour row 0
    EXPECT_FLOAT_EQ(Float(at + 16 + 8 * 16 + 4), 64.0f);
    EXPECT_FLOAT_EQ(Float(at + 16 + 8 * 16 + 8), 128.0f);
    EXPECT_FLOAT_EQ(Float(at + 16 + 8 * 16 + 12), 128.0f);
    list.Close();
    FreePHeap();
}

// The main entry by the conditions.
TEST_F(LightSetTest, MainEntryFollowsTimeWeatherAndStadium) {
    struct Case {
        LightingConditions c;
        int entry;
    } cases[] = {
        {{0, 0, 0, 3}, 0}, {{0, 0, 1, 3}, 1}, {{0, 1, 1, 0}, 2}, {{0, 2, 0, 0}, 2}, {{0, 3, 0, 0}, 3},
        {{0, 9, 1, 0}, 0}, {{1, 0, 1, 0}, 4}, {{1, 3, 0, 1}, 5}, {{1, 0, 0, 2}, 6}, {{1, 0, 0, 3}, 7},
    };
    for (const Case& k : cases) EXPECT_EQ(LightSets::MainEntry(k.c), k.entry) << k.entry;
}

// Two candidates of the main entry alternate over three matches; the
// night's crowd set does not move; each set carries its label.
TEST_F(LightSetTest, MainCandidatesRotateOverMatches) {
    auto doc = Doc(Set("LIGHT_SET_NIGHT_SURROUND_A") + Set("LIGHT_SET_DAY_OVERCAST") + Set("LIGHT_SET_NIGHT_SURROUND_B") +
                   Set("LIGHT_SET_CROWD_NIGHT_1") + Set("LIGHT_SET_CROWD_NIGHT_2") + Set("LIGHT_SET_TUNNEL") +
                   Set("LIGHT_SET_PLAYER_FLASH_1"));
    const LightingConditions night{1, 0, 0, 0};
    const char* expected[3] = {"LIGHT_SET_NIGHT_SURROUND_A", "LIGHT_SET_NIGHT_SURROUND_B", "LIGHT_SET_NIGHT_SURROUND_A"};
    for (const char* main : expected) {
        LoadLightSets(doc->Root(), "lights.xml", night);
        EXPECT_EQ(LightSets::Main()->Label(), main);
        EXPECT_EQ(References::ResolveReference("DefaultLightSet", References::REF_LIGHT_SET), LightSets::Main());
        ASSERT_NE(LightSets::Crowd(), nullptr);
        EXPECT_EQ(LightSets::Crowd()->Label(), "LIGHT_SET_CROWD_NIGHT_1");
        EXPECT_EQ(References::ResolveReference("CrowdLightSet", References::REF_LIGHT_SET), LightSets::Crowd());
        ASSERT_NE(LightSets::Tunnel(), nullptr);
        EXPECT_EQ(LightSets::Flash(0), nullptr);
        EXPECT_NE(References::ResolveReference("LIGHT_SET_PLAYER_FLASH_1", References::REF_LIGHT_SET), nullptr);
    }
    EXPECT_EQ(LightSets::RotationIndex(LightSets::kNightSurround), 1);
    EXPECT_EQ(LightSets::RotationIndex(LightSets::kCrowdNight), 0);
    // By day the crowd is lit with the main set.
    LoadLightSets(doc->Root(), "lights.xml", LightingConditions{0, 1, 0, 0});
    EXPECT_EQ(LightSets::Crowd(), nullptr);
    EXPECT_EQ(References::ResolveReference("CrowdLightSet", References::REF_LIGHT_SET), LightSets::Main());
    ReleaseLightSets();
    EXPECT_EQ(References::Count(), 0);
    EXPECT_FALSE(LightSets::Loaded());
}

// An entry without a candidate builds nothing (before, the rotation divided
// by zero); the main set is then the document's first, named on the log.
TEST_F(LightSetTest, AnEntryWithoutCandidatesBuildsNothing) {
    auto doc = Doc(Set("LIGHT_SET_DAY_SNOW_X") + Set("LIGHT_SET_TUNNEL"));
    testing::internal::CaptureStdout();
    LoadLightSets(doc->Root(), "lights.xml", LightingConditions{1, 0, 0, 2});
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(LightSets::Main(), nullptr);
    EXPECT_EQ(LightSets::Main()->Label(), "LIGHT_SET_DAY_SNOW_X");
    EXPECT_EQ(LightSets::Crowd(), nullptr);
    EXPECT_EQ(References::ResolveReference("CrowdLightSet", References::REF_LIGHT_SET), nullptr);
    EXPECT_EQ(LightSets::Face(), nullptr);
    EXPECT_NE(out.find("no LIGHT_SET_NIGHT_SIDE set; the main light set is the document's first, LIGHT_SET_DAY_SNOW_X"),
              std::string::npos)
        << out;
}

using LightSetDeathTest = LightSetTest;

// What a set cannot be read without stops the program naming the document.
TEST_F(LightSetDeathTest, MissingRequiredElementsStop) {
    struct Case {
        std::string body;
        const char* message;
    } cases[] = {
        {"<LIGHT_SET/>", "lights.xml: a LIGHT_SET has no PLABEL"},
        {"", "lights.xml: the document holds no light set"},
        {Set("LIGHT_SET_DAY_CLEAR_NXNZ", "<LIGHT><TYPE>PseudoPoint</TYPE></LIGHT>"),
         "lights.xml: light set LIGHT_SET_DAY_CLEAR_NXNZ: a PseudoPoint LIGHT has no ATTEN_FACTOR_FUNC"},
        {Set("LIGHT_SET_DAY_CLEAR_NXNZ",
             "<LIGHT><TYPE>PseudoPoint</TYPE><ATTEN_FACTOR_FUNC>Linear</ATTEN_FACTOR_FUNC></LIGHT>"),
         "attenuation Linear has no ATTEN_MAX_DIST"},
        {Set("LIGHT_SET_DAY_CLEAR_NXNZ", Directional("0, 0, 0", "1, 1, 1")),
         "LIGHT DIRECTION: \"0, 0, 0\" is not a valid value"},
    };
    for (const Case& k : cases) {
        auto doc = Doc(k.body);
        EXPECT_EXIT(LoadLightSets(doc->Root(), "lights.xml", LightingConditions{}), testing::ExitedWithCode(1),
                    k.message);
    }
}

}  // namespace
