#pragma once
// mkbmp's and mkact's writers: BMP pictures of 4 or 8 bits a pixel, run-
// length coded (RLE4, RLE8) or not, and ".act" palettes, from RGB pixels
// reduced by the octree quantiser.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct IndexedPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> indices;  // rows top down
    std::vector<uint8_t> palette;  // r, g, b triplets
};

// At most `colours` (16 or 256) colours from width x height RGBA pixels.
IndexedPicture ReduceRgba(const std::vector<uint8_t>& rgba, int width, int height, int colours);

// A BMP of `bits` (4 or 8) a pixel, rows bottom up, with compression 0,
// 1 (RLE8, 8 bits only) or 2 (RLE4, 4 bits only).
std::vector<uint8_t> WriteBmp(const IndexedPicture& picture, int bits, int compression);

// The run-length codes of one row (without its end-of-row code): runs of
// equal pixels as count, value; other stretches of three or more as
// literal runs.
void EncodeRleRow(const uint8_t* row, int width, bool four, std::vector<uint8_t>& out);

// An ".act" palette: the triplets, nothing else.
std::vector<uint8_t> WriteAct(const IndexedPicture& picture);

// A picture whose red channel already is each pixel's colour index, below
// `colours`: nothing is quantised, so an index picture and the palettes
// drawn for its indices agree entry for entry. The picture's own palette is
// a grey ramp of `colours` entries (the game writes a palette over it).
// False, naming the first pixel out of range, otherwise.
bool IndexRgba(const std::vector<uint8_t>& rgba, int width, int height, int colours, IndexedPicture* out,
               std::string* error);

// The pixels in order (rows top down) as a palette of width x height
// colours, at most 256: a palette drawn as a strip of swatches.
bool StripRgba(const std::vector<uint8_t>& rgba, int width, int height, IndexedPicture* out, std::string* error);

// A list of conversions, one "IN OUT [PALETTE]" a line ('#' starts a
// comment), paths relative to the list's folder unless absolute. False,
// naming the list and line, for a line of fewer or more words.
struct Conversion {
    std::string in, out, palette;  // palette: "" when the line names none
};
bool ReadConversionList(const std::string& path, std::vector<Conversion>* out, std::string* error);
