/*
 * Turns a line-based description into an SWF movie in two passes. Parser reads the text into a
 * Symbol and checks ids, ranges and order on the way; the writers rely on that and do not check
 * again. WriteTimeline then walks the items in order and builds a tag's body before its header,
 * because the header holds the length. Definitions are items of the main timeline that refer to
 * shapes and sprites by index, so a tag comes out where its statement stood. Coordinates are whole
 * twentieths of a pixel from the parser on.
 */
#include "tools/mksym/SymbolText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdarg>
#include <cstdio>
#include <set>
#include <sstream>

namespace mksym {

namespace {

// The finest step is therefore 0.05 pixel: 12.34 pixels become 246.8 and are rounded to 247 units.
constexpr double kUnitsPerPixel = 20.0;
// Coordinates whose differences an edge's field (17 bits at most) carries.
constexpr double kMaxUnits = 32767.0;

// Keeps the state between lines: m_shape or m_sprite is the open block, never both, and m_words
// holds what is left of the current line, which the helpers consume from the front. A false from
// any helper means *m_error is already set, so callers just pass it up.
class Parser {
public:
    Parser(const std::string& source, Symbol* symbol, std::string* error)
        : m_source(source), m_symbol(symbol), m_error(error) {}

    bool Run(const std::string& text);

private:
    // The positions are 2 and 3 because `this` counts as a member function's first argument.
    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool Number(double* v);
    bool Int(int32_t lo, int32_t hi, int32_t* v);
    bool Units(int32_t* v);
    // The statement's remaining words as colours.
    bool RestColours(std::vector<Colour>* colours, bool alphaOptional);
    // Called at a statement's end, so that surplus words are an error instead of being ignored.
    bool Rest() {
        std::string extra;
        if (m_words >> extra) return Fail("unexpected \"%s\"", extra.c_str());
        return true;
    }
    bool Definition(const std::string& what, uint16_t* id);
    bool ShapeStatement(const std::string& word);
    bool TimelineStatement(const std::string& word, std::vector<TimelineItem>& timeline, bool inSprite);
    bool Placement(TimelineItem& item);

    std::string m_source;
    Symbol* m_symbol;
    std::string* m_error;
    std::istringstream m_words;
    int m_line = 0;
    // These point into the symbol's vectors. They stay valid because no shape or sprite can be
    // added while one is open.
    Shape* m_shape = nullptr;
    Sprite* m_sprite = nullptr;
    bool m_inPath = false;
    // m_ids holds the ids of all three kinds, so they share one number space. m_placeable has
    // shapes and finished sprites; m_bitmaps is asked by bitmap fills alone, so a bitmap cannot be
    // placed directly.
    std::set<uint16_t> m_ids, m_placeable, m_bitmaps;
};

bool Parser::Fail(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    // A message longer than the buffer is cut short, not written past its end.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    char where[64];
    std::snprintf(where, sizeof where, ":%d: ", m_line);
    *m_error = m_source + where + text;
    return false;
}

bool Parser::Number(double* v) {
    std::string word;
    if (!(m_words >> word)) return Fail("a number is missing");
    char* end = nullptr;
    *v = std::strtod(word.c_str(), &end);
    // strtod also accepts "inf" and "nan", which the finite test refuses.
    if (end == word.c_str() || *end != '\0' || !std::isfinite(*v)) return Fail("\"%s\" is not a number", word.c_str());
    return true;
}

bool Parser::Int(int32_t lo, int32_t hi, int32_t* v) {
    double d = 0.0;
    if (!Number(&d)) return false;
    // The range is tested while the value is still a double, as casting one that int32_t cannot
    // hold is undefined.
    if (d != std::floor(d) || d < lo || d > hi) return Fail("%g is not a whole number from %d to %d", d, lo, hi);
    *v = int32_t(d);
    return true;
}

bool Parser::Units(int32_t* v) {
    double d = 0.0;
    if (!Number(&d)) return false;
    const double u = std::round(d * kUnitsPerPixel);
    // Two points within 32767 units of 0 differ by at most 65534, which takes 17 signed bits, just
    // what Edge can write: its 4-bit field holds up to 15 and stands for 2 more. The limit is
    // about 1638 pixels.
    if (std::fabs(u) > kMaxUnits) return Fail("%g pixels is out of reach", d);
    *v = int32_t(u);
    return true;
}

bool Parser::RestColours(std::vector<Colour>* colours, bool alphaOptional) {
    std::vector<int32_t> v;
    std::string word;
    while (m_words >> word) {
        char* end = nullptr;
        const long n = std::strtol(word.c_str(), &end, 10);
        if (end == word.c_str() || *end != '\0' || n < 0 || n > 255)
            return Fail("\"%s\" is not a colour value from 0 to 255", word.c_str());
        v.push_back(int32_t(n));
    }
    // "255 0 0" becomes opaque red.
    if (alphaOptional && v.size() == 3) v.push_back(255);
    // With alphaOptional exactly one colour passes, otherwise one or more whole groups of four.
    // Callers can thus use the first colour without a test.
    if (v.empty() || v.size() % 4 != 0 || (alphaOptional && v.size() != 4))
        return Fail(alphaOptional ? "a colour is R G B [A]" : "colours are R G B A each");
    for (size_t i = 0; i < v.size(); i += 4)
        colours->push_back({uint8_t(v[i]), uint8_t(v[i + 1]), uint8_t(v[i + 2]), uint8_t(v[i + 3])});
    return true;
}

bool Parser::Definition(const std::string& what, uint16_t* id) {
    int32_t v = 0;
    if (!Int(1, 65535, &v)) return false;
    // insert reports false in `second` when the id was there already.
    if (!m_ids.insert(uint16_t(v)).second) return Fail("%s %d: the id is taken", what.c_str(), v);
    *id = uint16_t(v);
    return true;
}

bool Parser::ShapeStatement(const std::string& word) {
    Shape& s = *m_shape;
    if (word == "fill") {
        // Paths name styles by number and are checked against the tables' sizes as they are read,
        // so the tables must be complete first.
        if (!s.records.empty()) return Fail("styles come before the paths");
        std::string kind;
        m_words >> kind;
        FillStyle f;
        if (kind == "solid") {
            if (!RestColours(&f.colours, true)) return false;
        } else if (kind == "gradient") {
            f.kind = FillStyle::kGradient;
            if (!RestColours(&f.colours, false)) return false;
            if (f.colours.size() < 2 || f.colours.size() > 8) return Fail("a gradient has 2 to 8 colours");
        } else if (kind == "bitmap") {
            f.kind = FillStyle::kBitmap;
            int32_t id = 0;
            if (!Int(1, 65535, &id)) return false;
            if (m_bitmaps.count(uint16_t(id)) == 0) return Fail("bitmap %d is not defined", id);
            f.bitmapId = uint16_t(id);
        } else {
            return Fail("fill solid, gradient or bitmap");
        }
        s.fills.push_back(f);
        // A colour list has already used up the line; this catches words after a bitmap's id.
        return Rest();
    }
    if (word == "line") {
        if (!s.records.empty()) return Fail("styles come before the paths");
        LineStyle l;
        if (!Units(&l.width)) return false;
        if (l.width < 0) return Fail("a line's width is not negative");
        std::vector<Colour> colour;
        if (!RestColours(&colour, true)) return false;
        // RestColours has made sure of exactly one colour.
        l.colour = colour[0];
        s.lines.push_back(l);
        return true;
    }
    ShapeRecord r;
    if (word == "path") {
        r.kind = ShapeRecord::kPath;
        // Styles count from 1 and 0 means none, so the size itself is a legal number. The words
        // are read in order and the chain stops at the first bad one, whose message stands.
        if (!Int(0, int32_t(s.fills.size()), &r.fill) || !Int(0, int32_t(s.lines.size()), &r.line) || !Units(&r.x) ||
            !Units(&r.y))
            return false;
        m_inPath = true;
    } else if (word == "style") {
        r.kind = ShapeRecord::kStyle;
        if (!m_inPath) return Fail("a style change before any path");
        // A style statement changes the line alone; the path's fill goes on.
        if (!Int(0, int32_t(s.lines.size()), &r.line)) return false;
    } else if (word == "to" || word == "curve") {
        if (!m_inPath) return Fail("an edge before any path");
        r.kind = word == "to" ? ShapeRecord::kLine : ShapeRecord::kCurve;
        // A curve gives its control point first, then its end: CX CY X Y.
        if (r.kind == ShapeRecord::kCurve && (!Units(&r.cx) || !Units(&r.cy))) return false;
        if (!Units(&r.x) || !Units(&r.y)) return false;
    } else {
        return Fail("\"%s\" is no shape statement", word.c_str());
    }
    s.records.push_back(r);
    return Rest();
}

bool Parser::Placement(TimelineItem& item) {
    std::string word;
    // The parts may come in any order, and a repeated one replaces the earlier values.
    while (m_words >> word) {
        if (word == "at") {
            if (!Units(&item.tx) || !Units(&item.ty)) return false;
            item.hasMatrix = true;
        } else if (word == "matrix") {
            double v[4];
            for (double& d : v) {
                if (!Number(&d)) return false;
                if (std::fabs(d) >= 16384.0) return Fail("%g is out of a matrix's reach", d);
            }
            // 16.16 fixed point: 0.5 becomes 32768. The limit above suits the 5-bit length in
            // MatrixOf: 16383 becomes 1073676288, which takes 31 signed bits, the most that field
            // can hold.
            item.sx = int32_t(std::lround(v[0] * 65536.0));
            item.r0 = int32_t(std::lround(v[1] * 65536.0));
            item.r1 = int32_t(std::lround(v[2] * 65536.0));
            item.sy = int32_t(std::lround(v[3] * 65536.0));
            item.hasMatrix = true;
        } else if (word == "cxform") {
            // 256 is a factor of one, so 4096 is 16 times. That takes 14 signed bits, within the
            // 4-bit length that PlaceBody writes.
            for (int32_t& m : item.mul)
                if (!Int(-4096, 4096, &m)) return false;
            for (int32_t& a : item.add)
                if (!Int(-255, 255, &a)) return false;
            item.hasCxform = true;
        } else if (word == "clip" && item.kind == TimelineItem::kPlace) {
            int32_t d = 0;
            // Starts at 1 because PlaceBody reads a clip of 0 as none.
            if (!Int(1, 65535, &d)) return false;
            item.clip = uint16_t(d);
        } else {
            return Fail("\"%s\": at, matrix, cxform or clip", word.c_str());
        }
    }
    return true;
}

bool Parser::TimelineStatement(const std::string& word, std::vector<TimelineItem>& timeline, bool inSprite) {
    TimelineItem item;
    if (word == "place" || word == "move") {
        item.kind = word == "place" ? TimelineItem::kPlace : TimelineItem::kMove;
        int32_t depth = 0;
        if (!Int(1, 65535, &depth)) return false;
        item.depth = uint16_t(depth);
        if (item.kind == TimelineItem::kPlace) {
            int32_t id = 0;
            if (!Int(1, 65535, &id)) return false;
            // A sprite joins m_placeable at its "end", so an open one cannot be placed, and no
            // chain of sprites can lead back to itself.
            if (m_placeable.count(uint16_t(id)) == 0) return Fail("%d is no shape or sprite defined before", id);
            if (inSprite && uint16_t(id) == m_sprite->id) return Fail("a sprite does not place itself");
            item.id = uint16_t(id);
            // A place carries a matrix even when none is given; a move writes one only after "at"
            // or "matrix".
            item.hasMatrix = true;
        }
        if (!Placement(item)) return false;
        timeline.push_back(item);
        return true;
    }
    if (word == "action") {
        item.kind = TimelineItem::kAction;
        std::string what;
        m_words >> what;
        if (what == "stop") {
            item.action = TimelineItem::kStop;
        } else if (what == "play") {
            item.action = TimelineItem::kPlay;
        } else if (what == "goto") {
            item.action = TimelineItem::kGoto;
            int32_t f = 0;
            if (!Int(0, 65535, &f)) return false;
            item.gotoFrame = uint16_t(f);
        } else {
            return Fail("action stop, play or goto FRAME");
        }
    } else if (word == "label") {
        item.kind = TimelineItem::kLabel;
        // A label is a single word, so it cannot hold a space.
        if (!(m_words >> item.label)) return Fail("a label needs a name");
    } else if (word == "frame") {
        item.kind = TimelineItem::kFrame;
    } else {
        return Fail("\"%s\" is no statement here", word.c_str());
    }
    timeline.push_back(item);
    return Rest();
}

bool Parser::Run(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    bool haveStage = false;
    while (std::getline(lines, line)) {
        ++m_line;
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        // Reading to the end of the last line left the stream's end and fail flags set, and str()
        // does not reset them; without clear() each later read would fail.
        m_words.clear();
        m_words.str(line);
        std::string word;
        if (!(m_words >> word)) continue;
        if (!haveStage) {
            if (word != "stage") return Fail("the stage comes first");
            if (!Units(&m_symbol->stageWidth) || !Units(&m_symbol->stageHeight)) return false;
            if (m_symbol->stageWidth <= 0 || m_symbol->stageHeight <= 0) return Fail("the stage has no size");
            haveStage = true;
            if (!Rest()) return false;
            continue;
        }
        if (word == "end") {
            if (m_shape == nullptr && m_sprite == nullptr) return Fail("\"end\" without a shape or sprite");
            // A sprite can be placed once it is complete.
            if (m_sprite != nullptr) m_placeable.insert(m_sprite->id);
            m_shape = nullptr;
            m_sprite = nullptr;
            m_inPath = false;
            if (!Rest()) return false;
            continue;
        }
        // Comes after the test for "end", the one word that can leave a shape; whatever else is
        // read meanwhile must be a shape statement.
        if (m_shape != nullptr) {
            if (!ShapeStatement(word)) return false;
            continue;
        }
        if (word == "shape" || word == "sprite" || word == "bitmap") {
            // Keeps definitions in the main timeline, and m_sprite pointing at a vector that does
            // not grow under it.
            if (m_sprite != nullptr) return Fail("a sprite defines no %ss", word.c_str());
            TimelineItem def;
            uint16_t id = 0;
            if (!Definition(word, &id) || !Rest()) return false;
            if (word == "shape") {
                def.kind = TimelineItem::kShape;
                // An index, not a pointer, because later definitions may move the vector's
                // contents.
                def.index = m_symbol->shapes.size();
                m_symbol->shapes.push_back({id, {}, {}, {}});
                m_shape = &m_symbol->shapes.back();
                m_placeable.insert(id);
            } else if (word == "sprite") {
                def.kind = TimelineItem::kSprite;
                def.index = m_symbol->sprites.size();
                m_symbol->sprites.push_back({id, {}});
                m_sprite = &m_symbol->sprites.back();
            } else {
                def.kind = TimelineItem::kBitmap;
                def.id = id;
                m_bitmaps.insert(id);
            }
            // Entered when the block opens. Its contents are still to come, but they are complete
            // before WriteMovie reads them through the index.
            m_symbol->timeline.push_back(def);
            continue;
        }
        // Inside a sprite "rate" falls through to TimelineStatement and is refused there.
        if (word == "rate" && m_sprite == nullptr) {
            int32_t r = 0;
            if (!Int(1, 255, &r) || !Rest()) return false;
            m_symbol->rate = uint16_t(r);
            continue;
        }
        if (!TimelineStatement(word, m_sprite != nullptr ? m_sprite->timeline : m_symbol->timeline,
                               m_sprite != nullptr))
            return false;
    }
    if (!haveStage) return Fail("no stage");
    // The end of the text has been reached, so the message names the last line, not the one that
    // opened the block.
    if (m_shape != nullptr || m_sprite != nullptr) return Fail("a shape or sprite has no \"end\"");
    return true;
}

// The bits a signed field needs for v (0 for 0).
int SignedBits(int32_t v) {
    if (v == 0) return 0;
    // Inverting a negative value leaves the bits that differ from its sign, and n starts at 1 for
    // the sign bit: 5 takes 4 bits, -8 becomes 7 and takes 4, -1 becomes 0 and takes 1.
    uint32_t m = v < 0 ? ~uint32_t(v) : uint32_t(v);
    int n = 1;
    while (m != 0) {
        m >>= 1;
        ++n;
    }
    return n;
}

int UnsignedBits(uint32_t v) {
    int n = 0;
    while (v != 0) {
        v >>= 1;
        ++n;
    }
    return n;
}

// Collects bit fields and bytes in one buffer. Bit fields fill a byte from its high end, while
// words and longs go low byte first. m_free is the number of bits still open in the last byte;
// anything written as a byte closes that byte first.
class Writer {
public:
    void Bits(uint32_t value, int n) {
        for (int i = n - 1; i >= 0; --i) {
            // A byte is added only when a bit needs it: Bits(5, 3) on an empty writer leaves
            // 10100000 with 5 bits free.
            if (m_free == 0) {
                bytes.push_back(0);
                m_free = 8;
            }
            --m_free;
            if ((value >> i) & 1u) bytes.back() = uint8_t(bytes.back() | (1u << m_free));
        }
    }
    void SBits(int32_t value, int n) {
        // Keeps the low n bits of the two's complement: -3 in 4 bits is 1101. Width 0 writes
        // nothing, and 32 has its own case because shifting by 32 is undefined.
        if (n > 0) Bits(uint32_t(value) & (n >= 32 ? ~0u : (1u << n) - 1u), n);
    }
    // Needs to write no padding, as a new byte starts out as zeros.
    void Align() { m_free = 0; }
    void Byte(uint8_t v) {
        Align();
        bytes.push_back(v);
    }
    void Word(uint16_t v) {
        Byte(uint8_t(v));
        Byte(uint8_t(v >> 8));
    }
    void Long(uint32_t v) {
        Word(uint16_t(v));
        Word(uint16_t(v >> 16));
    }
    void Append(const std::vector<uint8_t>& more) {
        Align();
        bytes.insert(bytes.end(), more.begin(), more.end());
    }
    // One width serves all four values, both x before both y. A stage of 200 x 100 pixels is 4000
    // x 2000 units, 13 bits each, so 57 bits in all. The last byte is left open for the next byte
    // write to close.
    void Rect(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
        Align();
        int n = 0;
        for (int32_t v : {x0, x1, y0, y1}) n = std::max(n, SignedBits(v));
        Bits(uint32_t(n), 5);
        for (int32_t v : {x0, x1, y0, y1}) SBits(v, n);
    }
    void MatrixOf(int32_t sx, int32_t r0, int32_t r1, int32_t sy, int32_t tx, int32_t ty) {
        Align();
        // 0x10000 is a scale of one. Parts that change nothing shrink to a flag, so a matrix
        // without scale, rotation or shift is 7 zero bits, one byte.
        const bool scale = sx != 0x10000 || sy != 0x10000;
        Bits(scale ? 1 : 0, 1);
        if (scale) {
            const int n = std::max(SignedBits(sx), SignedBits(sy));
            Bits(uint32_t(n), 5);
            SBits(sx, n);
            SBits(sy, n);
        }
        const bool rotate = r0 != 0 || r1 != 0;
        Bits(rotate ? 1 : 0, 1);
        if (rotate) {
            const int n = std::max(SignedBits(r0), SignedBits(r1));
            Bits(uint32_t(n), 5);
            SBits(r0, n);
            SBits(r1, n);
        }
        const int n = std::max(SignedBits(tx), SignedBits(ty));
        Bits(uint32_t(n), 5);
        SBits(tx, n);
        SBits(ty, n);
        Align();
    }
    // `alpha` must agree with the tag's code, since a reader learns from the code whether a colour
    // has three bytes or four.
    void ColourOf(const Colour& c, bool alpha) {
        Byte(c.r);
        Byte(c.g);
        Byte(c.b);
        if (alpha) Byte(c.a);
    }
    // A tag with its short header (a length below 63) or its long one.
    void Tag(uint16_t code, const std::vector<uint8_t>& body) {
        Align();
        // 63 in the low six bits announces a long length, so a body of exactly 63 bytes needs the
        // long form too. A shape of 100 bytes starts BF 00 64 00 00 00.
        if (body.size() < 0x3F) {
            Word(uint16_t(code << 6 | body.size()));
        } else {
            Word(uint16_t(code << 6 | 0x3F));
            Long(uint32_t(body.size()));
        }
        Append(body);
    }

    std::vector<uint8_t> bytes;

private:
    int m_free = 0;
};

// The SWF format's own tag codes, written into the file as they are.
enum : uint16_t {
    kEnd = 0, kShowFrame = 1, kDefineShape = 2, kDefineBitsLossless = 20, kDefineShape2 = 22, kPlaceObject2 = 26,
    kDoAction = 12, kDefineShape3 = 32, kDefineSprite = 39, kFrameLabel = 43,
};

// Edges are stored as differences from the pen, which the caller must move to r.x, r.y afterwards.
void Edge(Writer& w, const ShapeRecord& r, int32_t penX, int32_t penY) {
    w.Bits(1, 1);  // an edge
    if (r.kind == ShapeRecord::kLine) {
        const int32_t dx = r.x - penX, dy = r.y - penY;
        // The field stores the width less 2, so the width may not fall below 2 even for tiny
        // steps.
        const int n = std::max({SignedBits(dx), SignedBits(dy), 2});
        w.Bits(1, 1);  // straight
        w.Bits(uint32_t(n - 2), 4);
        // A level or upright line saves one of the two differences. From (0, 0) to (100, 0) the
        // width is 8 and the bits are 1 1 0110 0 0 01100100, the bytes D8 64.
        if (dx != 0 && dy != 0) {
            w.Bits(1, 1);  // general
            w.SBits(dx, n);
            w.SBits(dy, n);
        } else {
            w.Bits(0, 1);
            w.Bits(dx == 0 ? 1 : 0, 1);  // vertical
            w.SBits(dx == 0 ? dy : dx, n);
        }
        return;
    }
    // The end is measured from the control point, not from the pen.
    const int32_t cdx = r.cx - penX, cdy = r.cy - penY, adx = r.x - r.cx, ady = r.y - r.cy;
    const int n = std::max({SignedBits(cdx), SignedBits(cdy), SignedBits(adx), SignedBits(ady), 2});
    w.Bits(0, 1);  // curved
    w.Bits(uint32_t(n - 2), 4);
    w.SBits(cdx, n);
    w.SBits(cdy, n);
    w.SBits(adx, n);
    w.SBits(ady, n);
}

std::vector<uint8_t> ShapeBody(const Shape& s, bool alpha) {
    // The bounds: every point reached, widened by half the widest line.
    int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    // Lets the first point set the bounds, so that the origin does not count unless a path reaches
    // it. Without points they stay all zero.
    bool any = false;
    for (const ShapeRecord& r : s.records) {
        if (r.kind == ShapeRecord::kStyle) continue;
        // A curve's control point counts as well: the curve stays within the triangle of its
        // start, control and end points, so the box surely holds it.
        for (int k = 0; k < (r.kind == ShapeRecord::kCurve ? 2 : 1); ++k) {
            const int32_t x = k == 0 ? r.x : r.cx, y = k == 0 ? r.y : r.cy;
            x0 = any ? std::min(x0, x) : x;
            x1 = any ? std::max(x1, x) : x;
            y0 = any ? std::min(y0, y) : y;
            y1 = any ? std::max(y1, y) : y;
            any = true;
        }
    }
    int32_t half = 0;
    for (const LineStyle& l : s.lines) half = std::max(half, l.width / 2);
    if (any) {
        x0 -= half;
        y0 -= half;
        x1 += half;
        y1 += half;
    }
    Writer w;
    w.Word(s.id);
    w.Rect(x0, x1, y0, y1);
    // Counts from 255 up are written as the byte 255 and a word; WriteTimeline picks a tag code
    // that allows this.
    auto count = [&](size_t n) {
        if (n < 255) {
            w.Byte(uint8_t(n));
        } else {
            w.Byte(255);
            w.Word(uint16_t(n));
        }
    };
    count(s.fills.size());
    for (const FillStyle& f : s.fills) {
        if (f.kind == FillStyle::kSolid) {
            w.Byte(0x00);
            w.ColourOf(f.colours[0], alpha);
        } else if (f.kind == FillStyle::kGradient) {
            // The gradient square (32768 units) stretched over the bounds.
            w.Byte(0x10);
            // A width of 2000 units gives a scale of 4000 / 65536, and 32768 times that is 2000
            // again. The shift is the middle of the bounds, as the gradient square is centred on
            // 0. At least 1 keeps a flat shape's scale from being zero.
            w.MatrixOf(std::max(1, (x1 - x0) * 2), 0, 0, std::max(1, (y1 - y0) * 2), (x0 + x1) / 2, (y0 + y1) / 2);
            w.Byte(uint8_t(f.colours.size()));
            for (size_t i = 0; i < f.colours.size(); ++i) {
                // Spreads the colours evenly from 0 to 255: three of them sit at 0, 127 and 255.
                // The parser's minimum of two keeps the divisor above zero.
                w.Byte(uint8_t(i * 255 / (f.colours.size() - 1)));
                w.ColourOf(f.colours[i], alpha);
            }
        } else {
            // A clipped bitmap, a pixel of it a pixel of the stage.
            w.Byte(0x41);
            w.Word(f.bitmapId);
            // 20 in 16.16, the units in a pixel, with the picture's corner at the top left of the
            // widened bounds.
            w.MatrixOf(20 << 16, 0, 0, 20 << 16, x0, y0);
        }
    }
    count(s.lines.size());
    for (const LineStyle& l : s.lines) {
        w.Word(uint16_t(l.width));
        w.ColourOf(l.colour, alpha);
    }
    // Wide enough for the number of styles itself, since 0 is none and the last style's number
    // equals the count: 4 fills take 3 bits.
    int fillBits = UnsignedBits(uint32_t(s.fills.size())), lineBits = UnsignedBits(uint32_t(s.lines.size()));
    w.Bits(uint32_t(fillBits), 4);
    w.Bits(uint32_t(lineBits), 4);
    int32_t penX = 0, penY = 0;
    for (const ShapeRecord& r : s.records) {
        if (r.kind == ShapeRecord::kPath) {
            w.Bits(0, 1);
            // 0x01 is a move, 0x02 a fill and 0x08 a line. A style is announced only if its table
            // has entries.
            const uint32_t flags = 0x01 | (fillBits > 0 ? 0x02 : 0) | (lineBits > 0 ? 0x08 : 0);
            w.Bits(flags, 5);
            // A move is given from the shape's origin, not from the pen, unlike the edges after
            // it.
            const int n = std::max(SignedBits(r.x), SignedBits(r.y));
            w.Bits(uint32_t(n), 5);
            w.SBits(r.x, n);
            w.SBits(r.y, n);
            if (fillBits > 0) w.Bits(uint32_t(r.fill), fillBits);
            if (lineBits > 0) w.Bits(uint32_t(r.line), lineBits);
            penX = r.x;
            penY = r.y;
        } else if (r.kind == ShapeRecord::kStyle) {
            w.Bits(0, 1);
            // Only the line flag is set, so the fill and the pen stay as they are.
            w.Bits(0x08, 5);
            w.Bits(uint32_t(r.line), lineBits);
        } else {
            Edge(w, r, penX, penY);
            penX = r.x;
            penY = r.y;
        }
    }
    // A record that is no edge and has none of its five flags set ends the list.
    w.Bits(0, 6);  // the end of the shape
    w.Align();
    return w.bytes;
}

// One translucent colour is enough, because the tag's code settles the colour size for the whole
// shape.
bool ShapeHasAlpha(const Shape& s) {
    for (const FillStyle& f : s.fills)
        for (const Colour& c : f.colours)
            if (c.a != 255) return true;
    for (const LineStyle& l : s.lines)
        if (l.colour.a != 255) return true;
    return false;
}

// A 1 x 1 white picture, zlib-wrapped as one stored block: the menus draw
// their own picture of the bitmap's name, so the movie only names it.
std::vector<uint8_t> BitmapBody(uint16_t id) {
    Writer w;
    w.Word(id);
    w.Byte(5);  // 32-bit pixels
    w.Word(1);
    w.Word(1);
    const uint8_t pixel[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    // The two zlib header bytes; read as one number, 0x7801 is a multiple of 31, as zlib demands.
    w.Byte(0x78);
    w.Byte(0x01);
    w.Byte(0x01);  // the last block, stored
    w.Word(4);
    // A stored block repeats its length inverted: 04 00, then FB FF.
    w.Word(uint16_t(~4u));
    uint32_t a = 1, b = 0;
    for (uint8_t p : pixel) {
        w.Byte(p);
        a = (a + p) % 65521;
        b = (b + a) % 65521;
    }
    // The Adler-32 of the plain pixels, high byte first unlike the other numbers here. For four
    // bytes of 255 a is 1021 and b is 2554, written 09 FA 03 FD.
    const uint32_t adler = b << 16 | a;
    for (int shift = 24; shift >= 0; shift -= 8) w.Byte(uint8_t(adler >> shift));
    return w.bytes;
}

// The flags come first and tell a reader which of the optional parts follow, so the tests below
// must keep this order.
std::vector<uint8_t> PlaceBody(const TimelineItem& item) {
    Writer w;
    uint8_t flags = item.kind == TimelineItem::kPlace ? 0x02 : 0x01;
    if (item.hasMatrix) flags |= 0x04;
    if (item.hasCxform) flags |= 0x08;
    if (item.clip != 0) flags |= 0x40;
    w.Byte(flags);
    w.Word(item.depth);
    if (flags & 0x02) w.Word(item.id);
    if (flags & 0x04) w.MatrixOf(item.sx, item.r0, item.r1, item.sy, item.tx, item.ty);
    if (flags & 0x08) {
        bool mul = false, add = false;
        int n = 0;
        for (int i = 0; i < 4; ++i) {
            // Factors of 256 and sums of 0 change nothing, and a group made up of these is left
            // out.
            mul = mul || item.mul[i] != 256;
            add = add || item.add[i] != 0;
        }
        for (int i = 0; i < 4; ++i) {
            if (mul) n = std::max(n, SignedBits(item.mul[i]));
            if (add) n = std::max(n, SignedBits(item.add[i]));
        }
        // The flag for the sums comes before the one for the factors, yet the factors' values are
        // written first. One width serves both groups.
        w.Bits(add ? 1 : 0, 1);
        w.Bits(mul ? 1 : 0, 1);
        w.Bits(uint32_t(n), 4);
        if (mul)
            for (int32_t v : item.mul) w.SBits(v, n);
        if (add)
            for (int32_t v : item.add) w.SBits(v, n);
        w.Align();
    }
    if (flags & 0x40) w.Word(item.clip);
    return w.bytes;
}

// A timeline's tags, ShowFrame included; a timeline showing no frame shows
// one at its end. Gives the frames shown.
uint16_t WriteTimeline(Writer& w, const Symbol& symbol, const std::vector<TimelineItem>& timeline);

std::vector<uint8_t> SpriteBody(const Symbol& symbol, const Sprite& sprite) {
    Writer tags;
    // The frame count stands before the tags but is known only once they are written, hence the
    // second writer. The call back into WriteTimeline goes one level deep, as the parser lets no
    // sprite define another.
    const uint16_t frames = WriteTimeline(tags, symbol, sprite.timeline);
    Writer w;
    w.Word(sprite.id);
    w.Word(frames);
    w.Append(tags.bytes);
    return w.bytes;
}

uint16_t WriteTimeline(Writer& w, const Symbol& symbol, const std::vector<TimelineItem>& timeline) {
    uint16_t frames = 0;
    // Set while something has been placed, done or labelled since the last frame; definitions
    // alone do not set it.
    bool pending = false;
    for (const TimelineItem& item : timeline) {
        switch (item.kind) {
            case TimelineItem::kShape: {
                const Shape& s = symbol.shapes[item.index];
                const bool alpha = ShapeHasAlpha(s);
                // Colours with alpha need DefineShape3, which also takes long counts; otherwise
                // DefineShape2 is used only when a count reaches 255.
                const uint16_t code = alpha ? kDefineShape3
                                            : (s.fills.size() >= 255 || s.lines.size() >= 255 ? kDefineShape2
                                                                                                : kDefineShape);
                w.Tag(code, ShapeBody(s, alpha));
                break;
            }
            case TimelineItem::kSprite:
                w.Tag(kDefineSprite, SpriteBody(symbol, symbol.sprites[item.index]));
                break;
            case TimelineItem::kBitmap:
                w.Tag(kDefineBitsLossless, BitmapBody(item.id));
                break;
            case TimelineItem::kPlace:
            case TimelineItem::kMove:
                w.Tag(kPlaceObject2, PlaceBody(item));
                pending = true;
                break;
            case TimelineItem::kAction: {
                Writer a;
                // The enum's value goes into the file as the action code, so changing its numbers
                // changes the movie. Goto alone carries data, two bytes of frame number, and a
                // zero byte ends the list.
                a.Byte(uint8_t(item.action));
                if (item.action == TimelineItem::kGoto) {
                    a.Word(2);
                    a.Word(item.gotoFrame);
                }
                a.Byte(0);
                w.Tag(kDoAction, a.bytes);
                pending = true;
                break;
            }
            case TimelineItem::kLabel: {
                std::vector<uint8_t> name(item.label.begin(), item.label.end());
                // The format ends a name with a zero byte.
                name.push_back(0);
                w.Tag(kFrameLabel, name);
                pending = true;
                break;
            }
            case TimelineItem::kFrame:
                w.Tag(kShowFrame, {});
                ++frames;
                pending = false;
                break;
        }
    }
    // Without this, a place after the last "frame" would never be shown: place, frame, move gives
    // two frames.
    if (frames == 0 || pending) {
        w.Tag(kShowFrame, {});
        ++frames;
    }
    w.Tag(kEnd, {});
    return frames;
}

}  // namespace

bool ParseSymbolText(const std::string& text, const std::string& source, Symbol* symbol, std::string* error) {
    *symbol = Symbol();
    // The symbol was emptied first, so nothing of an earlier parse remains; after a failure it
    // holds whatever was read up to the bad line.
    Parser parser(source, symbol, error);
    return parser.Run(text);
}

std::vector<uint8_t> WriteMovie(const Symbol& symbol) {
    // Written first because the header needs the frame count.
    Writer tags;
    const uint16_t frames = WriteTimeline(tags, symbol, symbol.timeline);
    Writer w;
    for (char c : {'F', 'W', 'S'}) w.Byte(uint8_t(c));
    w.Byte(6);  // version
    w.Long(0);  // the length, below
    w.Rect(0, symbol.stageWidth, 0, symbol.stageHeight);
    // The rate is 8.8 fixed point: 25 is stored as 0x1900. The parser's limit of 255 keeps it
    // within the word.
    w.Word(uint16_t(symbol.rate << 8));
    w.Word(frames);
    w.Append(tags.bytes);
    const uint32_t n = uint32_t(w.bytes.size());
    // Puts the whole file's length, header included, over the zero at bytes 4 to 7, low byte
    // first.
    for (int i = 0; i < 4; ++i) w.bytes[size_t(4 + i)] = uint8_t(n >> (8 * i));
    return w.bytes;
}

bool CompileSymbol(const std::string& text, const std::string& source, std::vector<uint8_t>* movie,
                   std::string* error) {
    Symbol symbol;
    // On failure *movie is left untouched.
    if (!ParseSymbolText(text, source, &symbol, error)) return false;
    *movie = WriteMovie(symbol);
    return true;
}

}  // namespace mksym
