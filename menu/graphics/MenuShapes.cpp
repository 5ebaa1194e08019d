/*
 * Turns the menus' vector shapes into display-list data by two routes. Rectangles, thin lines and
 * thick lines write their primitive straight into the list between OpenDirect and CloseDirect,
 * while polygons and polylines send register state, then a placement, then vertex buffers. Read
 * loads the raw geometry, and Setup derives from it the centre that filled polygons fan around and
 * the side vertices that thick lines are made of, so geometry changed later needs Setup again.
 * Point colours sit in an array beside the points and count only while the two have the same
 * length.
 */
#include "menu/graphics/MenuShapes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <string_view>

#include "core/Xml.h"
#include "platform/ByteOrder.h"
#include "platform/GsRegs.h"
#include "render/DrawList.h"
#include "render/MenuVectorPrograms.h"
#include "render/ScreenPrimitives.h"
#include "render/ViewPort.h"

namespace {

constexpr uint64_t kBlendSourceOverDestination = 0x44;  // (Cs - Cd) x As + Cd
// The GS takes alpha 128 as 1.0, so with the equation above 128 replaces the destination entirely
// and 64 mixes the two half and half.
constexpr uint32_t kOpaqueAlpha = 128;

// An opaque colour is antialiased, anything else blended.
uint32_t BlendBit(uint8_t alpha) { return alpha == kOpaqueAlpha ? platform::kGsPrimAa1 : platform::kGsPrimAbe; }

// The size of the viewport a graphic is drawn into: the display without one.
uint32_t ViewWidth(const ViewPort* vp) { return vp != nullptr ? vp->m_width : uint32_t(MenuGraphic::ms_displayWidth); }
uint32_t ViewHeight(const ViewPort* vp) {
    return vp != nullptr ? vp->m_height : uint32_t(MenuGraphic::ms_displayHeight);
}

// A child's text read as "x,y[,z]": false, with x and y untouched, when it
// is missing or holds fewer than two numbers.
bool ReadPair(XmlNode* node, float& x, float& y) {
    if (node == nullptr) return false;
    // Parsed into temporaries so that a half-readable text such as "0.5" leaves the caller's
    // values alone. A third number is accepted and dropped.
    float a = 0.0f, b = 0.0f, c = 0.0f;
    if (std::sscanf(node->NodeValue(), "%f,%f,%f", &a, &b, &c) < 2) return false;
    x = a;
    y = b;
    return true;
}

// Adds one level of parent only: a grandparent's position has no part in the sum, nor has the
// parent's scale or matrix.
NDCPoint Anchor(const MenuGraphic& g) {
    NDCPoint a = g.m_position;
    if (const MenuGraphic* parent = g.GetParent()) {
        a.x += parent->m_position.x;
        a.y += parent->m_position.y;
    }
    return a;
}

}  // namespace

// ---------------------------------------------------------------- MenuRect

MenuRect::MenuRect() : MenuRect(20.0f / float(ms_displayWidth), 20.0f / float(ms_displayWidth)) {}

MenuRect::MenuRect(float width, float height) {
    SetGraphicInfo(menu_graphic_id::kMenuRect);
    m_colour = {239, 151, 3, 125};
    m_width = width;
    m_height = height;
}

void MenuRect::Read(XmlNode* node) {
    MenuGraphic::Read(node);
    // Without a readable WH the size stays as it was, so a constructor's size serves as the
    // default.
    if (node != nullptr) ReadPair(node->SelectSingleNode("WH"), m_width, m_height);
}

void MenuRect::Draw(ViewPort* viewPort, DrawList& list, TextureList*) {
    const NDCPoint at = Anchor(*this);
    const RGBA32 colour = GetDrawColour();
    list.OpenDirect();
    // The sprite is constructed in place in the list's own memory. The reserved size must match
    // the object exactly, and nothing destroys it afterwards.
    new (list.Reserve(sizeof(DisplayUnitSprite)))
        DisplayUnitSprite(ViewWidth(viewPort), ViewHeight(viewPort), BlendBit(colour.a), at.x, at.y, m_depth,
                          m_width * m_scale, m_height * m_scale, colour.Packed());
    list.CloseDirect();
}

// ---------------------------------------------------------------- MenuLine

MenuLine::MenuLine() {
    SetGraphicInfo(menu_graphic_id::kMenuLine);
    m_colour = {255, 255, 255, 255};
}

void MenuLine::Read(XmlNode* node) {
    MenuGraphic::Read(node);
    if (node != nullptr) m_end.Read(node, "ENDPOINT");
}

void MenuLine::Draw(ViewPort* viewPort, DrawList& list, TextureList*) {
    // The default width of 1.0 still draws; wider lines are MenuThickLine's work.
    if (m_lineWidth > 1.0f) return;
    const NDCPoint at = Anchor(*this);
    list.OpenDirect();
    new (list.Reserve(sizeof(DisplayUnitLine))) DisplayUnitLine(ViewWidth(viewPort), ViewHeight(viewPort),
                                                                BlendBit(m_colour.a), at.x, at.y, 0.5f, m_end.x,
                                                                m_end.y, m_colour.Packed());
    list.CloseDirect();
}

// ----------------------------------------------------------- MenuPointList

MenuPointList::MenuPointList() {
    SetGraphicInfo(menu_graphic_id::kMenuPointList);
    m_colour = {129, 20, 20, 255};
}

// A negative count is taken as 0. Colours and outline go too because they are matched to the
// points by index, so MakePointColours has to be called after this, not before. Depths also return
// to 0.5, undoing an earlier SetDepth.
void MenuPointList::SetPointCount(int n) {
    m_points.assign(size_t(std::max(n, 0)), NDCPoint{0.0f, 0.0f, 0.5f, 1.0f});
    m_outline.clear();
    m_colours.clear();
}

// An index out of range is ignored. Centre, size and outline are not touched here; CalcWH or Setup
// must run once the points are in place.
void MenuPointList::SetPoint(int i, float x, float y) {
    if (i < 0 || i >= PointCount()) return;
    m_points[size_t(i)].x = x;
    m_points[size_t(i)].y = y;
}

void MenuPointList::MakePointColours() { m_colours.assign(m_points.size(), m_colour); }

// Does nothing until MakePointColours has given the points their colours.
void MenuPointList::SetPointColour(int i, RGBA32 colour) {
    if (i < 0 || size_t(i) >= m_colours.size()) return;
    m_colours[size_t(i)] = colour;
}

void MenuPointList::SetDepth(float z) {
    m_centre.z = z;
    for (NDCPoint& p : m_points) p.z = z;
}

// The centre is the plain mean of the points, not the centre of their area. The corners (0,0),
// (0.2,0), (0.2,0.1) and (0,0.1) give centre (0.1, 0.05) and size 0.2 by 0.1. Without points the
// size becomes 0 and the centre is kept.
void MenuPointList::CalcWH() {
    m_width = m_height = 0.0f;
    if (m_points.empty()) return;
    float sx = 0.0f, sy = 0.0f;
    // The starting extremes are right only for coordinates within -100..100.
    float minX = 100.0f, minY = 100.0f, maxX = -100.0f, maxY = -100.0f;
    for (const NDCPoint& p : m_points) {
        sx += p.x;
        sy += p.y;
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const float n = float(m_points.size());
    m_centre.x = sx / n;
    m_centre.y = sy / n;
    // The mean replaces the graphic's own colour, so a colour set earlier is lost when this runs.
    // Division truncates: channels of 255 and 0 average to 127.
    if (HasFlag(kEdgeList) && m_colours.size() == m_points.size()) {
        int sum[4] = {};
        for (const RGBA32& c : m_colours) {
            sum[0] += c.r;
            sum[1] += c.g;
            sum[2] += c.b;
            sum[3] += c.a;
        }
        const int count = int(m_colours.size());
        m_colour = {uint8_t(sum[0] / count), uint8_t(sum[1] / count), uint8_t(sum[2] / count), uint8_t(sum[3] / count)};
    }
    m_width = std::fabs(maxX - minX);
    m_height = std::fabs(maxY - minY);
}

void MenuPointList::PlaceForRenderer(DrawList& list) const {
    // The matrix's off-diagonal terms carry the display's aspect.
    constexpr float kAspect = 0.7f;
    const NDCPoint at = Anchor(*this);
    const float s = m_scale;
    MenuVectorPlacement p;
    p.x = at.x;
    p.y = at.y;
    p.m00 = m_matrix.m00 * s;
    // The aspect divides one off-diagonal term and multiplies the other, so their product, and
    // with it the matrix's determinant, is unaffected. A quarter turn with terms 1 and -1 at scale
    // 1 becomes about 1.43 and -0.7.
    p.m01 = m_matrix.m01 * s / kAspect;
    p.m10 = m_matrix.m10 * s * kAspect;
    p.m11 = m_matrix.m11 * s;
    AppendMenuVectorPlacement(list, p);
}

uint32_t MenuPointList::SetDrawState(DrawList& list, RGBA32 colour) const {
    constexpr uint64_t kQ1 = uint64_t(0x3F800000u) << 32;  // Q = 1.0
    AddRegisterPacket(list, kBlendSourceOverDestination, platform::kGsRegAlpha_1);
    AddRegisterPacket(list, colour.Packed() | kQ1, platform::kGsRegRgbaq);
    return BlendBit(colour.a);
}

void MenuPointList::SendToRenderer(DrawList& list, uint32_t prim, const std::vector<const NDCPoint*>& vertices,
                                   const std::vector<RGBA32>* colours) const {
    const bool coloured = colours != nullptr;
    if (coloured) {
        // Small enough for one buffer: the points were counted when drawn.
        const uint32_t n = uint32_t(vertices.size());
        // One quadword for the tag, n for the positions and n - 1 for the colours make 2n.
        uint8_t* q = BeginMenuVectorBuffer(list, 2 * n);
        PutMenuVectorTag(q, n, prim, true);
        for (uint32_t i = 0; i < n; ++i) {
            const NDCPoint& p = *vertices[i];
            platform::WriteF32LE(q + 16 * (1 + i), p.x);
            platform::WriteF32LE(q + 16 * (1 + i) + 4, p.y);
            platform::WriteF32LE(q + 16 * (1 + i) + 8, p.z);
            platform::WriteF32LE(q + 16 * (1 + i) + 12, p.w);
        }
        // Colours start at quadword n + 1, straight after the last position. The first vertex, the
        // fan's centre, has none, hence the i - 1; colours must hold at least n - 1 entries.
        for (uint32_t i = 1; i < n; ++i) {
            const RGBA32& c = (*colours)[i - 1];
            uint8_t* at = q + 16 * (n + i);
            platform::WriteU32LE(at, c.r);
            platform::WriteU32LE(at + 4, c.g);
            platform::WriteU32LE(at + 8, c.b);
            platform::WriteU32LE(at + 12, c.a);
        }
        EndMenuVectorBuffer(list, true);
        return;
    }
    // A fan longer than a buffer goes as several fans about the same first
    // vertex, a strip as several strips; each run starts where the last
    // ended.
    const bool fan = (prim & 7) == platform::kGsTriangleFan;
    const size_t lead = fan ? 1 : 0;
    // A fan repeats its first vertex in every run, which leaves one place fewer for the others.
    const size_t perRun = menu_vu::kMaxFlatVertices - lead;
    size_t from = lead;
    // Expects at least two vertices, as both Draw methods supply. If a buffer held 5, a fan of 8
    // would go as 0,1,2,3,4 and then 0,4,5,6,7.
    do {
        const size_t count = std::min(perRun, vertices.size() - from);
        const uint32_t n = uint32_t(lead + count);
        uint8_t* q = BeginMenuVectorBuffer(list, n + 1);
        PutMenuVectorTag(q, n, prim, false);
        for (uint32_t i = 0; i < n; ++i) {
            const NDCPoint& p = *vertices[i < lead ? 0 : from + i - lead];
            platform::WriteF32LE(q + 16 * (1 + i), p.x);
            platform::WriteF32LE(q + 16 * (1 + i) + 4, p.y);
            platform::WriteF32LE(q + 16 * (1 + i) + 8, p.z);
            platform::WriteF32LE(q + 16 * (1 + i) + 12, p.w);
        }
        EndMenuVectorBuffer(list, false);
        // Stepping back one vertex repeats the last one, so no edge is lost between runs. That is
        // enough for fans and line strips; a triangle strip would need two repeated. The loop ends
        // when only that already sent vertex is left.
        from += count - 1;
    } while (from + 1 < vertices.size());
}

// ------------------------------------------------------------ MenuPolyFill

MenuPolyFill::MenuPolyFill() { SetGraphicInfo(menu_graphic_id::kMenuPolyFill); }

void MenuPolyFill::Read(XmlNode* node) {
    MenuGraphic::Read(node);
    if (node == nullptr) return;
    std::vector<NDCPoint> points;
    for (XmlNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (std::string_view(child->NodeName()) != "POINT") continue;
        NDCPoint p{0.0f, 0.0f, 0.5f, 1.0f};
        // A POINT that does not parse is skipped, so later points move up an index.
        if (ReadPair(child, p.x, p.y)) points.push_back(p);
    }
    // Called for its clearing of old colours and outline; the points it makes are replaced at
    // once.
    SetPointCount(int(points.size()));
    m_points = std::move(points);
}

void MenuPolyFill::Draw(ViewPort*, DrawList& list, TextureList*) {
    if (m_points.empty()) return;
    // Too many points for the renderer's coloured buffer: the whole polygon
    // takes the graphic's colour from now on.
    if (HasFlag(kEdgeList) && PointCount() > kMaxColouredPoints) RemoveFlag(kEdgeList);
    const bool coloured = HasFlag(kEdgeList) && m_colours.size() == m_points.size();
    const RGBA32 colour = GetDrawColour();
    // The blend bit follows the graphic's colour even when the points have their own.
    uint32_t prim = platform::kGsTriangleFan | SetDrawState(list, colour);
    PlaceForRenderer(list);
    std::vector<const NDCPoint*> vertices;
    vertices.reserve(m_points.size() + 2);
    vertices.push_back(&m_centre);
    for (const NDCPoint& p : m_points) vertices.push_back(&p);
    // Repeating the first point closes the fan: three points become five vertices and three
    // triangles.
    vertices.push_back(&m_points.front());
    if (!coloured) {
        SendToRenderer(list, prim, vertices, nullptr);
        return;
    }
    std::vector<RGBA32> colours;
    colours.reserve(m_colours.size() + 1);
    for (const RGBA32& c : m_colours) colours.push_back(TransformColour(c));
    // The closing vertex needs its colour as well, giving one colour for each vertex after the
    // centre.
    colours.push_back(colours.front());
    prim |= platform::kGsPrimIip;
    SendToRenderer(list, prim, vertices, &colours);
}

// ------------------------------------------------------------ MenuPolyLine

void MenuPolyLine::Read(XmlNode* node) {
    MenuPolyFill::Read(node);
    ReadValue(node, "THICKNESS", m_halfThickness);
    m_halfThickness *= 0.5f;
}

// The strip is left open: an outline closes only if its last point repeats the first. The early
// return comes before any state is sent.
void MenuPolyLine::Draw(ViewPort*, DrawList& list, TextureList*) {
    const RGBA32 colour = GetDrawColour();
    if (m_points.size() < 2 || colour.a == 0) return;
    const uint32_t prim = platform::kGsLineStrip | SetDrawState(list, colour);
    PlaceForRenderer(list);
    std::vector<const NDCPoint*> vertices;
    vertices.reserve(m_points.size());
    for (const NDCPoint& p : m_points) vertices.push_back(&p);
    SendToRenderer(list, prim, vertices, nullptr);
}

// ----------------------------------------------------------- MenuThickLine

MenuThickLine::MenuThickLine() { SetGraphicInfo(menu_graphic_id::kMenuThickLine); }

void MenuThickLine::Read(XmlNode* node) {
    MenuGraphic::Read(node);
    if (node == nullptr) return;
    ReadPair(node->SelectSingleNode("ENDPOINT"), m_end.x, m_end.y);
    ReadValue(node, "THICKNESS", m_halfThickness);
    m_halfThickness *= 0.5f;
}

// Can be run again: SetPointCount empties the old outline, so the corners never pile up past four.
// Point 0 stays at the origin, which is the anchor when drawn.
void MenuThickLine::Setup() {
    SetPointCount(2);
    SetPoint(1, m_end.x, m_end.y);
    CalcWH();
    const float dx = m_end.x, dy = m_end.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Without a length there is no side to build on.
    if (length == 0.0f) return;
    // The offset is the line's direction turned a quarter and scaled to half the thickness. End
    // (0.3, 0.4) with half thickness 0.05 has length 0.5 and offset (-0.04, 0.03). Pushing both
    // sides of each end in turn gives the zigzag order a triangle strip needs.
    const float ox = -dy * m_halfThickness / length, oy = dx * m_halfThickness / length;
    for (const NDCPoint& p : m_points) {
        m_outline.push_back({p.x + ox, p.y + oy, p.z, 1.0f});
        m_outline.push_back({p.x - ox, p.y - oy, p.z, 1.0f});
    }
}

void MenuThickLine::Draw(ViewPort* viewPort, DrawList& list, TextureList*) {
    // The outline is empty before Setup and after a Setup without length.
    if (m_outline.size() != 4) return;
    const NDCPoint at = Anchor(*this);
    const uint32_t w = ViewWidth(viewPort), h = ViewHeight(viewPort);
    const uint32_t prim = platform::kGsTriangleStrip | BlendBit(m_colour.a);
    // One packed GIF packet: the colour, then the four corners.
    list.OpenDirect();
    uint8_t* q = list.Reserve(6 * 16);
    // GIF tag: one loop, end of packet, PRIM taken from the tag, packed format, five registers per
    // loop.
    platform::WriteU64LE(q, 1u | (1u << 15) | (uint64_t(1) << 46) | (uint64_t(prim) << 47) | (uint64_t(5) << 60));
    // Register descriptors, read from the lowest digit: RGBAQ once, then XYZ2 four times.
    platform::WriteU64LE(q + 8, 0x55551u);
    platform::WriteU32LE(q + 16, m_colour.r);
    platform::WriteU32LE(q + 20, m_colour.g);
    platform::WriteU32LE(q + 24, m_colour.b);
    platform::WriteU32LE(q + 28, m_colour.a);
    for (int i = 0; i < 4; ++i) {
        const NDCPoint& v = m_outline[size_t(i)];
        // The corner is turned and scaled about the anchor, which is added only afterwards.
        const float x = (v.x * m_matrix.m00 + v.y * m_matrix.m10) * m_scale;
        const float y = (v.x * m_matrix.m01 + v.y * m_matrix.m11) * m_scale;
        const GsPoint p = DisplayUnitsToGs(w, h, at.x + x, at.y + y);
        uint8_t* out = q + 32 + 16 * i;
        platform::WriteU32LE(out, p.x);
        platform::WriteU32LE(out + 4, p.y);
        // The depth is fixed here, so SetDepth does not move a thick line.
        platform::WriteU32LE(out + 8, ScreenZ(0.5f));
        // Zero keeps the ADC bit clear, so each corner written advances the strip.
        platform::WriteU32LE(out + 12, 0);
    }
    list.CloseDirect();
}

// --------------------------------------------------------------- MenuPitch

MenuPitch::MenuPitch() {
    SetGraphicInfo(menu_graphic_id::kMenuPitch);
    // The instance is a member of this object, so the list must not delete it.
    MenuGraphic::RemoveFlag(kOwnsMembers);
}

// Members are destroyed before the base class, so the instance is taken out while it still exists;
// otherwise the base list would be left holding a dead pointer.
MenuPitch::~MenuPitch() { Remove(&m_pitch); }

void MenuPitch::Setup() {
    // A repeated Setup must not add the same instance twice.
    if (Count() != 0) return;
    m_pitch.SetLabel("pitch_h");
    m_pitch.Setup();
    Add(&m_pitch);
}

// Both corners are read into locals before anything is set, which is what keeps a failed read from
// changing the rectangle. Corners (0.1, 0.2) and (0.4, 0.6) give size 0.3 by 0.4; swapped corners
// give a negative size.
bool MenuRect::ReadCorners(XmlNode* node, const char* topLeft, const char* bottomRight) {
    NDCPoint a, b;
    if (node == nullptr || !a.Read(node, topLeft) || !b.Read(node, bottomRight)) return false;
    SetPosition(a.x, a.y);
    SetWH(b.x - a.x, b.y - a.y);
    return true;
}
