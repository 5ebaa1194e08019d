// mkart: draws the sample disc's start-up pictures as PNG files, so that no
// binary art is kept in the source tree.
//   mkart intro|loading|features|flag|grass|cursor|particle|ball|ballsnow|ballband|ballbandsnow|flare|flarering|fog|clouds|linesmanflag N|rain0-3|bronze|silver|gold|platinum|envmap|glassbar|screenicon|replaypad|radarpitch|penalty|penaltybox out.png [CAPTION]
//   mkart overlay NAME out.png
//   mkart menuback SECTION out.png
// SECTION is a front-end section's word: Default, Exhibition, Competitions,
// Online, Options, CustomTeams or Records.
// A caption (the language's name on a language's pictures) is written across
// the picture in block capitals: letters, digits and spaces.
// The intro picture is three screens stacked one above the other (225, 265
// and 318 lines); the loading and features pictures fill a 640 x 512 screen;
// the flag and the cursor are small pictures of the language screen. Shapes
// have soft edges so that the display's line blend barely changes them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Png.h"
#include "tools/ToolArgs.h"

namespace {

struct Rgb {
    float r, g, b;
};

Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// 1 inside, 0 outside, with a soft rim of `soft` pixels.
float Cover(float distanceInside, float soft) {
    const float t = distanceInside / soft + 0.5f;
    return t < 0 ? 0 : t > 1 ? 1 : t * t * (3 - 2 * t);
}

class Canvas {
public:
    Canvas(uint32_t w, uint32_t h) : w_(w), h_(h), px_(size_t(w) * h, Rgb{0, 0, 0}), alpha_(size_t(w) * h, 1.0f) {}

    void Gradient(uint32_t y0, uint32_t y1, Rgb top, Rgb bottom) {
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = 0; x < w_; ++x) At(x, y) = Mix(top, bottom, float(y - y0) / float(y1 - y0));
    }
    void Disc(float cx, float cy, float radius, Rgb c, uint32_t y0, uint32_t y1) {
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = 0; x < w_; ++x) {
                const float d = radius - std::hypot(float(x) - cx, float(y) - cy);
                At(x, y) = Mix(At(x, y), c, Cover(d, 6));
            }
    }
    void Band(float x0, float y0, float x1, float y1, Rgb c, float soft) {
        for (uint32_t y = 0; y < h_; ++y)
            for (uint32_t x = 0; x < w_; ++x) {
                const float d = std::fmin(std::fmin(float(x) - x0, x1 - float(x)), std::fmin(float(y) - y0, y1 - float(y)));
                At(x, y) = Mix(At(x, y), c, Cover(d, soft));
            }
    }
    void Set(uint32_t x, uint32_t y, Rgb c, float alpha) {
        px_[size_t(y) * w_ + x] = c;
        alpha_[size_t(y) * w_ + x] = alpha;
    }
    void ClearOutsideDisc(float cx, float cy, float radius) {
        for (uint32_t y = 0; y < h_; ++y)
            for (uint32_t x = 0; x < w_; ++x)
                if (std::hypot(float(x) - cx, float(y) - cy) > radius) alpha_[size_t(y) * w_ + x] = 0;
    }
    // At most `levels` values a channel (so at most levels^3 colours, for a
    // paletted picture), with an ordered dither so that gradients stay smooth.
    void Posterise(int levels) {
        static const float kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
        const float steps = float(levels - 1);
        for (uint32_t y = 0; y < h_; ++y)
            for (uint32_t x = 0; x < w_; ++x) {
                const float threshold = (kBayer[y & 3][x & 3] + 0.5f) / 16.0f;
                auto snap = [&](float v) {
                    const float scaled = std::fmin(std::fmax(v, 0.0f), 1.0f) * steps;
                    const float base = std::floor(scaled);
                    return (base + (scaled - base > threshold ? 1.0f : 0.0f)) / steps;
                };
                Rgb& p = At(x, y);
                p = {snap(p.r), snap(p.g), snap(p.b)};
            }
    }
    bool Save(const char* path) const {
        std::vector<uint8_t> rgba(size_t(w_) * h_ * 4);
        for (size_t i = 0; i < px_.size(); ++i) {
            rgba[4 * i] = Byte(px_[i].r);
            rgba[4 * i + 1] = Byte(px_[i].g);
            rgba[4 * i + 2] = Byte(px_[i].b);
            rgba[4 * i + 3] = Byte(alpha_[i]);
        }
        std::string error;
        if (platform::WritePngRgba(path, rgba.data(), w_, h_, &error)) return true;
        std::fprintf(stderr, "mkart: %s\n", error.c_str());
        return false;
    }

    // Block capitals, 5 x 7 cells of `cell` pixels, centred on x = cx with
    // their top at y0. Other characters are spaces.
    void Caption(const std::string& text, float cx, uint32_t y0, uint32_t cell, Rgb c) {
        const uint32_t advance = 6 * cell;
        const float width = float(text.size() * advance) - float(cell);
        const float x0 = cx - width / 2;
        for (size_t i = 0; i < text.size(); ++i) {
            const char* const* glyph = Glyph(text[i]);
            if (glyph == nullptr) continue;
            for (uint32_t row = 0; row < 7; ++row)
                for (uint32_t col = 0; col < 5; ++col) {
                    if (glyph[row][col] != '#') continue;
                    const float gx = x0 + float(i * advance + col * cell);
                    for (uint32_t y = y0 + row * cell; y < y0 + (row + 1) * cell && y < h_; ++y)
                        for (uint32_t x = 0; x < cell; ++x) {
                            const float px = gx + float(x);
                            if (px >= 0 && px < float(w_)) At(uint32_t(px), y) = c;
                        }
                }
        }
    }

private:
    static const char* const* Glyph(char ch) {
        static const char* const kLetters[26][7] = {
            {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"},  // A
            {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."},
            {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."},
            {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."},
            {"#####", "#....", "#....", "####.", "#....", "#....", "#####"},
            {"#####", "#....", "#....", "####.", "#....", "#....", "#...."},
            {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"},
            {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"},
            {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."},
            {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."},
            {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"},
            {"#....", "#....", "#....", "#....", "#....", "#....", "#####"},
            {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"},
            {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"},
            {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."},
            {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."},
            {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"},
            {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"},
            {".####", "#....", "#....", ".###.", "....#", "....#", "####."},
            {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."},
            {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."},
            {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."},
            {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."},
            {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"},
            {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."},
            {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"},  // Z
        };
        static const char* const kDigits[10][7] = {
            {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."},  // 0
            {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."},
            {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"},
            {"####.", "....#", "....#", ".###.", "....#", "....#", "####."},
            {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."},
            {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."},
            {".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."},
            {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."},
            {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."},
            {".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."},  // 9
        };
        if (ch >= 'a' && ch <= 'z') return kLetters[ch - 'a'];
        if (ch >= 'A' && ch <= 'Z') return kLetters[ch - 'A'];
        if (ch >= '0' && ch <= '9') return kDigits[ch - '0'];
        return nullptr;
    }
    static uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround((v < 0 ? 0 : v > 1 ? 1 : v) * 255)); }
    Rgb& At(uint32_t x, uint32_t y) { return px_[size_t(y) * w_ + x]; }

public:
    Rgb Pixel(uint32_t x, uint32_t y) const { return px_[size_t(y) * w_ + x]; }

private:
    uint32_t w_, h_;
    std::vector<Rgb> px_;
    std::vector<float> alpha_;
};

const Rgb kGrass{0.10f, 0.45f, 0.18f}, kNight{0.02f, 0.04f, 0.12f}, kWhite{0.95f, 0.95f, 0.92f};
const Rgb kGold{0.95f, 0.75f, 0.20f}, kRed{0.80f, 0.12f, 0.15f}, kBlue{0.10f, 0.25f, 0.70f};

Canvas Intro() {
    // Three screens: the studio's sign, the publisher's sign, the game's title.
    const uint32_t heights[3] = {225, 265, 318};
    Canvas c(640, 808);
    uint32_t y = 0;
    const Rgb tops[3] = {kNight, {0.15f, 0.02f, 0.05f}, kGrass};
    const Rgb marks[3] = {kGold, kWhite, kWhite};
    for (int i = 0; i < 3; ++i) {
        c.Gradient(y, y + heights[i], tops[i], Mix(tops[i], kWhite, 0.25f));
        c.Disc(320, y + heights[i] / 2.0f, heights[i] * 0.3f, marks[i], y, y + heights[i]);
        c.Disc(320, y + heights[i] / 2.0f, heights[i] * 0.12f, tops[i], y, y + heights[i]);
        y += heights[i];
    }
    return c;
}

Canvas Screen(Rgb top, Rgb bottom, Rgb accent) {
    Canvas c(640, 512);
    c.Gradient(0, 512, top, bottom);
    c.Band(40, 380, 600, 420, accent, 8);       // a bar across the foot of the screen
    c.Disc(320, 200, 110, kWhite, 0, 512);      // a ball
    c.Disc(320, 200, 40, Mix(kWhite, accent, 0.6f), 0, 512);
    return c;
}

Canvas Flag() {
    Canvas c(64, 40);
    c.Gradient(0, 40, kRed, kRed);
    c.Band(0, 13, 64, 27, kWhite, 1);
    c.Band(24, 0, 40, 40, kBlue, 1);
    return c;
}

// A linesman's flag cloth, one of six invented patterns (the cloth tints it
// with its own yellow): plain, halves, checks, stripes, a cross, quarters.
Canvas LinesmanFlag(int pattern) {
    Canvas c(32, 32);
    c.Gradient(0, 32, kWhite, kWhite);
    switch (pattern) {
        case 1:
            for (uint32_t y = 0; y < 32; ++y)
                for (uint32_t x = 0; x < 32; ++x)
                    if (x > y) c.Set(x, y, kRed, 1.0f);
            break;
        case 2:
            for (uint32_t y = 0; y < 32; ++y)
                for (uint32_t x = 0; x < 32; ++x)
                    if ((x / 8 + y / 8) % 2 != 0) c.Set(x, y, kRed, 1.0f);
            break;
        case 3:
            for (float y = 4; y < 32; y += 8) c.Band(0, y, 32, y + 4, kRed, 1);
            break;
        case 4:
            c.Band(12, 0, 20, 32, kRed, 1);
            c.Band(0, 12, 32, 20, kRed, 1);
            break;
        case 5:
            c.Band(0, 0, 16, 16, kRed, 1);
            c.Band(16, 16, 32, 32, kRed, 1);
            break;
        default:
            break;
    }
    return c;
}

// The pitch's grass layers' texture: blades of several greens, solid
// where a blade stands and thin between them, the same on every host.
Canvas Grass() {
    Canvas c(32, 32);
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return float((seed >> 16) & 0x7fff) / 32767.0f;
    };
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            const float shade = next();
            const bool blade = next() < 0.45f;
            c.Set(x, y, Mix(kGrass, Mix(kGrass, kWhite, 0.35f), shade), blade ? 1.0f : 0.15f);
        }
    return c;
}

Canvas Cursor() {
    Canvas c(32, 32);
    c.Gradient(0, 32, kGold, kGold);
    c.Band(4, 4, 28, 28, kNight, 1);
    c.ClearOutsideDisc(16, 16, 15);
    return c;
}

// The particles' sprite: a white disc fading out to its rim.
Canvas Particle() {
    Canvas c(32, 32);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            const float dx = (float(x) + 0.5f - 16.0f) / 16.0f, dy = (float(y) + 0.5f - 16.0f) / 16.0f;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float a = d >= 1.0f ? 0.0f : (1.0f - d) * (1.0f - d);
            c.Set(x, y, kWhite, a);
        }
    return c;
}

// The overlay sprites' textures: small marks drawn white (the sprite's
// colour tints them) on a clear ground, by name. Sizes are powers of two.
float Smooth(float d) { return d < -0.5f ? 0.0f : d > 0.5f ? 1.0f : d + 0.5f; }

// Coverage of a shape at (x, y) in a unit square, from its signed distance
// in pixels of a `size` picture (positive inside).
using Shape = float (*)(float x, float y);

float DiscShape(float x, float y) { return 0.45f - std::hypot(x - 0.5f, y - 0.5f); }
float RingShape(float x, float y) { return 0.08f - std::fabs(std::hypot(x - 0.5f, y - 0.5f) - 0.34f); }
// A ring broken in four places, so that its turn shows on the ground; the
// thick one marks the player on the ball.
float GappedRing(float x, float y, float thickness) {
    const float dx = x - 0.5f, dy = y - 0.5f;
    const float ring = thickness - std::fabs(std::hypot(dx, dy) - 0.38f);
    const float gap = std::fabs(dx * dy) * 2.0f / std::fmax(dx * dx + dy * dy, 1e-6f) - 0.3f;
    return std::fmin(ring, gap);
}
float MarkerRing(float x, float y) { return GappedRing(x, y, 0.06f); }
float BallMarkerRing(float x, float y) { return GappedRing(x, y, 0.1f); }
float SquareShape(float x, float y) { return 0.3f - std::fmax(std::fabs(x - 0.5f), std::fabs(y - 0.5f)); }
float SquareOutline(float x, float y) { return 0.07f - std::fabs(SquareShape(x, y) - 0.08f); }
float CrossShape(float x, float y) {
    const float u = (x - 0.5f + y - 0.5f) * 0.7071f, v = (x - 0.5f - (y - 0.5f)) * 0.7071f;
    const float bar1 = std::fmin(0.07f - std::fabs(u), 0.32f - std::fabs(v));
    const float bar2 = std::fmin(0.07f - std::fabs(v), 0.32f - std::fabs(u));
    return std::fmax(bar1, bar2);
}
// A triangle pointing down (a marker over a head) or up (an icon).
float DownTriangle(float x, float y) {
    const float top = y - 0.15f, side = 0.5f * (0.85f - y) - std::fabs(x - 0.5f) * 0.9f;
    return std::fmin(top, std::fmin(side, 0.85f - y));
}
float UpTriangle(float x, float y) { return DownTriangle(x, 1.0f - y); }
float TriangleOutline(float x, float y) { return 0.06f - std::fabs(UpTriangle(x, y) - 0.07f); }
float ArrowShape(float x, float y) {
    const float head = std::fmin(x - 0.5f, 0.45f - std::fabs(y - 0.5f) - (x - 0.5f));
    const float shaft = std::fmin(std::fmin(x - 0.1f, 0.55f - x), 0.12f - std::fabs(y - 0.5f));
    return std::fmax(head, shaft);
}
float BandShape(float, float y) { return 0.3f - std::fabs(y - 0.5f); }

Canvas OverlayShape(uint32_t w, uint32_t h, Shape shape, Rgb colour, float softness) {
    Canvas c(w, h);
    const float size = float(std::max(w, h));
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const float u = (float(x) + 0.5f) / float(w), v = (float(y) + 0.5f) / float(h);
            c.Set(x, y, colour, Smooth(shape(u, v) * size / softness));
        }
    return c;
}

bool Overlay(const std::string& name, const char* out) {
    struct Entry {
        const char* name;
        uint32_t w, h;
        Shape shape;
        Rgb colour;
        float softness;
    };
    const Rgb kShadow{0.0f, 0.0f, 0.0f}, kBrown{0.35f, 0.25f, 0.12f};
    static const Entry kEntries[] = {
        {"PlayerMarker", 64, 64, BallMarkerRing, kWhite, 1},
        {"PlayerMarker2", 64, 64, MarkerRing, kWhite, 1},
        {"PlayerMarkercz", 32, 32, RingShape, kWhite, 1},
        {"iconpass_cross", 32, 32, CrossShape, kWhite, 1},
        {"iconpass_circle", 32, 32, RingShape, kWhite, 1},
        {"iconpass_square", 32, 32, SquareOutline, kWhite, 1},
        {"iconpass_triangle", 32, 32, TriangleOutline, kWhite, 1},
        {"iconpass_background", 32, 32, DiscShape, kNight, 1},
        {"radarplayer1", 16, 16, DiscShape, kRed, 1},
        {"radarplayer2", 16, 16, DiscShape, kBlue, 1},
        {"radarball", 16, 16, DiscShape, kWhite, 1},
        {"offscreen", 32, 32, ArrowShape, kWhite, 1},
        {"ballshadow", 32, 32, DiscShape, kShadow, 8},
        {"arrow", 32, 32, ArrowShape, kWhite, 1},
        {"arrowcol", 32, 32, ArrowShape, kGold, 1},
        {"zonaliconpass_cross", 32, 32, CrossShape, kGold, 1},
        {"zonaliconpass_circle", 32, 32, RingShape, kGold, 1},
        {"zonaliconpass_square", 32, 32, SquareOutline, kGold, 1},
        {"zonaliconpass_triangle", 32, 32, TriangleOutline, kGold, 1},
        {"zonaliconpass_background", 32, 32, DiscShape, kBlue, 1},
        {"ball_target", 32, 32, RingShape, kGold, 1},
        {"offsideline", 64, 8, BandShape, kWhite, 1},
        {"skid", 32, 16, BandShape, kBrown, 4},
    };
    for (const Entry& e : kEntries)
        if (name == e.name) return OverlayShape(e.w, e.h, e.shape, e.colour, e.softness).Save(out);
    std::fprintf(stderr, "mkart: unknown overlay %s\n", name.c_str());
    return false;
}

// The match ball's texture, wrapped round the sphere by longitude (across)
// and latitude (down): white panels with dark patches, so that its turn
// shows. The winter ball is orange with the same patches. A league's own
// ball (the language-3 editions') carries a band of its colour round its
// middle, between the patches.
Canvas Ball(const Rgb& base, const Rgb* band = nullptr) {
    Canvas c(64, 32);
    const float kPi = 3.14159265f;
    // Patch centres: the twelve corners of an icosahedron's faces' duals,
    // enough to read the spin from any side.
    const float kCentres[12][3] = {{0, 1, 1.618f},  {0, -1, 1.618f},  {0, 1, -1.618f},  {0, -1, -1.618f},
                                   {1, 1.618f, 0},  {-1, 1.618f, 0},  {1, -1.618f, 0},  {-1, -1.618f, 0},
                                   {1.618f, 0, 1},  {-1.618f, 0, 1},  {1.618f, 0, -1},  {-1.618f, 0, -1}};
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            const float lon = (float(x) + 0.5f) / 64.0f * 2.0f * kPi, lat = (float(y) + 0.5f) / 32.0f * kPi;
            const float p[3] = {std::sin(lat) * std::cos(lon), std::cos(lat), std::sin(lat) * std::sin(lon)};
            float best = -1.0f;
            for (const auto& q : kCentres) {
                const float l = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
                best = std::fmax(best, (p[0] * q[0] + p[1] * q[1] + p[2] * q[2]) / l);
            }
            const bool banded = band != nullptr && std::fabs(p[1]) < 0.18f && best <= 0.95f;
            c.Set(x, y, best > 0.95f ? kNight : banded ? *band : base, 1.0f);
        }
    return c;
}

// The lens flares' glow: a warm white core, a soft halo and a faint
// four-pointed star, so that a floodlight reads as a light, not a disc.
Canvas FlareGlow() {
    Canvas c(32, 32);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            const float dx = (float(x) + 0.5f - 16.0f) / 16.0f, dy = (float(y) + 0.5f - 16.0f) / 16.0f;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float halo = d >= 1.0f ? 0.0f : (1.0f - d) * (1.0f - d);
            const float star = std::max(0.0f, 1.0f - 8.0f * std::fabs(dx)) * std::max(0.0f, 1.0f - d) +
                               std::max(0.0f, 1.0f - 8.0f * std::fabs(dy)) * std::max(0.0f, 1.0f - d);
            c.Set(x, y, kWhite, std::min(1.0f, halo + 0.5f * star));
        }
    return c;
}

// A stadium's fog: a pale grey whose lightness drifts a little in soft
// blobs (the overlay samples it nearest-neighbour over the screen).
Canvas Fog() {
    Canvas c(64, 64);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            const float fx = float(x) / 64.0f * 6.2831853f, fy = float(y) / 64.0f * 6.2831853f;
            const float v = 0.5f + 0.25f * std::sin(fx * 2.0f + std::cos(fy)) * std::cos(fy * 3.0f + 0.5f * std::sin(fx));
            const float l = 0.70f + 0.08f * v;
            c.Set(x, y, {l, l + 0.01f, l + 0.03f}, 1.0f);
        }
    return c;
}

// The rain over the pitch, light (0) to heavy (3): thin pale streaks on a
// clear ground, slanting a little, more and longer as the rain grows. The
// streaks' places come from a fixed sequence, so the pictures never change.
Canvas Rain(int heaviness) {
    Canvas c(32, 64);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 32; ++x) c.Set(x, y, kWhite, 0.0f);
    const int streaks = 5 + 5 * heaviness;
    const float length = 10.0f + 4.0f * float(heaviness);
    uint32_t seed = 12345u;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    for (int i = 0; i < streaks; ++i) {
        const float x0 = next() * 32.0f, y0 = next() * 64.0f;
        const float strength = 0.55f + 0.45f * next();
        for (int k = 0; k < int(length); ++k) {
            const float t = float(k) / length;
            const uint32_t x = uint32_t(x0 + 1.5f * t) % 32u, y = uint32_t(y0 + float(k)) % 64u;
            // Brightest at the head, fading up the tail.
            c.Set(x, y, kWhite, strength * (0.35f + 0.65f * t));
        }
    }
    return c;
}

// The shadows of passing clouds: dark soft patches on a clear ground,
// wrapping at the edges so that the layer tiles.
Canvas CloudLayer() {
    Canvas c(64, 64);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            const float fx = float(x) / 64.0f * 6.2831853f, fy = float(y) / 64.0f * 6.2831853f;
            const float v = std::sin(fx) * std::cos(fy * 2.0f) + 0.6f * std::sin(fx * 3.0f + fy);
            c.Set(x, y, {0.1f, 0.1f, 0.12f}, std::clamp(v * 0.5f, 0.0f, 0.6f));
        }
    return c;
}

// The lens flares' ghosts: a thin bright ring with a faint inside.
Canvas FlareRing() {
    Canvas c(32, 32);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            const float dx = (float(x) + 0.5f - 16.0f) / 16.0f, dy = (float(y) + 0.5f - 16.0f) / 16.0f;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float ring = std::max(0.0f, 1.0f - std::fabs(d - 0.8f) * 8.0f);
            c.Set(x, y, kWhite, d >= 1.0f ? 0.0f : std::min(1.0f, ring + 0.15f * d));
        }
    return c;
}

// A trophy's metal: a brushed tone with a bright band across it, so that the
// first pass of a reflective trophy reads as polished metal.
Canvas Metal(Rgb tone) {
    Canvas c(32, 32);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            const float band = std::max(0.0f, 1.0f - std::fabs(float(x) - float(y) * 0.5f - 8.0f) / 6.0f);
            const float brush = 0.9f + 0.1f * float((x * 7 + y * 3) % 5) / 4.0f;
            c.Set(x, y, Mix(Mix(tone, {0.0f, 0.0f, 0.0f}, 1.0f - brush), kWhite, 0.5f * band), 1.0f);
        }
    return c;
}

// The trophies' environment: a sky over a horizon and a dark floor, as a
// sphere map.
Canvas EnvironmentMap() {
    Canvas c(32, 32);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            const float t = float(y) / 31.0f;
            const Rgb sky = Mix(kWhite, kBlue, t * 1.6f > 1.0f ? 1.0f : t * 1.6f);
            c.Set(x, y, t < 0.55f ? sky : Mix(kNight, kGrass, (t - 0.55f) * 1.5f), 1.0f);
        }
    return c;
}

// A front-end section's background, stretched over the screen behind the
// menus: the section's colour fading to night over a pitch's halfway line
// and centre circle. Small and paletted: the menus' picture memory is shared.
bool MenuBackground(const std::string& section, Canvas& c) {
    static const struct {
        const char* word;
        Rgb tint;
    } kSections[] = {
        {"Default", kBlue},
        {"Exhibition", kGrass},
        {"Competitions", kGold},
        {"Online", {0.10f, 0.55f, 0.60f}},
        {"Options", {0.45f, 0.47f, 0.52f}},
        {"CustomTeams", kRed},
        {"Records", {0.45f, 0.20f, 0.60f}},
    };
    for (const auto& s : kSections) {
        if (section != s.word) continue;
        c.Gradient(0, 128, s.tint, kNight);
        const Rgb line = Mix(s.tint, kWhite, 0.35f);
        c.Band(62, 0, 66, 128, line, 1);
        c.Disc(64, 64, 30, line, 0, 128);
        c.Disc(64, 64, 27, Mix(s.tint, kNight, 0.5f), 0, 128);
        c.Band(0, 0, 128, 12, Mix(s.tint, kWhite, 0.15f), 2);
        c.Posterise(6);
        return true;
    }
    return false;
}

// The top bar's glass: a pale strip, clearer towards its foot, with a bright
// edge along its top.
Canvas GlassBar() {
    Canvas c(128, 16);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 128; ++x) {
            const float t = float(y) / 15.0f;
            c.Set(x, y, y == 0 ? kWhite : Mix(kWhite, kBlue, 0.3f), y == 0 ? 0.9f : 0.55f - 0.35f * t);
        }
    return c;
}

// The instant replay's pad legend (256 x 128): the top 51 rows the face
// buttons' row (circle, square, cross, triangle on dark keys, drawn at the
// right of the screen), rows 52 to 127 the pad's left side (the shoulder
// button, the direction pad and the two sticks), over a translucent dark
// plate; everything outside the plates is clear.
Canvas ReplayPad() {
    Canvas c(256, 128);
    const Rgb plate{0.06f, 0.08f, 0.16f}, key{0.18f, 0.20f, 0.28f}, rim{0.55f, 0.58f, 0.66f};
    for (uint32_t y = 0; y < 128; ++y)
        for (uint32_t x = 0; x < 256; ++x) c.Set(x, y, plate, 0.0f);
    c.Band(2, 2, 254, 49, plate, 2);
    c.Band(2, 54, 254, 126, plate, 2);
    for (uint32_t y = 0; y < 128; ++y)
        for (uint32_t x = 0; x < 256; ++x) {
            const bool inside = (x >= 2 && x < 254) && ((y >= 2 && y < 49) || (y >= 54 && y < 126));
            c.Set(x, y, c.Pixel(x, y), inside ? 0.8f : 0.0f);
        }
    // The face buttons, each on a key of its own.
    const Rgb marks[4] = {{0.90f, 0.25f, 0.30f}, {0.90f, 0.45f, 0.75f}, {0.35f, 0.55f, 0.95f}, {0.25f, 0.80f, 0.55f}};
    for (int i = 0; i < 4; ++i) {
        const float cx = 36.0f + 61.0f * float(i);
        c.Disc(cx, 25, 17, rim, 0, 51);
        c.Disc(cx, 25, 15, key, 0, 51);
        c.Disc(cx, 25, 9, marks[i], 0, 51);
        c.Disc(cx, 25, 6, key, 0, 51);
    }
    // The left side: shoulder button, direction pad, two sticks.
    c.Band(12, 60, 60, 72, rim, 1.5f);
    c.Band(70, 80, 118, 92, key, 1.5f);
    c.Band(88, 62, 100, 110, key, 1.5f);
    c.Disc(160, 90, 20, rim, 54, 128);
    c.Disc(160, 90, 14, key, 54, 128);
    c.Disc(220, 90, 20, rim, 54, 128);
    c.Disc(220, 90, 14, key, 54, 128);
    c.Caption("L1", 36, 100, 2, kWhite);
    // Paletted on the disc (a 32-bit picture would not fit a half of the
    // streaming ring): six levels a channel and two alphas stay within 256
    // colours.
    c.Posterise(6);
    return c;
}

// The screen icon: a ball on a clear ground.
Canvas ScreenIcon() {
    Canvas c(32, 32);
    c.Gradient(0, 32, kWhite, kWhite);
    c.Disc(16, 16, 7, kNight, 0, 32);
    c.ClearOutsideDisc(16, 16, 15);
    return c;
}

// The stadium screen's pictures (128 x 64, the screen's own size): its
// frame, the dark background the match information is written on, and the
// goal picture that flashes after a goal (a ball in a net of bright bands).
bool Scoreboard(const std::string& name, Canvas& c) {
    const Rgb edge{0.55f, 0.56f, 0.60f}, deep{0.03f, 0.05f, 0.10f};
    if (name == "frame") {
        c.Gradient(0, 64, edge, {0.30f, 0.31f, 0.34f});
        c.Band(4, 4, 124, 60, deep, 1.5f);
        c.Disc(64, 32, 12, {0.15f, 0.25f, 0.55f}, 0, 64);
    } else if (name == "background") {
        c.Gradient(0, 64, {0.05f, 0.08f, 0.16f}, deep);
        c.Band(0, 30, 128, 34, {0.10f, 0.14f, 0.26f}, 1.0f);
    } else if (name == "goal") {
        c.Gradient(0, 64, kGold, kRed);
        for (int i = 0; i < 8; ++i) c.Band(float(i * 16), 0, float(i * 16 + 2), 64, kWhite, 0.8f);
        c.Band(0, 20, 128, 22, kWhite, 0.8f);
        c.Band(0, 42, 128, 44, kWhite, 0.8f);
        c.Disc(64, 32, 14, kWhite, 0, 64);
        c.Disc(64, 32, 6, kNight, 0, 64);
    } else {
        return false;
    }
    return true;
}

// The radar's pitch (128 x 128, stretched to the radar's 128 x 99 on
// screen): grass with the lines of a pitch lying across, goals left and
// right; the dots are drawn over it.
Canvas RadarPitch() {
    Canvas c(128, 128);
    const Rgb line = Mix(kGrass, kWhite, 0.8f);
    c.Gradient(0, 128, Mix(kGrass, kWhite, 0.1f), kGrass);
    for (int i = 0; i < 8; ++i)
        if (i % 2 == 0) c.Band(float(4 + i * 15), 4, float(4 + (i + 1) * 15), 124, Mix(kGrass, kNight, 0.25f), 0.5f);
    // The touch and goal lines, then the areas over the halfway line.
    auto frame = [&](float x0, float y0, float x1, float y1) {
        c.Band(x0, y0, x1, y0 + 2, line, 0.5f);
        c.Band(x0, y1 - 2, x1, y1, line, 0.5f);
        c.Band(x0, y0, x0 + 2, y1, line, 0.5f);
        c.Band(x1 - 2, y0, x1, y1, line, 0.5f);
    };
    frame(3, 3, 125, 125);
    c.Band(63, 3, 65, 125, line, 0.5f);
    frame(3, 36, 22, 92);
    frame(106, 36, 125, 92);
    c.Disc(64, 64, 4, line, 0, 128);
    c.Posterise(6);
    return c;
}

// The penalty's two pictures: the ball on its spot, and the goal mouth
// seen from the spot (posts, bar and net).
Canvas PenaltySpot() {
    Canvas c(64, 64);
    c.Gradient(0, 64, kGrass, Mix(kGrass, kNight, 0.3f));
    c.Disc(32, 40, 6, kWhite, 0, 64);
    c.Disc(32, 26, 14, kWhite, 0, 64);
    c.Disc(32, 26, 5, kNight, 0, 64);
    c.Posterise(6);
    return c;
}

Canvas PenaltyBox() {
    Canvas c(64, 32);
    c.Gradient(0, 32, Mix(kNight, kWhite, 0.2f), kGrass);
    for (int i = 1; i < 8; ++i) c.Band(float(i * 8), 4, float(i * 8 + 1), 30, Mix(kWhite, kNight, 0.4f), 0.5f);
    for (int i = 1; i < 4; ++i) c.Band(4, float(4 + i * 7), 60, float(5 + i * 7), Mix(kWhite, kNight, 0.4f), 0.5f);
    c.Band(2, 2, 62, 5, kWhite, 0.5f);
    c.Band(2, 2, 5, 31, kWhite, 0.5f);
    c.Band(59, 2, 62, 31, kWhite, 0.5f);
    c.Posterise(6);
    return c;
}

}  // namespace

// One job of the command line (tools::RunJobs).
static int RunJob(int argc, char** argv) {
    static const char kUsage[] =
        "usage: mkart intro|loading|features|flag|grass|cursor|particle|ball|ballsnow|ballband|ballbandsnow|flare|flarering|fog|clouds|linesmanflag N|rain0-3|bronze|silver|gold|platinum|envmap|glassbar|screenicon|replaypad|radarpitch|penalty|penaltybox out.png [CAPTION]\n"
        "       mkart overlay NAME out.png\n"
        "       mkart menuback SECTION out.png\n"
        "       mkart scoreboard frame|background|goal out.png\n"
        "       mkart JOB --then JOB ...   several of the jobs above in one run\n"
        "       mkart --help\n";
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    if (argc != 3 && argc != 4) return tools::BadUsage(kUsage, 2);
    const std::string kind = argv[1];
    if (kind == "overlay") return argc == 4 && Overlay(argv[2], argv[3]) ? 0 : argc == 4 ? 1 : 2;
    if (kind == "scoreboard") {
        if (argc != 4) return tools::BadUsage(kUsage, 2);
        Canvas c(128, 64);
        if (!Scoreboard(argv[2], c)) {
            std::fprintf(stderr, "mkart: no screen picture %s\n", argv[2]);
            return 1;
        }
        return c.Save(argv[3]) ? 0 : 1;
    }
    if (kind == "menuback") {
        if (argc != 4) return tools::BadUsage(kUsage, 2);
        Canvas c(128, 128);
        if (!MenuBackground(argv[2], c)) {
            std::fprintf(stderr, "mkart: no background for the section %s\n", argv[2]);
            return 1;
        }
        return c.Save(argv[3]) ? 0 : 1;
    }
    if (kind == "glassbar") return GlassBar().Save(argv[2]) ? 0 : 1;
    if (kind == "screenicon") return ScreenIcon().Save(argv[2]) ? 0 : 1;
    if (kind == "replaypad") return ReplayPad().Save(argv[2]) ? 0 : 1;
    if (kind == "radarpitch") return RadarPitch().Save(argv[2]) ? 0 : 1;
    if (kind == "penalty") return PenaltySpot().Save(argv[2]) ? 0 : 1;
    if (kind == "penaltybox") return PenaltyBox().Save(argv[2]) ? 0 : 1;
    const std::string caption = argc == 4 ? argv[3] : "";
    if (kind == "intro") {
        Canvas c = Intro();
        // On the last screen, the game's title, below its mark.
        if (!caption.empty()) c.Caption(caption, 320, 490 + 270, 5, kWhite);
        return c.Save(argv[2]) ? 0 : 1;
    }
    if (kind == "loading" || kind == "features") {
        Canvas c = kind == "loading" ? Screen(kNight, kBlue, kGold) : Screen(kGrass, kNight, kRed);
        if (!caption.empty()) c.Caption(caption, 320, 330, 5, kWhite);
        return c.Save(argv[2]) ? 0 : 1;
    }
    if (kind == "flag") return Flag().Save(argv[2]) ? 0 : 1;
    if (kind == "linesmanflag") {
        const int pattern = caption.empty() ? 0 : caption[0] - '0';
        if (pattern < 0 || pattern > 5) return 2;
        return LinesmanFlag(pattern).Save(argv[2]) ? 0 : 1;
    }
    if (kind == "grass") return Grass().Save(argv[2]) ? 0 : 1;
    if (kind == "cursor") return Cursor().Save(argv[2]) ? 0 : 1;
    if (kind == "particle") return Particle().Save(argv[2]) ? 0 : 1;
    if (kind == "fog") return Fog().Save(argv[2]) ? 0 : 1;
    if (kind == "clouds") return CloudLayer().Save(argv[2]) ? 0 : 1;
    if (kind.size() == 5 && kind.compare(0, 4, "rain") == 0 && kind[4] >= '0' && kind[4] <= '3')
        return Rain(kind[4] - '0').Save(argv[2]) ? 0 : 1;
    if (kind == "ball") return Ball(kWhite).Save(argv[2]) ? 0 : 1;
    if (kind == "ballsnow") return Ball({0.95f, 0.45f, 0.08f}).Save(argv[2]) ? 0 : 1;
    if (kind == "ballband" || kind == "ballbandsnow") {
        const Rgb band{0.8f, 0.1f, 0.12f};
        const Rgb base = kind == "ballband" ? kWhite : Rgb{0.95f, 0.85f, 0.1f};
        return Ball(base, &band).Save(argv[2]) ? 0 : 1;
    }
    if (kind == "flare") return FlareGlow().Save(argv[2]) ? 0 : 1;
    if (kind == "flarering") return FlareRing().Save(argv[2]) ? 0 : 1;
    if (kind == "bronze") return Metal({0.70f, 0.42f, 0.20f}).Save(argv[2]) ? 0 : 1;
    if (kind == "silver") return Metal({0.75f, 0.76f, 0.78f}).Save(argv[2]) ? 0 : 1;
    if (kind == "gold") return Metal(kGold).Save(argv[2]) ? 0 : 1;
    if (kind == "platinum") return Metal({0.85f, 0.88f, 0.92f}).Save(argv[2]) ? 0 : 1;
    if (kind == "envmap") return EnvironmentMap().Save(argv[2]) ? 0 : 1;
    std::fprintf(stderr, "mkart: unknown picture %s\n", argv[1]);
    return 2;
}

int main(int argc, char** argv) { return tools::RunJobs(argc, argv, RunJob); }
