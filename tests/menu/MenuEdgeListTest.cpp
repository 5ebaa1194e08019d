#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/Xml.h"
#include "menu/graphics/MenuEdgeList.h"
#include "menu/graphics/MenuShapes.h"
#include "tests/core/ArenaScratch.h"
#include "tools/xmlc/XmlCompiler.h"

namespace menu_edge_list_test {

struct Document {
    explicit Document(const std::string& text) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(xmlc::CompileText(text, "edges.xml", ".", bytes, error)) << error;
        buffer = std::make_unique<ArenaScratch>(bytes);
        file.Attach(buffer->data(), uint32_t(bytes.size()), "edges.cml");
    }
    std::unique_ptr<ArenaScratch> buffer;
    XmlFile file;
};

std::string Edges(const std::vector<std::pair<float, float>>& points) {
    std::string text;
    for (const auto& [x, y] : points) text += "<EDGE><OFFSET>" + std::to_string(x) + "," + std::to_string(y) + "</OFFSET></EDGE>";
    return text;
}

// The list read from an EDGELIST element and set up, as a looks document
// makes it.
std::unique_ptr<MenuGraphic> Read(const std::string& element, const std::string& children) {
    Document doc("<" + element + ">" + children + "</" + element + ">");
    MenuGraphicList reader;
    std::unique_ptr<MenuGraphic> g(reader.ReadShape(doc.file.RootNode()));
    return g;
}

std::vector<std::vector<std::pair<float, float>>> Pieces(const MenuGraphic& g) {
    std::vector<std::vector<std::pair<float, float>>> pieces;
    for (MenuGraphic* m : static_cast<const MenuGraphicList&>(g).GetMembers()) {
        const auto* fill = static_cast<const MenuPolyFill*>(m);
        std::vector<std::pair<float, float>> piece;
        for (int i = 0; i < fill->PointCount(); ++i) piece.push_back({fill->Point(i).x, fill->Point(i).y});
        std::sort(piece.begin(), piece.end());
        pieces.push_back(piece);
    }
    return pieces;
}

TEST(MenuEdgeList, SquaresEitherWayRoundAreOnePieceAndAnLIsTwo) {
    const std::vector<std::pair<float, float>> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::vector<std::pair<float, float>> reversed(square.rbegin(), square.rend());
    const auto a = Read("EDGELIST", Edges(square)), b = Read("EDGELIST", Edges(reversed));
    ASSERT_TRUE(a->Is(menu_graphic_id::kMenuEdgeList));
    EXPECT_EQ(Pieces(*a), Pieces(*b));
    ASSERT_EQ(Pieces(*a).size(), 1u);
    EXPECT_EQ(Pieces(*a)[0].size(), 4u);

    // One reflex corner at (1, 1): two pieces meeting along the diagonal
    // from it, together the whole L.
    for (const bool backwards : {false, true}) {
        std::vector<std::pair<float, float>> l = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
        if (backwards) std::reverse(l.begin(), l.end());
        const auto pieces = Pieces(*Read("EDGELIST", Edges(l)));
        ASSERT_EQ(pieces.size(), 2u) << backwards;
        std::vector<std::pair<float, float>> shared;
        std::set_intersection(pieces[0].begin(), pieces[0].end(), pieces[1].begin(), pieces[1].end(),
                              std::back_inserter(shared));
        ASSERT_EQ(shared.size(), 2u) << backwards;
        EXPECT_TRUE(std::find(shared.begin(), shared.end(), std::pair<float, float>{1, 1}) != shared.end());
        EXPECT_EQ(pieces[0].size() + pieces[1].size(), l.size() + 2);
    }
}

// A path that crosses itself has no diagonal that helps: after trying each
// of its points once it is drawn as it stands, and a child that is no
// edge is left out.
TEST(MenuEdgeList, APathCrossingItselfEndsAndOtherChildrenAreSkipped) {
    const auto bow = Read("EDGELIST", Edges({{0, 0}, {1, 1}, {1, 0}, {0, 1}}) + "<NOTANEDGE/><SIDEEDGE/>");
    const auto pieces = Pieces(*bow);
    ASSERT_FALSE(pieces.empty());
    size_t points = 0;
    for (const auto& p : pieces) points += p.size();
    EXPECT_GE(points, 4u);
    // Flattening left one point holder per point of the path.
    EXPECT_EQ(static_cast<const MenuEdgeList&>(*bow).EdgeCount(), 4);

    const auto empty = Read("EDGELIST", "<POSITION>0.5,0.5</POSITION>");
    EXPECT_EQ(static_cast<const MenuGraphicList&>(*empty).Count(), 0);
}

TEST(MenuEdgeList, CurvedEdgesAreNinePointsEndingAtTheirEnd) {
    const auto g = Read("EDGELIST", Edges({{0, 0}}) +
                                        "<CURVEDEDGE><OFFSET>1,0</OFFSET><CONTROL>0.5,1</CONTROL></CURVEDEDGE>" +
                                        Edges({{0.5f, -1}}));
    const auto& list = static_cast<const MenuEdgeList&>(*g);
    ASSERT_EQ(list.EdgeCount(), 1 + 9 + 1);
    EXPECT_FLOAT_EQ(list.Edge(1).m_end.x, 1.0f / 9.0f);  // t = 1/9 from the start, not the start again
    EXPECT_FLOAT_EQ(list.Edge(1).m_end.y, 2.0f * (1.0f / 9.0f) * (8.0f / 9.0f));
    EXPECT_FLOAT_EQ(list.Edge(9).m_end.x, 1.0f);
    EXPECT_FLOAT_EQ(list.Edge(9).m_end.y, 0.0f);
    EXPECT_FLOAT_EQ(list.Width(), 1.0f);
    // From the last edge's -1 to the curve's highest flattened point, t = 4/9.
    EXPECT_FLOAT_EQ(list.Height(), 1.0f + 40.0f / 81.0f);

    // An outline whose first edge is curved starts at that edge's end.
    const auto line = Read("EDGELISTLINE", "<CURVEDEDGE><OFFSET>0.5,0.5</OFFSET><CONTROL>0,1</CONTROL></CURVEDEDGE>" +
                                               Edges({{1, 0.5f}}) + "<THICKNESS>0.02</THICKNESS>");
    ASSERT_TRUE(line->Is(menu_graphic_id::kMenuEdgeListLine));
    const auto& members = static_cast<const MenuGraphicList&>(*line).GetMembers();
    ASSERT_EQ(members.size(), 1u);
    const auto* strip = static_cast<const MenuPolyLine*>(members.front());
    ASSERT_EQ(strip->PointCount(), 2);
    EXPECT_FLOAT_EQ(strip->Point(0).x, 0.5f);
    EXPECT_FLOAT_EQ(strip->Point(1).x, 1.0f);
    EXPECT_FLOAT_EQ(strip->m_halfThickness, 0.01f);
}

TEST(MenuEdgeList, AGradientRunsFromTheLeftmostPointToTheRightmost) {
    Document doc("<EDGELIST>" + Edges({{0.25f, 0}, {0.75f, 0}, {0.75f, 1}, {0.25f, 1}}) + "</EDGELIST>");
    MenuEdgeList list;
    list.Read(doc.file.RootNode());
    list.SetFlag(MenuGraphic::kEdgeList);
    list.m_colour = {0, 100, 200, 128};
    list.m_colour2 = {200, 100, 0, 0};
    list.Setup();
    ASSERT_EQ(list.Count(), 1);
    auto* fill = static_cast<MenuPolyFill*>(list.Front());
    ASSERT_TRUE(fill->HasFlag(MenuGraphic::kEdgeList));
    ASSERT_EQ(fill->PointCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const RGBA32 expect = fill->Point(i).x < 0.5f ? RGBA32{0, 100, 200, 128} : RGBA32{200, 100, 0, 0};
        EXPECT_EQ(fill->PointColour(i), expect) << i;
    }
    // The piece's own colour is the mean of its points'.
    EXPECT_EQ(fill->m_colour, (RGBA32{100, 100, 100, 64}));
}

}  // namespace menu_edge_list_test
