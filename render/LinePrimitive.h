#pragma once
// Flat-coloured lines drawn straight into a draw list as GS packets, without
// a shader or a micro program: a polyline through a list of points, or
// separate segments from point pairs. Points are screen fractions with a
// depth, moved by an offset and mapped to primitive coordinates about the
// drawing offset (0x8000, 0x8000).
//
// The packet: the list padded to a quadword, ALPHA_1 = (Cs - Cd) x As + Cd
// by A+D, PRIM (the primitive type with 0x80 for an opaque colour, alpha
// 0x80, else alpha blending 0x40) and RGBAQ by REGLIST, then the n XYZ2
// words by REGLIST, and the list padded again. The caller has a DIRECT
// transfer open.
#include <cstdint>

class DrawList;

struct LinePoint {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

// The area lines are drawn for, in pixels.
struct LineTarget {
    uint16_t width = 0, height = 0;
};

class LinePrimitive {
public:
    LinePrimitive();
    virtual ~LinePrimitive();
    // count vertices through points, each moved by offset in x and y; the
    // moved points are written back into the array, so drawing again moves
    // them again.
    virtual void DrawPolyline(const LineTarget& target, DrawList& list, int count, const LinePoint& offset,
                              LinePoint* points, uint32_t colour);

    uint32_t primType = 2;  // line strip
    uint32_t blendFlag = 0x40;

    // The XYZ2 word of a point for a target (exposed for tests).
    static uint64_t MapPoint(const LineTarget& target, float x, float y, float z);

protected:
    // Writes the set-up and returns where the n XYZ2 words go.
    uint8_t* BeginPacket(DrawList& list, int n, uint32_t colour);
    static void EndPacket(DrawList& list);
};

class LinePairPrimitive : public LinePrimitive {
public:
    LinePairPrimitive();
    // count segments from points[2i] to points[2i + 1], each moved by the
    // offset in x, y and z; the array is left as it was.
    virtual void DrawSegments(const LineTarget& target, DrawList& list, int count, const LinePoint& offset,
                              const LinePoint* points, uint32_t colour);
};
