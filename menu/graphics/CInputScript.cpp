/*
 * Turns the bytes of a vector movie into menu graphics. ParseBuffer checks the header and fixes
 * the byte bound, then ParseTags walks the tags, calling itself for the tags inside a sprite. A
 * shape is gathered edge by edge into an open fill or outline, which moves into m_root when it
 * closes. A placement makes an instance of a sprite already read, or else asks the list to build
 * graphics from the nodes in m_root, so a definition has to come before its placement. The readers
 * share one position and one bit buffer, so the order of the calls is the order of the data.
 */
#include "menu/graphics/CInputScript.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/CrashScreen.h"
#include "core/FileSystem.h"
#include "core/MemPool.h"
#include "menu/graphics/MenuAnimStream.h"
#include "menu/graphics/MenuGraphicList.h"

namespace {

// The tags that are acted on; the code is the upper ten bits of a tag's header word.
enum TagCode : uint16_t {
    kEnd = 0, kShowFrame = 1, kDefineShape = 2, kPlaceObject = 4, kDefineBits = 6, kDoAction = 12,
    kDefineBitsLossless = 20, kDefineBitsJpeg2 = 21, kDefineShape2 = 22, kPlaceObject2 = 26, kDefineShape3 = 32,
    kDefineBitsJpeg3 = 35, kDefineBitsLossless2 = 36, kDefineSprite = 39, kFrameLabel = 43,
};

// Three signature bytes, one byte that is not looked at, and a four-byte length.
constexpr uint32_t kHeaderBytes = 8;

}  // namespace

CInputScript::~CInputScript() {
    // Sprites never placed, and their actions, belong to nobody else.
    for (auto& [id, sprite] : m_sprites) {
        // The first placement handed this sprite to a list and its actions to an instance, so
        // deleting them here too would free them twice.
        if (m_placedSprites.count(id) != 0) continue;
        auto range = m_actions.equal_range(id);
        for (auto it = range.first; it != range.second; ++it) delete it->second;
        delete sprite;
    }
}

void CInputScript::Refuse(const char* what) const {
    FatalErrorf("Vector symbol %s: %s at byte %u", m_source.c_str(), what, m_pos);
}

void CInputScript::Need(uint32_t bytes) const {
    // Written as a subtraction because m_pos + bytes could wrap round; the first test keeps the
    // subtraction itself from going below zero. With 100 bytes in all, a request for 4 passes up
    // to position 96.
    if (bytes > m_size || m_pos > m_size - bytes) Refuse("a record passes the movie's end");
}

uint8_t CInputScript::GetByte() {
    // m_pos already lies past the byte the bits came from, so dropping the leftover bits is enough
    // to reach the next whole byte.
    Align();
    Need(1);
    return m_data[m_pos++];
}

uint16_t CInputScript::GetWord() {
    Align();
    Need(2);
    // Low byte first: the bytes 0x34 0x12 give 0x1234.
    const uint16_t v = uint16_t(m_data[m_pos] | (m_data[m_pos + 1] << 8));
    m_pos += 2;
    return v;
}

// Takes bits from the top of each byte down and keeps the rest for the next call. From the byte
// 0xB4 (10110100), GetBits(3) returns 5 and leaves five bits waiting. A width of 0 reads nothing
// and returns 0.
uint32_t CInputScript::GetBits(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
        if (m_bitCount == 0) {
            Need(1);
            m_bitBuffer = m_data[m_pos++];
            m_bitCount = 8;
        }
        --m_bitCount;
        v = (v << 1) | ((m_bitBuffer >> m_bitCount) & 1u);
    }
    return v;
}

int32_t CInputScript::GetSBits(int n) {
    // A zero width is legal in the data and means 0; without this test the shift below would be by
    // -1.
    if (n == 0) return 0;
    const uint32_t v = GetBits(n);
    // Sign-extend from bit n - 1.
    const uint32_t sign = 1u << (n - 1);
    // With n = 4 and v = 13 (1101), 13 ^ 8 is 5 and 5 - 8 is -3.
    return static_cast<int32_t>((v ^ sign) - sign);
}

RGBA32 CInputScript::GetColour(bool alpha) {
    RGBA32 c;
    c.r = GetByte();
    c.g = GetByte();
    c.b = GetByte();
    // Both 254 and 255 become 128 and lower values are halved, so 253 gives 126 and 127 never
    // comes out.
    const int a = alpha ? GetByte() : 255;
    // The chip's alpha: 128 opaque.
    c.a = static_cast<uint8_t>(a > 253 ? 128 : a / 2);
    return c;
}

// Five bits give the width shared by the four values that follow. ParseBuffer relies on their
// order: left, right, top, bottom.
void CInputScript::GetRect(int32_t r[4]) {
    Align();
    const int n = int(GetBits(5));
    for (int i = 0; i < 4; ++i) r[i] = GetSBits(n);
}

// Scale and rotation are optional, each behind its own bit and with its own width, and keep the
// identity defaults when absent. The translation is there each time, though its width may be 0.
// Scale and rotation are 16.16 fixed point; the translation is in movie units.
CInputScript::Matrix CInputScript::GetMatrix() {
    Align();
    Matrix m;
    if (GetBits(1)) {
        const int n = int(GetBits(5));
        m.sx = GetSBits(n);
        m.sy = GetSBits(n);
    }
    if (GetBits(1)) {
        const int n = int(GetBits(5));
        m.r0 = GetSBits(n);
        m.r1 = GetSBits(n);
    }
    const int n = int(GetBits(5));
    m.tx = GetSBits(n);
    m.ty = GetSBits(n);
    return m;
}

CXFORM CInputScript::GetCxform(bool alpha) {
    Align();
    // The add flag comes first, yet the multiply terms are stored before the add terms.
    const bool add = GetBits(1) != 0, mul = GetBits(1) != 0;
    const int n = int(GetBits(4));
    // Clamped to fit a byte: a term of 256 is kept as 255 and a negative one as 0.
    auto term = [&] { return static_cast<uint8_t>(std::clamp(GetSBits(n), 0, 255)); };
    CXFORM c;
    if (mul) {
        c.rMul = term();
        c.gMul = term();
        c.bMul = term();
        if (alpha) c.aMul = term();
    }
    if (add) {
        c.rAdd = term();
        c.gAdd = term();
        c.bAdd = term();
        if (alpha) c.aAdd = term();
    }
    return c;
}

bool CInputScript::ParseBuffer(const uint8_t* data, uint32_t size, MenuGraphicList& list, const char* source,
                               const char* symbol) {
    m_source = source != nullptr ? source : "?";
    m_symbol = symbol != nullptr ? symbol : "";
    m_root.SetName("SYMBOLS");
    // The size test stands before the signature tests, so the header bytes are looked at only when
    // all eight are there.
    if (data == nullptr || size < kHeaderBytes || data[0] != 'F' || data[1] != 'W' || data[2] != 'S') return false;
    const uint32_t length = uint32_t(data[4]) | uint32_t(data[5]) << 8 | uint32_t(data[6]) << 16 | uint32_t(data[7]) << 24;
    if (length <= 20) return false;
    m_data = data;
    // The movie's own length bounds every read; bytes it claims beyond the
    // buffer are refused as they are reached.
    m_size = std::min(length, size);
    m_pos = kHeaderBytes;
    int32_t stage[4];
    GetRect(stage);
    m_stageWidth = float(stage[1] - stage[0]);
    m_stageHeight = float(stage[3] - stage[2]);
    // Coordinates are divided by these two from here on, so neither may be zero.
    if (m_stageWidth <= 0.0f || m_stageHeight <= 0.0f) Refuse("the stage has no size");
    GetWord();  // frame rate
    // Becomes the length given to the streams of placed shapes; a sprite's stream uses the
    // sprite's own count.
    m_frameCount = GetWord();
    ParseTags(false, 0, list);
    return true;
}

// Walks tags until an end tag. For a sprite it first reads the id and frame count and makes the
// list that its placements go into; otherwise placements go into the caller's list.
void CInputScript::ParseTags(bool inSprite, int depth, MenuGraphicList& list) {
    MenuGraphicList* sprite = nullptr;
    if (inSprite) {
        if (depth > kMaxSpriteNesting) Refuse("sprites nest too deep");
        const uint16_t id = GetWord();
        const uint16_t frames = GetWord();
        sprite = new MenuGraphicList();
        // A sprite defined twice keeps its first list; the second is dropped.
        if (!m_sprites.emplace(id, sprite).second) {
            delete sprite;
            sprite = m_sprites[id];
        }
        m_spriteFrames[id] = frames;
        m_currentSprite = id;
    }
    // Counts the show-frame tags passed, so whatever stands before the first of them belongs to
    // frame 0.
    unsigned frame = 0;
    for (;;) {
        const uint16_t header = GetWord();
        // The low six bits hold the length: 0x0686 is code 26 with 6 bytes. A length field of 0x3F
        // means that the real length follows in four bytes.
        const uint16_t code = header >> 6;
        uint32_t length = header & 0x3F;
        if (length == 0x3F) {
            // These four bytes are read straight from the buffer, not through GetByte, so they
            // need their own check.
            Need(4);
            length = uint32_t(m_data[m_pos]) | uint32_t(m_data[m_pos + 1]) << 8 | uint32_t(m_data[m_pos + 2]) << 16 |
                     uint32_t(m_data[m_pos + 3]) << 24;
            m_pos += 4;
        }
        // Checked before end is worked out, so end neither wraps nor passes the movie.
        Need(length);
        const uint32_t end = m_pos + length;
        switch (code) {
            case kEnd:
                // Leaves the position just past the end tag, where the enclosing walk goes on
                // after a sprite.
                m_pos = end;
                return;
            case kShowFrame:
                ++frame;
                break;
            case kDefineShape:
            case kDefineShape2:
            case kDefineShape3:
                ParseDefineShape(code == kDefineShape3);
                break;
            case kPlaceObject: {
                m_characterId = GetWord();
                GetWord();  // depth
                const Matrix m = GetMatrix();
                // This form of placement only moves the nodes of the shape; it makes no graphic
                // and no stream. A shift of 3200 on a stage 12800 wide becomes 0.25.
                m_root.list.MoveAll(float(m.tx) / m_stageWidth, float(m.ty) / m_stageHeight, m_characterId);
                break;
            }
            case kPlaceObject2:
                ParsePlaceObject2(inSprite, frame, inSprite ? *sprite : list);
                break;
            case kDefineSprite:
                // A sprite's tags lie within its own tag, so the length check after the switch
                // covers the whole nested walk.
                ParseTags(true, depth + 1, list);
                break;
            case kDoAction:
                ParseDoAction(inSprite, frame);
                break;
            case kFrameLabel:
                list.AddLabelledFrame(int32_t(frame));
                break;
            case kDefineBits:
            case kDefineBitsJpeg2:
            case kDefineBitsJpeg3:
            case kDefineBitsLossless:
            case kDefineBitsLossless2:
                NameBitmap();
                break;
            default:
                // Fonts, morph shapes, buttons, texts, sounds and the rest
                // make nothing.
                break;
        }
        // A handler may read less than its tag holds, never more.
        if (m_pos > end) Refuse("a tag's contents pass its length");
        // Skips what the handler left unread, such as the pixels of a bitmap or the rest of a
        // shape that ended early.
        m_pos = end;
        Align();
    }
}

// Gives the next bitmap its name without reading its pixels. For the symbol "pad" the names run
// pad, pad2, pad3. CloseFill labels a bitmap box with the name set last, not by the fill's bitmap
// id, so the order of the tags decides which picture a box shows.
void CInputScript::NameBitmap() {
    ++m_bitmapCount;
    char name[64];
    if (m_bitmapCount == 1) {
        std::snprintf(name, sizeof name, "%s", m_symbol.c_str());
    } else {
        std::snprintf(name, sizeof name, "%s%d", m_symbol.c_str(), m_bitmapCount);
    }
    m_bitmapName = name;
}

void CInputScript::ReadStyles(bool alpha) {
    // Style numbers count from 1 in the current tables, with 0 for none, so a selection made in
    // the old tables means nothing in the new ones.
    m_fillStyle = m_lineStyle = 0;
    m_fills.clear();
    m_lines.clear();
    uint32_t fills = GetByte();
    // A count byte of 255 is an escape: the true count follows as a word.
    if (fills == 255) fills = GetWord();
    for (uint32_t i = 0; i < fills; ++i) {
        Style s;
        const uint8_t type = GetByte();
        if (type & 0x10) {
            // Read only to get past it; the gradient's placing is not kept.
            GetMatrix();
            const uint8_t count = GetByte();
            if (count == 0) Refuse("a gradient without colours");
            // Only the first and last colours survive, and stops between them are read to keep the
            // position right. With a single stop both colours are the same.
            for (uint8_t k = 0; k < count; ++k) {
                GetByte();  // ratio
                const RGBA32 c = GetColour(alpha);
                if (k == 0) s.colour = c;
                s.colour2 = c;
            }
            s.kind = 2;
        } else if (type & 0x40) {
            s.bitmapId = GetWord();
            // Also read only to get past it, since CloseFill sizes the bitmap's box from the
            // edges.
            GetMatrix();
            s.kind = 1;
        } else {
            s.colour = s.colour2 = GetColour(alpha);
        }
        m_fills.push_back(s);
    }
    uint32_t lines = GetByte();
    if (lines == 255) lines = GetWord();
    for (uint32_t i = 0; i < lines; ++i) {
        Style s;
        s.width = GetWord();
        s.colour = s.colour2 = GetColour(alpha);
        m_lines.push_back(s);
    }
}

void CInputScript::ParseDefineShape(bool alpha) {
    m_shapeId = GetWord();
    int32_t bounds[4];
    // Read to get past it; the bounds are not used.
    GetRect(bounds);
    ReadStyles(alpha);
    m_fillBits = int(GetBits(4));
    m_lineBits = int(GetBits(4));
    // The pen starts at the shape's origin and is carried from record to record by reference until
    // one of them reports the end.
    int32_t penX = 0, penY = 0;
    m_sumX = m_sumY = 0;
    while (!ParseShapeRecord(penX, penY, alpha)) {
    }
}

// Makes an outline that the caller owns. lineStyle must lie between 1 and the size of m_lines;
// both callers check that first. The thickness is a fraction of the stage width: 64 units on a
// stage 12800 wide give 0.005.
XML_EDGE_LIST_LINE* CInputScript::NewOutline(int32_t lineStyle) {
    auto* outline = new XML_EDGE_LIST_LINE(m_shapeId, lineStyle);
    const Style& s = m_lines[size_t(lineStyle - 1)];
    outline->colour.r = s.colour.r;
    outline->colour.g = s.colour.g;
    outline->colour.b = s.colour.b;
    outline->colour.a = s.colour.a;
    outline->thickness.value = float(s.width) / m_stageWidth;
    return outline;
}

// Reads one record and returns true once the shape is finished. A first bit of 0 marks a change of
// pen position or styles, or the end when no flags follow; it closes whatever is open. A first bit
// of 1 marks an edge, which opens a node when needed and is added to it as an offset from the
// node's start.
bool CInputScript::ParseShapeRecord(int32_t& penX, int32_t& penY, bool alpha) {
    if (GetBits(1) == 0) {
        const uint32_t flags = GetBits(5);
        if (flags == 0) {
            CloseFill();
            CloseOutline();
            m_moveFill = 0;
            return true;
        }
        const bool moved = (flags & 0x01) != 0;
        if (moved) {
            const int n = int(GetBits(5));
            // A move gives the new position itself, not a step from the old one.
            penX = GetSBits(n);
            penY = GetSBits(n);
        }
        if (flags & 0x02) {
            m_fillStyle = int32_t(GetBits(m_fillBits));
            if (moved) m_moveFill = m_fillStyle;
        }
        if (flags & 0x04) {
            // The data can name a fill for each side of an edge, but one is kept. The second wins
            // unless it is 0: first 2 and second 3 give 3, first 2 and second 0 give 2.
            const int32_t style = int32_t(GetBits(m_fillBits));
            if (m_fillStyle == 0 || style != 0) m_fillStyle = style;
            if (moved) m_moveFill = style;
        }
        if (flags & 0x08) m_lineStyle = int32_t(GetBits(m_lineBits));
        // Checked here because the styles are later used as indexes, less one, with no further
        // test.
        if (m_fillStyle > int32_t(m_fills.size()) || m_lineStyle > int32_t(m_lines.size()))
            Refuse("a style index past its table");
        m_sumX = m_sumY = 0;
        // Must come before ReadStyles below, because DeriveOutlines looks the edges' line styles
        // up in the tables they were read with. After both calls m_receiver is null, so the next
        // edge has to open a node of its own.
        CloseFill();
        CloseOutline();
        if (flags & 0x10) {
            ReadStyles(alpha);
            m_fillBits = int(GetBits(4));
            m_lineBits = int(GetBits(4));
        }
        return false;
    }
    // The pen as it stood before this edge, which is where a node opened now begins.
    const float sx = float(penX) / m_stageWidth, sy = float(penY) / m_stageHeight;
    // Opened at the first edge rather than at the style change, so a change with no edges after it
    // leaves no empty node.
    if (m_fill == nullptr && m_fillStyle > 0) {
        const Style& s = m_fills[size_t(m_fillStyle - 1)];
        m_fill = std::make_unique<XML_EDGE_LIST>(m_shapeId, m_lineStyle);
        m_fill->SetStart(sx, sy);
        m_fill->colour.r = s.colour.r;
        m_fill->colour.g = s.colour.g;
        m_fill->colour.b = s.colour.b;
        m_fill->colour.a = s.colour.a;
        if (s.kind == 2) {
            m_fill->colour2.r = s.colour2.r;
            m_fill->colour2.g = s.colour2.g;
            m_fill->colour2.b = s.colour2.b;
            m_fill->colour2.a = s.colour2.a;
            m_fill->gradient = 1;
        }
        m_openFillKind = s.kind;
        m_receiver = m_fill.get();
        m_sumX = m_sumY = 0;
    }
    // While m_moveFill is not 0 no outline is opened here; the lines come from the fill's own
    // edges through DeriveOutlines when it closes.
    if (m_outline == nullptr && m_lineStyle > 0 && m_moveFill == 0) {
        m_outline.reset(NewOutline(m_lineStyle));
        m_outline->SetStart(sx, sy);
        m_receiver = m_outline.get();
    }
    // An edge with neither a fill nor an outline to go to ends the shape.
    if (m_receiver == nullptr) return true;
    if (GetBits(1)) {
        // The width is stored less 2, so the four bits cover 2 to 17.
        const int n = int(GetBits(4)) + 2;
        int32_t dx = 0, dy = 0;
        // A set bit means both steps follow. Otherwise a second bit picks a vertical (1) or
        // horizontal (0) line, and the other step stays 0.
        if (GetBits(1)) {
            dx = GetSBits(n);
            dy = GetSBits(n);
        } else if (GetBits(1)) {
            dy = GetSBits(n);
        } else {
            dx = GetSBits(n);
        }
        // The pen is kept in shape coordinates to start the next node, while the sums give this
        // edge's end relative to the open node.
        penX += dx;
        penY += dy;
        m_sumX += dx;
        m_sumY += dy;
        m_receiver->AddEdge(float(m_sumX) / m_stageWidth, float(m_sumY) / m_stageHeight, m_lineStyle);
    } else {
        const int n = int(GetBits(4)) + 2;
        // The control point is a step from the current point and the end a step from the control
        // point: (10, 0) then (0, 10) from the start puts the control at (10, 0) and the end at
        // (10, 10).
        const int32_t cdx = GetSBits(n), cdy = GetSBits(n), adx = GetSBits(n), ady = GetSBits(n);
        m_sumX += cdx;
        m_sumY += cdy;
        const float cx = float(m_sumX) / m_stageWidth, cy = float(m_sumY) / m_stageHeight;
        m_sumX += adx;
        m_sumY += ady;
        penX += cdx + adx;
        penY += cdy + ady;
        m_receiver->AddCurvedEdge(float(m_sumX) / m_stageWidth, float(m_sumY) / m_stageHeight, cx, cy, m_lineStyle);
    }
    return false;
}

void CInputScript::CloseOutline() {
    if (m_outline == nullptr) return;
    // Compared before the move below, which empties m_outline; otherwise m_receiver would go on
    // pointing at a node that is already handed over.
    if (m_receiver == m_outline.get()) m_receiver = m_fill.get();
    m_root.list.Add(std::move(m_outline));
}

// Takes the open fill away, closes its path, and adds it to the tree as it is or, for a bitmap
// fill, as a box. Either way the lines along its edges are then added as outlines of their own.
void CInputScript::CloseFill() {
    if (m_fill == nullptr) return;
    if (m_receiver == m_fill.get()) m_receiver = m_outline.get();
    std::unique_ptr<XML_EDGE_LIST> fill = std::move(m_fill);
    // Closed back to its start when left open.
    const auto& edges = fill->Edges();
    // Edges are taken from entry 1 on, here and in the loops below.
    if (edges.size() > 1) {
        const auto& last = static_cast<const XML_EDGE&>(*edges.back());
        // Offsets count from the start, so an end at 0, 0 is closed. The exact comparison holds
        // because the sums are whole numbers until they are divided: a path that returns to its
        // start gives exactly 0.
        if (last.offset.x != 0.0f || last.offset.y != 0.0f) fill->AddEdge(0.0f, 0.0f, m_lineStyle);
    }
    // The box spans the start and the edges' end points; control points of curves do not count. A
    // start of (0.2, 0.1) with offsets (0.3, 0), (0.3, 0.2) and (0, 0) gives (0.2, 0.1) to (0.5,
    // 0.3).
    if (m_openFillKind == 1) {
        auto box = std::make_unique<XML_BITMAP>(fill->ShapeId());
        const float px = fill->position.x, py = fill->position.y;
        float x0 = px, y0 = py, x1 = px, y1 = py;
        for (size_t i = 1; i < edges.size(); ++i) {
            const auto& e = static_cast<const XML_EDGE&>(*edges[i]);
            x0 = std::min(x0, px + e.offset.x);
            x1 = std::max(x1, px + e.offset.x);
            y0 = std::min(y0, py + e.offset.y);
            y1 = std::max(y1, py + e.offset.y);
        }
        box->topLeft.Set(x0, y0);
        box->bottomRight.Set(x1, y1);
        box->label.text = m_bitmapName;
        m_root.list.Add(std::move(box));
        // The fill itself is not added to the tree and dies on return, so its edges are used here
        // first.
        DeriveOutlines(*fill);
        return;
    }
    // Taken before the move, which leaves the pointer empty while the node lives on in the tree.
    const XML_EDGE_LIST& added = *fill;
    m_root.list.Add(std::move(fill));
    DeriveOutlines(added);
}

// Cuts a fill's edges into runs of one line style and adds an outline for each run. Edges with
// styles 1, 1, 0, 2 give two outlines: the first two edges, and the last.
void CInputScript::DeriveOutlines(const XML_EDGE_LIST& fill) {
    const auto& edges = fill.Edges();
    const float px = fill.position.x, py = fill.position.y;
    std::unique_ptr<XML_EDGE_LIST_LINE> outline;
    float baseX = 0.0f, baseY = 0.0f;  // the run's start, from POSITION
    float prevX = 0.0f, prevY = 0.0f;  // where the last edge ended, from POSITION
    auto finish = [&] {
        // The move leaves outline null, which makes the next styled edge start a new run.
        if (outline != nullptr) m_root.list.Add(std::move(outline));
    };
    for (size_t i = 1; i < edges.size(); ++i) {
        const auto& e = static_cast<const XML_EDGE&>(*edges[i]);
        if (e.lineStyle <= 0 || e.lineStyle > int32_t(m_lines.size())) {
            finish();
        } else {
            if (outline != nullptr && outline->lineStyleAtCreation != e.lineStyle) finish();
            if (outline == nullptr) {
                outline.reset(NewOutline(e.lineStyle));
                // A run begins where the edge before it ended, and its offsets are rebased to that
                // point. If the previous edge ended at (0.3, 0) and this one at (0.3, 0.2), the
                // outline gets the offset (0, 0.2).
                outline->SetStart(px + prevX, py + prevY);
                baseX = prevX;
                baseY = prevY;
            }
            if (e.IsCurved()) {
                const auto& c = static_cast<const XML_CURVED_EDGE&>(e);
                outline->AddCurvedEdge(e.offset.x - baseX, e.offset.y - baseY, c.control.x - baseX, c.control.y - baseY,
                                       e.lineStyle);
            } else {
                outline->AddEdge(e.offset.x - baseX, e.offset.y - baseY, e.lineStyle);
            }
        }
        prevX = e.offset.x;
        prevY = e.offset.y;
    }
    finish();
}

// Places a character, or changes what already stands at a depth when no character is given. The
// optional fields have a fixed order and are read even when there is nothing to store them in, or
// the later ones would be read from the wrong bytes.
void CInputScript::ParsePlaceObject2(bool inSprite, unsigned frame, MenuGraphicList& list) {
    const uint8_t flags = GetByte();
    const uint16_t depth = GetWord();
    MenuAnimStream* stream = nullptr;
    if (flags & 0x02) {
        m_characterId = GetWord();
        auto sprite = m_sprites.find(m_characterId);
        if (sprite != m_sprites.end()) {
            auto* instance = new MenuGraphicInstance();
            instance->SetGraphic(sprite->second);
            instance->SetFlag(MenuGraphic::kOwnSprite);
            // The first placement owns the sprite's actions; the list the
            // sprite is placed in keeps the sprite itself.
            if (m_placedSprites.insert(m_characterId).second) {
                instance->SetFlag(MenuGraphic::kOwnsMembers);
                list.AdoptSymbol(sprite->second);
            }
            auto range = m_actions.equal_range(m_characterId);
            // Every placement gets the actions, but only the first carries the flag of their
            // owner.
            for (auto it = range.first; it != range.second; ++it) instance->AddFrameAction(it->second);
            stream = new MenuAnimStream(m_spriteFrames[m_characterId]);
            stream->m_placementDepth = depth;
            instance->SetAnimStream(stream);
            // Keeps placements apart by depth: depth 5 gives 0.005.
            instance->m_position.z = float(depth) * 0.001f;
            list.Add(instance);
        } else if (MenuGraphicList* made = list.CreateList(m_root.list, m_characterId)) {
            stream = new MenuAnimStream(m_frameCount);
            stream->m_placementDepth = depth;
            made->SetAnimStream(stream);
            made->m_position.z = float(depth) * 0.001f;
        }
    } else {
        stream = list.FindStreamByDepth(depth);
    }
    (void)inSprite;
    bool created = false;
    if (stream != nullptr) {
        // Fills the stream up to this frame with copies of its last frame, so the earlier pose
        // holds until now. A stream of one frame changed at frame 4 gains frames 1 to 4 as copies,
        // and the last of them takes the new values.
        while (stream->Size() < frame + 1) {
            MenuAnimFrame* next = MenuAnimStream::NewFrame();
            if (MenuAnimFrame* previous = stream->GetFrame(stream->Size() - 1); stream->Size() > 0) *next = *previous;
            stream->AddFrame(next);
            created = true;
        }
    }
    // Null when the stream already reached this frame; the transform and colour are then read but
    // not stored.
    MenuAnimFrame* entry = created ? stream->GetFrame(frame) : nullptr;
    Matrix m;
    if (flags & 0x04) {
        m = GetMatrix();
        if (entry != nullptr) {
            // From 16.16 fixed point: 0x18000 becomes 1.5.
            entry->SetSR(float(m.sx) / 65536.0f, float(m.r0) / 65536.0f, float(m.r1) / 65536.0f, float(m.sy) / 65536.0f);
            entry->SetPosition(float(m.tx) / m_stageWidth, float(m.ty) / m_stageHeight);
        }
    }
    if (flags & 0x08) {
        const CXFORM c = GetCxform(true);
        if (entry != nullptr) entry->SetColourCXF(c);
    }
    if (flags & 0x10) GetWord();
    if (flags & 0x20) {
        // A string ended by a zero byte, read only to get past it.
        while (GetByte() != 0) {
        }
    }
    if (flags & 0x40) {
        const uint16_t clip = GetWord();
        if (stream != nullptr) stream->m_clipDepth = clip;
    }
    if (flags & 0x04) m_root.list.MoveAll(float(m.tx) / m_stageWidth, float(m.ty) / m_stageHeight, m_characterId);
}

// Reads action records up to a zero code. Codes from 0x80 up carry a length word and data; lower
// codes stand alone. Outside a sprite the records are passed over and nothing is made.
void CInputScript::ParseDoAction(bool inSprite, unsigned frame) {
    for (;;) {
        const uint8_t code = GetByte();
        if (code == 0) return;
        uint16_t length = 0;
        if (code >= 0x80) length = GetWord();
        Need(length);
        const uint32_t end = m_pos + length;
        if (inSprite) {
            MenuFrameAction* action = nullptr;
            // Play becomes kind 1 and stop kind 2; the jump below is kind 3 and carries its target
            // frame. MenuTriggerAnim acts on kinds 2 and 3.
            if (code == 0x06 || code == 0x07) {
                action = new MenuFrameAction{code == 0x06 ? 1 : 2, int32_t(frame), 0};
            } else if (code == 0x81 && length >= 2) {
                action = new MenuFrameAction{3, int32_t(frame), int32_t(GetWord())};
            }
            if (action != nullptr) m_actions.emplace(m_currentSprite, action);
        }
        m_pos = end;
    }
}

void ParseSwfFromChunk(MenuGraphicList& list, const void* data, uint32_t size, const char* symbolName) {
    CInputScript reader;
    reader.ParseBuffer(static_cast<const uint8_t*>(data), size, list, symbolName, symbolName);
}

void ParseSwfFromFile(MenuGraphicList& list, const char* fileName, const char* symbolName) {
    int size = 0;
    void* bytes = LoadFile_func(nullptr, fileName, &size);
    {
        // The reader points into the bytes, so the inner block ends its life before they are
        // freed.
        CInputScript reader;
        reader.ParseBuffer(static_cast<const uint8_t*>(bytes), uint32_t(size), list, fileName, symbolName);
    }
    Free(bytes);
}
