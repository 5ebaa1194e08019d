#pragma once
// The readable symbol description mksym compiles into an uncompressed
// vector movie (signature F, W, S) of the subset the menus' vector shape
// reader takes (menu/graphics/CInputScript.h). One statement a line, '#' to
// the end of a line a comment; lengths in pixels of the stage (a pixel is 20
// movie units) within 1638 of the origin either way, y downwards; colours
// 0 to 255, alpha 255 opaque.
//
//   stage W H              the stage in pixels; the first statement
//   rate FPS               frames a second (30)
//   bitmap ID              a picture definition: the menus draw the picture
//                          named after the symbol ("NAME", then "NAME2" ...)
//   shape ID               a shape definition, up to its "end":
//     fill solid R G B [A]
//     fill gradient R G B A R G B A [R G B A ...]   left to right, 2 to 8
//     fill bitmap ID       a bitmap fill (the box of its path)
//     line WIDTH R G B [A] a line style
//     path FILL LINE X Y   a path from (X, Y) with fill style FILL and line
//                          style LINE, counted from 1 in the order given
//                          (0: none)
//     to X Y               a straight edge to (X, Y)
//     curve CX CY X Y      a curved edge through control point (CX, CY)
//     style LINE           the line style from here on (ends the piece)
//   end
//   sprite ID              a sprite: timeline statements up to its "end"
//   end
// Timeline statements (the movie's own and a sprite's):
//   place DEPTH ID [at X Y] [matrix A B C D] [cxform MR MG MB MA AR AG AB AA]
//                          [clip DEPTH]
//                          a shape or sprite placed at DEPTH; the matrix is
//                          scale x, rotate-skew 0, rotate-skew 1, scale y;
//                          multipliers in 256ths (256 unchanged), addends
//                          -255 to 255
//   move DEPTH [at X Y] [matrix A B C D] [cxform ...]
//                          a new transform for what DEPTH shows
//   action stop|play|goto FRAME
//   label NAME             the frame's label
//   frame                  shows the frame; a timeline without one shows one
//
// Definitions come before their placements; sprites define no shapes and
// no sprites. Errors name the file and the line.
#include <cstdint>
#include <string>
#include <vector>

namespace mksym {

struct Colour {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct FillStyle {
    enum Kind { kSolid, kGradient, kBitmap } kind = kSolid;
    std::vector<Colour> colours;  // one for solid, 2 to 8 for a gradient
    uint16_t bitmapId = 0;
};

struct LineStyle {
    int32_t width = 0;  // movie units
    Colour colour;
};

// One record of a shape: a path start, a line-style change or an edge.
// Coordinates are absolute, in movie units.
struct ShapeRecord {
    enum Kind { kPath, kStyle, kLine, kCurve } kind = kLine;
    int32_t fill = 0, line = 0;
    int32_t x = 0, y = 0;    // the point reached (the path's start)
    int32_t cx = 0, cy = 0;  // a curve's control point
};

struct Shape {
    uint16_t id = 0;
    std::vector<FillStyle> fills;
    std::vector<LineStyle> lines;
    std::vector<ShapeRecord> records;
};

// A timeline entry in its order.
struct TimelineItem {
    enum Kind { kPlace, kMove, kAction, kLabel, kFrame, kShape, kSprite, kBitmap } kind = kFrame;
    uint16_t depth = 0, id = 0, clip = 0;
    bool hasMatrix = false, hasCxform = false;
    // 16.16 scale and rotate-skew terms, translation in movie units.
    int32_t sx = 0x10000, r0 = 0, r1 = 0, sy = 0x10000, tx = 0, ty = 0;
    int32_t mul[4] = {256, 256, 256, 256}, add[4] = {0, 0, 0, 0};  // r, g, b, a
    enum Action { kPlay = 0x06, kStop = 0x07, kGoto = 0x81 } action = kStop;
    uint16_t gotoFrame = 0;
    std::string label;
    size_t index = 0;  // the shape or sprite of a definition
};

struct Sprite {
    uint16_t id = 0;
    std::vector<TimelineItem> timeline;
};

struct Symbol {
    int32_t stageWidth = 0, stageHeight = 0;  // movie units
    uint16_t rate = 30;
    std::vector<Shape> shapes;
    std::vector<Sprite> sprites;
    std::vector<TimelineItem> timeline;
};

// Reads a description; false with a message naming the source and line.
bool ParseSymbolText(const std::string& text, const std::string& source, Symbol* symbol, std::string* error);

// The movie's bytes.
std::vector<uint8_t> WriteMovie(const Symbol& symbol);

// Both at once; false with the message.
bool CompileSymbol(const std::string& text, const std::string& source, std::vector<uint8_t>* movie,
                   std::string* error);

}  // namespace mksym
