/*
 * Checks shape nodes from both ends: the XML text they write, and the menu graphics that
 * CreateList makes from them. A node is built with the id of the shape definition it belongs to,
 * and MoveAll and CreateList pick their nodes by that id. A list takes ownership of what is added,
 * so a test that looks at a node afterwards keeps a raw pointer taken before the move. The death
 * tests expect the program to stop with the offending node or document named in its message.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "menu/graphics/MenuEdgeList.h"
#include "menu/graphics/MenuGraphicList.h"
#include "menu/graphics/MenuShapes.h"
#include "menu/graphics/ShapeNodes.h"
#include "menu/XmlStore.h"
#include "tests/core/ArenaScratch.h"
#include "tools/xmlc/XmlCompiler.h"

namespace shape_nodes_test {

TEST(ShapeNodes, AnEmptyEdgeListWritesItsPositionAndColourOnly) {
    XML_EDGE_LIST list(7);
    std::string text;
    list.Write(text);
    EXPECT_EQ(text,
              "<EDGELIST>\n"
              "\t<POSITION>\n\t\t0.00000, 0.00000\n\t</POSITION>\n"
              "\t<COLOUR>\n\t\t0, 0, 0, 255\n\t</COLOUR>\n"
              "</EDGELIST>\n");

    // In a tree the depth indents it; the start edge leads even when set
    // last, and a curve writes its control after its offset.
    XML_BORDERS root;
    root.SetName("SYMBOLS");
    auto line = std::make_unique<XML_EDGE_LIST_LINE>(3);
    line->AddCurvedEdge(0.5f, 0.25f, 0.125f, 1.0f, 1);
    // SetStart fills in the position and also puts an edge with the same offset at the front,
    // which is why one added curve gives an edge count of 2.
    line->SetStart(0.0625f, 0.75f);
    ASSERT_EQ(line->EdgeCount(), 2);
    EXPECT_FALSE(line->Edges().front()->IsCurved());
    root.list.Add(std::move(line));
    // The string still holds the first document, so it is emptied before the tree is written.
    text.clear();
    root.Write(text);
    EXPECT_EQ(text,
              "<SYMBOLS>\n"
              "\t<POSITION>\n\t\t0.00000, 0.00000\n\t</POSITION>\n"
              "\t<COLOUR>\n\t\t0, 0, 0, 255\n\t</COLOUR>\n"
              "\t<SHAPES>\n"
              "\t\t<EDGELISTLINE>\n"
              "\t\t\t<POSITION>\n\t\t\t\t0.06250, 0.75000\n\t\t\t</POSITION>\n"
              "\t\t\t<COLOUR>\n\t\t\t\t0, 0, 0, 255\n\t\t\t</COLOUR>\n"
              "\t\t\t<EDGE>\n\t\t\t\t<OFFSET>\n\t\t\t\t\t0.06250, 0.75000\n\t\t\t\t</OFFSET>\n\t\t\t</EDGE>\n"
              "\t\t\t<CURVEDEDGE>\n"
              "\t\t\t\t<OFFSET>\n\t\t\t\t\t0.50000, 0.25000\n\t\t\t\t</OFFSET>\n"
              "\t\t\t\t<CONTROL>\n\t\t\t\t\t0.12500, 1.00000\n\t\t\t\t</CONTROL>\n"
              "\t\t\t</CURVEDEDGE>\n"
              "\t\t\t<THICKNESS>\n\t\t\t\t0.01000\n\t\t\t</THICKNESS>\n"
              "\t\t</EDGELISTLINE>\n"
              "\t</SHAPES>\n"
              "</SYMBOLS>\n");
}

TEST(ShapeNodes, APlacementMovesOnlyItsOwnBitmapBoxes) {
    shapes list;
    auto own = std::make_unique<XML_BITMAP>(4);
    own->topLeft.Set(0.1f, 0.2f);
    own->bottomRight.Set(0.3f, 0.4f);
    XML_BITMAP* box = own.get();
    list.Add(std::move(own));
    // An edge list with the same id makes MoveAll meet a node that is no bitmap.
    list.Add(std::make_unique<XML_EDGE_LIST>(4));
    // No node has id 9, so this call must leave the box where it was.
    list.MoveAll(0.5f, 0.25f, 9);
    EXPECT_FLOAT_EQ(box->topLeft.x, 0.1f);
    // Both corners move by the same offset, so the box keeps its size: x goes from 0.1 and 0.3 to
    // 0.6 and 0.8, y from 0.2 and 0.4 to 0.45 and 0.65.
    list.MoveAll(0.5f, 0.25f, 4);
    EXPECT_FLOAT_EQ(box->topLeft.x, 0.6f);
    EXPECT_FLOAT_EQ(box->topLeft.y, 0.45f);
    EXPECT_FLOAT_EQ(box->bottomRight.x, 0.8f);
    EXPECT_FLOAT_EQ(box->bottomRight.y, 0.65f);
}

using ShapeNodesDeathTest = ::testing::Test;

TEST_F(ShapeNodesDeathTest, LongNamesAndPiecesStopNamingTheNode) {
    // The name is 32 characters long before its terminator, and constructing the node is already
    // enough to stop.
    EXPECT_DEATH(XML_GROUP("A_NAME_OF_THIRTY_TWO_CHARACTERS_"), "A_NAME_OF_THIRTY_TWO_CHARACTERS_");
    // A text of 192 characters can be constructed; it is writing it that stops.
    XML_TEXT label("LABEL", nullptr, std::string(192, 'x').c_str());
    std::string text;
    EXPECT_DEATH(label.Write(text), "LABEL");
}

// A menu chunk's document is read where the chunk lies and stays the
// chunk's; bytes off a word boundary are refused naming the document.
TEST_F(ShapeNodesDeathTest, AStoreReadsTheChunksBytesInPlace) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(xmlc::CompileText("<LOOKS><SHAPES><RECT/></SHAPES></LOOKS>", "looks.xml", ".", bytes, error)) << error;
    // Four bytes in front put the document inside the chunk but still on a word boundary, so the
    // size passed on is four less.
    bytes.insert(bytes.begin(), 4, 0);
    ArenaScratch chunk(bytes);
    {
        XmlStore store(chunk.data() + 4, uint32_t(bytes.size() - 4), "looks");
        ASSERT_NE(store.RootNode(), nullptr);
        EXPECT_STREQ(store.RootNode()->NodeName(), "LOOKS");
        EXPECT_FALSE(store.OwnsBuffer());
    }
    // Since four bytes in is accepted, two bytes in lies off the boundary.
    EXPECT_DEATH(XmlStore(chunk.data() + 2, 16, "menus/misaligned"), "menus/misaligned");
}

// The graphics of one shape definition: its fill as convex pieces and its
// outline as a polyline, placed from the path's start; shapes of other
// definitions are left out.
TEST(ShapeNodes, CreateListMakesTheGraphicsOfOneShape) {
    shapes nodes;
    MenuGraphicList owner;
    // Without nodes the result is null, not an empty list.
    EXPECT_EQ(owner.CreateList(nodes, 1), nullptr);

    auto fill = std::make_unique<XML_EDGE_LIST>(1);
    fill->SetStart(0.25f, 0.25f);
    fill->colour.r = 200;
    // Offsets count from the start, so these edges give a square from 0.25 to 0.35 on both axes,
    // centred on 0.3.
    fill->AddEdge(0.1f, 0.0f, 1);
    fill->AddEdge(0.1f, 0.1f, 1);
    fill->AddEdge(0.0f, 0.1f, 1);
    fill->AddEdge(0.0f, 0.0f, 1);
    nodes.Add(std::move(fill));
    auto outline = std::make_unique<XML_EDGE_LIST_LINE>(1);
    outline->SetStart(0.25f, 0.25f);
    outline->AddEdge(0.1f, 0.0f, 1);
    outline->AddCurvedEdge(0.2f, 0.0f, 0.15f, -0.05f, 1);
    outline->thickness.value = 0.02f;
    nodes.Add(std::move(outline));
    nodes.Add(std::make_unique<XML_EDGE_LIST>(2));

    MenuGraphicList* list = owner.CreateList(nodes, 1);
    ASSERT_NE(list, nullptr);
    // The new list is also added to the owner, as its last member.
    EXPECT_EQ(owner.Back(), list);
    ASSERT_EQ(list->Count(), 2);
    auto* edges = static_cast<MenuEdgeList*>(list->Front());
    ASSERT_TRUE(edges->Is(menu_graphic_id::kMenuEdgeList));
    EXPECT_EQ(edges->m_colour.r, 200);
    ASSERT_EQ(edges->Count(), 1);
    auto* piece = static_cast<MenuPolyFill*>(edges->Front());
    // The four added edges give the four corners; the start edge adds no fifth point.
    ASSERT_EQ(piece->PointCount(), 4);
    EXPECT_FLOAT_EQ(piece->Width(), 0.1f);
    EXPECT_FLOAT_EQ(piece->Centre().x, 0.3f);
    EXPECT_FLOAT_EQ(piece->Centre().y, 0.3f);

    auto* line = static_cast<MenuEdgeListLine*>(list->Back());
    ASSERT_TRUE(line->Is(menu_graphic_id::kMenuEdgeListLine));
    // The graphic holds half the node's thickness: 0.02 becomes 0.01.
    EXPECT_FLOAT_EQ(line->m_thickness, 0.01f);
    // As a fill's, the outline starts after the start edge: at the first
    // edge's end, then the curve from there.
    auto* strip = static_cast<MenuPolyLine*>(line->Front());
    // One point for the first edge's end and nine along the curve.
    ASSERT_EQ(strip->PointCount(), 10);
    EXPECT_FLOAT_EQ(strip->Point(0).x, 0.35f);
    // The control's x, 0.25 + 0.15 = 0.4, is midway between the curve's ends at 0.35 and 0.45, so
    // x advances evenly, by a ninth of 0.1 a point.
    EXPECT_NEAR(strip->Point(1).x, 0.35f + 0.1f / 9.0f, 1e-6f);
    EXPECT_FLOAT_EQ(strip->Point(9).x, 0.45f);
}

}  // namespace shape_nodes_test
