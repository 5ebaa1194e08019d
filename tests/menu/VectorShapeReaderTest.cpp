#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>
#include <string>
#include <vector>

#include "menu/graphics/CInputScript.h"
#include "menu/graphics/MenuAnimStream.h"
#include "menu/graphics/MenuGraphicInstance.h"
#include "menu/graphics/MenuEdgeList.h"
#include "menu/graphics/MenuGraphicList.h"
#include "menu/graphics/MenuShapes.h"
#include "tests/core/ArenaScratch.h"

namespace vector_shape_reader_test {

// Movie bytes written field by field as the format describes them: bit
// fields most significant bit first, whole bytes and little-endian words
// starting on a byte.
class Movie {
public:
    void Bits(uint32_t value, int n) {
        for (int i = n - 1; i >= 0; --i) {
            if (m_free == 0) {
                bytes.push_back(0);
                m_free = 8;
            }
            --m_free;
            if ((value >> i) & 1u) bytes.back() |= uint8_t(1u << m_free);
        }
    }
    void SBits(int32_t value, int n) { Bits(uint32_t(value) & ((1u << n) - 1u), n); }
    void Byte(uint8_t v) {
        m_free = 0;
        bytes.push_back(v);
    }
    void Word(uint16_t v) {
        Byte(uint8_t(v));
        Byte(uint8_t(v >> 8));
    }
    // A tag header of a short tag; the length is patched by EndTag.
    void Tag(uint16_t code) {
        m_free = 0;
        m_tagAt.push_back(bytes.size());
        Word(uint16_t(code << 6));
    }
    void EndTag() {
        m_free = 0;
        const size_t at = m_tagAt.back();
        m_tagAt.pop_back();
        bytes[at] = uint8_t(bytes[at] | (bytes.size() - at - 2));
    }
    // The header of a 640 x 480-pixel stage (12800 x 9600 units), one frame.
    void Header() {
        for (char c : {'F', 'W', 'S'}) Byte(uint8_t(c));
        Byte(6);
        for (int i = 0; i < 4; ++i) Byte(0);  // length, patched by Finish
        Bits(15, 5);
        SBits(0, 15);
        SBits(12800, 15);
        SBits(0, 15);
        SBits(9600, 15);
        Word(0x1E00);  // 30 frames a second
        Word(1);
    }
    std::vector<uint8_t> Finish() {
        const uint32_t n = uint32_t(bytes.size());
        for (int i = 0; i < 4; ++i) bytes[size_t(4 + i)] = uint8_t(n >> (8 * i));
        return bytes;
    }
    std::vector<uint8_t> bytes;

private:
    int m_free = 0;
    std::vector<size_t> m_tagAt;
};

void StraightEdge(Movie& m, int32_t dx, int32_t dy) {
    m.Bits(1, 1);   // edge
    m.Bits(1, 1);   // straight
    m.Bits(13, 4);  // fields of 15 bits
    m.Bits(1, 1);   // general line
    m.SBits(dx, 15);
    m.SBits(dy, 15);
}

// Shape 1: a triangle from (64, 48) pixels, one red fill and one blue line
// 20 units wide; the first record moves the pen and sets both styles (or
// only the line), and its last edge comes back to the start.
void Triangle(Movie& m, bool filled) {
    m.Tag(2);
    m.Word(1);
    m.Bits(0, 5);  // bounds: no bits
    m.Byte(1);     // one fill style: solid red
    m.Byte(0x00);
    for (uint8_t c : {255, 0, 0}) m.Byte(c);
    m.Byte(1);  // one line style: 20 units, blue
    m.Word(20);
    for (uint8_t c : {0, 0, 255}) m.Byte(c);
    m.Bits(1, 4);  // fill bits
    m.Bits(1, 4);  // line bits
    m.Bits(0, 1);  // style change: move, fill style 0 when filled, line style
    m.Bits(filled ? 0x0B : 0x09, 5);
    m.Bits(15, 5);
    m.SBits(1280, 15);
    m.SBits(960, 15);
    if (filled) m.Bits(1, 1);
    m.Bits(1, 1);
    StraightEdge(m, 2560, 0);
    StraightEdge(m, -1280, 1920);
    StraightEdge(m, -1280, -1920);
    m.Bits(0, 6);  // end of shape
    m.EndTag();
}

void PlaceAtDepth(Movie& m, uint16_t id, uint16_t depth) {
    m.Tag(26);
    m.Byte(0x06);  // a character and a matrix
    m.Word(depth);
    m.Word(id);
    m.Bits(0, 1);  // no scale
    m.Bits(0, 1);  // no rotation
    m.Bits(0, 5);  // a translation of no bits
    m.EndTag();
}

void EndMovie(Movie& m) {
    m.Tag(1);
    m.EndTag();
    m.Tag(0);
    m.EndTag();
}

// Reads the movie from arena memory, as a chunk's bytes lie.
std::string Read(const std::vector<uint8_t>& bytes, MenuGraphicList& list, const char* name = "symbol") {
    ArenaScratch chunk(bytes);
    CInputScript reader;
    reader.ParseBuffer(chunk.data(), uint32_t(bytes.size()), list, name, name);
    std::string text;
    reader.Tree().Write(text);
    return text;
}

TEST(VectorShapeReader, AHeaderAndEndMakeNothingAndABadHeaderReadsNothing) {
    Movie m;
    m.Header();
    m.Tag(0);
    m.EndTag();
    std::vector<uint8_t> bytes = m.Finish();
    MenuGraphicList list;
    const std::string text = Read(bytes, list);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(text.find("EDGELIST"), std::string::npos);

    for (int bad : {0, 1}) {
        std::vector<uint8_t> refused = bytes;
        if (bad == 0) refused[0] = 'C';  // a compressed movie
        if (bad == 1) refused[4] = 20, refused[5] = refused[6] = refused[7] = 0;
        ArenaScratch chunk(refused);
        CInputScript reader;
        EXPECT_FALSE(reader.ParseBuffer(chunk.data(), uint32_t(refused.size()), list, "bad", "bad")) << bad;
    }
}

// The hand-made fixture: one fill and one outline with the same three
// points, and, once placed, an edge list and an edge-list line at stage
// fractions with a key-frame stream of the movie's one frame.
TEST(VectorShapeReader, AFilledTriangleGivesAFillAndItsOutline) {
    Movie m;
    m.Header();
    Triangle(m, true);
    PlaceAtDepth(m, 1, 3);
    EndMovie(m);
    MenuGraphicList list;
    const std::string text = Read(m.Finish(), list);
    const size_t fill = text.find("<EDGELIST>"), line = text.find("<EDGELISTLINE>");
    ASSERT_NE(fill, std::string::npos) << text;
    ASSERT_NE(line, std::string::npos) << text;
    EXPECT_LT(fill, line);
    EXPECT_NE(text.find("0.10000, 0.10000"), std::string::npos) << text;  // the start
    EXPECT_NE(text.find("255, 0, 0, 128"), std::string::npos) << text;    // red, opaque
    EXPECT_NE(text.find("0, 0, 255, 128"), std::string::npos) << text;
    EXPECT_NE(text.find("0.00156"), std::string::npos) << text;           // 20 / 12800

    ASSERT_EQ(list.Count(), 1);
    auto* placed = static_cast<MenuGraphicList*>(list.Front());
    ASSERT_NE(placed->GetAnimStream(), nullptr);
    EXPECT_EQ(placed->GetAnimStream()->Size(), 1u);
    EXPECT_EQ(placed->GetAnimStream()->m_placementDepth, 3);
    ASSERT_EQ(placed->Count(), 2);
    auto* edges = static_cast<MenuEdgeList*>(placed->Front());
    ASSERT_TRUE(edges->Is(menu_graphic_id::kMenuEdgeList));
    ASSERT_EQ(edges->Count(), 1);
    auto* piece = static_cast<MenuPolyFill*>(edges->Front());
    EXPECT_EQ(piece->PointCount(), 3);
    EXPECT_FLOAT_EQ(piece->Width(), 0.2f);
    EXPECT_FLOAT_EQ(piece->Height(), 0.2f);
    auto* outline = static_cast<MenuEdgeListLine*>(placed->Back());
    ASSERT_TRUE(outline->Is(menu_graphic_id::kMenuEdgeListLine));
    EXPECT_EQ(outline->m_colour, (RGBA32{0, 0, 255, 128}));
}

TEST(VectorShapeReader, AnOutlineAloneIsOpenedDirectlyAndAShapeNeverPlacedMakesNothing) {
    Movie m;
    m.Header();
    Triangle(m, false);
    EndMovie(m);
    MenuGraphicList list;
    const std::string text = Read(m.Finish(), list);
    EXPECT_EQ(text.find("<EDGELIST>"), std::string::npos) << text;
    EXPECT_NE(text.find("<EDGELISTLINE>"), std::string::npos) << text;
    EXPECT_EQ(list.Count(), 0);
}

void Place(Movie& m, uint8_t flags, uint16_t depth, uint16_t id, int32_t tx) {
    m.Tag(26);
    m.Byte(flags);
    m.Word(depth);
    if (flags & 0x02) m.Word(id);
    m.Bits(0, 1);
    m.Bits(0, 1);
    m.Bits(12, 5);
    m.SBits(tx, 12);
    m.SBits(0, 12);
    m.EndTag();
}

void ShowFrame(Movie& m) {
    m.Tag(1);
    m.EndTag();
}

// A sprite of the triangle with a stop action, placed twice: two instances
// of one list, only the first owning the shared actions; a placement that
// moves depth 1 at frame 5 extends its stream by copies and changes only
// frame 5's entry.
TEST(VectorShapeReader, SpritesArePlacedAsInstancesWithStreamsAndActions) {
    Movie m;
    m.Header();
    Triangle(m, true);
    m.Tag(39);
    m.Word(2);
    m.Word(2);
    Place(m, 0x06, 1, 1, 0);
    m.Tag(12);
    m.Byte(0x07);  // stop
    m.Byte(0);
    m.EndTag();
    ShowFrame(m);
    ShowFrame(m);
    m.Tag(0);
    m.EndTag();
    m.EndTag();
    Place(m, 0x06, 1, 2, 0);
    Place(m, 0x06, 2, 2, 0);
    for (int f = 0; f < 5; ++f) ShowFrame(m);
    Place(m, 0x04, 1, 0, 1280);
    EndMovie(m);
    MenuGraphicList list;
    Read(m.Finish(), list);
    ASSERT_EQ(list.Count(), 2);
    auto* first = static_cast<MenuGraphicInstance*>(list.Front());
    auto* second = static_cast<MenuGraphicInstance*>(list.Back());
    EXPECT_EQ(first->GetGraphic(), second->GetGraphic());
    EXPECT_TRUE(first->HasFlag(MenuGraphic::kOwnsMembers) && first->HasFlag(MenuGraphic::kOwnSprite));
    EXPECT_FALSE(second->HasFlag(MenuGraphic::kOwnsMembers));
    ASSERT_EQ(first->FrameActions().size(), 1u);
    EXPECT_EQ(first->FrameActions()[0]->kind, 2);
    EXPECT_EQ(second->FrameActions()[0], first->FrameActions()[0]);
    auto* sprite = static_cast<MenuGraphicList*>(first->GetGraphic());
    EXPECT_EQ(sprite->Count(), 1);  // the triangle's graphics
    MenuAnimStream* stream = first->GetAnimStream();
    ASSERT_EQ(stream->Size(), 6u);
    EXPECT_FLOAT_EQ(stream->GetFrame(4)->x, 0.0f);
    EXPECT_FLOAT_EQ(stream->GetFrame(5)->x, 0.1f);
    EXPECT_EQ(second->GetAnimStream()->Size(), 1u);
}

// A shape of one fill style (written by `fill`, after its type byte's
// count) and no line style: a square of 32 pixels from (64, 48), or, for
// `stopped`, a triangle whose fill is let go before an edge record that
// ends the shape, followed by records that must make nothing.
template <typename Fill>
void FilledShape(Movie& m, uint16_t id, Fill fill, bool stopped = false) {
    m.Tag(2);
    m.Word(id);
    m.Bits(0, 5);  // bounds: no bits
    m.Byte(1);
    fill();
    m.Byte(0);     // no line styles
    m.Bits(1, 4);  // fill bits
    m.Bits(0, 4);  // line bits
    auto moveWithFill = [&](uint32_t index) {
        m.Bits(0, 1);
        m.Bits(0x03, 5);  // move, fill style 0
        m.Bits(15, 5);
        m.SBits(1280, 15);
        m.SBits(960, 15);
        m.Bits(index, 1);
    };
    moveWithFill(1);
    if (!stopped) {
        for (auto [dx, dy] : {std::pair{640, 0}, {0, 640}, {-640, 0}, {0, -640}}) StraightEdge(m, dx, dy);
    } else {
        StraightEdge(m, 2560, 0);
        StraightEdge(m, -1280, 1920);
        m.Bits(0, 1);
        m.Bits(0x02, 5);  // fill style 0 becomes none: the fill is closed
        m.Bits(0, 1);
        StraightEdge(m, 640, 0);  // both styles none: the shape ends here
        moveWithFill(1);          // ... so this fill is never opened
        StraightEdge(m, 640, 0);
        StraightEdge(m, 0, 640);
    }
    m.Bits(0, 6);  // end of shape
    m.EndTag();
}

void NoMatrix(Movie& m) {
    m.Bits(0, 1);
    m.Bits(0, 1);
    m.Bits(0, 5);
}

// Bitmap fills become boxes named after the symbol, then the symbol and the
// bitmap's number; a three-colour gradient keeps its first and last colours;
// an edge record with both styles none ends its shape.
TEST(VectorShapeReader, BitmapBoxesGradientEndsAndAShapeEndedByNoStyles) {
    Movie m;
    m.Header();
    for (uint16_t id : {1, 2}) {
        m.Tag(20);  // a lossless bitmap: only counted
        m.EndTag();
        FilledShape(m, id, [&] {
            m.Byte(0x40);
            m.Word(id);
            NoMatrix(m);
        });
    }
    FilledShape(
        m, 3,
        [&] {
            m.Byte(0x10);
            NoMatrix(m);
            m.Byte(3);
            for (uint8_t ratio : {0, 128, 255}) {
                m.Byte(ratio);
                m.Byte(ratio == 0 ? 255 : 0);
                m.Byte(ratio == 128 ? 255 : 0);
                m.Byte(ratio == 255 ? 255 : 0);
            }
        },
        true);
    EndMovie(m);
    const std::vector<uint8_t> bytes = m.Finish();
    ArenaScratch chunk(bytes);
    MenuGraphicList list;
    CInputScript reader;
    ASSERT_TRUE(reader.ParseBuffer(chunk.data(), uint32_t(bytes.size()), list, "badge.swf", "badge"));
    const auto& shapes = reader.Tree().list.Children();
    ASSERT_EQ(shapes.size(), 3u);
    const char* labels[2] = {"badge", "badge2"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(shapes[size_t(i)]->ShapeId(), i + 1);
        ASSERT_STREQ(shapes[size_t(i)]->Name(), "BITMAP");
        auto* box = static_cast<const XML_BITMAP*>(shapes[size_t(i)].get());
        EXPECT_EQ(box->label.text, labels[i]);
        EXPECT_FLOAT_EQ(box->topLeft.x, 0.1f);
        EXPECT_FLOAT_EQ(box->bottomRight.y, 0.1f + 640.0f / 9600.0f);
    }
    ASSERT_STREQ(shapes[2]->Name(), "EDGELIST");
    auto* gradient = static_cast<const XML_EDGE_LIST*>(shapes[2].get());
    EXPECT_EQ(gradient->gradient, 1);
    EXPECT_EQ((std::array<int, 3>{gradient->colour.r, gradient->colour.g, gradient->colour.b}),
              (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ((std::array<int, 3>{gradient->colour2.r, gradient->colour2.g, gradient->colour2.b}),
              (std::array<int, 3>{0, 0, 255}));
    // The start, two edges and the edge back that closes it: nothing after.
    EXPECT_EQ(gradient->EdgeCount(), 4);
}

using VectorShapeReaderDeathTest = ::testing::Test;

// A movie whose shape is cut short, and one whose sprites nest without end,
// stop naming the movie instead of reading past it.
TEST_F(VectorShapeReaderDeathTest, ATruncatedMovieAndDeepSpritesStopNamingIt) {
    Movie m;
    m.Header();
    Triangle(m, true);
    EndMovie(m);
    std::vector<uint8_t> bytes = m.Finish();
    bytes.resize(bytes.size() - 12);
    MenuGraphicList list;
    EXPECT_DEATH(Read(bytes, list, "cut.swf"), "cut.swf: a record passes the movie's end");

    Movie deep;
    deep.Header();
    for (int i = 0; i < 12; ++i) {
        deep.Word(uint16_t(39 << 6 | 0x3F));  // a long sprite tag
        for (int k = 0; k < 4; ++k) deep.Byte(k == 0 ? 0x40 : 0);
        deep.Word(uint16_t(i + 1));
        deep.Word(1);
    }
    std::vector<uint8_t> nested = deep.Finish();
    nested.resize(nested.size() + 64, 0);
    for (int i = 0; i < 4; ++i) nested[size_t(4 + i)] = uint8_t(nested.size() >> (8 * i));
    EXPECT_DEATH(Read(nested, list, "deep.swf"), "deep.swf: sprites nest too deep");
}

}  // namespace vector_shape_reader_test
