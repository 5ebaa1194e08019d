// The match build's own choices: officials' ids and kit, colour likeness,
// neutral flags, manager faces, colour grading and the overlay's wipes.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "app/InGameComponents.h"
#include "app/InGameResources.h"
#include "core/MathUtil.h"
#include "core/Xml.h"
#include "core/XmlWriter.h"
#include "gfx/TexManager.h"
#include "tests/core/ArenaScratch.h"

namespace {

using namespace InGameResources;

// The first id must fall in a window of six that the type shifts: offsets 0 to 5 from the base for
// type 0, 6 to 11 for type 1, 12 to 17 for type 2. All three ids must differ.
TEST(InGameResources, OfficialIdsAreThreeDifferentIdsInTheirRanges) {
    for (int32_t type : {0, 1, 2}) {
        for (uint32_t seed = 1; seed < 200; ++seed) {
            MathUtil::SeedIntFastRand(seed);
            uint16_t ids[3];
            DrawOfficialIds(type, ids);
            const int raise = type == 1 ? 6 : type == 2 ? 12 : 0;
            EXPECT_GE(ids[0], kOfficialIdBase + raise);
            EXPECT_LT(ids[0], kOfficialIdBase + raise + 6);
            // The other two ids are held only to the upper bound, offset 18 at most, whatever the
            // type.
            for (int i = 1; i < 3; ++i) EXPECT_LT(ids[i], kOfficialIdBase + 19);
            EXPECT_EQ((std::set<uint16_t>{ids[0], ids[1], ids[2]}).size(), 3u) << "seed " << seed;
        }
    }
    // One seed, one draw.
    uint16_t a[3], b[3];
    MathUtil::SeedIntFastRand(77);
    DrawOfficialIds(0, a);
    // Seeding again puts the shared generator back at the same start; otherwise the second draw
    // would go on from where the first left it.
    MathUtil::SeedIntFastRand(77);
    DrawOfficialIds(0, b);
    EXPECT_EQ(std::vector<uint16_t>(a, a + 3), std::vector<uint16_t>(b, b + 3));
}

TEST(InGameResources, ColourLikeness) {
    const struct {
        uint8_t a[3], b[3];
        bool alike;
    } cases[] = {
        {{20, 20, 20}, {20, 20, 20}, true},
        {{20, 20, 20}, {250, 250, 250}, false},
        {{220, 20, 20}, {200, 30, 40}, true},
        // 4 x 79^2 = 24964 just below the bound, 4 x 80^2 = 25600 above it.
        {{0, 0, 0}, {0, 79, 0}, true},
        {{0, 0, 0}, {0, 80, 0}, false},
    };
    // The second colour's green goes into the message because it tells the 79 and 80 cases apart;
    // as a plain uint8_t it would print as a character.
    for (const auto& c : cases) EXPECT_EQ(ColoursAlike(c.a, c.b), c.alike) << int(c.b[1]);
}

// Clash values by candidate, given through the kit's first colour.
int gHomeClash[5], gAwayClash[5];
// Stands in for the real clash measure. It finds the candidate by its kit's first colour, so the
// candidates' first colours must differ, and takes the side from options[0]: 0 reads the home
// table, anything else the away table.
int TableDistance(const SingleKitData& official, const SingleKitData& team) {
    for (int c = 0; c < kOfficialKitCandidates; ++c) {
        const SingleKitData kit = OfficialKitInColour(c);
        if (kit.colours[0] == official.colours[0]) return team.options[0] == 0 ? gHomeClash[c] : gAwayClash[c];
    }
    return 0;
}

TEST(InGameResources, OfficialKitChoice) {
    SingleKitData home, away;
    // Marks the away kit for TableDistance; the home kit keeps its default, which has to be 0
    // there.
    away.options[0] = 1;
    const uint8_t unlike[4][3] = {{250, 250, 250}, {250, 250, 250}, {250, 250, 250}, {250, 250, 250}};
    // The first candidate below the limit on both sides.
    int h1[5] = {30000, 1000, 500, 0, 0}, a1[5] = {0, 30000, 100, 0, 0};
    std::copy(h1, h1 + 5, gHomeClash);
    std::copy(a1, a1 + 5, gAwayClash);
    // Candidate 0 fails on the home side and 1 on the away side, both with 30000. Candidate 2 wins
    // with 500 and 100 although 3 and 4 clash with nothing: order decides, not the least clash.
    EXPECT_EQ(ChooseOfficialKit(home, away, unlike, &TableDistance), 2);
    // Black is like the home team's colour: excluded though it clashes least.
    const uint8_t black[4][3] = {{20, 20, 20}, {250, 250, 250}, {250, 250, 250}, {250, 250, 250}};
    int h2[5] = {0, 30000, 1000, 0, 0}, a2[5] = {0, 0, 0, 0, 0};
    std::copy(h2, h2 + 5, gHomeClash);
    std::copy(a2, a2 + 5, gAwayClash);
    EXPECT_EQ(ChooseOfficialKit(home, away, black, &TableDistance), 2);
    // Nothing below the limit: the smallest sum, halved unless excluded.
    int h3[5] = {40000, 50000, 60000, 70000, 45000}, a3[5] = {40000, 50000, 60000, 70000, 45000};
    std::copy(h3, h3 + 5, gHomeClash);
    std::copy(a3, a3 + 5, gAwayClash);
    // With candidate 0 excluded its sum stays at 80000, while the others halve to 50000, 60000,
    // 70000 and 45000.
    EXPECT_EQ(ChooseOfficialKit(home, away, black, &TableDistance), 4);  // 90000 / 2 beats 80000
    // Without the exclusion candidate 0 halves as well, and its 40000 beats the 45000 of candidate
    // 4.
    EXPECT_EQ(ChooseOfficialKit(home, away, unlike, &TableDistance), 0);
    // Four reference colours can never exclude all five candidates (no
    // colour is alike to two of them), so the "all compete again" rule has
    // no case to show.
    int alikeCount = 0;
    // Steps of 5 give 52 levels a channel, so this samples 140608 colours rather than trying every
    // one.
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; b += 5) {
                const uint8_t colour[3] = {uint8_t(r), uint8_t(g), uint8_t(b)};
                int n = 0;
                for (int k = 0; k < kOfficialKitCandidates; ++k) n += ColoursAlike(kOfficialKitColours[k], colour);
                alikeCount = std::max(alikeCount, n);
            }
    // At most one candidate per sampled colour means four references rule out four candidates at
    // most, leaving one of the five.
    EXPECT_EQ(alikeCount, 1);
}

TEST(InGameResources, NeutralFlagsAreTheAwayTeamsFromAHomeShareOf90) {
    // 89 and 90 lie on either side of the bound, which itself counts as away.
    EXPECT_FALSE(NeutralFlagsAreAway(89));
    EXPECT_TRUE(NeutralFlagsAreAway(90));
    EXPECT_TRUE(NeutralFlagsAreAway(100));
}

TEST(InGameResources, ManagerFacesAreHalvedTo64AndQuantised) {
    RgbImage image = ManagerHeadImage(3, 1, 0);
    ASSERT_EQ(image.width, 128);
    HalveToAtMost(image, kManagerFaceSize);
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 64);
    // Averaging neighbours: a 2 x 2 picture of 0 and 255 halves to 127.
    RgbImage tiny{4, 2, {0, 0, 0, 255, 255, 255, 10, 10, 10, 20, 20, 20, 0, 0, 0, 255, 255, 255, 10, 10, 10, 20, 20, 20}};
    // The 4 x 2 picture has to go down to 1 x 1 without its height reaching 0. Its left block
    // averages to 127 and its right one to 15, which together give 71.
    HalveToAtMost(tiny, 1);
    EXPECT_EQ(tiny.width, 1);
    EXPECT_EQ(tiny.height, 1);
    EXPECT_EQ(tiny.pixels[0], (127 + 15) / 2);
    const PaletteImage face = Quantise(image);
    EXPECT_EQ(face.indices.size(), 64u * 64u);
    EXPECT_EQ(face.palette.size(), 256u * 3u);
    // Every pixel must come back exactly through the palette, which can hold only while the halved
    // face has no more than 256 different colours.
    for (size_t i = 0; i < face.indices.size(); ++i)
        for (int k = 0; k < 3; ++k) ASSERT_EQ(face.palette[3 * face.indices[i] + k], image.pixels[3 * i + k]);
}

// The colour adjustment and its pass count are global to TexManager, so they are reset before each
// test, for counts from zero, and after it, so that no grading leaks into later tests.
class Grading : public testing::Test {
protected:
    void SetUp() override { TexManager::ResetAdjustmentForTest(); }
    void TearDown() override { TexManager::ResetAdjustmentForTest(); }

    // <STADIA_HLS><HLS_RAIN>ACTIVATE LIGHTNESS SATURATION WHITENESS</HLS_RAIN></STADIA_HLS>
    static std::vector<uint8_t> Document(const char* activate, const char* lightness) {
        // Only the switch and the lightness vary; saturation and whiteness stay readable, so a
        // refusal can be put down to one of those two.
        XmlWriterNode root = XmlWriterNode::Element("STADIA_HLS");
        XmlWriterNode rain = XmlWriterNode::Element("HLS_RAIN");
        rain.Child(XmlWriterNode::Text("ACTIVATE", activate));
        rain.Child(XmlWriterNode::Text("LIGHTNESS", lightness));
        rain.Child(XmlWriterNode::Text("SATURATION", "-30"));
        rain.Child(XmlWriterNode::Text("WHITENESS", "10"));
        root.Child(rain);
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_TRUE(XmlWriteDocument(root, out, error)) << error;
        return out;
    }
};

TEST_F(Grading, AppliesTheWeathersValuesAndRestoresTheSwitch) {
    // The switch is given in lower case here and must still count as on. The buffer is declared
    // before the document, so it is destroyed after it.
    ArenaScratch buffer(Document("on", "-16"));
    XmlFile doc;
    doc.Attach(buffer.data(), buffer.size(), "Stadia_HLS.cml");
    EXPECT_TRUE(ApplyWeatherGrading(doc.RootNode(), 2));
    // The lightness is compared as an unsigned 16-bit value, so -16 reads as 65520.
    EXPECT_EQ(TexManager::GetGlobalAdjustment().lightness, uint16_t(-16));
    EXPECT_EQ(TexManager::GetGlobalAdjustment().whiteness, 10);
    EXPECT_EQ(TexManager::PaletteAdjustmentPasses(), 1);
    EXPECT_FALSE(TexManager::IsAdjustmentOn());
}

TEST_F(Grading, NothingForOtherWeathersSwitchedOffOrUnreadableValues) {
    ArenaScratch good(Document("ON", "-16"));
    XmlFile doc;
    doc.Attach(good.data(), good.size(), "Stadia_HLS.cml");
    // The document is valid and switched on, so the weather number alone must cause these
    // refusals.
    for (int32_t weather : {-1, 0, 4, 7}) EXPECT_FALSE(ApplyWeatherGrading(doc.RootNode(), weather)) << weather;
    ArenaScratch off(Document("OFF", "-16"));
    XmlFile offDoc;
    offDoc.Attach(off.data(), off.size(), "Stadia_HLS.cml");
    EXPECT_FALSE(ApplyWeatherGrading(offDoc.RootNode(), 2));
    // One value that is not a number must refuse the whole element, though its saturation and
    // whiteness can be read.
    ArenaScratch bad(Document("ON", "dark"));
    XmlFile badDoc;
    badDoc.Attach(bad.data(), bad.size(), "Stadia_HLS.cml");
    EXPECT_FALSE(ApplyWeatherGrading(badDoc.RootNode(), 2));
    // The count covers all six refused calls above, since nothing resets it between them.
    EXPECT_EQ(TexManager::PaletteAdjustmentPasses(), 0);
    EXPECT_EQ(TexManager::GetGlobalAdjustment(), TexManager::ColourAdjustment{});  // untouched
}

TEST(InGameOverlay, RandomWipesNeverRepeatAnEntryOfATable) {
    for (uint32_t seed = 0; seed < 500; ++seed) {
        MathUtil::SeedIntFastRand(seed);
        ScreenWipe wipes;
        InGameOverlay::SetRandomWipes(wipes);
        // Holding std::string makes the set compare the names' text, not their addresses, so a
        // repeated file would leave fewer than three entries.
        std::set<std::string> files;
        for (int slot = 0; slot < 3; ++slot) {
            EXPECT_EQ(wipes.GetSlot(slot).frames, 11);
            files.insert(wipes.GetSlot(slot).file);
        }
        EXPECT_EQ(files.size(), 3u) << "seed " << seed;
        // The fourth slot is not drawn: it is the same fade for every seed, with 20 frames against
        // the random wipes' 11.
        EXPECT_STREQ(wipes.GetSlot(3).file, "wipes\\fadeCon.xml");
        EXPECT_EQ(wipes.GetSlot(3).frames, 20);
    }
}

}  // namespace
