#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Xml.h"
#include "menu/ChunkLoaders.h"
#include "menu/Menu.h"
#include "menu/MenuItem.h"
#include "menu/graphics/MenuAnimStream.h"
#include "menu/graphics/MenuCursor.h"
#include "menu/graphics/MenuGraphicInstance.h"
#include "menu/graphics/MenuObjectManager.h"
#include "menu/graphics/MenuShapes.h"
#include "tests/core/ArenaScratch.h"
#include "tools/mksym/SymbolText.h"
#include "tools/xmlc/XmlCompiler.h"

namespace menu_cursor_test {

// An item that only stands where the cursor goes.
class PlainItem : public MenuItem {
public:
    PlainItem() : MenuBase(&m_Info), MenuItem(TextID{0}, nullptr, TrueFunc) {}
    void Execute(Controller**) override {}
};

// A menu with three items down its left side and a cursor whose tail is a
// rectangle with four key frames, registered as "cursor" and as "marker".
class MenuCursorTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* rect = new MenuRect(0.1f, 0.05f);
        auto* stream = new MenuAnimStream(4);
        for (int i = 0; i < 4; ++i) stream->AddFrame(MenuAnimStream::NewFrame());
        rect->SetAnimStream(stream);
        cursor.Tail().Add(rect);
        Menu::mMenuReferences.AddLabel("cursor", &cursor);
        Menu::mMenuReferences.AddLabel("marker", &cursor);
        for (int i = 0; i < 3; ++i) {
            items[i].m_parent = &menu;
            items[i].m_x = 0.1f;
            items[i].m_y = 0.2f + 0.1f * float(i);
        }
    }
    void TearDown() override {
        menu.m_AnimManager.KillAll();
        Menu::mMenuReferences.ClearLabels();
    }
    static bool Holds(const MenuGraphicList& list, const MenuGraphic* g) {
        for (const MenuGraphic* m : list.GetMembers())
            if (m == g) return true;
        return false;
    }
    Menu menu;
    MenuCursor cursor;
    PlainItem items[3];
};

TEST_F(MenuCursorTest, ACursorReadsItsTailAsItsOnlyMember) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(xmlc::CompileText("<CURSOR><POSITION>0.5,0.25</POSITION><COLOUR>1,2,3</COLOUR><TAIL><SHAPES>"
                                  "<RECT><WH>0.1,0.1</WH></RECT><RECT><WH>0.2,0.1</WH></RECT></SHAPES></TAIL></CURSOR>",
                                  "cursor.xml", ".", bytes, error))
        << error;
    ArenaScratch buffer(bytes);
    XmlFile file;
    file.Attach(buffer.data(), uint32_t(bytes.size()), "cursor.cml");
    MenuCursor read;
    read.Read(file.RootNode());
    EXPECT_FLOAT_EQ(read.m_position.x, 0.5f);
    EXPECT_EQ(read.m_colour, (RGBA32{1, 2, 3, 255}));
    ASSERT_EQ(read.Count(), 1);
    EXPECT_EQ(read.Front(), &read.Tail());
    EXPECT_EQ(read.Tail().Count(), 2);
    EXPECT_TRUE(read.Is(menu_graphic_id::kMenuGraphicList) && read.Tail().Is(menu_graphic_id::kMenuCursorTail));
    read.Reset();
    EXPECT_EQ(read.Count(), 1);
    EXPECT_EQ(read.Tail().Count(), 0);
}

// Appear, move, stay, fade out (still drawn), fade in; UpdateCP with no
// items changes nothing.
TEST_F(MenuCursorTest, TheControlAppearsMovesAndFadesItsCursor) {
    MenuCursorControl control;
    control.SetParent(&menu);
    control.Set("cursor");
    ASSERT_EQ(control.m_cursor.Count(), 1);
    EXPECT_EQ(control.m_cursor.m_symbolInstance.GetGraphic(), &cursor.Tail());

    control.UpdateCP(nullptr, nullptr, 7);
    EXPECT_EQ(control.Count(), 0);
    EXPECT_FALSE(menu.m_AnimManager.IsGraphicAnimating(&control.m_cursor));

    control.Update(nullptr, &items[0]);
    ASSERT_TRUE(Holds(control, &control.m_cursor));
    EXPECT_EQ(control.m_cursor.m_item, &items[0]);
    EXPECT_FLOAT_EQ(control.m_cursor.m_position.y, 0.2f);
    EXPECT_FLOAT_EQ(control.m_cursor.m_position.z, 0.5f);

    control.Update(&items[0], &items[1]);
    EXPECT_FLOAT_EQ(control.m_cursor.m_position.y, 0.3f);
    control.Update(&items[1], &items[2], MenuCursorControl::kUpdateStay);
    EXPECT_FLOAT_EQ(control.m_cursor.m_position.y, 0.3f);
    EXPECT_EQ(control.Count(), 1);

    // To no item: the cursor fades over 16 frames and is drawn meanwhile.
    control.Update(&items[1], nullptr);
    EXPECT_TRUE(Holds(control, &control.m_cursor));
    EXPECT_TRUE(menu.m_AnimManager.IsGraphicAnimating(&control.m_cursor));
    for (int f = 0; f < 15; ++f) menu.m_AnimManager.Update();
    EXPECT_TRUE(menu.m_AnimManager.IsGraphicAnimating(&control.m_cursor));
    for (int f = 0; f < 2; ++f) menu.m_AnimManager.Update();
    EXPECT_FALSE(menu.m_AnimManager.IsGraphicAnimating(&control.m_cursor));

    control.UpdateCP(nullptr, &items[2], 0);
    EXPECT_FLOAT_EQ(control.m_cursor.m_position.y, 0.4f);
    EXPECT_TRUE(menu.m_AnimManager.IsGraphicAnimating(&control.m_cursor));
    MenuAnimManager other;
    control.AlphaDown(other, 2, 4, 64);
    EXPECT_TRUE(other.IsGraphicAnimating(&control.m_cursor));
}

// The marker stays on its item and keeps looping while the cursor moves
// over the others; hiding it fades it out.
TEST_F(MenuCursorTest, AMarkerLoopsOnItsItemWhileTheCursorMoves) {
    MenuMarkerCursorControl control;
    control.SetParent(&menu);
    control.Set("cursor", "marker");
    control.SetMarker(&items[0]);
    for (int i : {1, 2, 1}) {
        control.Update(&items[i]);
        for (int f = 0; f < 10; ++f) menu.m_AnimManager.Update();
        EXPECT_TRUE(Holds(control, &control.m_cursor));
        EXPECT_TRUE(Holds(control, &control.m_marker));
        EXPECT_FLOAT_EQ(control.m_cursor.m_position.y, items[i].m_y);
        EXPECT_FLOAT_EQ(control.m_marker.m_position.y, 0.2f);
        EXPECT_TRUE(menu.m_AnimManager.IsGraphicAnimating(&control.m_marker)) << i;
    }
    control.Update(nullptr);
    EXPECT_EQ(control.Count(), 0);
    EXPECT_EQ(control.m_markerItem, nullptr);
    control.HideMarker();
    EXPECT_FALSE(control.m_markerShown);
}

// A cursor chunk holding a vector symbol: both players' cursors take the
// movie as their tail, and the pointer's sprite plays as the cursor appears
// on an item, nudging in from the left and resting at its last frame.
TEST_F(MenuCursorTest, ACursorDrawnAsASymbolPlaysItsSpriteAsItAppears) {
    std::vector<uint8_t> movie;
    std::string error;
    ASSERT_TRUE(mksym::CompileSymbol("stage 640 480\n"
                                     "shape 1\n  fill solid 240 200 40\n"
                                     "  path 1 0 -14 -6\n  to -4 0\n  to -14 6\n  to -14 -6\nend\n"
                                     "sprite 2\n  place 1 1 at -64 0\n  frame\n  move 1 at -32 0\n  frame\n"
                                     "  move 1 at 0 0\n  action stop\n  frame\nend\n"
                                     "place 1 2\n",
                                     "pointer.sym", &movie, &error))
        << error;
    ArenaScratch chunk(movie);
    LoadMenuCursorChunk(chunk.data(), "pointer", int(movie.size()), nullptr);
    auto* first = static_cast<MenuGraphic*>(Menu::mMenuReferences.ResolveReference("pointer"));
    auto* second = static_cast<MenuGraphic*>(Menu::mMenuReferences.ResolveReference("pointerp2"));
    ASSERT_TRUE(first != nullptr && first->Is(menu_graphic_id::kMenuCursor));
    ASSERT_TRUE(second != nullptr && second->Is(menu_graphic_id::kMenuCursor));
    EXPECT_NE(first, second);
    MenuCursorTail& tail = static_cast<MenuCursor*>(first)->Tail();
    ASSERT_EQ(tail.Count(), 1);
    ASSERT_TRUE(tail.Front()->Is(menu_graphic_id::kMenuGraphicInstance));
    auto* sprite = static_cast<MenuGraphicInstance*>(tail.Front());
    EXPECT_EQ(sprite->AnimLen(), 3u);
    ASSERT_NE(sprite->GetGraphic(), nullptr);
    // The pointer's shape, moved by the sprite's key frames.
    MenuGraphic* pointer = static_cast<MenuGraphicList*>(sprite->GetGraphic())->Front();
    ASSERT_NE(pointer, nullptr);

    MenuCursorControl control;
    control.SetParent(&menu);
    control.Set("pointer");
    EXPECT_EQ(control.m_cursor.m_symbolInstance.GetGraphic(), &tail);
    EXPECT_FLOAT_EQ(pointer->m_position.x, 0.0f);  // set shows the last frame
    control.Update(nullptr, &items[1]);
    EXPECT_FLOAT_EQ(control.m_cursor.m_position.y, 0.3f);
    EXPECT_TRUE(menu.m_AnimManager.IsGraphicAnimating(sprite));
    // The trigger steps before it shows: key frame 1 on the first update.
    menu.m_AnimManager.Update();
    EXPECT_FLOAT_EQ(pointer->m_position.x, -0.05f);
    for (int f = 0; f < 4; ++f) menu.m_AnimManager.Update();
    EXPECT_FLOAT_EQ(pointer->m_position.x, 0.0f);
    EXPECT_FALSE(menu.m_AnimManager.IsGraphicAnimating(sprite));
    // The anims lend the symbol's streams: they end before the symbol goes.
    menu.m_AnimManager.KillAll();
    control.Reset();
    ReleaseSymbols(Menu::GeneralObjects());
}

}  // namespace menu_cursor_test
