#pragma once
// The shape-node tree the vector shape reader describes a movie's shapes
// with while it reads it: filled paths, outlines and bitmap boxes with their
// edges and values, under a root of SHAPES. Graphic lists build their
// graphics from these nodes (MenuGraphicList::CreateList). Every element
// writes itself as indented XML text with the element names and value forms
// of the looks documents' SHAPES, so a tree can be compared as text.
//
// Writing: a value element is its open tag on a line, its content on the
// next line one tab deeper, and its close tag; a group is its open tag, its
// children one level deeper, and its close tag. Each level is a tab.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class XML_ELEMENT {
public:
    // Names longer than this stop the program naming them.
    static constexpr size_t kMaxName = 31;
    // A formatted piece of the text must stay below this.
    static constexpr size_t kMaxPiece = 192;

    explicit XML_ELEMENT(const char* name);
    virtual ~XML_ELEMENT() = default;
    XML_ELEMENT(const XML_ELEMENT&) = delete;
    XML_ELEMENT& operator=(const XML_ELEMENT&) = delete;

    void SetName(const char* name);
    const char* Name() const { return m_name; }
    void SetParent(XML_ELEMENT* parent) { m_parent = parent; }
    XML_ELEMENT* Parent() const { return m_parent; }

    void Write(std::string& out) const {
        WriteOpen(out);
        WriteContent(out);
        WriteClose(out);
    }
    virtual void WriteOpen(std::string& out) const;
    virtual void WriteContent(std::string&) const {}
    virtual void WriteClose(std::string& out) const;

protected:
    // Appends one formatted piece (printf form); a piece of kMaxPiece
    // characters or more stops the program naming the element.
    void Piece(std::string& out, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    void Indent(std::string& out) const;
    int Depth() const;

private:
    XML_ELEMENT* m_parent = nullptr;
    char m_name[kMaxName + 1] = {};
    int32_t m_ownLine = 1;
};

class XML_VALUE : public XML_ELEMENT {
public:
    using XML_ELEMENT::XML_ELEMENT;
    void WriteOpen(std::string& out) const override;
    void WriteClose(std::string& out) const override;
};

class XML_POINT : public XML_VALUE {
public:
    XML_POINT(const char* name, XML_ELEMENT* parent, float px = 0.0f, float py = 0.0f);
    void Set(float px, float py) {
        x = px;
        y = py;
    }
    void WriteContent(std::string& out) const override;
    float x = 0.0f, y = 0.0f;
};

class XML_COLOUR : public XML_VALUE {
public:
    XML_COLOUR(const char* name, XML_ELEMENT* parent);
    void WriteContent(std::string& out) const override;
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

class XML_FLOAT : public XML_VALUE {
public:
    XML_FLOAT(const char* name, XML_ELEMENT* parent, float v);
    void WriteContent(std::string& out) const override;
    float value = 0.0f;
};

class XML_TEXT : public XML_VALUE {
public:
    XML_TEXT(const char* name, XML_ELEMENT* parent, const char* text);
    void WriteContent(std::string& out) const override;
    std::string text;
};

class XML_GROUP : public XML_ELEMENT {
public:
    using XML_ELEMENT::XML_ELEMENT;
};

// A shape of the movie: a fill, an outline or a bitmap box, with the id of
// the shape definition it came from.
class XML_DRAW_SHAPE : public XML_GROUP {
public:
    XML_DRAW_SHAPE(const char* name, int32_t shapeId) : XML_GROUP(name), m_shapeId(shapeId) {}
    // A placement of a character moves what it places: by (dx, dy) in stage
    // fractions when the character is this shape's.
    virtual void MoveBy(float dx, float dy, int32_t characterId) = 0;
    int32_t ShapeId() const { return m_shapeId; }

private:
    int32_t m_shapeId;
};

class XML_DRAW_EDGE : public XML_GROUP {
public:
    using XML_GROUP::XML_GROUP;
    virtual bool IsCurved() const = 0;
};

class XML_EDGE : public XML_DRAW_EDGE {
public:
    XML_EDGE(float x, float y, int32_t lineStyle);
    bool IsCurved() const override { return false; }
    void WriteContent(std::string& out) const override;
    XML_POINT offset;
    int32_t lineStyle;

protected:
    XML_EDGE(const char* name, float x, float y, int32_t lineStyle);
};

class XML_CURVED_EDGE : public XML_EDGE {
public:
    XML_CURVED_EDGE(float x, float y, float cx, float cy, int32_t lineStyle);
    bool IsCurved() const override { return true; }
    void WriteContent(std::string& out) const override;
    XML_POINT control;
};

// A path: its start at POSITION (also its front edge, whose OFFSET is the
// start itself), then edges whose offsets are from POSITION.
class XML_EDGE_LIST : public XML_DRAW_SHAPE {
public:
    explicit XML_EDGE_LIST(int32_t shapeId, int32_t lineStyle = 0) : XML_EDGE_LIST("EDGELIST", shapeId, lineStyle) {}
    void MoveBy(float, float, int32_t) override {}
    void WriteContent(std::string& out) const override;

    void SetStart(float x, float y);
    void AddEdge(float x, float y, int32_t lineStyle);
    void AddCurvedEdge(float x, float y, float cx, float cy, int32_t lineStyle);

    const std::vector<std::unique_ptr<XML_DRAW_EDGE>>& Edges() const { return m_edges; }
    int32_t EdgeCount() const { return m_edgeCount; }

    XML_POINT position;
    XML_COLOUR colour;
    XML_COLOUR colour2;
    int32_t gradient = 0;
    int32_t lineStyleAtCreation;

protected:
    XML_EDGE_LIST(const char* name, int32_t shapeId, int32_t lineStyle);

private:
    std::vector<std::unique_ptr<XML_DRAW_EDGE>> m_edges;
    int32_t m_edgeCount = 0;
    int32_t m_addedEdges = 0;
};

class XML_EDGE_LIST_LINE : public XML_EDGE_LIST {
public:
    explicit XML_EDGE_LIST_LINE(int32_t shapeId, int32_t lineStyle = 0);
    void WriteContent(std::string& out) const override;
    XML_FLOAT thickness;
};

class XML_BITMAP : public XML_DRAW_SHAPE {
public:
    explicit XML_BITMAP(int32_t shapeId);
    void MoveBy(float dx, float dy, int32_t characterId) override;
    void WriteContent(std::string& out) const override;
    XML_COLOUR colour;
    XML_POINT topLeft;
    XML_POINT bottomRight;
    XML_TEXT label;
};

class shapes : public XML_GROUP {
public:
    shapes() : XML_GROUP("SHAPES") {}
    void Add(std::unique_ptr<XML_DRAW_SHAPE> child);
    void MoveAll(float dx, float dy, int32_t characterId);
    void WriteContent(std::string& out) const override;
    const std::vector<std::unique_ptr<XML_DRAW_SHAPE>>& Children() const { return m_children; }
    int32_t Count() const { return m_count; }

private:
    std::vector<std::unique_ptr<XML_DRAW_SHAPE>> m_children;
    int32_t m_count = 0;
};

class XML_BORDERS : public XML_GROUP {
public:
    XML_BORDERS();
    void WriteContent(std::string& out) const override;
    XML_POINT position;
    XML_COLOUR colour;
    shapes list;
};
