/*
 * Builds menu shapes from XML text or by hand, draws them, and checks either the primitives sent
 * to the graphics chip or the pixels it makes of them. Parse compiles text into nodes, Looks reads
 * those into a list, and Draw renders the list into the viewport's pending frame and sends that
 * chain to a recording sink. Shapes built by hand are given their points, colours or labels first,
 * then Setup, and are drawn after that. The heaps, the DMA sink and the menu label table are
 * global, so the fixture or the test that fills them clears them again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/FrameHeaps.h"
#include "core/VuProgramManager.h"
#include "core/Xml.h"
#include "menu/Menu.h"
#include "menu/graphics/BitMapStore.h"
#include "menu/graphics/MenuBitmap.h"
#include "menu/graphics/MenuGraphicInstance.h"
#include "menu/graphics/MenuGraphicList.h"
#include "menu/graphics/MenuShapes.h"
#include "menu/graphics/ShapeNodes.h"
#include "platform/ByteOrder.h"
#include "platform/Dma.h"
#include "platform/DmaSink.h"
#include "platform/Gs.h"
#include "platform/GsMemory.h"
#include "platform/Png.h"
#include "render/DisplaySettings.h"
#include "render/DrawList.h"
#include "render/FrameBuffer.h"
#include "render/MenuVectorPrograms.h"
#include "render/View.h"
#include "render/ViewPort.h"
#include "tests/common/GsCompare.h"
#include "tests/common/ViewSetUp.h"
#include "tests/core/ArenaScratch.h"
#include "tools/xmlc/XmlCompiler.h"

namespace menu_shapes_test {

// One primitive as the chip received it: its PRIM and its vertices in
// display pixels, each with the colour the chip held then.
struct Primitive {
    // Eleven bits: the primitive type in the low three, then flags such as shading, texture,
    // blending and antialiasing. Start masks off the rest, so the value compares directly with
    // platform constants or-ed together.
    uint32_t prim = 0;
    std::vector<std::array<float, 2>> xy;
    std::vector<uint32_t> colours;
};

// Every primitive of every GIF path, from PACKED, REGLIST and A+D writes.
class ChipLog : public platform::DmaSink {
public:
    // A tag with PRE set carries its own PRIM value, so it begins a primitive without a PRIM write
    // in the data.
    void GifTag(int, const platform::GifTagInfo& tag) override {
        if (tag.pre) Start(tag.prim);
    }
    // The register a value belongs to follows from its offset in the tag's data, not from its
    // place in this piece, so data split over several calls decodes alike. With three registers,
    // the PACKED quadword at byte 64 is number 4 and goes to register 4 % 3 = 1.
    void GifData(int, const platform::GifTagInfo& tag, uint32_t offset, const uint8_t* data, uint32_t bytes) override {
        if (tag.format == platform::kGifReglist) {
            // REGLIST holds two 64-bit values in a quadword, hence steps of 8; PACKED spends a
            // whole quadword on one, hence 16 below.
            for (uint32_t at = 0; at + 8 <= bytes; at += 8)
                Write(tag.Reg(((offset + at) / 8) % tag.nreg), platform::ReadU64LE(data + at), 0, true);
        } else if (tag.format == platform::kGifPacked) {
            for (uint32_t at = 0; at + 16 <= bytes; at += 16)
                Write(tag.Reg(((offset + at) / 16) % tag.nreg), platform::ReadU64LE(data + at),
                      platform::ReadU64LE(data + at + 8), false);
        }
    }
    std::vector<Primitive> prims;
    // Kept from one primitive to the next, as the chip keeps RGBAQ: a vertex without a colour
    // write takes the last colour written.
    uint32_t colour = 0;
    uint64_t alpha = 0;

private:
    void Start(uint32_t prim) { prims.push_back({prim & 0x7FF, {}, {}}); }
    // Coordinates are 12.4 fixed point, with the 640 x 512 display centred on 2048. A raw x of
    // 30208 is 1888 pixels, and 1888 - 1728 = 160 on the display.
    void Vertex(uint32_t x, uint32_t y) {
        // A vertex ahead of the first PRIM still needs an entry, since back() on an empty vector
        // is undefined.
        if (prims.empty()) Start(0);
        prims.back().xy.push_back({float(x) / 16.0f - (2048 - 320), float(y) / 16.0f - (2048 - 256)});
        prims.back().colours.push_back(colour);
    }
    void Write(uint8_t reg, uint64_t lo, uint64_t hi, bool reglist) {
        // Register 0xE is A+D: the low half is the value, and the low byte of the high half names
        // the target. 0x00 is PRIM, 0x01 RGBAQ and 0x42 ALPHA_1; vertices written this way are not
        // recorded.
        if (reg == 0xE) {
            const uint32_t address = uint32_t(hi & 0xFF);
            if (address == 0x00) Start(uint32_t(lo));
            if (address == 0x01) colour = uint32_t(lo);
            if (address == 0x42) alpha = lo;
            return;
        }
        if (reg == 0x0) {
            Start(uint32_t(lo));
        } else if (reg == 0x1) {
            // A REGLIST colour already has the register's layout, while PACKED spreads one channel
            // over each 32-bit word. Both end up as 0xAABBGGRR, the form the tests compare.
            colour = reglist ? uint32_t(lo)
                             : uint32_t(lo & 0xFF) | uint32_t((lo >> 32) & 0xFF) << 8 | uint32_t(hi & 0xFF) << 16 |
                                   uint32_t((hi >> 32) & 0xFF) << 24;
        } else if (reg == 0x5 || reg == 0xD) {
            // 0x5 is XYZ2 and 0xD is XYZ3, which adds a vertex without a drawing kick; both are
            // logged. In REGLIST y sits right above x, in PACKED it starts the second 32-bit word.
            if (reglist) Vertex(uint32_t(lo & 0xFFFF), uint32_t((lo >> 16) & 0xFFFF));
            else Vertex(uint32_t(lo & 0xFFFF), uint32_t((lo >> 32) & 0xFFFF));
        }
    }
};

// Gives each test fresh heaps, the menu's vector programs and a viewport over the whole 640 x 512
// screen. A place in display fractions therefore becomes pixels by multiplying x by 640 and y by
// 512.
class MenuShapesTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::InitView();
        SetDisplaySettings(DisplaySettings{});
        MenuGraphic::ms_displayWidth = 640;
        MenuGraphic::ms_displayHeight = 512;
        View::ms_doubleBufferIndex = 0;
        CreatePHeap(0x40000);
        THeap::Create(true);
        RegisterMenuVectorPrograms();
        gVu1MicroCode->ResetCache();
    }
    void TearDown() override {
        platform::SetDmaSink(nullptr);
        THeap::Free();
        FreePHeap();
    }
    // The buffer and the file are kept in the fixture because the returned node belongs to them
    // and has to stay readable for the rest of the test.
    XmlNode* Parse(const std::string& text) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(xmlc::CompileText(text, "shapes.xml", ".", bytes, error)) << error;
        buffers.push_back(std::make_unique<ArenaScratch>(bytes));
        files.push_back(std::make_unique<XmlFile>());
        files.back()->Attach(buffers.back()->data(), uint32_t(bytes.size()), "shapes.cml");
        return files.back()->RootNode();
    }
    // The list read from SHAPES.
    std::unique_ptr<MenuGraphicList> Looks(const std::string& shapes) {
        auto looks = std::make_unique<MenuGraphicList>();
        looks->Read(Parse("<LOOKS><SHAPES>" + shapes + "</SHAPES></LOOKS>"));
        return looks;
    }
    // What the chip receives of one menu frame of the list.
    std::vector<Primitive> Draw(MenuGraphicList& looks) {
        // Drawing only builds lists in the viewport; the sink sees nothing until the chain is
        // sent. The log is a local, so it has to be uninstalled before this returns.
        looks.DrawGraphics(&vp);
        ChipLog log;
        platform::SetDmaSink(&log);
        SendDmaChain(vp.m_pendingFrame.Head());
        platform::SetDmaSink(nullptr);
        // Empties the viewport for tests that draw more than once, so a later call logs its own
        // frame alone.
        vp.ResetPendingLists();
        return log.prims;
    }
    std::vector<std::unique_ptr<ArenaScratch>> buffers;
    // Declared after the buffers and so destroyed before them, as the files are attached to that
    // memory.
    std::vector<std::unique_ptr<XmlFile>> files;
    FrameBuffer screen{0, 640, 512, platform::kPsmCt32, platform::kPsmZ24, 2, true, false};
    ViewPort vp{&screen, 0, 0, 640, 512};
};

TEST_F(MenuShapesTest, EachElementReadsIntoItsShape) {
    // LINE wraps its end in a POSITION inside ENDPOINT, while TLINE puts the numbers straight into
    // ENDPOINT.
    auto looks = Looks(
        "<RECT><POSITION>0.25,0.5</POSITION><WH>0.5,0.25</WH></RECT>"
        "<LINE><ENDPOINT><POSITION>0.25,-0.125</POSITION></ENDPOINT></LINE>"
        "<POLYFILL><POINT>0,0</POINT><POINT>0.2,0</POINT><POINT>0.2,0.1</POINT><POINT>0,0.1</POINT></POLYFILL>"
        "<POLYLINE><POINT>0,0</POINT><POINT>0.1,0.1</POINT></POLYLINE>"
        "<POLYLINE><POINT>0,0</POINT><POINT>0.1,0.1</POINT><THICKNESS>0.1</THICKNESS></POLYLINE>"
        "<TLINE><ENDPOINT>0.1,0</ENDPOINT><THICKNESS>0.02</THICKNESS></TLINE>"
        "<POINT>0,0</POINT>");
    const std::vector<MenuGraphic*> g(looks->GetMembers().begin(), looks->GetMembers().end());
    ASSERT_EQ(g.size(), 6u);  // POINT makes nothing

    ASSERT_TRUE(g[0]->Is(menu_graphic_id::kMenuRect));
    EXPECT_FLOAT_EQ(g[0]->Width(), 0.5f);
    EXPECT_FLOAT_EQ(g[0]->Height(), 0.25f);
    ASSERT_TRUE(g[1]->Is(menu_graphic_id::kMenuLine));
    EXPECT_FLOAT_EQ(static_cast<MenuLine*>(g[1])->m_end.x, 0.25f);
    EXPECT_FLOAT_EQ(static_cast<MenuLine*>(g[1])->m_end.y, -0.125f);

    ASSERT_TRUE(g[2]->Is(menu_graphic_id::kMenuPolyFill) && g[2]->Is(menu_graphic_id::kMenuPointList));
    auto* fill = static_cast<MenuPolyFill*>(g[2]);
    EXPECT_EQ(fill->PointCount(), 4);
    // The points span (0, 0) to (0.2, 0.1), so the middle is (0.1, 0.05).
    EXPECT_FLOAT_EQ(fill->Centre().x, 0.1f);
    EXPECT_FLOAT_EQ(fill->Centre().y, 0.05f);
    EXPECT_FLOAT_EQ(fill->Width(), 0.2f);
    EXPECT_FLOAT_EQ(fill->Height(), 0.1f);

    // Without THICKNESS the default half thickness is halved too.
    EXPECT_FLOAT_EQ(static_cast<MenuPolyLine*>(g[3])->m_halfThickness, 0.25f);
    EXPECT_FLOAT_EQ(static_cast<MenuPolyLine*>(g[4])->m_halfThickness, 0.05f);

    // The thick line's corners: each end turned a quarter and out by half
    // the thickness.
    ASSERT_TRUE(g[5]->Is(menu_graphic_id::kMenuThickLine));
    const std::vector<NDCPoint>& corners = static_cast<MenuThickLine*>(g[5])->OutlineVertices();
    ASSERT_EQ(corners.size(), 4u);
    // The line runs along x, so a quarter turn points along y, and half of 0.02 sets the corners
    // 0.01 to either side. Both corners of the start come first, then both of the end.
    const float expect[4][2] = {{0.0f, 0.01f}, {0.0f, -0.01f}, {0.1f, 0.01f}, {0.1f, -0.01f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(corners[size_t(i)].x, expect[i][0], 1e-6f) << i;
        EXPECT_NEAR(corners[size_t(i)].y, expect[i][1], 1e-6f) << i;
    }
}

TEST_F(MenuShapesTest, PointListsAverageTheirColoursAndIgnoreNoPoints) {
    MenuPolyFill fill;
    fill.SetFlag(MenuGraphic::kEdgeList);
    fill.SetPointCount(2);
    // Point 0 is not set and counts as (0, 0), which makes the size 0.5 by 0.25.
    fill.SetPoint(1, 0.5f, 0.25f);
    fill.MakePointColours();
    fill.SetPointColour(0, {0, 0, 0, 128});
    fill.SetPointColour(1, {255, 255, 255, 128});
    fill.Setup();
    // The mean is an integer one: (0 + 255) / 2 gives 127, with the half dropped.
    EXPECT_EQ(fill.m_colour, (RGBA32{127, 127, 127, 128}));
    EXPECT_FLOAT_EQ(fill.Width(), 0.5f);
    EXPECT_FLOAT_EQ(fill.Height(), 0.25f);

    MenuPolyFill empty;
    empty.Setup();
    EXPECT_EQ(empty.Width(), 0.0f);
    MenuGraphicList looks;
    // The members added below live on the stack, so the list must not delete them.
    looks.MenuGraphic::RemoveFlag(MenuGraphic::kOwnsMembers);
    looks.Add(&empty);
    MenuThickLine still;  // no length
    still.Setup();
    looks.Add(&still);
    // A polygon without points and a line with no direction to turn send nothing at all, not even
    // a PRIM.
    EXPECT_TRUE(Draw(looks).empty());
}

// Rectangles and lines are single primitives at the anchor; the blend bit
// follows the colour: antialiased when opaque, blended otherwise.
TEST_F(MenuShapesTest, RectanglesAndLinesTakeTheirBlendFromTheirAlpha) {
    auto looks = Looks(
        "<GROUP><POSITION>0.125,0.25</POSITION><SHAPES>"
        "<RECT><POSITION>0.125,0.25</POSITION><WH>0.5,0.25</WH></RECT>"
        "<LINE><POSITION>0,0</POSITION><COLOUR>10,20,30,128</COLOUR>"
        "<ENDPOINT><POSITION>0.25,0</POSITION></ENDPOINT></LINE>"
        "<LINE><POSITION>0,0.125</POSITION><COLOUR>10,20,30,64</COLOUR>"
        "<ENDPOINT><POSITION>0,0.25</POSITION></ENDPOINT></LINE>"
        "</SHAPES></GROUP>");
    // A group's members are drawn at its place: the rectangle at (0.25, 0.5).
    std::vector<Primitive> prims = Draw(*looks);
    ASSERT_EQ(prims.size(), 3u);
    EXPECT_EQ(prims[0].prim, uint32_t(platform::kGsSprite | platform::kGsPrimAbe));  // alpha 125
    ASSERT_EQ(prims[0].xy.size(), 2u);
    // Group and member positions add up: 0.125 + 0.125 of 640 is 160, and 0.25 + 0.25 of 512 is
    // 256.
    EXPECT_EQ(prims[0].xy[0], (std::array<float, 2>{160, 256}));
    EXPECT_EQ(prims[0].xy[1], (std::array<float, 2>{480, 384}));  // half the display by a quarter
    EXPECT_EQ(prims[1].prim, uint32_t(platform::kGsLine | platform::kGsPrimAa1));
    // Red is the low byte: 10, 20, 30, 128 are 0x0A, 0x14, 0x1E, 0x80.
    EXPECT_EQ(prims[1].colours[0], 0x801E140Au);
    // The end point is relative to the line's start, which the group puts at (80, 128); 0.25 of
    // 640 then adds 160.
    EXPECT_EQ(prims[1].xy[1], (std::array<float, 2>{80 + 160, 128}));
    EXPECT_EQ(prims[2].prim, uint32_t(platform::kGsLine | platform::kGsPrimAbe));

    // A line wider than a pixel draws nothing.
    static_cast<MenuLine*>(static_cast<MenuGraphicList*>(looks->Front())->Back())->m_lineWidth = 2.0f;
    EXPECT_EQ(Draw(*looks).size(), 2u);
}

TEST_F(MenuShapesTest, PolygonsAreFansAndPolylinesOnePixelStripsThroughTheRenderer) {
    auto looks = Looks(
        "<POLYFILL><POSITION>0.5,0.5</POSITION><COLOUR>200,100,50,255</COLOUR>"
        "<POINT>0,0</POINT><POINT>0.25,0</POINT><POINT>0.25,0.25</POINT><POINT>0,0.25</POINT></POLYFILL>"
        "<POLYLINE><POSITION>0.25,0.25</POSITION><COLOUR>1,2,3,64</COLOUR><THICKNESS>0.5</THICKNESS>"
        "<POINT>0,0</POINT><POINT>0.125,0.125</POINT><POINT>0.25,0</POINT></POLYLINE>"
        "<POLYLINE><COLOUR>1,2,3,0</COLOUR><POINT>0,0</POINT><POINT>0.5,0.5</POINT></POLYLINE>");
    std::vector<Primitive> prims = Draw(*looks);
    ASSERT_EQ(prims.size(), 2u);  // the transparent polyline draws nothing
    // The fan: its centre, the four corners, the first corner again, in the
    // draw colour (opaque: antialiased).
    EXPECT_EQ(prims[0].prim, uint32_t(platform::kGsTriangleFan | platform::kGsPrimAa1));
    // The anchor is (320, 256) and the points reach 160 by 128 pixels from it, so the centre is
    // (320 + 80, 256 + 64).
    const std::vector<std::array<float, 2>> fan = {{400, 320}, {320, 256}, {480, 256}, {480, 384}, {320, 384}, {320, 256}};
    EXPECT_EQ(prims[0].xy, fan);
    // Alpha 255 comes out as 0x80, the chip's value for opaque, while 200, 100, 50 pass unchanged
    // as 0xC8, 0x64, 0x32.
    EXPECT_EQ(prims[0].colours[0], 0x803264C8u);
    EXPECT_EQ(prims[1].prim, uint32_t(platform::kGsLineStrip | platform::kGsPrimAbe));
    // The THICKNESS of 0.5 leaves no trace here: each point gives one vertex, the second at 160 +
    // 80 and 128 + 64.
    const std::vector<std::array<float, 2>> strip = {{160, 128}, {240, 192}, {320, 128}};
    EXPECT_EQ(prims[1].xy, strip);

    // The graphic's matrix and scale place the points about the anchor.
    MenuGraphic* polygon = looks->Front();
    polygon->SetScale(0.5f);
    prims = Draw(*looks);
    // Index 0 is the centre, so index 2 is the second point. Its offset of 160 pixels halves to
    // 80, giving 320 + 80.
    EXPECT_EQ(prims[0].xy[2], (std::array<float, 2>{400, 256}));
}

TEST_F(MenuShapesTest, ColouredPolygonsKeepTheirColoursUpTo120Points) {
    for (int n : {120, 121}) {
        MenuGraphicList looks;
        auto* fill = new MenuPolyFill();
        fill->SetFlag(MenuGraphic::kEdgeList);
        fill->SetPointCount(n);
        fill->MakePointColours();
        for (int i = 0; i < n; ++i) {
            const float a = float(i) * 6.2831853f / float(n);
            fill->SetPoint(i, 0.1f * std::cos(a), 0.1f * std::sin(a));
            // Red rises by 2 a point and ends at 238 or 240, so it fits a byte and tells the
            // vertices apart in the log.
            fill->SetPointColour(i, {uint8_t(2 * i), 0, 0, 255});
        }
        fill->m_position = {0.5f, 0.5f, 0.5f, 1.0f};
        fill->Setup();
        looks.Add(fill);
        const std::vector<Primitive> prims = Draw(looks);
        ASSERT_EQ(prims.size(), 1u) << n;
        // The centre goes in front and the first point is repeated at the end, hence two vertices
        // more than points.
        ASSERT_EQ(prims[0].xy.size(), size_t(n + 2)) << n;
        if (n == 120) {
            EXPECT_TRUE(fill->HasFlag(MenuGraphic::kEdgeList));
            EXPECT_TRUE(prims[0].prim & platform::kGsPrimIip);
            // The centre in the mean colour, each point in its own, and the
            // first point closing the fan in its colour again.
            EXPECT_EQ(prims[0].colours[0] & 0xFF, 119u);
            EXPECT_EQ(prims[0].colours[2] & 0xFF, 2u);
            EXPECT_EQ(prims[0].colours[n + 1], prims[0].colours[1]);
        } else {
            // One point over the limit, the shape loses its edge colours: the flag is gone,
            // shading is flat and the whole fan has one colour.
            EXPECT_FALSE(fill->HasFlag(MenuGraphic::kEdgeList));
            EXPECT_FALSE(prims[0].prim & platform::kGsPrimIip);
            for (uint32_t c : prims[0].colours) EXPECT_EQ(c, prims[0].colours[0]);
        }
    }
}

// A polygon too long for one of the renderer's buffers goes as several fans
// about its centre that together cover every edge once.
TEST_F(MenuShapesTest, APolygonLongerThanABufferIsDrawnWhole) {
    MenuGraphicList looks;
    auto* fill = new MenuPolyFill();
    const int n = 500;
    fill->SetPointCount(n);
    // Neighbours alternate between y = 0 and y = 0.01, so a wrong vertex where two fans join
    // cannot pass for the one beside it.
    for (int i = 0; i < n; ++i) fill->SetPoint(i, float(i) / 1000.0f, float(i % 2) / 100.0f);
    fill->Setup();
    looks.Add(fill);
    const std::vector<Primitive> prims = Draw(looks);
    ASSERT_EQ(prims.size(), 3u);
    std::vector<std::array<float, 2>> rim;
    for (const Primitive& p : prims) {
        EXPECT_EQ(p.xy.front(), prims[0].xy.front());  // the centre
        if (!rim.empty()) {
            EXPECT_EQ(p.xy[1], rim.back());
        }
        // The first fan gives its rim whole. A later one begins by repeating the last rim vertex,
        // which is skipped here along with the centre so that it counts once.
        rim.insert(rim.end(), p.xy.begin() + (rim.empty() ? 1 : 2), p.xy.end());
    }
    // 500 points and the first again to close the ring make 501 vertices, which bound 500 edges.
    ASSERT_EQ(rim.size(), size_t(n + 1));
    EXPECT_EQ(rim.front(), rim.back());
}

// The shapes through the host chip: the renderer's fan covers exactly the
// pixels a rectangle of the same place and size covers, gradients blend
// between their corners, and a thick line is as thick as it says.
TEST_F(MenuShapesTest, ShapesDrawnByTheChipLandWhereTheySay) {
    auto looks = Looks(
        "<RECT><POSITION>0.25,0.25</POSITION><WH>0.125,0.125</WH><COLOUR>255,0,0,255</COLOUR></RECT>"
        "<POLYFILL><POSITION>0.5,0.25</POSITION><COLOUR>0,255,0,255</COLOUR>"
        "<POINT>0,0</POINT><POINT>0.125,0</POINT><POINT>0.125,0.125</POINT><POINT>0,0.125</POINT></POLYFILL>"
        "<TLINE><POSITION>0.25,0.75</POSITION><COLOUR>255,255,0,128</COLOUR>"
        "<ENDPOINT>0.25,0</ENDPOINT><THICKNESS>0.0625</THICKNESS></TLINE>");
    auto* gradient = new MenuPolyFill();
    gradient->SetFlag(MenuGraphic::kEdgeList);
    gradient->SetPointCount(4);
    const float corners[4][2] = {{0, 0}, {0.25f, 0}, {0.25f, 0.25f}, {0, 0.25f}};
    const RGBA32 colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    gradient->MakePointColours();
    for (int i = 0; i < 4; ++i) {
        gradient->SetPoint(i, corners[i][0], corners[i][1]);
        gradient->SetPointColour(i, colours[i]);
    }
    gradient->m_position = {0.625f, 0.5f, 0.5f, 1.0f};
    gradient->Setup();
    looks->Add(gradient);

    // The screen's registers go at the head of the frame, ahead of the viewport's drawing, so that
    // the shapes land in the buffer read back below.
    DrawList target;
    target.OpenOnPacketHeap();
    target.OpenDirect();
    screen.AddRegisterPacket(target);
    target.CloseDirect();
    DmaList frame = target.Close();
    // Black with alpha 0x80; the untouched pixel at (100, 100) is compared with it at the end.
    vp.SetClearColour(0x80000000u);
    looks->DrawGraphics(&vp);
    DmaList second;
    vp.Draw(&frame, &second, 0, 0);
    // The chip is one global object, so its registers and memory are wiped before the send. Pixels
    // left by an earlier test could otherwise pass for this one's.
    platform::Gs().Reset();
    platform::Gs().Memory().Clear();
    platform::SetDmaSink(&platform::GsSink());
    SendRenderLists(frame, nullptr, true);
    platform::SetDmaSink(nullptr);
    const platform::RgbaImage shot = test::ReadChipFrame(platform::Gs(), 0, 0, 0, 640, 512);
    // Setting this variable to a path saves the picture for viewing; without it no file is
    // written.
    if (const char* path = std::getenv("FOOTBALL_MENU_SHAPES_PNG")) {
        std::string error;
        EXPECT_TRUE(platform::WritePngRgba(path, shot.pixels.data(), shot.width, shot.height, &error)) << error;
    }
    auto pixel = [&](uint32_t x, uint32_t y) {
        const uint8_t* p = &shot.pixels[(size_t(y) * shot.width + x) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // The box of the pixels of one colour in a region.
    auto box = [&](std::array<int, 3> colour, uint32_t x0, uint32_t x1) {
        // Starts inside out, so the first match sets all four sides; with no match it stays {640,
        // 512, 0, 0} and fails the comparison. The right and bottom values are the last matching
        // pixels, not one past them.
        std::array<uint32_t, 4> b{640, 512, 0, 0};
        for (uint32_t y = 0; y < 512; ++y)
            for (uint32_t x = x0; x < x1; ++x)
                if (pixel(x, y) == colour) b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
        return b;
    };
    // 0.125 of the display is 80 by 64 pixels, so from (160, 128) the last ones are 239 and 191.
    // Ending the search at x = 300 keeps out the gradient, whose red corner begins at x = 400.
    EXPECT_EQ(box({255, 0, 0}, 0, 300), (std::array<uint32_t, 4>{160, 128, 239, 191}));
    EXPECT_EQ(box({0, 255, 0}, 300, 400), (std::array<uint32_t, 4>{320, 128, 399, 191}));
    // The thick line: a quarter of the display long, a sixteenth of its
    // height thick about its axis.
    EXPECT_EQ(box({255, 255, 0}, 0, 640), (std::array<uint32_t, 4>{160, 368, 319, 399}));
    // The gradient's corners are near their colours, its middle between.
    const auto near = [](std::array<int, 3> a, std::array<int, 3> b, int tolerance) {
        for (int c = 0; c < 3; ++c)
            if (std::abs(a[c] - b[c]) > tolerance) return false;
        return true;
    };
    // The gradient spans 400 to 560 by 256 to 384. Each sample lies a few pixels inside a corner,
    // where blending has already begun, so each channel may be off by 24.
    EXPECT_TRUE(near(pixel(402, 258), {255, 0, 0}, 24));
    EXPECT_TRUE(near(pixel(556, 258), {0, 255, 0}, 24));
    EXPECT_TRUE(near(pixel(556, 380), {0, 0, 255}, 24));
    EXPECT_TRUE(near(pixel(402, 380), {255, 255, 255}, 24));
    EXPECT_EQ(pixel(100, 100), (std::array<int, 3>{0, 0, 0}));
}

// The statistics panels' pitch: one instance of the shared "pitch_h"
// symbol, which the pitch neither owns nor deletes.
TEST_F(MenuShapesTest, APitchHoldsOneInstanceOfThePitchSymbol) {
    // The symbol is a local and its label a pointer to it. The inner block ends the pitch while
    // both still exist.
    MenuRect symbol(0.5f, 0.25f);
    Menu::mMenuReferences.AddLabel("pitch_h", &symbol);
    {
        MenuPitch pitch;
        EXPECT_FALSE(pitch.HasFlag(MenuGraphic::kOwnsMembers));
        EXPECT_TRUE(pitch.Is(menu_graphic_id::kMenuPitch) && pitch.Is(menu_graphic_id::kMenuGraphicList));
        pitch.Setup();
        // A repeated Setup must not add a second instance.
        pitch.Setup();
        ASSERT_EQ(pitch.Count(), 1);
        auto* instance = static_cast<MenuGraphicInstance*>(pitch.Front());
        EXPECT_TRUE(instance->HasLabel("pitch_h"));
        EXPECT_EQ(instance->GetGraphic(), &symbol);
        EXPECT_FLOAT_EQ(instance->Width(), 0.5f);
    }
    // The table is global and would otherwise keep a pointer to a symbol that is gone.
    Menu::mMenuReferences.ClearLabels();
}

// A symbol's bitmap box: its picture between its corners at the graphic's
// place, turned by its matrix with the display's aspect; a label naming no
// picture draws nothing.
TEST_F(MenuShapesTest, BitmapsSpanTheirCornersTurnedByTheirMatrix) {
    BitMapStore store;
    Menu::mMenuReferences.AddLabel("crestpim", &store);
    XML_BITMAP box(1);
    box.topLeft.Set(0.1f, 0.2f);
    box.bottomRight.Set(0.3f, 0.5f);
    // Reading the box adds pim to this label, which gives the name the store was registered under.
    box.label.text = "crest";
    MenuGraphicList looks;
    auto* bitmap = new MenuBitmap();
    bitmap->ReadSwf(&box);
    bitmap->Setup();
    EXPECT_STREQ(bitmap->BitmapLabel(), "crestpim");
    EXPECT_EQ(bitmap->Store(), &store);
    EXPECT_FLOAT_EQ(bitmap->Width(), 0.2f);
    EXPECT_FLOAT_EQ(bitmap->Height(), 0.3f);
    EXPECT_EQ(bitmap->m_colour, (RGBA32{128, 128, 128, 125}));  // the alpha stays
    bitmap->m_position = {0.25f, 0.25f, 0.5f, 1.0f};
    looks.Add(bitmap);
    auto* lost = new MenuBitmap();
    // No store has this name, so the single primitive expected below belongs to the other bitmap.
    lost->SetBitmapLabel("missingpim");
    lost->Setup();
    looks.Add(lost);

    std::vector<Primitive> prims = Draw(looks);
    ASSERT_EQ(prims.size(), 1u);
    EXPECT_EQ(prims[0].prim, uint32_t(platform::kGsTriangleStrip | platform::kGsPrimTme | platform::kGsPrimAbe));
    // From the anchor (160, 128), 0.1 and 0.3 of 640 give x 224 and 352, and 0.2 and 0.5 of 512
    // give y 230.4 and 384. The corners zigzag, as a triangle strip needs.
    const float expect[4][2] = {{224, 230.4f}, {352, 230.4f}, {224, 384}, {352, 384}};  // A, B, D, C
    ASSERT_EQ(prims[0].xy.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        // Vertices come in steps of a sixteenth, 0.0625, and 230.4 falls between two of them, so
        // the tolerance is just over one step.
        EXPECT_NEAR(prims[0].xy[size_t(i)][0], expect[i][0], 0.07f) << i;
        EXPECT_NEAR(prims[0].xy[size_t(i)][1], expect[i][1], 0.07f) << i;
    }
    // A quarter turn: the top edge (0.2, 0) now points up the display,
    // stretched by the aspect.
    bitmap->SetRotation(1.5707963f);
    prims = Draw(looks);
    ASSERT_EQ(prims.size(), 1u);
    EXPECT_NEAR(prims[0].xy[1][0] - prims[0].xy[0][0], 0.0f, 0.07f);
    // The edge becomes 0.2 / 0.7 of the display's height, about 146 pixels, and is negative
    // because y grows downwards.
    EXPECT_NEAR(prims[0].xy[1][1] - prims[0].xy[0][1], -0.2f / 0.7f * 512.0f, 0.1f);
    Menu::mMenuReferences.ClearLabels();
}

TEST_F(MenuShapesTest, ABitmapLabelOf28CharactersStopsNamingIt) {
    MenuBitmap bitmap;
    bitmap.SetBitmapLabel(std::string(27, 'a').c_str());
    // The call runs in a child process, so its end does not stop the test. The one b is the 28th
    // character, so the pattern matches only when the message shows the label to its end.
    EXPECT_DEATH(bitmap.SetBitmapLabel((std::string(27, 'a') + "b").c_str()), "aaab");
}

}  // namespace menu_shapes_test
