/*
 * Compiles a text description of waving grids into a vertex-animated mesh file in memory, and
 * reads such a file back into plain lists. ParseVamText fills a VamDesc, and BuildVam samples
 * GridPoint once per vertex and frame and packs the results into one record per sub-mesh. ReadVam
 * goes the other way, from header to frames to records to strips, and needs nothing from the
 * description. BuildVam relies on limits that only the parser checks, such as the column counts
 * and the texture name's length, so a VamDesc made by hand must keep them too.
 */
#include "tools/mkvam/VamText.h"

#include <cmath>
#include <cstring>
#include <sstream>

#include "platform/ByteOrder.h"
#include "render/LayeredGrass.h"
#include "render/MeshData.h"
#include "render/PackedMesh.h"
#include "render/VamFile.h"

using platform::ReadS16LE;
using platform::ReadU32LE;
using platform::WriteU16LE;

namespace mkvam {

namespace {

constexpr float kPi = 3.14159265358979f;

// Returns false in every case, so a caller can set the message and leave in one statement.
bool Fail(std::string* error, const std::string& where, const std::string& why) {
    *error = where + ": " + why;
    return false;
}

}  // namespace

// Works on one line at a time: the first word selects the setting, and grid, colour and wave lines
// change the sub-mesh begun last. On failure the description may be partly filled.
bool ParseVamText(const std::string& text, const std::string& fileName, VamDesc* out, std::string* error) {
    *out = VamDesc();
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        const std::string where = fileName + ":" + std::to_string(number);
        // Comments are cut off before the words are read, so a texture name cannot contain "#".
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream in(line);
        std::string key;
        if (!(in >> key)) continue;
        // Looked up afresh on each line, because adding a sub-mesh can move the vector's elements
        // and leave an older pointer dangling.
        SubMeshDesc* sub = out->subMeshes.empty() ? nullptr : &out->subMeshes.back();
        bool ok = true;
        if (key == "frames") {
            ok = bool(in >> out->frames) && out->frames >= 1 && out->frames <= 256;
        } else if (key == "duration") {
            ok = bool(in >> out->duration) && out->duration >= 1;
        } else if (key == "scale") {
            ok = bool(in >> out->scale) && out->scale > 0.0f;
        } else if (key == "submesh") {
            SubMeshDesc s;
            // The name must be shorter than its field, so that BuildVam's zero fill leaves at
            // least one terminating zero.
            ok = bool(in >> s.texture) && s.texture.size() < mesh::kTextureNameBytes;
            out->subMeshes.push_back(s);
        } else if (sub == nullptr) {
            return Fail(error, where, "\"" + key + "\" before any submesh");
        } else if (key == "grid") {
            ok = bool(in >> sub->width >> sub->height >> sub->columns >> sub->rows) &&
                 (sub->columns == 12 || sub->columns == 25) && sub->rows >= 1 && sub->rows <= 64;
        } else if (key == "colour") {
            // Read as ints, since extracting into a uint8_t would take a single character instead
            // of a number.
            int c[4];
            ok = bool(in >> c[0] >> c[1] >> c[2] >> c[3]);
            for (int k = 0; k < 4 && ok; ++k) {
                ok = c[k] >= 0 && c[k] <= 255;
                sub->colour[k] = uint8_t(c[k]);
            }
        } else if (key == "wave") {
            ok = bool(in >> sub->amplitude >> sub->waves);
        } else {
            return Fail(error, where, "unknown setting \"" + key + "\"");
        }
        std::string extra;
        // A leftover word is an error as well, so "frames 8 9" is refused rather than read as 8.
        if (!ok || (in >> extra)) return Fail(error, where, "bad \"" + key + "\" line");
    }
    if (out->subMeshes.empty()) return Fail(error, fileName, "no submesh");
    return true;
}

// Row 0 is the top edge: with height 2 and 4 rows, row 1 lies at y = 1.5. The factor u holds the
// edge at x = 0 still, and since the phase moves by one whole turn over desc.frames, the frame
// after the last would equal frame 0 and the animation loops without a jump.
void GridPoint(const VamDesc& desc, const SubMeshDesc& sub, uint32_t frame, int column, int row, float out[3]) {
    const float u = float(column) / float(sub.columns);
    out[0] = sub.width * u;
    out[1] = sub.height * (1.0f - float(row) / float(sub.rows));
    out[2] = sub.amplitude * u * std::sin(2.0f * kPi * (sub.waves * u - float(frame) / float(desc.frames)));
}

// Lays every sub-mesh out again for each frame, with only the positions depending on the frame.
// The output is assigned at the very end, so a failure leaves it untouched.
bool BuildVam(const VamDesc& desc, std::vector<uint8_t>* out, std::string* error) {
    std::vector<std::vector<std::vector<uint8_t>>> frames(desc.frames);
    for (uint32_t f = 0; f < desc.frames; ++f)
        for (const SubMeshDesc& sub : desc.subMeshes) {
            // Each column edge gives two vertices, so 12 columns make a ribbon of 26 and 25
            // columns one of 52, the two strip sizes available below.
            const int ribbon = 2 * (sub.columns + 1);
            const auto vertices = uint16_t(sub.rows * ribbon);
            PackedMesh26 small(vertices, false, uint16_t(sub.rows), uint16_t(ribbon));
            PackedMesh52 big(vertices, false, uint16_t(sub.rows), uint16_t(ribbon));
            // A row of quads is exactly one strip.
            PackedMesh& m = ribbon == 26 ? static_cast<PackedMesh&>(small) : big;
            m.Build(true, sub.colour);
            PackedMeshIterator st(PackedMesh::kTexCoords, 0, &m), pos(PackedMesh::kPositions, 0, &m);
            for (int r = 0; r < sub.rows; ++r)
                for (int j = 0; j < ribbon; ++j, st.Next(), pos.Next()) {
                    // The ribbon zigzags between two rows: j = 0, 1, 2, 3 gives (column 0, row r),
                    // (0, r + 1), (1, r), (1, r + 1).
                    const int column = j >> 1, row = r + (j & 1);
                    // Fixed point with 4096 as 1.0: the last column gives exactly 4096, and column
                    // 5 of 12 gives 1706, rounded down.
                    WriteU16LE(st.Position(), uint16_t(column * 4096 / sub.columns));
                    WriteU16LE(st.Position() + 2, uint16_t(row * 4096 / sub.rows));
                    float p[3];
                    GridPoint(desc, sub, f, column, row, p);
                    for (int c = 0; c < 3; ++c) {
                        // Tested before the cast, because converting a float that does not fit is
                        // undefined. At scale 100 a coordinate of 327.67 metres still fits, while
                        // 328 gives 32800 and fails.
                        const float v = std::round(p[c] * desc.scale);
                        if (v < -32768.0f || v > 32767.0f) {
                            *error = "submesh " + sub.texture + ": a point lies outside the 16-bit range at scale " +
                                     std::to_string(desc.scale);
                            return false;
                        }
                        WriteU16LE(pos.Position() + 2 * c, uint16_t(int16_t(v)));
                    }
                }
            std::vector<uint8_t> body(m.Target(), m.Target() + m.PacketBytes());
            // The record starts with the texture name, so its whole field is cleared first and no
            // stray bytes follow a short name.
            std::memset(body.data(), 0, mesh::kTextureNameBytes);
            std::memcpy(body.data(), sub.texture.data(), sub.texture.size());
            frames[f].push_back(std::move(body));
        }
    vam::Header header;
    header.frames = desc.frames;
    header.duration = desc.duration;
    header.scale = desc.scale;
    *out = vam::Write(header, frames);
    return true;
}

bool ReadVam(const std::vector<uint8_t>& file, VamSummary* out, std::string* error) {
    *out = VamSummary();
    vam::Header header;
    uint32_t frameBytes = 0;
    if (!vam::ReadHeader(file.data(), uint32_t(file.size()), &header, &frameBytes, error)) return false;
    out->frames = header.frames;
    out->duration = header.duration;
    out->scale = header.scale;
    for (uint32_t f = 0; f < header.frames; ++f) {
        std::vector<vam::Record> records;
        // Frames are all frameBytes long and lie one after another behind the file header. The
        // size_t cast keeps the product from wrapping at 32 bits.
        if (!vam::TicRecords(file.data() + vam::kFileHeaderBytes + size_t(f) * frameBytes, frameBytes, &records, error))
            return false;
        out->textures.emplace_back();
        out->positions.emplace_back();
        for (const vam::Record& r : records) {
            // The size test comes first, so the unsigned subtraction cannot wrap on a record
            // shorter than its header.
            if (r.bytes < mesh::kHeaderBytes || ReadU32LE(r.body + 28) > r.bytes - mesh::kHeaderBytes) {
                *error = "a sub-mesh's strips run past its record";
                return false;
            }
            // Bounded by the field's size, so a name that fills the field without a terminating
            // zero is still read correctly.
            out->textures.back().emplace_back(reinterpret_cast<const char*>(r.body),
                                              strnlen(reinterpret_cast<const char*>(r.body), mesh::kTextureNameBytes));
            std::vector<int16_t> points;
            const uint8_t* strip = r.body + mesh::kHeaderBytes;
            const uint8_t* end = strip + ReadU32LE(r.body + 28);
            while (strip < end) {
                uint32_t n = 0;
                const uint8_t* positions = nullptr;
                const uint8_t* next = ParseStripBlocks(3, strip, &n, &positions, nullptr, nullptr, nullptr);
                // Requiring next to lie beyond strip makes each pass advance, so the loop ends.
                if (positions == nullptr || next > end || next <= strip) {
                    *error = "a strip has no positions or runs past its sub-mesh";
                    return false;
                }
                for (uint32_t i = 0; i < 3 * n; ++i) points.push_back(ReadS16LE(positions + 4 + 2 * i));
                // Counted in the first frame only, which makes the total a count per frame.
                if (f == 0) ++out->strips;
                strip = next;
            }
            out->positions.back().push_back(std::move(points));
        }
    }
    return true;
}

}  // namespace mkvam
