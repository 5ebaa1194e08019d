/*
 * Drives a list of menu graphics through reading, measuring, editing, flattening and drawing, and
 * checks what comes out the far side. Member takes the place of a real graphic: it draws nothing,
 * but logs its draws and its deletion, so order and ownership show up as a list of strings. The
 * reading tests build an XML tree in memory, compile it through Document and compare the labels
 * that the list ends up with. The frame tests go one step further: DrawGraphics queues a frame on
 * a viewport, Send pushes its DMA chain into a ChipLog, and the recorded lines are compared with
 * the expected ones. The running edition, the label table, the heaps and the DMA sink are global,
 * so the fixtures put them back after a test.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/Xml.h"
#include "core/XmlWriter.h"
#include "menu/Menu.h"
#include "menu/graphics/MenuGraphicInstance.h"
#include "menu/graphics/MenuGraphicList.h"
#include "core/DmaStream.h"
#include "core/FrameHeaps.h"
#include "platform/ByteOrder.h"
#include "platform/Dma.h"
#include "platform/DmaSink.h"
#include "platform/GsMemory.h"
#include "render/DisplaySettings.h"
#include "render/DrawList.h"
#include "render/FrameBuffer.h"
#include "render/ViewPort.h"
#include "tests/core/ArenaScratch.h"

namespace menu_graphic_list_test {

// A member that logs its draws and its end, and measures as it is told.
class Member : public MenuGraphic {
public:
    // A null log makes a silent member, for tests that only look at sizes, flags or labels.
    Member(std::string name, std::vector<std::string>* log, float w = 0.0f, float h = 0.0f)
        : m_name(std::move(name)), m_log(log), m_w(w), m_h(h) {
        // The label comes from m_name, not from the parameter, which has already been moved from.
        SetLabel(m_name.c_str());
    }
    // The "~" entry is how a test tells a deleted member from one that was merely taken out of a
    // list. The log must outlive the member, so tests declare it first.
    ~Member() override {
        if (m_log != nullptr) m_log->push_back("~" + m_name);
    }
    void Draw(ViewPort*, DrawList&, TextureList*) override {
        // Positions are copied during the draw because a list moves itself only while its members
        // draw and then moves back; afterwards the parent's m_position no longer shows where it
        // stood.
        drawnAt = m_position;
        if (m_parent != nullptr) parentAt = m_parent->m_position;
        if (m_log != nullptr) m_log->push_back(m_name);
    }
    void CalcWH() override {
        m_width = m_w;
        m_height = m_h;
    }
    NDCPoint drawnAt, parentAt;

private:
    std::string m_name;
    std::vector<std::string>* m_log;
    float m_w, m_h;
};

// Makes a stream whose length is the given number of frames, for tests that need a member to be
// animated.
MenuAnimStream* StreamOf(unsigned frames) {
    auto* stream = new MenuAnimStream(frames);
    for (unsigned i = 0; i < frames; ++i) stream->AddFrame(MenuAnimStream::NewFrame());
    return stream;
}

// An XML tree compiled to its binary form and opened for reading. The file is attached to the
// scratch buffer's memory and not to the local vector, which is gone once the constructor returns,
// so nodes from Root() are good only while the Document lives.
struct Document {
    explicit Document(const XmlWriterNode& root) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(XmlWriteDocument(root, bytes, error)) << error;
        buffer = std::make_unique<ArenaScratch>(bytes);
        file.Attach(buffer->data(), uint32_t(bytes.size()), "looks.cml");
    }
    XmlNode* Root() const { return file.RootNode(); }
    std::unique_ptr<ArenaScratch> buffer;
    XmlFile file;
};

// A negative sku leaves the SKU element out altogether, which is different from 0: an edition of 0
// marks the default choice.
XmlWriterNode Instance(const char* label, int sku = -1) {
    XmlWriterNode node = XmlWriterNode::Element("INSTANCE");
    node.Child(XmlWriterNode::Text("LABEL", label));
    if (sku >= 0) node.Child(XmlWriterNode::Int("SKU", sku));
    return node;
}

// A member without a label becomes "-", since a std::string cannot be built from a null pointer.
std::vector<std::string> Labels(const MenuGraphicList& list) {
    std::vector<std::string> labels;
    for (MenuGraphic* g : list.GetMembers()) labels.push_back(g->GetLabel() != nullptr ? g->GetLabel() : "-");
    return labels;
}

struct MenuGraphicListSkuTest : ::testing::Test {
    // The running edition is static and would otherwise carry over into later tests.
    void TearDown() override { MenuGraphicList::ms_runningSku = 0; }
};

TEST_F(MenuGraphicListSkuTest, AlterationsPickTheRunningEditionOrTheLastDefault) {
    struct Case {
        int running;
        std::vector<int> skus;
        std::vector<std::string> expect;
    };
    // Each row gives the running edition, the SKU of each choice and the labels expected. A choice
    // that names the running edition wins, and two that name it are both kept, as in the last row.
    // With no match the last choice marked 0 is taken: edition 2 with {0, 0} gives "1", not "0".
    // With neither a match nor a default, as for edition 2 with {4, 5}, the alteration adds
    // nothing.
    const Case cases[] = {
        {4, {0, 4}, {"first", "a", "last"}},
        {2, {0, 4}, {"first", "0", "last"}},
        {2, {0, 0}, {"first", "1", "last"}},
        {2, {4, 5}, {"first", "last"}},
        {4, {4, 4}, {"first", "0", "1", "last"}},
    };
    for (const Case& c : cases) {
        XmlWriterNode alteration = XmlWriterNode::Element("SKU_ALTERATION");
        for (size_t i = 0; i < c.skus.size(); ++i) {
            // The choice for edition 4 is labelled "a" and others by their index. The {4, 4} row
            // uses indexes for both, so that its two members can be told apart.
            const std::string label = c.skus[i] == 4 && c.skus != std::vector<int>{4, 4} ? "a" : std::to_string(i);
            alteration.Child(Instance(label.c_str(), c.skus[i]));
        }
        alteration.Child(Instance("nosku"));  // ignored: it names no edition
        XmlWriterNode shapes = XmlWriterNode::Element("SHAPES");
        shapes.Child(Instance("first"));
        shapes.Child(alteration);
        shapes.Child(XmlWriterNode::Element("CIRCLE"));  // no such shape: skipped
        shapes.Child(Instance("last"));
        XmlWriterNode root = XmlWriterNode::Element("LOOKS");
        root.Child(XmlWriterNode::Text("POSITION", "0.5,0.25"));
        root.Child(shapes);
        Document doc(root);
        MenuGraphicList::ms_runningSku = c.running;
        MenuGraphicList list;
        // A new list already owns its members, so the flag is cleared first; otherwise the check
        // after Read would pass even if Read never set it.
        list.RemoveFlag(MenuGraphic::kOwnsMembers);
        list.Read(doc.Root());
        EXPECT_TRUE(list.HasFlag(MenuGraphic::kOwnsMembers));  // what it reads, it owns
        EXPECT_EQ(list.m_position.x, 0.5f);
        EXPECT_EQ(Labels(list), c.expect) << "running " << c.running;
        for (MenuGraphic* g : list.GetMembers()) EXPECT_EQ(g->GetParent(), &list);
    }
}

TEST(MenuGraphicList, MeasuresAndPassesPlacementToMembersOnly) {
    MenuGraphicList list;
    auto* a = new Member("a", nullptr, 0.2f, 0.5f);
    auto* b = new Member("b", nullptr, 0.4f, 0.1f);
    a->SetAnimStream(StreamOf(5));
    b->SetAnimStream(StreamOf(9));
    list.Add(a);
    list.Add(b);
    // The list is as long as its longest member: 9 frames, not 5 or 14.
    EXPECT_EQ(list.AnimLen(), 9u);
    list.CalcWH();
    // Width and height are separate maximums, 0.4 from b and 0.5 from a, so the result matches
    // neither member.
    EXPECT_EQ(list.Width(), 0.4f);
    EXPECT_EQ(list.Height(), 0.5f);
    list.SetScale(2.0f);
    // Scale goes to the members and leaves the list's own at 1, whereas alpha is set on both the
    // list and its members.
    EXPECT_EQ(list.m_scale, 1.0f);
    EXPECT_EQ(a->m_scale, 2.0f);
    EXPECT_EQ(b->m_scale, 2.0f);
    list.SetAlpha(50);
    EXPECT_EQ(list.m_colour.a, 50);
    EXPECT_EQ(b->m_colour.a, 50);
    list.SetSimpleInGameMenu(true);
    // Added after the flag was set, so it shows that a list hands its simple state to newcomers
    // too.
    auto* later = new Member("later", nullptr);
    list.Prepend(later);
    EXPECT_TRUE(later->IsSimpleInGameMenu());
    EXPECT_EQ(list.Front(), later);
}

TEST(MenuGraphicList, AddRemoveAndOwnership) {
    std::vector<std::string> log;
    Member kept("kept", &log), other("other", &log);
    {
        MenuGraphicList borrowed;
        // These members live on the stack, so the list must not own them: deleting them would be
        // an error.
        borrowed.RemoveFlag(MenuGraphic::kOwnsMembers);
        borrowed.Add(&kept);
        borrowed.AddBefore(&other, &kept);
        // The same graphic may be in a list twice.
        borrowed.Add(&kept);
        EXPECT_EQ(Labels(borrowed), (std::vector<std::string>{"other", "kept", "kept"}));
        // Inserting a member before itself is allowed and gives other, other, kept, kept. Remove
        // then drops both entries of kept in one call.
        borrowed.AddBefore(&other, &other);
        borrowed.Remove(&kept);
        EXPECT_EQ(Labels(borrowed), (std::vector<std::string>{"other", "other"}));
        borrowed.RemoveLast();
        borrowed.Reset();
        EXPECT_EQ(borrowed.Count(), 0);
        // Leaves the list with a member at the closing brace, so that its destructor is tested as
        // well as Remove and Reset.
        borrowed.Add(&kept);
    }
    EXPECT_TRUE(log.empty());  // a list without flag 0x4 deletes nothing
    MenuGraphicList owning;
    owning.Add(new Member("x", &log));
    owning.Add(new Member("y", &log));
    owning.AddBefore(new Member("z", &log), &kept);  // not a member: nothing inserted
    EXPECT_EQ(owning.Count(), 2);
    owning.Reset();
    // Deletion runs from front to back.
    EXPECT_EQ(log, (std::vector<std::string>{"~x", "~y"}));
    EXPECT_EQ(owning.Back(), nullptr);
    log.clear();
}

TEST(MenuGraphicList, PruningFlattensGroupsWithoutStreams) {
    std::vector<std::string> log;
    MenuGraphicList symbol;
    symbol.Add(new Member("a", &log));
    // A group with no stream, holding another such group between two members, so the flattening
    // has to go down more than one level and still keep b, c, d in order.
    auto* plain = new MenuGraphicList();
    plain->Add(new Member("b", &log));
    auto* inner = new MenuGraphicList();
    inner->Add(new Member("c", &log));
    plain->Add(inner);
    plain->Add(new Member("d", &log));
    symbol.Add(plain);
    auto* animated = new MenuGraphicList();
    // The stream is what keeps this group whole: its key frames act on the group, so dissolving it
    // would lose the animation.
    animated->SetAnimStream(StreamOf(3));
    animated->SetLabel("animated");
    animated->Add(new Member("e", &log));
    symbol.Add(animated);
    symbol.Add(new Member("f", &log));
    symbol.PruneChildren();
    // The flattened members keep their drawing order, in the group's place.
    EXPECT_EQ(Labels(symbol), (std::vector<std::string>{"a", "b", "c", "d", "animated", "f"}));
    EXPECT_EQ(Labels(*animated), (std::vector<std::string>{"e"}));
    // Members that moved up must point at their new list, since a member's parent is used when it
    // draws.
    for (MenuGraphic* g : symbol.GetMembers()) EXPECT_EQ(g->GetParent(), &symbol);
    EXPECT_TRUE(log.empty());  // the members moved, none was deleted
    symbol.Reset();
}

TEST(MenuInstanceList, GetCountsFromOne) {
    MenuInstanceList list;
    list.RemoveFlag(MenuGraphic::kOwnsMembers);
    Member x1("x", nullptr), y("y", nullptr), x2("x", nullptr);
    list.Add(&x1);
    list.Add(&y);
    list.Add(&x2);
    EXPECT_EQ(list.Get("x", 1), &x1);
    EXPECT_EQ(list.Get("x", 2), &x2);
    EXPECT_EQ(list.Get("y", 2), nullptr);
    // Numbers start at 1, so 0 finds nothing, just like a number past the last match.
    EXPECT_EQ(list.Get("x", 0), nullptr);
    // Every shape element of its document becomes an instance.
    XmlWriterNode shapes = XmlWriterNode::Element("SHAPES");
    shapes.Child(Instance("x"));
    XmlWriterNode rect = XmlWriterNode::Element("RECT");
    rect.Child(XmlWriterNode::Text("LABEL", "x"));
    shapes.Child(rect);
    XmlWriterNode root = XmlWriterNode::Element("LOOKS");
    root.Child(shapes);
    Document doc(root);
    MenuInstanceList read;
    read.Read(doc.Root());
    ASSERT_EQ(read.Count(), 2);
    // The second "x" came from the RECT element, yet it is an instance and not a rectangle.
    EXPECT_TRUE(read.Get("x", 2)->Is(menu_graphic_id::kMenuGraphicInstance));
}

TEST(MenuGraphicList, DrawsMembersAtItsPlaceAndPutsItselfBack) {
    std::vector<std::string> log;
    MenuGraphicList outer;
    // The places are sums of powers of two, so they add up exactly: the group should stand at 0.25
    // + 0.125 = 0.375 across and 0.5 + 0.25 = 0.75 down while its members draw.
    outer.m_position = {0.25f, 0.5f, 0.5f, 1.0f};
    auto* group = new MenuGraphicList();
    group->m_position = {0.125f, 0.25f, 0.5f, 1.0f};
    auto* a = new Member("a", &log);
    auto* hidden = new Member("hidden", &log);
    hidden->SetFlag(MenuGraphic::kHidden);
    auto* b = new Member("b", &log);
    group->Add(a);
    group->Add(hidden);
    group->Add(b);
    outer.Add(group);
    DrawList list;
    for (bool simple : {false, true}) {
        log.clear();
        outer.SetSimpleInGameMenu(simple);
        // Cleared before each pass, so that the flag seen afterwards comes from this draw alone.
        group->RemoveFlag(MenuGraphic::kPlacementChanged);
        outer.Draw(nullptr, list, nullptr);
        EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
        EXPECT_FLOAT_EQ(a->parentAt.x, 0.375f);
        EXPECT_FLOAT_EQ(a->parentAt.y, 0.75f);
        EXPECT_FLOAT_EQ(group->m_position.x, 0.125f);
        EXPECT_FLOAT_EQ(group->m_position.y, 0.25f);
        // Only the ordinary path moves through SetXY, which marks the placement.
        EXPECT_EQ(group->HasFlag(MenuGraphic::kPlacementChanged), !simple);
    }
    // Hiding the outer list silences the whole tree, though the group and its members are not
    // hidden themselves.
    outer.SetFlag(MenuGraphic::kHidden);
    log.clear();
    outer.Draw(nullptr, list, nullptr);
    EXPECT_TRUE(log.empty());
    outer.RemoveFlag(MenuGraphic::kHidden);
    outer.Reset();
}

// What reaches the graphics chip, one line per register write or
// primitive, and the VIF codes of the menu renderer's parameters.
class ChipLog : public platform::DmaSink {
public:
    void VifCode(platform::DmaChannel, uint32_t code, uint32_t) override {
        // The command is the top byte of the code, so 0x03000032 has command 0x03. Other commands
        // are dropped to keep the log to the parameter upload.
        const uint32_t cmd = code >> 24;
        if (cmd == 0x03 || cmd == 0x02 || cmd == 0x68) lines.push_back(Hex("vif ", code));
    }
    void GifData(int, const platform::GifTagInfo& tag, uint32_t offset, const uint8_t* data, uint32_t bytes) override {
        if (tag.format == platform::kGifReglist) {
            for (uint32_t at = 0; at + 8 <= bytes; at += 8) {
                // Data may arrive in pieces, so the register is found from the offset within the
                // tag's data and not from the start of this piece. With 3 registers of 8 bytes,
                // offset 32 is value 4, and 4 % 3 = 1 makes it the second register.
                const uint32_t i = ((offset + at) / 8) % tag.nreg;
                // The value is kept in a field because the vertices that use it come later,
                // possibly in another call.
                if (tag.Reg(i) == 0x0) prim = platform::ReadU32LE(data + at);
                // Only a position in the last register of a loop is logged, which gives one line
                // per loop instead of one per vertex. The depth is the upper half of the 64-bit
                // value, hence the 4.
                if (tag.Reg(i) == 0x5 && i == tag.nreg - 1)
                    lines.push_back(Hex("prim " + Hex("", prim) + " z ", platform::ReadU32LE(data + at + 4)));
            }
            return;
        }
        if (tag.format != platform::kGifPacked) return;
        for (uint32_t at = 0; at + 16 <= bytes; at += 16) {
            const uint32_t i = ((offset + at) / 16) % tag.nreg;
            const uint8_t reg = tag.Reg(i);
            const uint8_t* q = data + at;
            // Here the quadword carries its own register address: the value is in the low 8 bytes
            // and the address follows it, so writing 0x30002 to 0x47 reads "reg 47 = 30002".
            if (reg == 0xE) {
                char text[48];
                std::snprintf(text, sizeof text, "reg %x = %llx", platform::ReadU32LE(q + 8),
                              static_cast<unsigned long long>(platform::ReadU64LE(q)));
                lines.push_back(text);
            } else if (reg == 0x0) {
                prim = platform::ReadU32LE(q);
            } else if (reg == 0x5 && i == tag.nreg - 1) {
                // Packed XYZ2 keeps the depth in bits 4 and up of the third word.
                lines.push_back(Hex("prim " + Hex("", prim) + " z ", platform::ReadU32LE(q + 8) >> 4));
            }
        }
    }
    // Prints without leading zeros, so 0x03000032 appears as "3000032" in the expected lines.
    static std::string Hex(const std::string& head, uint32_t v) {
        char text[16];
        std::snprintf(text, sizeof text, "%x", v);
        return head + text;
    }
    std::vector<std::string> lines;
    uint32_t prim = 0;
};

struct MenuFrameTest : ::testing::Test {
    void SetUp() override {
        SetDisplaySettings(DisplaySettings{});
        CreatePHeap(0x10000);
        THeap::Create(true);
        Menu::mMenuReferences.AddLabel("star", &symbol);
    }
    // The sink is cleared here as well, in case a test stopped early. The label goes before the
    // fixture does, because the table holds a pointer to the symbol inside it.
    void TearDown() override {
        platform::SetDmaSink(nullptr);
        Menu::mMenuReferences.ClearLabels();
        THeap::Free();
        FreePHeap();
    }
    // Sends the viewport's queued frame and returns what the chip saw.
    std::vector<std::string> Send(ViewPort& vp) {
        ChipLog log;
        platform::SetDmaSink(&log);
        SendDmaChain(vp.m_pendingFrame.Head());
        // The log is a local, so the sink must be detached before it goes out of scope.
        platform::SetDmaSink(nullptr);
        vp.ResetPendingLists();
        return log.lines;
    }
    Member symbol{"star", nullptr};
};

TEST_F(MenuFrameTest, OneStreamPerMenuFrameWithTheRenderersParameters) {
    FrameBuffer screen(0, 640, 512, platform::kPsmCt32, platform::kPsmZ24, 2, true, false);
    ViewPort vp(&screen, 0, 0, 640, 512);
    MenuGraphicList empty;
    // An empty list must cost nothing: no permanent heap is used and no frame is queued.
    uint8_t* before = gPHeap;
    empty.DrawGraphics(&vp);
    EXPECT_EQ(gPHeap, before);
    EXPECT_TRUE(vp.m_pendingFrame.Empty());

    MenuGraphicList looks;
    looks.Add(new MenuGraphicInstance());
    // The label leads through the reference table to the fixture's symbol. That is a Member, which
    // sends nothing to the chip, so only the instance's own register write is left in the log.
    static_cast<MenuGraphicInstance*>(looks.Front())->SetLabel("star");
    auto* mask = new MenuGraphicList();
    auto* maskStream = new MenuAnimStream();
    // A clip depth turns the group into a mask. Depth 20 lies at 20 * 0.001 + 0.5 = 0.52 of the
    // 24-bit range; the expected line does the sum in float too, so that both round alike.
    maskStream->m_clipDepth = 20;
    mask->SetAnimStream(maskStream);
    mask->Add(new Member("shape", nullptr));
    looks.Add(mask);
    looks.DrawGraphics(&vp);
    EXPECT_GT(gPHeap, before);
    const std::vector<std::string> expect = {
        "vif 3000032", "vif 20000f1", "vif 6801001e", "vif 6801001f",
        "reg 47 = 30002",   // the frame's TEST_1
        "reg 47 = 30002",   // the instance's, before its symbol
        "prim 46 z " + ChipLog::Hex("", uint32_t((20 * 0.001f + 0.5f) * 16777215.0f)),
        "reg 47 = 30002",   // the mask's members draw with "always"
        "reg 47 = 50002",   // then the rest only where they wrote
    };
    EXPECT_EQ(Send(vp), expect);
    // The mask's members drew with their alpha multiplied away.
    EXPECT_EQ(mask->Front()->m_cxform.aMul, 0);
}

TEST_F(MenuFrameTest, ABandGroupClipsItsMembersAndRestoresTheScissor) {
    FrameBuffer screen(0, 640, 512, platform::kPsmCt32, platform::kPsmZ24, 2, true, false);
    ViewPort vp(&screen, 0, 0, 640, 512);
    // The band is turned into rows with the display's size: 0.25 * 512 = 128 for its top, and 0.5
    // * 512 = 256 rows more make 384 for its bottom.
    MenuGraphic::ms_displayWidth = 640;
    MenuGraphic::ms_displayHeight = 512;
    MenuGraphicList looks;
    looks.m_position.y = 0.125f;
    auto* band = new MenuGraphicList();
    band->m_position.y = 0.125f;  // at 0.25 once the parent's place is added
    band->Add(new MenuGraphicInstance());
    static_cast<MenuGraphicInstance*>(band->Front())->SetLabel("star");
    band->SetFlag(MenuGraphic::kClipToBand);
    band->m_height = 0.5f;
    looks.Add(band);
    looks.DrawGraphics(&vp);
    const std::vector<std::string> lines = Send(vp);
    // Rows 128 to 384 across the display; then the viewport's own scissor.
    const std::vector<std::string> expect = {"reg 40 = 180008002800000", "reg 41 = 180008002800000", "reg 47 = 30002",
                                             "reg 40 = 1ff0000027f0000", "reg 41 = 1ff0000027f0000"};
    // The first five lines are the four parameter codes and the frame's own test write, checked in
    // the test above. The assertion also keeps begin() + 5 within the vector. A scissor value
    // packs bottom, top, right and left in 16 bits each, from the high end: 0x0180, 0x0080,
    // 0x0280, 0 is rows 128 to 384 and columns 0 to 640.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 5, lines.end()), expect);
}

// The renderer's screen offset is the display's top left: the viewport's
// centre lies on the chip's origin, wherever the viewport sits.
TEST(MenuGraphicList, RendererParametersPutTheDisplaysTopLeftHalfTheViewportBeforeItsCentre) {
    // Exactly enough room for the result: a 16-byte DMA tag and the three quadwords it announces.
    alignas(16) std::array<uint8_t, 64> bytes{};
    DmaStream stream(bytes.data(), bytes.data() + bytes.size());
    FrameBuffer screen(0, 640, 512, platform::kPsmCt32, platform::kPsmZ24, 2, true, false);
    // The odd place of 3, 100 is there to be ignored: none of the expected values below contains
    // it.
    ViewPort vp(&screen, 3, 100, 320, 256);
    MenuGraphic::ms_displayWidth = 640;
    MenuGraphic::ms_displayHeight = 512;
    MenuGraphicList::AddVu1MenuRendererParams(stream, &vp);
    auto f = [&](int word) {
        float v;
        uint32_t u = platform::ReadU32LE(bytes.data() + 4 * word);
        std::memcpy(&v, &u, sizeof v);
        return v;
    };
    EXPECT_EQ(platform::ReadU32LE(bytes.data()), kDmaTagCnt | 3u);
    // Screen coordinates count sixteenths of a pixel around 32768. Half of the 320 wide viewport
    // is 160 pixels, or 2560 units, so the left edge is at 30208; the top is at 32768 - 2048 =
    // 30720.
    EXPECT_EQ(f(7), 32768.0f - 160.0f * 16.0f);
    EXPECT_EQ(f(8), 32768.0f - 128.0f * 16.0f);
    // The size is the whole display's, not the viewport's, in the same sixteenths: 640 pixels are
    // 10240 units.
    EXPECT_EQ(f(11), 640.0f * 16.0f);
    EXPECT_EQ(f(12), 512.0f * 16.0f);
    EXPECT_EQ(f(13), 16777215.0f);
}

}  // namespace menu_graphic_list_test
