/*
 * Builds small XML documents, graphics and instances in memory, runs them and compares the
 * resulting fields, call counts or packet words with worked values. XML goes through Document,
 * which writes a node tree to bytes and attaches a file to them. Packets go through RawList, a
 * draw list over a plain array whose contents can be read back as words. Probe stands in for a
 * real graphic and counts draws and attribute resets. The instance tests share static state, the
 * label table and the game version, so their fixture sets up a label first and clears both
 * afterwards.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/Xml.h"
#include "core/XmlWriter.h"
#include "menu/Menu.h"
#include "menu/graphics/MenuGraphic.h"
#include "menu/graphics/MenuGraphicInstance.h"
#include "platform/ByteOrder.h"
#include "render/DrawList.h"
#include "tests/core/ArenaScratch.h"

namespace menu_graphic_test {

// A graphic that records what is done to it.
class Probe : public MenuGraphic {
public:
    void Draw(ViewPort*, DrawList&, TextureList*) override { ++draws; }
    // Counts the call, then still runs the base version, so a probe keeps the normal behaviour
    // while a test sees how often attributes were applied.
    void ResetAttributes() override {
        ++applies;
        MenuGraphic::ResetAttributes();
    }
    int draws = 0;
    int applies = 0;
};

// Writes the tree to bytes and attaches the file to the buffer member, because the local vector
// ends with the constructor. The check is an EXPECT since a gtest ASSERT returns from the function
// and cannot be used in a constructor.
struct Document {
    explicit Document(const XmlWriterNode& root) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(XmlWriteDocument(root, bytes, error)) << error;
        buffer = std::make_unique<ArenaScratch>(bytes);
        file.Attach(buffer->data(), uint32_t(bytes.size()), "looks.cml");
    }
    XmlNode* Root() const { return file.RootNode(); }
    // Declared before the file so that it is destroyed after it; the file is attached to this
    // memory.
    std::unique_ptr<ArenaScratch> buffer;
    XmlFile file;
};

// Builds one element with a text child for each pair, in the order given. It goes one level deep;
// deeper trees are put together by adding one shape to another element.
XmlWriterNode Shape(const char* name, std::vector<std::pair<const char*, const char*>> children) {
    XmlWriterNode node = XmlWriterNode::Element(name);
    for (const auto& [key, text] : children) node.Child(XmlWriterNode::Text(key, text));
    return node;
}

// A draw list writing into a plain buffer, so that the test sees only the
// graphics' own packets.
struct RawList {
    // Names the base class's Open explicitly, so the list writes straight into the array with no
    // set-up of a draw list's own.
    RawList() { list.DmaStream::Open(buffer.data(), buffer.data() + buffer.size()); }
    // Reads from the start of the stream to its cursor in steps of four bytes, least significant
    // byte first, so the untouched rest of the buffer never appears.
    std::vector<uint32_t> Words() const {
        std::vector<uint32_t> words;
        for (const uint8_t* p = list.m_start; p < list.m_cursor; p += 4) words.push_back(platform::ReadU32LE(p));
        return words;
    }
    // Aligned to 16 bytes, the quadword unit of DMA. The largest use here is five draws of 12
    // words, 240 of the 1024 bytes.
    alignas(16) std::array<uint8_t, 1024> buffer{};
    DrawList list;
};

TEST(MenuGraphicInfo, DerivedOnlyFromStrictAncestors) {
    struct Case {
        int id, ancestor;
        bool derived;
    };
    // The pair 1 and 1 shows that a record is not its own ancestor. 18 descends from both 14 and
    // 1, so the search has to go further than the direct parent. 67 has a record but does not lead
    // back to 1.
    const Case cases[] = {{2, 1, true}, {1, 1, false}, {18, 14, true}, {18, 1, true}, {24, 14, true},
                          {30, 28, true}, {45, 44, true}, {66, 28, true}, {67, 1, false}, {60, 57, true}};
    for (const Case& c : cases) {
        const MenuGraphicInfo* record = MenuGraphicInfo::Record(c.id);
        ASSERT_NE(record, nullptr) << c.id;
        EXPECT_EQ(record->IsDerivedFrom(c.ancestor), c.derived) << c.id << " from " << c.ancestor;
    }
    // An id without a record gives null, which is why the loop above asserts on the pointer before
    // using it.
    EXPECT_EQ(MenuGraphicInfo::Record(3), nullptr);
    EXPECT_EQ(MenuGraphicInfo::Record(68), nullptr);
    // Probe declares no class record, so it answers with the one it inherits.
    Probe probe;
    EXPECT_TRUE(probe.Is(menu_graphic_id::kMenuGraphic));
    MenuGraphicInstance instance;
    EXPECT_EQ(instance.GetGraphicInfo()->GetId(), 54);
    EXPECT_TRUE(instance.Is(menu_graphic_id::kMenuGraphic));
}

TEST(MenuGraphic, ReadsPositionKeepingDepthAndColour) {
    struct Case {
        const char* position;
        const char* colour;
        NDCPoint expectPosition;
        RGBA32 expectColour;
    };
    // A third position number is dropped: 0.9 does not replace the depth of 0.3. Three colour
    // numbers give alpha 255. Components wrap at 256, so 266 becomes 10 and 384 becomes 128. A
    // single number is not a colour and leaves the default 230, 230, 230, 128.
    const Case cases[] = {
        {"0.25,0.75", "10,20,30", {0.25f, 0.75f, 0.3f, 1.0f}, {10, 20, 30, 255}},
        {"0.5,0.125,0.9", "10,20,30,40", {0.5f, 0.125f, 0.3f, 1.0f}, {10, 20, 30, 40}},
        {"0.5,0.5", "266,20,30,384", {0.5f, 0.5f, 0.3f, 1.0f}, {10, 20, 30, 128}},
        {"0.5,0.5", "7", {0.5f, 0.5f, 0.3f, 1.0f}, {230, 230, 230, 128}},
    };
    for (const Case& c : cases) {
        Document doc(Shape("RECT", {{"POSITION", c.position}, {"COLOUR", c.colour}}));
        Probe g;
        // Set before the read, so that a read which touched the depth would show.
        g.m_position.z = 0.3f;
        g.Read(doc.Root());
        EXPECT_EQ(g.m_position.x, c.expectPosition.x) << c.position;
        EXPECT_EQ(g.m_position.y, c.expectPosition.y) << c.position;
        EXPECT_FLOAT_EQ(g.m_position.z, 0.3f) << c.position;
        EXPECT_EQ(g.m_colour, c.expectColour) << c.colour;
    }
}

TEST(MenuGraphic, PointsReadTheirPositionKeepingDepth) {
    struct Case {
        const char* child;
        const char* position;
        bool read;
        float x, y;
    };
    const Case cases[] = {
        {"SPACING", "0.25,0.75", true, 0.25f, 0.75f},
        {"SPACING", "0.5,0.125,0.9", true, 0.5f, 0.125f},
        {"SPACING", "7", false, 9.0f, 9.0f},      // one number: unchanged
        {"FINISH", "0.25,0.75", false, 9.0f, 9.0f},  // no such child
    };
    for (const Case& c : cases) {
        // The position sits one level deeper here: the point looks for the named child first and
        // then for POSITION inside it.
        XmlWriterNode root = XmlWriterNode::Element("VALUES");
        root.Child(Shape("SPACING", {{"POSITION", c.position}}));
        Document doc(root);
        // 9.0 lies outside the values in the document, so a failed read must leave it visible in
        // both x and y.
        NDCPoint p{9.0f, 9.0f, 0.3f, 1.0f};
        EXPECT_EQ(p.Read(doc.Root(), c.child), c.read) << c.position;
        EXPECT_EQ(p.x, c.x) << c.position;
        EXPECT_EQ(p.y, c.y) << c.position;
        EXPECT_EQ(p.z, 0.3f) << c.position;
    }
}

// The return value is 1 for a child that was found and 0 for a missing one. With a buffer of 8,
// seven characters and the terminator fit, which gives "a_rathe". The missing HEIGHT leaves f at
// the 0.5 read from WIDTH.
TEST(MenuGraphic, ReadValueLeavesOutputWithoutChild) {
    Document doc(Shape("RECT", {{"WIDTH", "0.5"}, {"COUNT", "7"}, {"NAME", "a_rather_long_name tail"}}));
    float f = -1.0f;
    int i = -1;
    char word[8] = "x";
    EXPECT_EQ(MenuGraphic::ReadValue(doc.Root(), "WIDTH", f), 1);
    EXPECT_EQ(MenuGraphic::ReadValue(doc.Root(), "COUNT", i), 1);
    EXPECT_EQ(MenuGraphic::ReadValue(doc.Root(), "NAME", word, sizeof word), 1);
    EXPECT_EQ(f, 0.5f);
    EXPECT_EQ(i, 7);
    EXPECT_STREQ(word, "a_rathe");  // cut to the buffer, never past it
    EXPECT_EQ(MenuGraphic::ReadValue(doc.Root(), "HEIGHT", f), 0);
    EXPECT_EQ(f, 0.5f);
}

TEST(MenuGraphic, ColourTransformArithmetic) {
    struct Case {
        RGBA32 colour;
        CXFORM cxform;
        uint32_t drawn;
    };
    const CXFORM id = CXFORM::Identity();
    // Transforms list a multiplier and an addend for alpha, red, green and blue in turn; the
    // packed result has alpha in the top byte and red in the lowest. Alpha stops at 128, so 255 is
    // drawn as 0x80 while 100 stays 0x64. In the last case red is 200 halved plus 10, 110 or 0x6E;
    // green stays 100, since 255 counts as full; blue is 0 plus 255; alpha 128 halves to 0x40.
    const Case cases[] = {
        {{230, 230, 230, 128}, id, 0x80E6E6E6u},
        {{230, 230, 230, 100}, id, 0x64E6E6E6u},
        {{230, 230, 230, 255}, id, 0x80E6E6E6u},
        {{200, 100, 0, 128}, {128, 0, 128, 10, 255, 0, 255, 255}, 0x40FF646Eu},
    };
    for (const Case& c : cases) {
        Probe g;
        g.m_colour = c.colour;
        g.m_cxform = c.cxform;
        EXPECT_EQ(g.GetDrawColour().Packed(), c.drawn) << std::hex << c.drawn;
    }
    Probe g;
    CXFORM half{128, 200, 128, 200, 128, 200, 128, 200};
    g.SetColourCXF(&half);
    // Combining multiplies the multipliers, half of 128 being 64, and sums the addends: 200 and
    // 100 make 300, which is held at 255 instead of wrapping to 44.
    CXFORM more{128, 100, 128, 100, 128, 100, 128, 100};
    g.CombineCXF(&more);
    const CXFORM expect{64, 255, 64, 255, 64, 255, 64, 255};
    EXPECT_EQ(g.m_cxform, expect);
}

TEST(MenuGraphic, PlacementOperations) {
    Probe g;
    g.SetScale(2.0f);
    g.SetRotation(0.0f);
    // Identity to the sine's precision; the scale stays out of the matrix.
    EXPECT_NEAR(g.m_matrix.m00, 1.0f, 1e-5f);
    EXPECT_NEAR(g.m_matrix.m01, 0.0f, 1e-5f);
    EXPECT_NEAR(g.m_matrix.m10, 0.0f, 1e-5f);
    EXPECT_NEAR(g.m_matrix.m11, 1.0f, 1e-5f);
    EXPECT_EQ(g.m_scale, 2.0f);
    EXPECT_TRUE(g.HasFlag(MenuGraphic::kPlacementChanged));
    // A quarter turn puts minus the sine in m01 and the sine in m10, which fixes the direction of
    // rotation.
    g.SetRotation(float(M_PI) / 2.0f);
    EXPECT_NEAR(g.m_matrix.m01, -1.0f, 1e-5f);
    EXPECT_NEAR(g.m_matrix.m10, 1.0f, 1e-5f);
    // Setting a null label keeps the earlier one. Asking for a null label is answered with false,
    // and the comparison respects case.
    g.SetLabel("x");
    g.SetLabel(nullptr);
    EXPECT_TRUE(g.HasLabel("x"));
    EXPECT_FALSE(g.HasLabel(nullptr));
    EXPECT_FALSE(g.HasLabel("X"));
}

TEST(MenuGraphic, KeyFramesPastTheEndApplyTheLast) {
    Probe g;
    g.m_position.z = 0.2f;
    auto* stream = new MenuAnimStream(4);
    // Frame i stands at x = 0.1 * i with an alpha multiplier of 10 * i, so either value tells
    // which frame was applied.
    for (int i = 0; i < 4; ++i) {
        MenuAnimFrame* f = MenuAnimStream::NewFrame();
        f->SetPosition(0.1f * float(i), 0.2f);
        CXFORM c{uint8_t(10 * i), 1, 2, 3, 4, 5, 6, 7};
        f->SetColourCXF(c);
        stream->AddFrame(f);
    }
    g.SetAnimStream(stream);
    EXPECT_EQ(g.AnimLen(), 4u);
    // Frame 10 of a four-frame stream falls back to index 3, hence x 0.3 and alpha multiplier 30.
    g.SetFromFrame(10);
    EXPECT_FLOAT_EQ(g.m_position.x, 0.3f);
    EXPECT_FLOAT_EQ(g.m_position.z, 0.5f);  // a positioned frame resets the depth
    EXPECT_EQ(g.m_cxform.aMul, 30);
    EXPECT_EQ(g.m_cxform.rMul, 2);
    // With flag 0x2000 a frame changes only the alpha.
    g.SetFlag(MenuGraphic::kAlphaOnlyFrames);
    // Puts the red multiplier back to 255, so that a frame writing its own value of 2 would be
    // noticed.
    g.m_cxform = CXFORM::Identity();
    g.SetFromFrame(1);
    EXPECT_EQ(g.m_cxform.aMul, 10);
    EXPECT_EQ(g.m_cxform.rMul, 255);
    // Both frames keep the x they were built with, although the graphic itself has been moved by
    // its frames since.
    g.Localise();
    EXPECT_FLOAT_EQ(stream->GetFrame(0)->x, 0.0f);
    EXPECT_FLOAT_EQ(stream->GetFrame(3)->x, 0.3f);
}

// The packet is three quadwords: a DMA tag counting the two that follow, with the VIF code in its
// upper half; a GIF tag for one address-and-data register; then the value and the address 0x47 of
// TEST_1.
TEST(MenuGraphic, RegisterPacketForm) {
    RawList raw;
    MenuGraphic::AddTest1Packet(raw.list, 0x30002);
    const std::vector<uint32_t> expect = {0x10000002u, 0, 0, 0x50000002u, 0x8001u, 0x10000000u, 0xEu, 0,
                                          0x30002u,    0, 0x47u, 0};
    EXPECT_EQ(raw.Words(), expect);
}

// The label table is static and holds a pointer to the symbol, so it is emptied while the symbol
// still exists. The game version goes back to 0 to keep one test's edition out of the next.
struct MenuGraphicInstanceTest : ::testing::Test {
    void SetUp() override { Menu::mMenuReferences.AddLabel("star", &symbol); }
    void TearDown() override {
        Menu::mMenuReferences.ClearLabels();
        MenuGraphic::ms_gameVersion = 0;
    }
    Probe symbol;
    Probe parent;
};

// Two instances share one symbol, so each must apply its own placement after the other has drawn.
// The parent's 0.5 plus 0.1 gives 0.6 for a, and 0.7 for b. Drawing a, a, b, a applies three
// times, since the second draw of a finds its attributes still in place, but draws four times.
TEST_F(MenuGraphicInstanceTest, InstancesReapplyOnlyWhenTheyChange) {
    MenuGraphicInstance a, b;
    a.SetLabel("star");
    b.SetLabel("star");
    a.SetParent(&parent);
    b.SetParent(&parent);
    parent.m_position = {0.5f, 0.25f, 0.5f, 1.0f};
    a.SetPosition(0.1f, 0.1f);
    b.SetPosition(0.2f, 0.2f);
    RawList raw;
    a.Draw(nullptr, raw.list, nullptr);
    EXPECT_FLOAT_EQ(symbol.m_position.x, 0.6f);
    a.Draw(nullptr, raw.list, nullptr);
    EXPECT_EQ(symbol.applies, 1);
    b.Draw(nullptr, raw.list, nullptr);
    EXPECT_FLOAT_EQ(symbol.m_position.x, 0.7f);
    a.Draw(nullptr, raw.list, nullptr);
    EXPECT_EQ(symbol.applies, 3);
    EXPECT_EQ(symbol.draws, 4);
    // Each draw wrote the TEST_1 packet before the symbol.
    EXPECT_EQ(raw.Words().size(), 4u * 12u);
    // An alpha of the instance's own shows only while it draws.
    a.SetAlpha(40);
    // The symbol's own alpha, which has to be back after a draw made with the instance's 40.
    symbol.m_colour.a = 128;
    a.Draw(nullptr, raw.list, nullptr);
    EXPECT_EQ(symbol.m_colour.a, 128);
}

TEST_F(MenuGraphicInstanceTest, EditionLabelsPickTheirVariant) {
    Probe kwad;
    Menu::mMenuReferences.AddLabel("background_kwad", &kwad);
    Menu::mMenuReferences.AddLabel("background", &symbol);
    struct Case {
        int version;
        const char* label;
        const char* expect;
    };
    // The variant follows from label and version alone: "zel_logo" is never registered, yet its
    // name still changes. Version 2 keeps the plain name, and "star" has no variant for version 3.
    const Case cases[] = {{3, "background", "background_kwad"}, {1, "zel_logo", "zel_logo_vor"},
                          {1, "background", "background_vor"},  {2, "background", "background"},
                          {3, "star", "star"}};
    for (const Case& c : cases) {
        Document doc(Shape("INSTANCE", {{"POSITION", "0.1,0.2"}, {"LABEL", c.label}}));
        // Must come before the read, which is where the label is replaced.
        MenuGraphic::ms_gameVersion = c.version;
        MenuGraphicInstance instance;
        instance.Read(doc.Root());
        EXPECT_TRUE(instance.HasLabel(c.expect)) << c.version << " " << c.label;
    }
    MenuGraphic::ms_gameVersion = 3;
    // Follows the replaced label through to drawing: the probe registered under the variant name
    // is drawn and the one under the plain name is not.
    Document doc(Shape("INSTANCE", {{"LABEL", "background"}}));
    MenuGraphicInstance instance;
    instance.Read(doc.Root());
    instance.SetParent(&parent);
    RawList raw;
    instance.Draw(nullptr, raw.list, nullptr);
    EXPECT_EQ(kwad.draws, 1);
    EXPECT_EQ(symbol.draws, 0);
}

// An instance whose label is not in the table writes no packet at all, not even the TEST_1 one
// that otherwise comes before the symbol.
TEST_F(MenuGraphicInstanceTest, UnknownLabelDrawsAndMeasuresNothing) {
    MenuGraphicInstance instance;
    instance.SetLabel("nothing");
    instance.Setup();
    RawList raw;
    instance.Draw(nullptr, raw.list, nullptr);
    EXPECT_TRUE(raw.Words().empty());
    EXPECT_EQ(instance.AnimLen(), 0u);
    EXPECT_EQ(instance.Width(), 0.0f);
}

}  // namespace menu_graphic_test
