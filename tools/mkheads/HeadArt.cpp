#include "tools/mkheads/HeadArt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace heads {

namespace {

constexpr int kMiddle = kHeadWidth / 2;

enum SkinIndex : uint8_t { kKey, kSkin, kShade, kLight, kLips, kEyeWhite, kIris, kBrow, kNose, kEar, kNeck };
enum HairIndex : uint8_t { kHairKey, kHairBase, kHairDark, kHairLight };

// A small generator of our own, so that the art is the same on every host.
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed * 2654435761u + 1u) {}
    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    int Below(int n) { return int(Next() % uint32_t(n)); }
};

uint32_t Hash(const std::string& text) {
    uint32_t h = 2166136261u;
    for (char c : text) h = (h ^ uint8_t(c)) * 16777619u;
    return h;
}

// Sets a pixel and its mirror across the middle column.
void Both(IndexPicture& p, int x, int y, uint8_t index) {
    if (y < 0 || y >= kHeadHeight) return;
    for (int xx : {x, kHeadWidth - 1 - x})
        if (xx >= 0 && xx < kHeadWidth) p.pixels[size_t(y) * kHeadWidth + size_t(xx)] = index;
}

// A rectangle on the right of the middle (x from the middle), mirrored.
void Rect(IndexPicture& p, int x0, int y0, int x1, int y1, uint8_t index) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) Both(p, kMiddle + x, y, index);
}

// An ellipse centred `dx` right of the middle, mirrored.
void Ellipse(IndexPicture& p, float dx, float cy, float rx, float ry, uint8_t index) {
    for (int y = int(cy - ry) - 1; y <= int(cy + ry) + 1; ++y)
        for (int x = 0; x < kMiddle; ++x) {
            const float u = (float(x) + 0.5f - dx) / rx, v = (float(y) + 0.5f - cy) / ry;
            if (u * u + v * v <= 1.0f) Both(p, kMiddle + x, y, index);
        }
}

Rgb Scale(Rgb c, float f) {
    auto s = [f](uint8_t v) { return uint8_t(std::clamp(int(std::lround(v * f)), 1, 255)); };
    return Rgb{s(c.r), s(c.g), s(c.b)};
}

Rgb Mix(Rgb a, Rgb b, float t) {
    auto m = [t](uint8_t x, uint8_t y) { return uint8_t(std::clamp(int(std::lround(x + (y - x) * t)), 1, 255)); };
    return Rgb{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

// The head's outline at row y: how far the hair reaches round from the
// middle of the back (the picture's edges).
int HairlineDepth(int y, int top, int back) { return y < top ? kMiddle : y < back ? 22 : 0; }

}  // namespace

IndexPicture TemplatePicture() {
    IndexPicture p;
    Rect(p, 0, 0, kMiddle, kHeadHeight, kSkin);
    // The sides darker towards the back, the cheekbones lighter, the ears
    // and the neck's shadow under the jaw.
    Rect(p, 44, 0, kMiddle, kHeadHeight, kShade);
    Ellipse(p, 14, 36, 6, 4, kLight);
    Ellipse(p, 34, 30, 4, 8, kEar);
    Rect(p, 0, 58, kMiddle, kHeadHeight, kNeck);
    return p;
}

IndexPicture FacePicture(int race, int face) {
    IndexPicture p;
    Noise n(uint32_t(race * 131 + face * 7 + 3));
    const int eyeY = 26 + n.Below(3), eyeX = 8 + n.Below(3), eyeW = 3 + n.Below(2);
    Ellipse(p, float(eyeX), float(eyeY), float(eyeW), 1.6f, kEyeWhite);
    Rect(p, eyeX - 1, eyeY - 1, eyeX + 1, eyeY + 2, kIris);
    // Brows: thickness and slope by the face.
    const int browY = eyeY - 4 - n.Below(2), thick = 1 + n.Below(2), slope = n.Below(3) - 1;
    for (int x = eyeX - eyeW - 1; x <= eyeX + eyeW + 1; ++x)
        for (int t = 0; t < thick; ++t) Both(p, kMiddle + x, browY + t + (x > eyeX ? slope : 0), kBrow);
    // Nose down the middle, the mouth below it.
    const int noseEnd = eyeY + 9 + n.Below(4), noseW = 1 + n.Below(2);
    Rect(p, 0, eyeY + 1, noseW, noseEnd, kNose);
    Rect(p, 0, noseEnd, noseW + 2, noseEnd + 1, kNose);
    const int mouthY = noseEnd + 5 + n.Below(3), mouthW = 5 + n.Below(4);
    Rect(p, 0, mouthY, mouthW, mouthY + 1 + n.Below(2), kLips);
    return p;
}

IndexPicture HairPicture(const std::string& texture, const std::string& base) {
    IndexPicture p;
    // Each texture its own cut: how low the hair comes over the brow (top),
    // down the back (back), and whether only a middle stripe is kept.
    int top = 14, back = 34;
    bool stripe = false, stubble = false;
    if (texture == "HAIR00") top = 11, back = 28;
    else if (texture == "HAIR01") top = 15, back = 40;
    else if (texture == "HAIR02") top = 17, back = 58;
    else if (texture == "HAIR03") top = 19, back = 46;
    else if (texture == "HAIR04") top = 12, back = 30, stubble = true;
    else if (texture == "HAIR06") top = 16, back = 44, stripe = true;
    Noise n(Hash(texture + base));
    for (int y = 0; y < kHeadHeight; ++y)
        for (int x = 0; x < kMiddle; ++x) {
            // x from the middle of the front; the back lies at the edges.
            const int depth = HairlineDepth(y, top, back);
            const bool inside = y < top || x >= kMiddle - depth;
            if (!inside || (stripe && x > 6 && x < kMiddle - 4)) continue;
            if (stubble && n.Below(3) != 0) continue;
            const int r = n.Below(8);
            Both(p, kMiddle + x, y, r == 0 ? kHairLight : r < 3 ? kHairDark : kHairBase);
        }
    return p;
}

IndexPicture FacialHairPicture(const std::string& name, const std::string& base) {
    IndexPicture p;
    Noise n(Hash(name + base));
    auto hair = [&](int x0, int y0, int x1, int y1, int sparse) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (sparse <= 1 || n.Below(sparse) == 0) Both(p, kMiddle + x, y, n.Below(4) == 0 ? kHairDark : kHairBase);
    };
    if (name == "BEARD") {
        hair(0, 44, 30, 58, 1);
        hair(24, 34, 32, 44, 1);
        // The lips stay clear.
        Rect(p, 0, 46, 9, 49, kHairKey);
    } else if (name == "GOATIE1") {
        hair(0, 50, 5, 58, 1);
    } else if (name == "GOATIE2") {
        hair(0, 50, 6, 58, 1);
        hair(0, 43, 9, 45, 1);
        hair(7, 43, 9, 52, 1);
    } else if (name == "MOUSTACHE") {
        hair(0, 42, 10, 45, 1);
    } else if (name == "STUBBLE") {
        hair(0, 42, 30, 58, 3);
    }
    return p;
}

Rgb SkinColour(int race, int tone) {
    static const Rgb kMiddleTone[9] = {{222, 178, 146}, {208, 160, 120}, {140, 96, 66},  {88, 56, 36},  {196, 148, 108},
                                       {228, 188, 148}, {232, 194, 160}, {172, 124, 86}, {198, 144, 100}};
    const Rgb m = kMiddleTone[race >= 0 && race < 9 ? race : 0];
    return tone == 0 ? Mix(m, Rgb{250, 232, 218}, 0.35f) : tone == 2 ? Scale(m, 0.8f) : m;
}

std::vector<Rgb> TemplatePalette(int race, int tone) {
    const Rgb skin = SkinColour(race, tone);
    std::vector<Rgb> p(kSkinColours, skin);
    p[kKey] = Rgb{0, 0, 0};
    p[kShade] = Scale(skin, 0.86f);
    p[kLight] = Mix(skin, Rgb{255, 240, 230}, 0.18f);
    p[kLips] = Mix(Scale(skin, 0.8f), Rgb{170, 70, 70}, 0.35f);
    p[kEyeWhite] = Rgb{236, 232, 226};
    p[kIris] = Rgb{70, 50, 36};
    p[kBrow] = Scale(skin, 0.45f);
    p[kNose] = Scale(skin, 0.88f);
    p[kEar] = Scale(skin, 0.92f);
    p[kNeck] = Scale(skin, 0.78f);
    return p;
}

std::vector<Rgb> FacePalette(int race, int tone, int face) {
    // Black keeps the template's colour: only the features' own colours
    // change with the face.
    const Rgb skin = SkinColour(race, tone);
    std::vector<Rgb> p(kSkinColours, Rgb{0, 0, 0});
    static const Rgb kIrises[4] = {{60, 90, 140}, {70, 110, 70}, {96, 62, 36}, {52, 36, 26}};
    p[kIris] = kIrises[(face + race) % 4];
    p[kLips] = Mix(Scale(skin, 0.78f), Rgb{160, 64, 64}, 0.25f + 0.05f * float(face % 4));
    p[kBrow] = Scale(skin, 0.35f + 0.04f * float(face % 3));
    return p;
}

std::vector<Rgb> HairPalette(const std::string& colour, int tone) {
    struct Named {
        const char* name;
        Rgb rgb;
    };
    static const Named kColours[] = {{"BLACK", {34, 28, 26}},   {"BROWN", {88, 58, 34}},  {"GINGER", {168, 86, 40}},
                                     {"GREY", {150, 148, 144}}, {"BLONDE", {214, 180, 112}}, {"BLEACH", {226, 212, 158}},
                                     {"LBROWN", {132, 96, 62}}};
    Rgb base{88, 58, 34};
    for (const Named& c : kColours)
        if (colour == c.name) base = c.rgb;
    // A darker skin shows a little through the roots.
    const float roots = tone == 2 ? 0.9f : 1.0f;
    return {Rgb{0, 0, 0}, Scale(base, roots), Scale(base, 0.7f * roots), Mix(base, Rgb{255, 250, 235}, 0.25f)};
}

IndexPicture ManagerPicture(int head, const std::string& kind) {
    if (kind == "BALD") return TemplatePicture();
    if (kind == "FACE") return FacePicture(0, head);
    if (kind == "RECEDED") return HairPicture("HAIR04", "BLACK");
    if (kind == "FULL") return HairPicture("HAIR01", "BLACK");
    return FacialHairPicture(kind, "BLACK");
}

std::vector<Rgb> ManagerPalette(int head) {
    // The template's colours with a face's features and the hair colour in
    // the hair layers' indices 1-3, which the template leaves to the skin.
    std::vector<Rgb> p = TemplatePalette(head % 3 == 2 ? 2 : 0, head % 2 + 1);
    const std::vector<Rgb> face = FacePalette(0, 1, head);
    for (size_t i = 0; i < p.size(); ++i)
        if (face[i].r != 0 || face[i].g != 0 || face[i].b != 0) p[i] = face[i];
    return p;
}

std::vector<uint8_t> IndexRgba(const IndexPicture& picture) {
    std::vector<uint8_t> rgba;
    rgba.reserve(picture.pixels.size() * 4);
    for (uint8_t i : picture.pixels) rgba.insert(rgba.end(), {i, i, i, 255});
    return rgba;
}

std::vector<uint8_t> ColourRgba(const IndexPicture& picture, const std::vector<Rgb>& palette) {
    std::vector<uint8_t> rgba;
    rgba.reserve(picture.pixels.size() * 4);
    for (uint8_t i : picture.pixels) {
        const Rgb c = i < palette.size() ? palette[i] : Rgb{0, 0, 0};
        rgba.insert(rgba.end(), {c.r, c.g, c.b, 255});
    }
    return rgba;
}

std::vector<uint8_t> StripRgba(const std::vector<Rgb>& palette) {
    std::vector<uint8_t> rgba;
    for (const Rgb& c : palette) rgba.insert(rgba.end(), {c.r, c.g, c.b, 255});
    return rgba;
}

}  // namespace heads
