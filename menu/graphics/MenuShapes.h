#pragma once
// The plain vector shapes of the menus and panels: filled rectangles, thin
// lines, filled convex polygons, polylines (drawn one pixel wide whatever
// their thickness), thick two-point lines and the pitch diagram. Looks
// documents make them by element name (RECT, LINE, POLYFILL, POLYLINE,
// TLINE); scroll bars, panels and the vector symbols make them directly.
//
// A shape's anchor is its own position plus its parent's. Rectangles, lines
// and thick lines go to the chip as primitives; polygons and polylines go
// through the menu vector renderer (render/MenuVectorPrograms.h), which
// places their points with the anchor and the graphic's matrix.
#include <cstdint>
#include <vector>

#include "menu/graphics/MenuGraphic.h"
#include "menu/graphics/MenuGraphicInstance.h"
#include "menu/graphics/MenuGraphicList.h"

class MenuRect : public MenuGraphic {
public:
    // Twenty pixels of the display's width both ways.
    MenuRect();
    MenuRect(float width, float height);

    void Draw(ViewPort* viewPort, DrawList& list, TextureList* textures) override;
    void SetDepth(float z) override { m_depth = z; }
    // The graphic's keys, then WH ("w,h") into the size.
    void Read(XmlNode* node) override;
    void CalcWH() override {}
    void SetWH(float width, float height) {
        m_width = width;
        m_height = height;
    }
    float Depth() const { return m_depth; }
    // Placed at the top-left point and sized to the bottom-right one, both
    // read from the named children; false (unchanged) when either is missing.
    bool ReadCorners(XmlNode* node, const char* topLeft, const char* bottomRight);

protected:
    float m_depth = 0.5f;
};

class MenuLine : public MenuGraphic {
public:
    MenuLine();

    // A one-pixel line from the anchor to the anchor plus the end offset, in
    // the graphic's own colour; nothing for a width above one.
    void Draw(ViewPort* viewPort, DrawList& list, TextureList* textures) override;
    // The graphic's keys, then ENDPOINT's POSITION into the end offset.
    void Read(XmlNode* node) override;

    NDCPoint m_end{0.0f, 0.0f, 0.5f, 1.0f};
    float m_lineWidth = 1.0f;
};

// Points with an optional colour each (flag 0x1000); does not draw itself.
class MenuPointList : public MenuGraphic {
public:
    // Point lists whose own colours are kept when drawn: more go in the
    // graphic's colour.
    static constexpr int kMaxColouredPoints = 120;

    MenuPointList();

    void Setup() override { CalcWH(); }
    // The centre, the mean colour under flag 0x1000, and the bounding size.
    void CalcWH() override;
    void SetDepth(float z) override;

    // n points at the origin; earlier points and colours are dropped.
    void SetPointCount(int n);
    void SetPoint(int i, float x, float y);
    void MakePointColours();
    void SetPointColour(int i, RGBA32 colour);

    int PointCount() const { return static_cast<int>(m_points.size()); }
    const NDCPoint& Point(int i) const { return m_points[size_t(i)]; }
    // Point i's own colour; the graphic's colour when the points have none.
    RGBA32 PointColour(int i) const { return size_t(i) < m_colours.size() ? m_colours[size_t(i)] : m_colour; }
    const NDCPoint& Centre() const { return m_centre; }
    const std::vector<NDCPoint>& OutlineVertices() const { return m_outline; }

protected:
    // The renderer's placement of this graphic: the anchor, and the matrix
    // with the scale and the display's aspect folded in.
    void PlaceForRenderer(DrawList& list) const;
    // Sets the blend equation and the chip's colour to the draw colour;
    // returns the primitive's blend bit for that colour.
    uint32_t SetDrawState(DrawList& list, RGBA32 colour) const;
    // Sends vertices (and, coloured, a colour for each but the first) to the
    // renderer as one primitive, in as many buffers as it takes.
    void SendToRenderer(DrawList& list, uint32_t prim, const std::vector<const NDCPoint*>& vertices,
                        const std::vector<RGBA32>* colours) const;

    std::vector<NDCPoint> m_outline;
    std::vector<NDCPoint> m_points;
    NDCPoint m_centre{0.0f, 0.0f, 0.5f, 1.0f};
    std::vector<RGBA32> m_colours;
};

class MenuPolyFill : public MenuPointList {
public:
    MenuPolyFill();

    // One fan around the centre: the centre, the points and the first again.
    void Draw(ViewPort* viewPort, DrawList& list, TextureList* textures) override;
    // The graphic's keys, then every POINT child ("x,y[,z]") in order.
    void Read(XmlNode* node) override;
};

class MenuPolyLine : public MenuPolyFill {
public:
    MenuPolyLine() = default;

    // A one-pixel line strip through the points; nothing at alpha 0.
    void Draw(ViewPort* viewPort, DrawList& list, TextureList* textures) override;
    // As a polygon, then THICKNESS, halved.
    void Read(XmlNode* node) override;

    float m_halfThickness = 0.5f;
};

class MenuThickLine : public MenuPointList {
public:
    MenuThickLine();

    // Two points, the origin and the end point, and their side vertices.
    void Setup() override;
    // A strip of the four side vertices in the graphic's own colour; a line
    // without length draws nothing.
    void Draw(ViewPort* viewPort, DrawList& list, TextureList* textures) override;
    // The graphic's keys, ENDPOINT ("x,y") and THICKNESS, halved.
    void Read(XmlNode* node) override;

    NDCPoint m_end{0.0f, 0.0f, 0.5f, 1.0f};
    float m_halfThickness = 0.5f;
};

// The pitch drawing of the match statistics panels: one instance of the
// symbol "pitch_h", not owned.
class MenuPitch : public MenuGraphicList {
public:
    MenuPitch();
    ~MenuPitch() override;

    void Setup() override;

private:
    MenuGraphicInstance m_pitch;
};
