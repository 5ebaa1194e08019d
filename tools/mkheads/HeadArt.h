#pragma once
// The generic heads' invented art: index pictures whose pixels are colour
// indices (drawn as the red channel of a PNG, for `mkbmp --indexed`) and the
// palettes that colour them by skin tone and hair colour (strips of
// swatches, for `mkact --strip`).
//
// Every picture is kHeadWidth x kHeadHeight, an unwrapped head seen from the
// front at its middle column: x runs round the head (the back at both edges),
// y from the crown down to the neck. Pictures are symmetric, so the game's
// mirroring of the right half onto the left changes nothing.
//
// Index layout shared by the template and the faces (kSkinColours each, so
// that a face lays over the template without merging colour tables): 0 black
// (transparent in a layer), 1 skin, 2 shade, 3 highlight, 4 lips, 5 eye
// white, 6 iris, 7 brows, 8 nose, 9 ears, 10 neck. Hair and facial hair
// pictures have kHairColours of their own: 0 black (transparent), 1 base,
// 2 dark, 3 light.
#include <cstdint>
#include <string>
#include <vector>

namespace heads {

constexpr int kHeadWidth = 128;
constexpr int kHeadHeight = 64;
constexpr int kSkinColours = 16;
constexpr int kHairColours = 4;

struct Rgb {
    uint8_t r, g, b;
};

// Indices, rows top down.
struct IndexPicture {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(size_t(kHeadWidth) * kHeadHeight, 0);
    uint8_t At(int x, int y) const { return pixels[size_t(y) * kHeadWidth + size_t(x)]; }
};

IndexPicture TemplatePicture();
// Face number `face` of a race (eyes, brows, nose and mouth; the rest 0).
IndexPicture FacePicture(int race, int face);
// A hair texture ("HAIR00" ...) drawn for a base colour's index picture.
IndexPicture HairPicture(const std::string& texture, const std::string& base);
// A facial-hair layer by its name ("BEARD" ...).
IndexPicture FacialHairPicture(const std::string& name, const std::string& base);

// The skin of a race in a tone (0-2), and the template's and a face's
// palettes: a face's keeps black where the template's colour stays.
Rgb SkinColour(int race, int tone);
std::vector<Rgb> TemplatePalette(int race, int tone);
std::vector<Rgb> FacePalette(int race, int tone, int face);
// A hair colour by its name ("BLACK" ...), ramped for a layer.
std::vector<Rgb> HairPalette(const std::string& colour, int tone);

// A manager's picture (`kind`: "BALD" the base, "FACE", "RECEDED", "FULL",
// "MOUSTACHE", "BEARD") as indices into ManagerPalette(head): all of one
// manager's pictures share his palette.
IndexPicture ManagerPicture(int head, const std::string& kind);
std::vector<Rgb> ManagerPalette(int head);

// The picture as a PNG's RGBA: the index in red (`indices`), or each index's
// palette colour.
std::vector<uint8_t> IndexRgba(const IndexPicture& picture);
std::vector<uint8_t> ColourRgba(const IndexPicture& picture, const std::vector<Rgb>& palette);
std::vector<uint8_t> StripRgba(const std::vector<Rgb>& palette);

}  // namespace heads
