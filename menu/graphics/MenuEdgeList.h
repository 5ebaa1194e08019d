#pragma once
// Filled areas and outlines described as closed paths of straight and curved
// edges (EDGELIST and EDGELISTLINE of the looks documents, and the vector
// symbols' fills and outlines). A fill is flattened into a polygon, turned
// counter-clockwise and cut into convex pieces, each a MenuPolyFill member,
// optionally shaded left to right from the colour to the second colour
// (flag 0x1000). An outline becomes one MenuPolyLine member.
#include <memory>
#include <vector>

#include "menu/graphics/MenuGraphicList.h"

// A straight edge to its end point.
class MenuEdge {
public:
    MenuEdge() = default;
    explicit MenuEdge(NDCPoint end) : m_end(end) {}
    virtual ~MenuEdge() = default;

    // OFFSET ("x,y") into the end point.
    virtual void Read(XmlNode* node);
    virtual int PointCount() const { return 1; }
    virtual float PointX(int) const { return m_end.x; }
    virtual float PointY(int) const { return m_end.y; }
    // Where the path stood before this edge: a curve starts there.
    virtual void SetStart(const NDCPoint&) {}

    NDCPoint m_end{0.0f, 0.0f, 0.5f, 1.0f};
};

// A quadratic curve from its start through its control point to its end,
// flattened to nine points, the last its end.
class MenuCurvedEdge : public MenuEdge {
public:
    static constexpr int kPoints = 9;

    // OFFSET, then CONTROL into the control point.
    void Read(XmlNode* node) override;
    int PointCount() const override { return kPoints; }
    float PointX(int k) const override;
    float PointY(int k) const override;

    void SetStart(const NDCPoint& p) override {
        m_start.x = p.x;
        m_start.y = p.y;
    }
    void SetControl(float x, float y) {
        m_control.x = x;
        m_control.y = y;
    }

    NDCPoint m_start{0.0f, 0.0f, 0.5f, 1.0f};
    NDCPoint m_control{0.0f, 0.0f, 0.5f, 1.0f};
};

class MenuEdgeList : public MenuGraphicList {
public:
    MenuEdgeList();

    void Reset() override;
    // Flattens the path and fills it with convex pieces.
    void Setup() override;
    // The flattened points' bounding size; the gradient starts at their
    // leftmost x.
    void CalcWH() override;
    // POSITION and COLOUR, then every EDGE and CURVEDEDGE child in order;
    // other children are skipped.
    void Read(XmlNode* node) override;
    // A path node of a vector symbol: its colours and gradient, and its
    // edges after the start edge, placed from its POSITION.
    void ReadSwf(XML_DRAW_SHAPE* node) override;

    // Takes the edge; a curved edge starts where the last edge ended.
    void AddEdge(std::unique_ptr<MenuEdge> edge);
    int EdgeCount() const { return static_cast<int>(m_edges.size()); }
    const MenuEdge& Edge(int i) const { return *m_edges[size_t(i)]; }

    // The signed area: the decomposition turns a path of negative area
    // round before it looks for reflex corners.
    static float SignedArea(const std::vector<NDCPoint>& points);
    // The corner at b on the way from a to c turns the polygon's way (a
    // straight corner counts).
    static bool IsConvexCorner(const NDCPoint& a, const NDCPoint& b, const NDCPoint& c);

protected:
    // Replaces the edges by one point holder per point of the path.
    void Flatten();
    void Decompose(std::vector<NDCPoint> points);
    void AddConvexPiece(const std::vector<NDCPoint>& points);

    std::vector<std::unique_ptr<MenuEdge>> m_edges;
    // Where the path stands before its first edge.
    NDCPoint m_pathStart{0.0f, 0.0f, 0.5f, 1.0f};
    float m_gradientLeft = 0.0f;
};

class MenuEdgeListLine : public MenuEdgeList {
public:
    MenuEdgeListLine();

    // One polyline from the first edge's end point along the rest.
    void Setup() override;
    // As a fill, then THICKNESS, halved.
    void Read(XmlNode* node) override;
    void ReadSwf(XML_DRAW_SHAPE* node) override;

    float m_thickness = 0.01f;
};
