/*
 * Turns RGBA pixels into palette pictures and lays those out as BMP or raw palette bytes, all in
 * memory. A picture comes either from quantising the colours or from taking the red channel as
 * ready indices; a strip of swatches fills in a palette alone. The BMP writer takes such a picture
 * and, when compression is asked for, hands each row to the run-length coder, which appends to the
 * same buffer. The list reader stands apart and only resolves paths.
 */
#include "tools/mkbmp/MkBmp.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "gfx/FastQuantizer.h"
#include "platform/ByteOrder.h"

IndexedPicture ReduceRgba(const std::vector<uint8_t>& rgba, int width, int height, int colours) {
    IndexedPicture out;
    out.width = width;
    out.height = height;
    const int pixels = width * height;
    // The quantiser is fed packed triplets, so alpha is dropped here and has no effect on the
    // result.
    std::vector<uint8_t> rgb(size_t(pixels) * 3);
    for (int i = 0; i < pixels; ++i)
        for (int c = 0; c < 3; ++c) rgb[3 * i + c] = rgba[4 * i + c];
    CFastQuantizer q(unsigned(colours), 8);
    q.ProcessImage(rgb.data(), width, height);
    Rgba32 table[256];
    q.GetColorTable(table);
    // The palette gets as many triplets as the quantiser reports, which may be fewer than were
    // asked for.
    for (int i = 0; i < q.GetColorCount(); ++i) out.palette.insert(out.palette.end(), {table[i].r, table[i].g, table[i].b});
    out.indices.resize(size_t(pixels));
    q.ReduceColours(rgb.data(), pixels, out.indices.data(), q.GetColorCount());
    return out;
}

namespace {

uint8_t Pixel(const uint8_t* row, int x) { return row[x]; }

}  // namespace

// Each pass of the outer loop emits one code and moves x past the pixels it covers. The row 7 7 7
// 7 2 3 at 8 bits gives 4 7, then 1 2 and 1 3, as the last two pixels are too few for a literal.
void EncodeRleRow(const uint8_t* row, int width, bool four, std::vector<uint8_t>& out) {
    int x = 0;
    while (x < width) {
        int run = 1;
        while (x + run < width && run < 255 && Pixel(row, x + run) == Pixel(row, x)) ++run;
        // After a zero byte, the values 0, 1 and 2 mean end of row, end of picture and a move, so
        // a literal needs at least three pixels. A tail of one or two must therefore go out as
        // runs, even of length 1.
        if (run >= 3 || width - x < 3) {
            // A repeated value; RLE4 alternates the two nibbles of its byte.
            out.push_back(uint8_t(run));
            out.push_back(four ? uint8_t((row[x] << 4) | row[x]) : row[x]);
            x += run;
            continue;
        }
        // A literal stretch up to the next run of three.
        int n = 0;
        // The count must fit a byte, and stopping at the even 254 lets a full RLE4 stretch end on
        // a whole byte.
        while (x + n < width && n < 254) {
            if (x + n + 2 < width && row[x + n] == row[x + n + 1] && row[x + n] == row[x + n + 2]) break;
            ++n;
        }
        // A run of three may start after only one or two pixels; the literal then borrows from it
        // to reach three. For 5 5 9 9 9, n stops at 2 and becomes 3, giving the literal 5 5 9 and
        // then the run 2 9.
        if (n < 3) n = 3 > width - x ? width - x : 3;
        out.push_back(0);
        out.push_back(uint8_t(n));
        const size_t start = out.size();
        if (four) {
            for (int i = 0; i < n; i += 2)
                out.push_back(uint8_t((row[x + i] << 4) | (i + 1 < n ? row[x + i + 1] : 0)));
        } else {
            out.insert(out.end(), row + x, row + x + n);
        }
        // Literal data must fill whole 16-bit words: five RLE4 pixels take three bytes and one of
        // padding.
        if ((out.size() - start) & 1) out.push_back(0);
        x += n;
    }
}

std::vector<uint8_t> WriteBmp(const IndexedPicture& p, int bits, int compression) {
    const uint32_t colours = uint32_t(p.palette.size() / 3);
    // The colour table is always full size, whatever the palette holds, so pixels start at 118 for
    // 4 bits and 1078 for 8. Header fields and entries not set below stay zero.
    const uint32_t offset = 54 + 4 * (bits == 4 ? 16 : 256);
    std::vector<uint8_t> out(offset, 0);
    out[0] = 'B', out[1] = 'M';
    platform::WriteU32LE(&out[10], offset);
    platform::WriteU32LE(&out[14], 40);
    platform::WriteU32LE(&out[18], uint32_t(p.width));
    platform::WriteU32LE(&out[22], uint32_t(p.height));
    platform::WriteU16LE(&out[26], 1);
    platform::WriteU16LE(&out[28], uint16_t(bits));
    platform::WriteU32LE(&out[30], uint32_t(compression));
    platform::WriteU32LE(&out[46], colours);
    // Table entries are stored blue, green, red and a zero byte, the reverse of the palette's
    // triplets.
    for (uint32_t i = 0; i < colours && i < (bits == 4 ? 16u : 256u); ++i) {
        out[54 + 4 * i] = p.palette[3 * i + 2];
        out[54 + 4 * i + 1] = p.palette[3 * i + 1];
        out[54 + 4 * i + 2] = p.palette[3 * i];
    }
    const bool four = bits == 4;
    // A positive height in the header means the bottom row comes first.
    for (int y = p.height - 1; y >= 0; --y) {
        const uint8_t* row = &p.indices[size_t(y) * p.width];
        if (compression != 0) {
            EncodeRleRow(row, p.width, four, out);
            out.push_back(0);
            out.push_back(y == 0 ? 1 : 0);  // end of row, or of the picture
            continue;
        }
        // Uncompressed rows are padded to four bytes counted from the row's own start, because the
        // pixel offset is not itself a multiple of four. A row of 5 pixels takes 8 bytes at 8 bits
        // and 4 at 4 bits.
        const size_t start = out.size();
        if (four) {
            for (int x = 0; x < p.width; x += 2)
                out.push_back(uint8_t((row[x] << 4) | (x + 1 < p.width ? row[x + 1] : 0)));
        } else {
            out.insert(out.end(), row, row + p.width);
        }
        while ((out.size() - start) & 3) out.push_back(0);
    }
    // Both sizes depend on how well the rows packed, so they are filled in last.
    platform::WriteU32LE(&out[2], uint32_t(out.size()));
    platform::WriteU32LE(&out[34], uint32_t(out.size() - offset));
    return out;
}

std::vector<uint8_t> WriteAct(const IndexedPicture& picture) { return picture.palette; }

bool IndexRgba(const std::vector<uint8_t>& rgba, int width, int height, int colours, IndexedPicture* out,
               std::string* error) {
    out->width = width;
    out->height = height;
    out->indices.resize(size_t(width) * size_t(height));
    for (size_t i = 0; i < out->indices.size(); ++i) {
        const uint8_t index = rgba[4 * i];
        // With 16 colours, 15 passes and 16 fails. On failure the picture is left partly filled.
        if (index >= colours) {
            *error = "pixel (" + std::to_string(i % size_t(width)) + ", " + std::to_string(i / size_t(width)) +
                     ") holds index " + std::to_string(index) + ", not below " + std::to_string(colours);
            return false;
        }
        out->indices[i] = index;
    }
    out->palette.clear();
    for (int i = 0; i < colours; ++i) {
        // The ramp runs from 0 to 255: entry 5 of 16 is 5 * 255 / 15 = 85. A single colour would
        // divide by zero, hence the test.
        const uint8_t grey = uint8_t(colours > 1 ? i * 255 / (colours - 1) : 0);
        out->palette.insert(out->palette.end(), {grey, grey, grey});
    }
    return true;
}

bool StripRgba(const std::vector<uint8_t>& rgba, int width, int height, IndexedPicture* out, std::string* error) {
    const size_t count = size_t(width) * size_t(height);
    if (count == 0 || count > 256) {
        *error = "a palette strip holds 1 to 256 swatches, not " + std::to_string(count);
        return false;
    }
    *out = IndexedPicture{};
    // Only the palette is filled; size and indices stay empty.
    for (size_t i = 0; i < count; ++i) out->palette.insert(out->palette.end(), {rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]});
    return true;
}

bool ReadConversionList(const std::string& path, std::vector<Conversion>* out, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = path + ": cannot be read";
        return false;
    }
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string from, to, palette, extra;
        // Blank lines and lines holding only a comment have no first word and are skipped, though
        // still counted for messages.
        if (!(words >> from)) continue;
        // The third word is optional, and a fourth is read only to detect that there is one.
        if (!(words >> to) || ((words >> palette) && (words >> extra))) {
            *error = path + ":" + std::to_string(number) + ": expected IN OUT [PALETTE]";
            return false;
        }
        auto resolve = [&](const std::string& p) {
            return std::filesystem::path(p).is_absolute() ? p : (folder / p).string();
        };
        out->push_back(Conversion{resolve(from), resolve(to), palette.empty() ? "" : resolve(palette)});
    }
    return true;
}
