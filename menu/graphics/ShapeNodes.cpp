/*
 * Builds a tree of named shape nodes and writes it as tab-indented XML text. Write puts a node's
 * content between its open and close tags, and the content of a group is the Write of its
 * children, so one call on the root walks the whole tree. Parent pointers serve only to find the
 * depth for the indentation, while ownership runs downwards through members and unique pointers. A
 * child must therefore have its parent set before it is written.
 */
#include "menu/graphics/ShapeNodes.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/CrashScreen.h"

XML_ELEMENT::XML_ELEMENT(const char* name) { SetName(name); }

void XML_ELEMENT::SetName(const char* name) {
    const size_t n = std::strlen(name);
    // The length is checked before the copy, as the buffer holds 31 characters and the terminator
    // that n + 1 includes.
    if (n > kMaxName) FatalErrorf("Shape node name \"%s\" is longer than %zu characters", name, kMaxName);
    std::memcpy(m_name, name, n + 1);
}

// Counts the parents up to the root, which has depth 0. A subtree written alone thus keeps the
// indentation of its place in the tree.
int XML_ELEMENT::Depth() const {
    int d = 0;
    for (const XML_ELEMENT* e = m_parent; e != nullptr; e = e->m_parent) ++d;
    return d;
}

void XML_ELEMENT::Piece(std::string& out, const char* format, ...) const {
    char text[kMaxPiece];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text would have had, so a piece that was cut shows as
    // 192 or more; a negative result is a formatting error.
    if (n < 0 || size_t(n) >= kMaxPiece)
        FatalErrorf("Shape node %s: a piece of its text is %d characters, the limit is %zu", m_name, n, kMaxPiece - 1);
    out.append(text, size_t(n));
}

void XML_ELEMENT::Indent(std::string& out) const { out.append(size_t(Depth()), '\t'); }

void XML_ELEMENT::WriteOpen(std::string& out) const {
    Indent(out);
    Piece(out, "<%s>\n", m_name);
}

void XML_ELEMENT::WriteClose(std::string& out) const {
    Indent(out);
    Piece(out, "</%s>\n", m_name);
}

void XML_VALUE::WriteOpen(std::string& out) const {
    XML_ELEMENT::WriteOpen(out);
    // The content goes one tab deeper than the tags, and WriteClose supplies the line end that the
    // content doesn't write. A value at depth 2 has its tags behind two tabs and its content
    // behind three.
    out += '\t';
    Indent(out);
}

void XML_VALUE::WriteClose(std::string& out) const {
    out += '\n';
    XML_ELEMENT::WriteClose(out);
}

XML_POINT::XML_POINT(const char* name, XML_ELEMENT* parent, float px, float py) : XML_VALUE(name), x(px), y(py) {
    SetParent(parent);
}

void XML_POINT::WriteContent(std::string& out) const { Piece(out, "%.5f, %.5f", double(x), double(y)); }

XML_COLOUR::XML_COLOUR(const char* name, XML_ELEMENT* parent) : XML_VALUE(name) { SetParent(parent); }

void XML_COLOUR::WriteContent(std::string& out) const { Piece(out, "%d, %d, %d, %d", r, g, b, a); }

XML_FLOAT::XML_FLOAT(const char* name, XML_ELEMENT* parent, float v) : XML_VALUE(name), value(v) { SetParent(parent); }

void XML_FLOAT::WriteContent(std::string& out) const { Piece(out, "%.5f", double(value)); }

XML_TEXT::XML_TEXT(const char* name, XML_ELEMENT* parent, const char* t) : XML_VALUE(name), text(t) { SetParent(parent); }

// The text is passed as an argument, not as the format, so percent signs in it are written as they
// are. The limit of 191 characters holds for it too.
void XML_TEXT::WriteContent(std::string& out) const { Piece(out, "%s", text.c_str()); }

// ------------------------------------------------------------------- edges

XML_EDGE::XML_EDGE(float x, float y, int32_t style) : XML_EDGE("EDGE", x, y, style) {}

// The offset is a member whose parent is this edge. Elements can't be copied, so that pointer
// stays right as long as the edge lives.
XML_EDGE::XML_EDGE(const char* name, float x, float y, int32_t style)
    : XML_DRAW_EDGE(name), offset("OFFSET", this, x, y), lineStyle(style) {}

void XML_EDGE::WriteContent(std::string& out) const { offset.Write(out); }

XML_CURVED_EDGE::XML_CURVED_EDGE(float x, float y, float cx, float cy, int32_t style)
    : XML_EDGE("CURVEDEDGE", x, y, style), control("CONTROL", this, cx, cy) {}

void XML_CURVED_EDGE::WriteContent(std::string& out) const {
    offset.Write(out);
    control.Write(out);
}

// -------------------------------------------------------------- edge lists

XML_EDGE_LIST::XML_EDGE_LIST(const char* name, int32_t shapeId, int32_t lineStyle)
    : XML_DRAW_SHAPE(name, shapeId),
      position("POSITION", this),
      colour("COLOUR", this),
      colour2("COLOUR", this),
      lineStyleAtCreation(lineStyle) {}

void XML_EDGE_LIST::SetStart(float x, float y) {
    position.Set(x, y);
    auto start = std::make_unique<XML_EDGE>(x, y, lineStyleAtCreation);
    start->SetParent(this);
    // The start goes in front even when edges are already there. It counts in m_edgeCount but not
    // in m_addedEdges: a start and three edges give 4 and 3.
    m_edges.insert(m_edges.begin(), std::move(start));
    ++m_edgeCount;
}

void XML_EDGE_LIST::AddEdge(float x, float y, int32_t lineStyle) {
    auto edge = std::make_unique<XML_EDGE>(x, y, lineStyle);
    // The parent is set before the edge is moved into the vector; it gives the edge its
    // indentation.
    edge->SetParent(this);
    m_edges.push_back(std::move(edge));
    ++m_edgeCount;
    ++m_addedEdges;
}

void XML_EDGE_LIST::AddCurvedEdge(float x, float y, float cx, float cy, int32_t lineStyle) {
    auto edge = std::make_unique<XML_CURVED_EDGE>(x, y, cx, cy, lineStyle);
    edge->SetParent(this);
    m_edges.push_back(std::move(edge));
    ++m_edgeCount;
    ++m_addedEdges;
}

// The second colour, the gradient and the line styles are not written, so trees that differ only
// in these give the same text.
void XML_EDGE_LIST::WriteContent(std::string& out) const {
    position.Write(out);
    colour.Write(out);
    for (const auto& edge : m_edges) edge->Write(out);
}

XML_EDGE_LIST_LINE::XML_EDGE_LIST_LINE(int32_t shapeId, int32_t lineStyle)
    : XML_EDGE_LIST("EDGELISTLINE", shapeId, lineStyle), thickness("THICKNESS", this, 0.01f) {}

// The thickness follows the last edge, inside the same pair of tags.
void XML_EDGE_LIST_LINE::WriteContent(std::string& out) const {
    XML_EDGE_LIST::WriteContent(out);
    thickness.Write(out);
}

// ----------------------------------------------------------------- bitmaps

XML_BITMAP::XML_BITMAP(int32_t shapeId)
    : XML_DRAW_SHAPE("BITMAP", shapeId),
      colour("COLOUR", this),
      topLeft("TOPLEFT", this),
      bottomRight("BOTTOMRIGHT", this),
      label("LABEL", this, "this is a file") {}

void XML_BITMAP::MoveBy(float dx, float dy, int32_t characterId) {
    // The call reaches every shape in the list, and a bitmap box answers only to its own id.
    if (characterId != ShapeId()) return;
    // Both corners move by the same amount, so the size stays. The shift is added to the present
    // position, so repeated calls add up: two moves by 0.1 make 0.2.
    topLeft.Set(topLeft.x + dx, topLeft.y + dy);
    bottomRight.Set(bottomRight.x + dx, bottomRight.y + dy);
}

void XML_BITMAP::WriteContent(std::string& out) const {
    topLeft.Write(out);
    bottomRight.Write(out);
    colour.Write(out);
    label.Write(out);
}

// ------------------------------------------------------------ the list, root

void shapes::Add(std::unique_ptr<XML_DRAW_SHAPE> child) {
    // The list takes ownership and becomes the parent, so the child is written one level deeper
    // than the list.
    child->SetParent(this);
    m_children.push_back(std::move(child));
    ++m_count;
}

void shapes::MoveAll(float dx, float dy, int32_t characterId) {
    for (const auto& child : m_children) child->MoveBy(dx, dy, characterId);
}

void shapes::WriteContent(std::string& out) const {
    for (const auto& child : m_children) child->Write(out);
}

XML_BORDERS::XML_BORDERS() : XML_GROUP("BORDERS"), position("POSITION", this), colour("COLOUR", this) {
    // The point and the colour get their parent through their constructors, but a list is made
    // without one. Left so, it would be indented as if it were a root.
    list.SetParent(this);
}

void XML_BORDERS::WriteContent(std::string& out) const {
    position.Write(out);
    colour.Write(out);
    // The list writes its own SHAPES tags, nested within those of the borders.
    list.Write(out);
}
