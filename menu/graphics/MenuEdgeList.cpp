/*
 * Turns paths of straight and curved edges into drawable members: convex polygon fills, or one
 * polyline for an outline. Read or ReadSwf collects the edges, and AddEdge tells each where the
 * path stood before it. For a fill, Setup replaces the edges by plain points, measures them and
 * cuts the polygon recursively into convex pieces. Measuring comes before cutting because the
 * gradient takes its left edge and width from it. An outline keeps its edges and samples them
 * straight into its line.
 */
#include "menu/graphics/MenuEdgeList.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Xml.h"
#include "menu/graphics/MenuShapes.h"
#include "menu/graphics/ShapeNodes.h"

namespace {

// The named child's text "x,y[,z]" into x and y of the point; nothing when
// the child is missing or holds fewer than two numbers.
void ReadXY(XmlNode* node, const char* name, NDCPoint& out) {
    XmlNode* child = node != nullptr ? node->SelectSingleNode(name) : nullptr;
    if (child == nullptr) return;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    if (std::sscanf(child->NodeValue(), "%f,%f,%f", &x, &y, &z) < 2) return;
    out.x = x;
    out.y = y;
}

// Mixes in floats and cuts to a whole number: 100 and 200 at 0.25 give 125. The clamp comes before
// the cast, which would otherwise wrap a result outside a byte.
uint8_t Blend(uint8_t first, uint8_t second, float f) {
    const int v = static_cast<int>(float(first) + (float(second) - float(first)) * f);
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

}  // namespace

void MenuEdge::Read(XmlNode* node) { ReadXY(node, "OFFSET", m_end); }

void MenuCurvedEdge::Read(XmlNode* node) {
    MenuEdge::Read(node);
    ReadXY(node, "CONTROL", m_control);
}

float MenuCurvedEdge::PointX(int k) const {
    // t runs from 1/9 to 1, so the start point is left out and the last point is exactly the end.
    // At k = 2, t is 1/3 and the weights are 4/9, 4/9 and 1/9: start 0, control 0.9 and end 0.9
    // give about 0.5.
    const float t = float(k + 1) / float(kPoints);
    return (1 - t) * (1 - t) * m_start.x + 2 * t * (1 - t) * m_control.x + t * t * m_end.x;
}

float MenuCurvedEdge::PointY(int k) const {
    const float t = float(k + 1) / float(kPoints);
    return (1 - t) * (1 - t) * m_start.y + 2 * t * (1 - t) * m_control.y + t * t * m_end.y;
}

// ------------------------------------------------------------ MenuEdgeList

MenuEdgeList::MenuEdgeList() { SetGraphicInfo(menu_graphic_id::kMenuEdgeList); }

void MenuEdgeList::Reset() {
    MenuGraphicList::Reset();
    m_edges.clear();
}

void MenuEdgeList::Read(XmlNode* node) {
    if (node == nullptr) return;
    SetFlag(kOwnsMembers);
    MenuGraphic::Read(node);
    m_edges.clear();
    // Offsets count from the graphic's own origin here, since POSITION goes into m_position.
    // ReadSwf does the reverse: it zeroes m_position and adds the node's position to the points.
    m_pathStart = NDCPoint{0.0f, 0.0f, 0.5f, 1.0f};
    for (XmlNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
        std::unique_ptr<MenuEdge> edge;
        switch (ShapeTypeFromName(child->NodeName())) {
            case kEdge:
                edge = std::make_unique<MenuEdge>();
                break;
            case kCurvedEdge:
                edge = std::make_unique<MenuCurvedEdge>();
                break;
            default:
                // This continue belongs to the for loop, so a child of another kind never reaches
                // the calls below with a null edge.
                continue;
        }
        edge->Read(child);
        AddEdge(std::move(edge));
    }
}

void MenuEdgeList::ReadSwf(XML_DRAW_SHAPE* shape) {
    auto* node = static_cast<XML_EDGE_LIST*>(shape);
    Reset();
    SetFlag(kOwnsMembers);
    m_position.x = m_position.y = 0.0f;
    m_colour = {node->colour.r, node->colour.g, node->colour.b, node->colour.a};
    m_colour2 = {node->colour2.r, node->colour2.g, node->colour2.b, node->colour2.a};
    if (node->gradient != 0) SetFlag(MenuGraphic::kEdgeList);
    const float px = node->position.x, py = node->position.y;
    m_pathStart = NDCPoint{px, py, 0.5f, 1.0f};
    // The front edge is the start itself.
    const auto& edges = node->Edges();
    for (size_t i = 1; i < edges.size(); ++i) {
        const auto& e = static_cast<const XML_EDGE&>(*edges[i]);
        const NDCPoint end{e.offset.x + px, e.offset.y + py, 0.5f, 1.0f};
        if (e.IsCurved()) {
            auto curve = std::make_unique<MenuCurvedEdge>();
            curve->m_end = end;
            const auto& c = static_cast<const XML_CURVED_EDGE&>(e);
            curve->SetControl(c.control.x + px, c.control.y + py);
            AddEdge(std::move(curve));
        } else {
            AddEdge(std::make_unique<MenuEdge>(end));
        }
    }
}

void MenuEdgeList::AddEdge(std::unique_ptr<MenuEdge> edge) {
    // An edge needs its end point filled in before the next one is added, because a curve copies
    // that point here as its start. Straight edges ignore the call.
    edge->SetStart(m_edges.empty() ? m_pathStart : m_edges.back()->m_end);
    m_edges.push_back(std::move(edge));
}

void MenuEdgeList::Flatten() {
    std::vector<std::unique_ptr<MenuEdge>> points;
    for (const auto& edge : m_edges) {
        // A straight edge is already a single point. On a repeated Setup the edges left by the
        // last one are all of this kind, so the points come out unchanged.
        if (edge->PointCount() == 1) {
            points.push_back(std::make_unique<MenuEdge>(edge->m_end));
            continue;
        }
        for (int k = 0; k < edge->PointCount(); ++k)
            points.push_back(std::make_unique<MenuEdge>(NDCPoint{edge->PointX(k), edge->PointY(k), 0.5f, 1.0f}));
    }
    m_edges = std::move(points);
}

void MenuEdgeList::CalcWH() {
    m_width = m_height = 0.0f;
    if (m_edges.empty()) return;
    // The limits start crossed over so that the first point sets both, provided coordinates lie
    // between -10 and 10.
    float minX = 10.0f, minY = 10.0f, maxX = -10.0f, maxY = -10.0f;
    for (const auto& edge : m_edges) {
        for (int k = 0; k < edge->PointCount(); ++k) {
            minX = std::min(minX, edge->PointX(k));
            maxX = std::max(maxX, edge->PointX(k));
            minY = std::min(minY, edge->PointY(k));
            maxY = std::max(maxY, edge->PointY(k));
        }
    }
    m_width = std::fabs(maxX - minX);
    m_height = std::fabs(maxY - minY);
    m_gradientLeft = minX;
}

void MenuEdgeList::Setup() {
    // Set up again, the path makes its pieces afresh.
    if (HasFlag(kOwnsMembers)) DeleteList();
    Flatten();
    CalcWH();
    std::vector<NDCPoint> points;
    points.reserve(m_edges.size());
    for (const auto& edge : m_edges) points.push_back(edge->m_end);
    Decompose(std::move(points));
}

// Shoelace sum over each point and the one before it, the first paired with the last. The square
// (0,0), (1,0), (1,1), (0,1) gives 1; the same points backwards give -1.
float MenuEdgeList::SignedArea(const std::vector<NDCPoint>& p) {
    const size_t n = p.size();
    float a = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        const NDCPoint& prev = p[(i + n - 1) % n];
        a += prev.x * p[i].y - p[i].x * prev.y;
    }
    return a * 0.5f;
}

bool MenuEdgeList::IsConvexCorner(const NDCPoint& a, const NDCPoint& b, const NDCPoint& c) {
    // Cross product of the two sides meeting at b. With a (0,0) and b (1,0), c (1,1) gives 1, a
    // convex corner of a path of positive area, while c (1,-1) gives -1, a reflex one.
    const float ux = b.x - c.x, uy = b.y - c.y;
    const float vx = a.x - b.x, vy = a.y - b.y;
    return vx * uy - vy * ux >= 0.0f;
}

void MenuEdgeList::Decompose(std::vector<NDCPoint> p) {
    const size_t n = p.size();
    if (n == 0) return;
    // The corner test assumes one winding. Without the reversal, the outer corners of a path of
    // negative area would count as reflex.
    if (SignedArea(p) < 0.0f) std::reverse(p.begin(), p.end());
    const auto at = [&](size_t i) -> const NDCPoint& { return p[i % n]; };
    // A path the search finds no diagonal for (one crossing itself, or
    // degenerate) is tried from each of its points once, then drawn as it
    // stands.
    for (size_t rotation = 0; rotation < n; ++rotation) {
        size_t i = 0;
        while (i < n - 1 && IsConvexCorner(at(i + n - 1), at(i), at(i + 1))) ++i;
        if (i == n - 1) break;  // convex
        // i is a reflex corner: walk back from it while the diagonal from i
        // stays inside.
        size_t s = (i + n - 1) % n;
        // At the first step s is the point just before i, so there is no diagonal to judge yet.
        // Later steps also require a convex corner at s + 1.
        bool first = true;
        while (s != i && IsConvexCorner(at(i + n - 1), at(i), at(s)) && (first || IsConvexCorner(at(s), at(s + 1), at(s + 2)))) {
            s = (s + n - 1) % n;
            first = false;
        }
        // The walk stops one point too far, so the diagonal ends just after s. For the L shape
        // (0,0), (2,0), (2,1), (1,1), (1,2), (0,2), i is 3, s stops at 5 and j is 0. Both pieces
        // then get 4 points and share points 0 and 3.
        const size_t j = (s + 1) % n;
        // Both pieces must be polygons smaller than this one.
        const size_t firstSize = (i + n - j) % n + 1, secondSize = (j + n - i) % n + 1;
        const bool usable = !(j == 0 && i == n - 1) && !(i == 0 && j == n - 1) && j != i + 1 && firstSize >= 3 &&
                            secondSize >= 3 && firstSize < n && secondSize < n;
        if (!usable) {
            // Moving the last point to the front starts the next search at another corner without
            // changing the outline.
            std::rotate(p.begin(), p.end() - 1, p.end());
            continue;
        }
        std::vector<NDCPoint> piece;
        for (size_t k = 0; k < firstSize; ++k) piece.push_back(at(j + k));
        std::vector<NDCPoint> rest;
        for (size_t k = 0; k < secondSize; ++k) rest.push_back(at(i + k));
        Decompose(std::move(piece));
        Decompose(std::move(rest));
        return;
    }
    AddConvexPiece(p);
}

void MenuEdgeList::AddConvexPiece(const std::vector<NDCPoint>& points) {
    auto* fill = new MenuPolyFill();
    const bool gradient = HasFlag(MenuGraphic::kEdgeList);
    fill->SetPointCount(static_cast<int>(points.size()));
    if (gradient) {
        fill->SetFlag(MenuGraphic::kEdgeList);
        fill->MakePointColours();
    }
    for (size_t i = 0; i < points.size(); ++i) {
        fill->SetPoint(int(i), points[i].x, points[i].y);
        if (!gradient) continue;
        // f is 0 at the leftmost point of the whole path and 1 at its rightmost, so the shading
        // runs on from piece to piece. A path without width takes the first colour throughout.
        const float f = m_width > 0.0f ? (points[i].x - m_gradientLeft) / m_width : 0.0f;
        fill->SetPointColour(int(i), {Blend(m_colour.r, m_colour2.r, f), Blend(m_colour.g, m_colour2.g, f),
                                      Blend(m_colour.b, m_colour2.b, f), Blend(m_colour.a, m_colour2.a, f)});
    }
    fill->m_colour = m_colour;
    fill->Setup();
    Add(fill);
}

// -------------------------------------------------------- MenuEdgeListLine

MenuEdgeListLine::MenuEdgeListLine() { SetGraphicInfo(menu_graphic_id::kMenuEdgeListLine); }

void MenuEdgeListLine::Read(XmlNode* node) {
    MenuEdgeList::Read(node);
    ReadValue(node, "THICKNESS", m_thickness);
    m_thickness *= 0.5f;
}

void MenuEdgeListLine::ReadSwf(XML_DRAW_SHAPE* shape) {
    MenuEdgeList::ReadSwf(shape);
    m_thickness = static_cast<XML_EDGE_LIST_LINE*>(shape)->thickness.value * 0.5f;
}

void MenuEdgeListLine::Setup() {
    if (HasFlag(kOwnsMembers)) DeleteList();
    if (m_edges.empty()) return;
    auto* line = new MenuPolyLine();
    // The first edge gives only its end point, the others all their points: a straight edge, a
    // curve and a straight edge make 1 + 9 + 1 = 11. The loop below must fill exactly this many.
    int count = 1;
    for (size_t e = 1; e < m_edges.size(); ++e) count += m_edges[e]->PointCount();
    line->SetPointCount(count);
    line->SetPoint(0, m_edges[0]->m_end.x, m_edges[0]->m_end.y);
    int k = 1;
    for (size_t e = 1; e < m_edges.size(); ++e)
        for (int p = 0; p < m_edges[e]->PointCount(); ++p) line->SetPoint(k++, m_edges[e]->PointX(p), m_edges[e]->PointY(p));
    line->m_colour = m_colour;
    line->m_halfThickness = m_thickness;
    line->Setup();
    Add(line);
}
