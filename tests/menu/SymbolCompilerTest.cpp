#include <gtest/gtest.h>

#include "tests/menu/MenuShot.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "core/FrameHeaps.h"
#include "core/VuProgramManager.h"
#include "menu/ChunkLoaders.h"
#include "menu/Menu.h"
#include "menu/MenuItemControl.h"
#include "menu/MenuViewPort.h"
#include "menu/PopupMenu.h"
#include "menu/graphics/CInputScript.h"
#include "menu/graphics/MenuAnimStream.h"
#include "menu/graphics/MenuEdgeList.h"
#include "menu/graphics/MenuGraphicInstance.h"
#include "menu/graphics/MenuGraphicList.h"
#include "menu/graphics/MenuObjectManager.h"
#include "menu/graphics/MenuShapes.h"
#include "platform/Dma.h"
#include "platform/Gs.h"
#include "platform/GsMemory.h"
#include "render/DisplaySettings.h"
#include "render/DrawList.h"
#include "render/FrameBuffer.h"
#include "render/MenuVectorPrograms.h"
#include "render/View.h"
#include "render/ViewPort.h"
#include "tests/common/CompiledDocument.h"
#include "tests/common/GsCompare.h"
#include "tests/common/TestPaths.h"
#include "tests/common/ViewSetUp.h"
#include "tests/core/ArenaScratch.h"
#include "tests/menu/MenuPads.h"
#include "tools/mksym/SymbolText.h"

namespace symbol_compiler_test {

// A triangle from (64, 48) pixels with a red fill and a blue line one pixel
// wide, placed once.
const char kTriangle[] =
    "stage 640 480\n"
    "shape 1\n"
    "  fill solid 255 0 0\n"
    "  line 1 0 0 255\n"
    "  path 1 1 64 48\n"
    "  to 192 48\n"
    "  to 128 144\n"
    "  to 64 48\n"
    "end\n"
    "place 1 1\n";

// The same movie written field by field from the format's description.
const uint8_t kTriangleMovie[] = {
    'F', 'W', 'S', 6, 73, 0, 0, 0,  // signature, version, length
    // stage: 15-bit fields 0, 12800, 0, 9600
    0x78, 0x00, 0x06, 0x40, 0x00, 0x00, 0x12, 0xC0, 0x00,
    0x00, 0x1E,  // 30 frames a second (8.8)
    0x01, 0x00,  // one frame
    // DefineShape, 38 bytes: id 1; bounds 13-bit 1270, 3850, 950, 2890 (the
    // points widened by half the line)
    0xA6, 0x00, 0x01, 0x00, 0x69, 0x3D, 0x9E, 0x14, 0x3B, 0x65, 0xA5, 0x00,
    0x01, 0x00, 0xFF, 0x00, 0x00,  // one fill: solid red
    0x01, 0x14, 0x00, 0x00, 0x00, 0xFF,  // one line: 20 units, blue
    0x11,  // one fill bit, one line bit
    // move to (1280, 960) in 12 bits with fill 1 and line 1; a horizontal
    // edge of 2560 in 13 bits; general edges (-1280, 1920) and
    // (-1280, -1920) in 12 bits; the end of the shape
    0x2D, 0x8A, 0x00, 0x78, 0x1F, 0x62, 0x80, 0x3A, 0xD8, 0x03, 0xC0, 0x75, 0xB0, 0x08, 0x80, 0x00,
    // PlaceObject2, 6 bytes: character and matrix, depth 1, id 1, an empty matrix
    0x86, 0x06, 0x06, 0x01, 0x00, 0x01, 0x00, 0x00,
    0x40, 0x00,  // ShowFrame
    0x00, 0x00,  // End
};

// Reads a movie from arena memory, as a chunk's bytes lie; gives the tree.
std::string Read(const std::vector<uint8_t>& bytes, MenuGraphicList& list, const char* name = "symbol") {
    ArenaScratch chunk(bytes);
    CInputScript reader;
    EXPECT_TRUE(reader.ParseBuffer(chunk.data(), uint32_t(bytes.size()), list, name, name));
    std::string text;
    reader.Tree().Write(text);
    return text;
}

std::vector<uint8_t> Compile(const std::string& source) {
    std::vector<uint8_t> movie;
    std::string error;
    EXPECT_TRUE(mksym::CompileSymbol(source, "test.sym", &movie, &error)) << error;
    return movie;
}

TEST(SymbolCompiler, ATriangleCompilesToTheFormatsBytesAndReadsAsAFillWithItsOutline) {
    const std::vector<uint8_t> movie = Compile(kTriangle);
    EXPECT_EQ(movie, std::vector<uint8_t>(std::begin(kTriangleMovie), std::end(kTriangleMovie)));
    MenuGraphicList list;
    const std::string text = Read(movie, list);
    EXPECT_NE(text.find("<EDGELIST>"), std::string::npos) << text;
    EXPECT_NE(text.find("<EDGELISTLINE>"), std::string::npos) << text;
    ASSERT_EQ(list.Count(), 1);
    auto* placed = static_cast<MenuGraphicList*>(list.Front());
    ASSERT_EQ(placed->Count(), 2);
    EXPECT_TRUE(placed->Front()->Is(menu_graphic_id::kMenuEdgeList));
    EXPECT_TRUE(placed->Back()->Is(menu_graphic_id::kMenuEdgeListLine));
}

// Every kind of statement once: a three-colour gradient with a curve, an
// outline whose style changes half way, a bitmap fill, and a sprite with a
// colour transform per frame, a stop and a label, placed twice.
const char kEverything[] =
    "# everything\n"
    "stage 640 480\n"
    "rate 25\n"
    "shape 1\n"
    "  fill gradient 255 0 0 255  0 255 0 255  0 0 255 128\n"
    "  path 1 0 0 0\n"
    "  to 64 0\n"
    "  curve 64 48 0 48\n"
    "  to 0 0\n"
    "end\n"
    "shape 2\n"
    "  line 2 255 255 255\n"
    "  line 1 0 0 0 64\n"
    "  path 0 1 0 0\n"
    "  to 32 0\n"
    "  style 2\n"
    "  to 32 24\n"
    "end\n"
    "bitmap 3\n"
    "shape 4\n"
    "  fill bitmap 3\n"
    "  path 1 0 0 0\n"
    "  to 16 0\n"
    "  to 16 16\n"
    "  to 0 16\n"
    "end\n"
    "sprite 5\n"
    "  place 1 2 cxform 256 256 256 0 0 0 0 0\n"
    "  frame\n"
    "  move 1 at 8 0 cxform 256 256 256 256 0 0 0 0\n"
    "  label shown\n"
    "  action stop\n"
    "  frame\n"
    "end\n"
    "place 1 1 at 320 240\n"
    "place 2 4\n"
    "place 3 5\n"
    "place 4 5 at 0 24 matrix 2 0 0 2\n"
    "frame\n"
    "action goto 0\n"
    "frame\n";

// The reader's tree of it, as text: the fill with its curve, the outline
// split where its style changes, the bitmap's box named after the symbol.
const char kEverythingTree[] = R"(<SYMBOLS>
	<POSITION>
		0.00000, 0.00000
	</POSITION>
	<COLOUR>
		0, 0, 0, 255
	</COLOUR>
	<SHAPES>
		<EDGELIST>
			<POSITION>
				0.00000, 0.00000
			</POSITION>
			<COLOUR>
				255, 0, 0, 128
			</COLOUR>
			<EDGE>
				<OFFSET>
					0.00000, 0.00000
				</OFFSET>
			</EDGE>
			<EDGE>
				<OFFSET>
					0.10000, 0.00000
				</OFFSET>
			</EDGE>
			<CURVEDEDGE>
				<OFFSET>
					0.00000, 0.10000
				</OFFSET>
				<CONTROL>
					0.10000, 0.10000
				</CONTROL>
			</CURVEDEDGE>
			<EDGE>
				<OFFSET>
					0.00000, 0.00000
				</OFFSET>
			</EDGE>
		</EDGELIST>
		<EDGELISTLINE>
			<POSITION>
				0.00000, 0.00000
			</POSITION>
			<COLOUR>
				255, 255, 255, 128
			</COLOUR>
			<EDGE>
				<OFFSET>
					0.00000, 0.00000
				</OFFSET>
			</EDGE>
			<EDGE>
				<OFFSET>
					0.05000, 0.00000
				</OFFSET>
			</EDGE>
			<THICKNESS>
				0.00313
			</THICKNESS>
		</EDGELISTLINE>
		<EDGELISTLINE>
			<POSITION>
				0.05000, 0.00000
			</POSITION>
			<COLOUR>
				0, 0, 0, 32
			</COLOUR>
			<EDGE>
				<OFFSET>
					0.05000, 0.00000
				</OFFSET>
			</EDGE>
			<EDGE>
				<OFFSET>
					0.00000, 0.05000
				</OFFSET>
			</EDGE>
			<THICKNESS>
				0.00156
			</THICKNESS>
		</EDGELISTLINE>
		<BITMAP>
			<TOPLEFT>
				0.00000, 0.00000
			</TOPLEFT>
			<BOTTOMRIGHT>
				0.02500, 0.03333
			</BOTTOMRIGHT>
			<COLOUR>
				0, 0, 0, 255
			</COLOUR>
			<LABEL>
				everything
			</LABEL>
		</BITMAP>
	</SHAPES>
</SYMBOLS>
)";

TEST(SymbolCompiler, EveryStatementRoundTripsThroughTheMenusReader) {
    const std::vector<uint8_t> movie = Compile(kEverything);
    EXPECT_EQ(movie[18], 25);                  // the rate's whole part, after a 9-byte stage
    EXPECT_EQ(movie[19] | movie[20] << 8, 2);  // two frames
    MenuGraphicList list;
    const std::string text = Read(movie, list, "everything");
    EXPECT_EQ(text, kEverythingTree);

    // The shape, the bitmap box and the two sprite instances, in order.
    const std::vector<MenuGraphic*> g(list.GetMembers().begin(), list.GetMembers().end());
    ASSERT_EQ(g.size(), 4u);
    // The three-colour gradient runs from its first colour to its last.
    MenuGraphic* fill = static_cast<MenuGraphicList*>(g[0])->Front();
    ASSERT_TRUE(fill->Is(menu_graphic_id::kMenuEdgeList));
    EXPECT_TRUE(fill->HasFlag(MenuGraphic::kEdgeList));
    ASSERT_TRUE(g[2]->Is(menu_graphic_id::kMenuGraphicInstance));
    auto* first = static_cast<MenuGraphicInstance*>(g[2]);
    auto* second = static_cast<MenuGraphicInstance*>(g[3]);
    EXPECT_EQ(first->GetGraphic(), second->GetGraphic());
    ASSERT_EQ(first->FrameActions().size(), 1u);
    EXPECT_EQ(first->FrameActions()[0]->kind, 2);  // stop
    EXPECT_EQ(first->FrameActions()[0]->frame, 1);
    EXPECT_FLOAT_EQ(second->GetAnimStream()->GetFrame(0)->y, 0.05f);
    EXPECT_FLOAT_EQ(second->GetAnimStream()->GetFrame(0)->matrix.m00, 2.0f);
    // The sprite's own stream: transparent, then moved and shown.
    auto* sprite = static_cast<MenuGraphicList*>(first->GetGraphic());
    ASSERT_EQ(sprite->Count(), 1);
    MenuAnimStream* stream = sprite->Front()->GetAnimStream();
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(stream->Size(), 2u);
    EXPECT_EQ(stream->GetFrame(0)->cxform.aMul, 0);
    EXPECT_EQ(stream->GetFrame(1)->cxform.aMul, 255);
    EXPECT_FLOAT_EQ(stream->GetFrame(1)->x, 8.0f / 640.0f);
}

TEST(SymbolCompiler, MistakesNameTheFileAndTheLine) {
    const struct {
        const char* source;
        const char* message;
    } cases[] = {
        {"shape 1\nend\n", "test.sym:1: the stage comes first"},
        {"stage 640 480\nshape 1\n  path 2 0 0 0\nend\n", "test.sym:3: 2 is not a whole number from 0 to 0"},
        {"stage 640 480\nshape 1\n  to 1 1\nend\n", "test.sym:3: an edge before any path"},
        {"stage 640 480\nshape 1\n  fill gradient 1 2 3 4\nend\n", "test.sym:3: a gradient has 2 to 8 colours"},
        {"stage 640 480\nshape 1\n  fill solid 1 2\nend\n", "test.sym:3: a colour is R G B [A]"},
        {"stage 640 480\nshape 1\n  fill bitmap 4\nend\n", "test.sym:3: bitmap 4 is not defined"},
        {"stage 640 480\nshape 1\nend\nshape 1\nend\n", "test.sym:4: shape 1: the id is taken"},
        {"stage 640 480\nplace 1 7\n", "test.sym:2: 7 is no shape or sprite defined before"},
        {"stage 640 480\nsprite 2\n  place 1 2\nend\n", "test.sym:3: 2 is no shape or sprite defined before"},
        {"stage 640 480\nsprite 2\n  shape 3\nend\n", "test.sym:3: a sprite defines no shapes"},
        {"stage 640 480\nshape 1\n  path 0 0 4000 0\nend\n", "test.sym:3: 4000 pixels is out of reach"},
        {"stage 640 480\nshape 1\n", "test.sym:2: a shape or sprite has no \"end\""},
        {"stage 640 480\naction jump\n", "test.sym:2: action stop, play or goto FRAME"},
        {"stage 640 480\nframe 2\n", "test.sym:2: unexpected \"2\""},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> movie;
        std::string error;
        EXPECT_FALSE(mksym::CompileSymbol(c.source, "test.sym", &movie, &error)) << c.source;
        EXPECT_EQ(error, c.message) << c.source;
    }
}

// The longest edges the coordinates allow still fit an edge's field: from
// one end of the reach to the other, straight and curved.
TEST(SymbolCompiler, TheLongestEdgesFitTheirFields) {
    const std::vector<uint8_t> movie = Compile(
        "stage 640 480\nshape 1\n  line 1 0 0 0\n  path 0 1 -1638 -1638\n  to 1638 1638\n"
        "  curve -1638 1638 1638 -1638\nend\nplace 1 1\n");
    MenuGraphicList list;
    const std::string text = Read(movie, list);
    EXPECT_NE(text.find("5.11875, 6.82500"), std::string::npos) << text;  // 3276 pixels over the stage
}

// The sample disc's symbols: the button legends' labels, the cursors, the
// transitions and the general symbols.
const char* const kSampleSymbols[] = {
    "L2", "R2", "L1", "R1", "triangle", "circle", "cross", "square", "select", "start", "updown", "leftright",
    "tm_l1", "tm_r1", "tm_r2", "tm_l2", "tm_select", "ft_marker_red", "ft_marker_yellow", "ft_marker_green",
    "ft_marker_white", "heartbeateh", "heartbeatel", "cursor", "listcursor", "markercursor", "textcursor",
    "in_transition", "out_transition", "legend_transition", "fade_in_transition", "fade_out_transition",
    "title_square", "left_arrow", "right_arrow",
};

// A sample symbol compiled from its source under content/, as the disc
// build compiles it, in arena memory as a chunk's entry lies.
struct SampleBytes {
    std::unique_ptr<ArenaScratch> bytes;
    int size = 0;
    const uint8_t* data() const { return bytes->data(); }
};

SampleBytes SampleMovie(const char* name) {
    const std::string path = test::SourceDir() + "/content/menus/symbols/" + name + ".sym";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<uint8_t> movie;
    std::string error;
    EXPECT_TRUE(mksym::CompileSymbol(text.str(), path, &movie, &error)) << error;
    return {std::make_unique<ArenaScratch>(movie), int(movie.size())};
}

TEST(SampleSymbols, EverySymbolReadsWithinTheKeyFramePool) {
    const unsigned before = MenuAnimStream::FramesInUse();
    MenuObjectManager symbols;
    for (const char* name : kSampleSymbols) {
        SCOPED_TRACE(name);
        const SampleBytes movie = SampleMovie(name);
        MenuGraphicList* list = LoadSymbolChunk(symbols, movie.data(), movie.size, name);
        EXPECT_GT(list->Count(), 0);
        EXPECT_GT(list->AnimLen(), 0u);
        EXPECT_EQ(Menu::mMenuReferences.ResolveReference(name), list);
    }
    const unsigned used = MenuAnimStream::FramesInUse() - before;
    std::printf("sample symbols: %d, %u key frames of the front end's %u\n", symbols.Count(), used,
                MenuAnimStream::kFrontEndPoolFrames);
    EXPECT_LT(used, MenuAnimStream::kFrontEndPoolFrames / 4);
    ReleaseSymbols(symbols);
    EXPECT_EQ(Menu::mMenuReferences.ResolveReference("cross"), nullptr);
    EXPECT_EQ(MenuAnimStream::FramesInUse(), before);
}

// Sample symbols drawn by the chip where menus place them: their fills in
// their colours inside the boxes their descriptions give, their outlines
// round them, a sprite shown at its last frame.
class SampleSymbolsDraw : public ::testing::Test {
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
        looks.Reset();
        ReleaseSymbols(symbols);
        platform::SetDmaSink(nullptr);
        THeap::Free();
        FreePHeap();
    }
    void Place(const char* name, float x, float y) {
        const SampleBytes movie = SampleMovie(name);
        LoadSymbolChunk(symbols, movie.data(), movie.size, name);
        auto* instance = new MenuGraphicInstance();
        instance->SetLabel(name);
        instance->SetPosition(x, y);
        instance->Setup();
        instance->SetFromFrame(instance->AnimLen());
        looks.Add(instance);
    }
    platform::RgbaImage Shoot() {
        return test::ShootMenuLooks(screen, vp, looks);
    }
    // The box {x0, y0, x1, y1} of the pixels of one colour in the quarter
    // of the screen around (cx, cy).
    static std::array<int, 4> Box(const platform::RgbaImage& shot, std::array<int, 3> colour, int cx, int cy) {
        std::array<int, 4> b{640, 512, -1, -1};
        for (int y = std::max(0, cy - 128); y < std::min(512, cy + 128); ++y)
            for (int x = std::max(0, cx - 160); x < std::min(640, cx + 160); ++x) {
                const uint8_t* p = &shot.pixels[(size_t(y) * shot.width + size_t(x)) * 4];
                if (p[0] == colour[0] && p[1] == colour[1] && p[2] == colour[2])
                    b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
            }
        return b;
    }

    MenuObjectManager symbols;
    MenuGraphicList looks;
    FrameBuffer screen{0, 640, 512, platform::kPsmCt32, platform::kPsmZ24, 2, true, false};
    ViewPort vp{&screen, 0, 0, 640, 512};
};

TEST_F(SampleSymbolsDraw, ArrowsButtonsAndATurnedSquareLandInTheirColours) {
    Place("left_arrow", 0.25f, 0.25f);
    Place("cross", 0.5f, 0.25f);
    Place("title_square", 0.25f, 0.75f);
    const platform::RgbaImage shot = Shoot();
    const std::array<int, 4> arrow = Box(shot, {240, 200, 40}, 160, 128);
    const std::array<int, 4> arrowLine = Box(shot, {120, 90, 20}, 160, 128);
    const std::array<int, 4> cross = Box(shot, {110, 160, 240}, 320, 128);
    const std::array<int, 4> disc = Box(shot, {52, 56, 64}, 320, 128);
    const std::array<int, 4> square = Box(shot, {240, 200, 40}, 160, 384);
    // The left arrow, 10 x 12 stage pixels from (160, 128) (12.8 display
    // rows): its fill inside its one-pixel outline.
    EXPECT_EQ(arrowLine, (std::array<int, 4>{160, 128, 170, 140}));
    EXPECT_EQ(arrow, (std::array<int, 4>{161, 129, 169, 139}));
    // The cross button: a disc 16 pixels across from (320, 128) under its
    // blue X from 4 to 12 pixels in.
    EXPECT_EQ(disc, (std::array<int, 4>{321, 129, 335, 144}));
    EXPECT_EQ(cross, (std::array<int, 4>{325, 133, 331, 140}));
    // The title square turned in to its last frame: upright and whole, 12
    // pixels from (160, 384).
    EXPECT_EQ(square, (std::array<int, 4>{161, 384, 171, 396}));
}

// A popup's box shows once the popup has faded in, at the popup's window
// plus the box's place: the squad popups' looks place their boxes as
// instances of box symbols (a menu's SYMBOLS are all instances; a shape
// written there would make an instance of nothing), and the fades play
// their frames onto the popup's symbols, leaving them whole at the end.
TEST_F(SampleSymbolsDraw, APopupsBoxShowsAtItsWindowOnceItHasFadedIn) {
    for (const char* name : {"fade_in_transition", "fade_out_transition", "player_info_box"}) {
        const SampleBytes movie = SampleMovie(name);
        LoadSymbolChunk(symbols, movie.data(), movie.size, name);
    }
    std::ifstream in(test::SourceDir() + "/content/menus/looks/PlayerInfoPopupMenu.xml");
    ASSERT_TRUE(in.good());
    test::CompiledEntry look(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    LoadMenuXmlChunk(look.bytes, "PlayerInfoPopupMenu", look.size, nullptr);
    test::MenuPads pads;
    MenuControl control;
    Menu root(TextID{1}, &control, TrueFunc, nullptr);
    auto* popup = new PopupMenu(TextID{2}, &control, TrueFunc);
    popup->m_documentName = "PlayerInfoPopupMenu";
    popup->m_reposition = 0;
    popup->SetWindowXY(0.5f, 0.25f);
    popup->m_windowWidth = popup->m_windowHeight = 1.0f;
    popup->SetInTransition("fade_in_transition");
    popup->SetOutTransition("fade_out_transition");
    root.AddItem(popup);
    root.SetSelected(popup);
    Menu::SetRootMenu(&root);
    auto frames = [&](uint32_t key, int count) {
        for (int i = 0; i < count; ++i) {
            Menu::Process(pads.Frame(i == 0 ? key : 0));
            for (int n = 0; n < Menu::DisplayListCount(0); ++n) Menu::DisplayListEntry(0, n)->m_AnimManager.Update();
        }
    };
    // What the popup's viewport gathers from the menus' display, drawn into
    // a viewport of the test's screen at the same place: the box of what is
    // not the black it was cleared to.
    auto drawn = [&] {
        Menu::DisplayAll();
        std::array<int, 4> b{640, 512, -1, -1};
        auto* own = dynamic_cast<MenuViewPort*>(popup->GetViewPort());
        EXPECT_NE(own, nullptr);
        if (own == nullptr) return b;
        ViewPort place(&screen, own->m_x, own->m_y, own->m_width, own->m_height);
        const platform::RgbaImage shot = test::ShootMenuLooks(screen, place, own->List());
        own->List().Reset();
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 640; ++x) {
                const uint8_t* p = &shot.pixels[(size_t(y) * shot.width + size_t(x)) * 4];
                if (p[0] != 0 || p[1] != 0 || p[2] != 0)
                    b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
            }
        return b;
    };
    frames(MenuItemControl::MenuKeySelect, 20);
    ASSERT_EQ(Menu::CurrentMenu[0], popup);
    // 0.225 x 0.108 of the display (144 x 52 stage pixels) from the
    // window's corner (320, 128).
    const std::array<int, 4> box = drawn();
    EXPECT_EQ(box[0], 320);
    EXPECT_EQ(box[1], 128);
    EXPECT_NEAR(box[2], 463, 1);
    EXPECT_NEAR(box[3], 183, 1);
    frames(MenuItemControl::MenuKeyBack, 20);
    EXPECT_EQ(Menu::CurrentMenu[0], &root);
    for (int s = 0; s < Menu::kStreamCount; ++s) Menu::ClearStream(s);
    Menu::mStaticAnimManager.KillAll();
    Menu::SetRootMenu(nullptr);
    Menu::FreeMenuDocuments();
}

}  // namespace symbol_compiler_test
