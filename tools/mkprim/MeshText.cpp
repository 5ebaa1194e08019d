/*
 * Turns a line-based mesh description into blocks of vertex batches, and reads such blocks back as
 * a summary. ParseMeshText feeds numbered lines to a Parser, which appends triangle strips in
 * metres to the latest submesh. WritePrim then cuts the strips into batches, converts them to
 * fixed point and emits a "tic" block for each submesh, sometimes followed by an "rgb" block.
 * ReadPrim walks a finished file and gathers textures, stream kinds and counts. Scale and rgb
 * factors are merely stored while parsing and take effect in WritePrim.
 */
#include "tools/mkprim/MeshText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "render/MeshData.h"

namespace mkprim {
namespace {

struct V3 {
    float x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A zero vector stays zero instead of dividing by zero, so a quad without area gets a zero normal.
V3 Unit(V3 a) {
    const float l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return l > 0 ? a * (1.0f / l) : V3{0, 0, 0};
}

// Reads one statement at a time. The current colour and the latest submesh carry over between
// lines, so the order of statements matters; m_out is borrowed and must outlive the parser.
class Parser {
public:
    Parser(const std::string& file, MeshDesc* out) : m_file(file), m_out(out) {}

    bool Line(const std::string& line, int number, std::string* error) {
        m_line = number;
        // Without a '#', find gives npos and substr keeps the whole line. Blank and comment-only
        // lines succeed without doing anything.
        std::istringstream in(line.substr(0, line.find('#')));
        std::string word;
        if (!(in >> word)) return true;
        std::vector<std::string> args;
        for (std::string a; in >> a;) args.push_back(a);
        m_args = args;
        // Numbers must run first, as it checks the count and fills m_n, which the handlers index
        // without further checks. submesh takes words instead, and extrude calls Numbers itself
        // because its count is open-ended.
        if (word == "scale") return Numbers(1, 1, error) && Scale(error);
        if (word == "submesh") return SubMeshLine(error);
        if (word == "colour") return Numbers(4, 4, error) && Colour(error);
        if (word == "plane") return Numbers(11, 15, error) && Plane(error);
        if (word == "box") return Numbers(6, 6, error) && Box(error);
        if (word == "extrude") return Extrude(error);
        if (word == "ring") return Numbers(6, 8, error) && Ring(error);
        if (word == "rgb") return Numbers(1, 1, error) && Rgb(error);
        return Fail(error, "unknown statement \"" + word + "\"");
    }

private:
    // Always returns false, so a caller can report and leave in one return statement. The text
    // reads like "a.mesh:12: why".
    bool Fail(std::string* error, const std::string& why) const {
        *error = m_file + ":" + std::to_string(m_line) + ": " + why;
        return false;
    }
    bool Numbers(size_t least, size_t most, std::string* error) {
        if (m_args.size() < least || m_args.size() > most)
            return Fail(error, "takes " + std::to_string(least) + (least == most ? "" : " to " + std::to_string(most)) +
                                   " numbers, not " + std::to_string(m_args.size()));
        m_n.clear();
        for (const std::string& a : m_args) {
            char* end = nullptr;
            const float v = std::strtof(a.c_str(), &end);
            // The whole word has to convert: "1.5x" stops at the x and is refused, and so are
            // "nan" and anything that overflows to infinity.
            if (end == a.c_str() || *end != 0 || !std::isfinite(v)) return Fail(error, "\"" + a + "\" is not a number");
            m_n.push_back(v);
        }
        return true;
    }
    // Has to come before any use of subMeshes.back(), which is undefined on an empty vector.
    bool Current(std::string* error) {
        if (m_out->subMeshes.empty()) return Fail(error, "geometry before the first submesh");
        return true;
    }
    bool Scale(std::string* error) {
        if (!(m_n[0] > 0)) return Fail(error, "scale must be positive");
        // Coordinates are multiplied when written, not here, so the last scale line holds for the
        // whole mesh, including geometry above it.
        m_out->scale = m_n[0];
        return true;
    }
    bool SubMeshLine(std::string* error) {
        if (m_args.size() < 2 || m_args.size() > 3 || (m_args.size() == 3 && m_args[2] != "lit"))
            return Fail(error, "submesh takes NAME TEXTURE [lit]");
        // The name must be shorter than the field, which leaves a byte for its end. The "-" below
        // stands for no texture and is stored as an empty name, on which WritePrim leaves out
        // texture coordinates.
        if (m_args[1].size() >= mesh::kTextureNameBytes) return Fail(error, "texture name \"" + m_args[1] + "\" is too long");
        SubMesh s;
        s.name = m_args[0];
        s.texture = m_args[1] == "-" ? "" : m_args[1];
        s.lit = m_args.size() == 3;
        m_out->subMeshes.push_back(s);
        return true;
    }
    // Fractions are cut off, so 127.9 gives 127. The colour is copied into vertices as they are
    // made: it holds for later geometry, across submeshes too, and does not touch earlier
    // vertices.
    bool Colour(std::string* error) {
        for (int k = 0; k < 4; ++k) {
            if (m_n[k] < 0 || m_n[k] > 255) return Fail(error, "colour components run from 0 to 255");
            m_colour[k] = uint8_t(m_n[k]);
        }
        return true;
    }
    // Fractions such as 2.5 are refused rather than rounded. The lower bound also keeps the
    // divisions by a count in Grid and Ring away from zero.
    bool Count(float v, std::string* error, int* out) {
        if (v < 1 || v > 1000 || v != std::floor(v)) return Fail(error, "a count must be a whole number from 1 to 1000");
        *out = int(v);
        return true;
    }
    // A grid of nu x nv quads: one strip a row, each quad's top corner first
    // so that the first triangle turns anticlockwise seen from the front.
    void Grid(V3 corner, V3 u, V3 v, int nu, int nv, const float st[4]) {
        SubMesh& s = m_out->subMeshes.back();
        const V3 n = Unit(Cross(u, v));
        for (int j = 0; j < nv; ++j) {
            std::vector<Vertex> strip;
            for (int i = 0; i <= nu; ++i)
                for (int k : {j + 1, j}) {
                    // a and b run from 0 to exactly 1, so neighbouring grids that share an edge
                    // line meet at its ends. The texture rectangle st is spread over the same
                    // fractions.
                    const float a = float(i) / float(nu), b = float(k) / float(nv);
                    const V3 p = corner + u * a + v * b;
                    Vertex x{};
                    x.p[0] = p.x, x.p[1] = p.y, x.p[2] = p.z;
                    std::memcpy(x.colour, m_colour, 4);
                    x.normal[0] = n.x, x.normal[1] = n.y, x.normal[2] = n.z;
                    x.st[0] = st[0] + (st[2] - st[0]) * a;
                    x.st[1] = st[1] + (st[3] - st[1]) * b;
                    strip.push_back(x);
                }
            s.strips.push_back(strip);
        }
    }
    bool Plane(std::string* error) {
        if (!Current(error)) return false;
        // The caller's range of 11 to 15 lets 12, 13 and 14 through; they are refused here,
        // because a texture rectangle needs all four of its numbers.
        if (m_n.size() != 11 && m_n.size() != 15) return Fail(error, "plane takes 11 or 15 numbers");
        int nu = 0, nv = 0;
        if (!Count(m_n[9], error, &nu) || !Count(m_n[10], error, &nv)) return false;
        float st[4] = {0, 0, 1, 1};
        if (m_n.size() == 15) std::copy(m_n.begin() + 11, m_n.end(), st);
        Grid({m_n[0], m_n[1], m_n[2]}, {m_n[3], m_n[4], m_n[5]}, {m_n[6], m_n[7], m_n[8]}, nu, nv, st);
        return true;
    }
    bool Box(std::string* error) {
        if (!Current(error)) return false;
        // The two corners may be given in any order; sorting each axis keeps d from going
        // negative, which would turn faces inwards.
        const V3 lo{std::min(m_n[0], m_n[3]), std::min(m_n[1], m_n[4]), std::min(m_n[2], m_n[5])};
        const V3 hi{std::max(m_n[0], m_n[3]), std::max(m_n[1], m_n[4]), std::max(m_n[2], m_n[5])};
        const V3 d = hi - lo;
        const V3 x{d.x, 0, 0}, y{0, d.y, 0}, z{0, 0, d.z};
        static const float kSt[4] = {0, 0, 1, 1};
        // Each face's U x V points out of the box.
        Grid(lo, y, x, 1, 1, kSt);                    // -z
        // Opposite faces swap their two edges to turn the normal: here x X y gives +z, where the
        // face before used y X x for -z.
        Grid(lo + z, x, y, 1, 1, kSt);                // +z
        Grid(lo, z, y, 1, 1, kSt);                    // -x
        Grid(lo + x, y, z, 1, 1, kSt);                // +x
        Grid(lo, x, z, 1, 1, kSt);                    // -y
        Grid(lo + y, z, x, 1, 1, kSt);                // +y
        return true;
    }
    bool Extrude(std::string* error) {
        if (!Current(error)) return false;
        // Four leading numbers and three a point: 10 words make two points, 13 make three, 11 are
        // refused. The size test comes first so that the unsigned subtraction cannot wrap.
        if (m_args.size() < 10 || (m_args.size() - 4) % 3 != 0)
            return Fail(error, "extrude takes DX DY DZ N and two or more points");
        if (!Numbers(m_args.size(), m_args.size(), error)) return false;
        int n = 0;
        if (!Count(m_n[3], error, &n)) return false;
        const V3 d{m_n[0], m_n[1], m_n[2]};
        // One texture repeat a piece along the sweep.
        const float st[4] = {0, 0, float(n), 1};
        // Each pair of neighbouring points sweeps out one wall: 13 numbers give i = 4 and i = 7,
        // hence two walls. The front is the side d X (b - a) points to, so listing the points
        // backwards turns the walls round. Walls share no vertices, which keeps their normals flat
        // and the edge between them hard.
        for (size_t i = 4; i + 5 < m_n.size(); i += 3) {
            const V3 a{m_n[i], m_n[i + 1], m_n[i + 2]}, b{m_n[i + 3], m_n[i + 4], m_n[i + 5]};
            Grid(a, d, b - a, n, 1, st);
        }
        return true;
    }
    bool Ring(std::string* error) {
        if (!Current(error)) return false;
        int segments = 0;
        if (!Count(m_n[5], error, &segments)) return false;
        const float from = m_n.size() > 6 ? m_n[6] : 0.0f, to = m_n.size() > 7 ? m_n[7] : 360.0f;
        // The fourth number is the radius of the middle line and the fifth the width: radius 2 and
        // width 1 reach from 1.5 to 2.5.
        const float r0 = m_n[3] - m_n[4] * 0.5f, r1 = m_n[3] + m_n[4] * 0.5f;
        if (!(r0 >= 0) || !(to > from)) return Fail(error, "ring needs a radius of at least half its width and FROM < TO");
        SubMesh& s = m_out->subMeshes.back();
        std::vector<Vertex> strip;
        const V3 c{m_n[0], m_n[1], m_n[2]};
        // One pair more than there are segments. In a full circle the last pair lies on the first,
        // but with texture coordinate 1 instead of 0, so the texture does not run backwards over
        // the closing segment.
        for (int i = 0; i <= segments; ++i) {
            const float a = (from + (to - from) * float(i) / float(segments)) * 3.14159265f / 180.0f;
            // Outer then inner: the first triangle turns anticlockwise seen
            // from above (+y up, the angle turning from +x towards +z).
            for (float r : {r1, r0}) {
                Vertex x{};
                x.p[0] = c.x + r * std::cos(a), x.p[1] = c.y, x.p[2] = c.z + r * std::sin(a);
                std::memcpy(x.colour, m_colour, 4);
                // The ring is flat, so its normal is straight up; the other two components stay
                // zero from Vertex x{}.
                x.normal[1] = 1.0f;
                x.st[0] = float(i) / float(segments), x.st[1] = r == r0 ? 0.0f : 1.0f;
                strip.push_back(x);
            }
        }
        s.strips.push_back(strip);
        return true;
    }
    // Belongs to the whole submesh wherever the line stands within it, and a later rgb line
    // replaces it. A lit submesh gets no "rgb" block, so there it has no effect.
    bool Rgb(std::string* error) {
        if (!Current(error)) return false;
        if (!(m_n[0] > 0)) return Fail(error, "rgb takes a positive scale");
        m_out->subMeshes.back().rgbScale = m_n[0];
        return true;
    }

    std::string m_file;
    MeshDesc* m_out;
    int m_line = 0;
    std::vector<std::string> m_args;
    // Holds the numbers of the latest statement that went through Numbers.
    std::vector<float> m_n;
    // In force until the first colour line.
    uint8_t m_colour[4] = {128, 128, 128, 128};
};

// Rounds to the nearest unit: 1.5 m at scale 256 gives 384, while 128 m gives 32768 and is
// refused. The range is tested as a float because casting a value that does not fit is undefined;
// the negated form also refuses NaN.
bool ToUnits(float metres, float scale, int16_t* out) {
    const float v = std::round(metres * scale);
    if (!(v >= -32768.0f && v <= 32767.0f)) return false;
    *out = int16_t(v);
    return true;
}

// Low byte first. Negative values keep their two's complement bits: -2 becomes FE FF.
void Put16(std::vector<uint8_t>& b, int16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(uint16_t(v) >> 8));
}

}  // namespace

// Stops at the first bad line, counting from 1. Statements are added to what out already holds, so
// it should come in empty; after a failure it keeps the lines read so far.
bool ParseMeshText(const std::string& text, const std::string& fileName, MeshDesc* out, std::string* error) {
    Parser parser(fileName, out);
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);)
        if (!parser.Line(line, ++number, error)) return false;
    if (out->subMeshes.empty()) {
        *error = fileName + ": no submesh";
        return false;
    }
    // Checked at the end, since a submesh gets its geometry from the lines after it.
    for (const SubMesh& s : out->subMeshes)
        if (s.strips.empty()) {
            *error = fileName + ": submesh " + s.name + " has no geometry";
            return false;
        }
    return true;
}

// Starts by clearing out. A failure can leave the blocks of earlier submeshes there, so the bytes
// count only when the result is true.
bool WritePrim(const MeshDesc& desc, std::vector<uint8_t>* out, std::string* error) {
    out->clear();
    for (const SubMesh& s : desc.subMeshes) {
        mesh::MeshBlockWriter w(s.texture);
        std::vector<uint8_t> rgb;
        for (const std::vector<Vertex>& strip : s.strips) {
            // Consecutive batches share two vertices, because a strip's next triangle needs the
            // last two. With a limit of 10, a strip of 20 is cut into vertices 0-9, 8-17 and
            // 16-19: 8 + 8 + 2 triangles, the 18 of the uncut strip. Strips with fewer than three
            // vertices yield nothing.
            for (size_t first = 0; first + 2 < strip.size(); first += kMaxBatchVertices - 2) {
                const size_t count = std::min<size_t>(kMaxBatchVertices, strip.size() - first);
                // The stream order is the same in every batch: positions, then normals or colours,
                // then texture coordinates if there is a texture. ReadPrim takes the streams of
                // the first batch to hold for the rest of the block.
                std::vector<mesh::Stream> streams(1);
                streams[0].command = mesh::kPositions;
                mesh::Stream second{s.lit ? mesh::kNormals : mesh::kColours, {}};
                mesh::Stream coords{mesh::kTexCoords, {}};
                for (size_t i = first; i < first + count; ++i) {
                    const Vertex& v = strip[i];
                    for (float c : v.p) {
                        int16_t u;
                        if (!ToUnits(c, desc.scale, &u)) {
                            *error = "submesh " + s.name + ": coordinate " + std::to_string(c) +
                                     " m lies outside the 16-bit range at scale " + std::to_string(desc.scale);
                            return false;
                        }
                        Put16(streams[0].elements, u);
                    }
                    if (s.lit) {
                        // Components lie between -1 and 1 and become signed bytes, with kNormalOne
                        // standing for 1.
                        for (float c : v.normal) second.elements.push_back(uint8_t(int8_t(std::lround(c * mesh::kNormalOne))));
                    } else {
                        second.elements.insert(second.elements.end(), v.colour, v.colour + 4);
                        // Filled in step with the colour stream, so vertices shared by two batches
                        // appear twice here as well. The scale leaves alpha alone and is clamped:
                        // at 1.5, 100 gives 150 and 200 gives 255.
                        for (int k = 0; k < 4; ++k)
                            rgb.push_back(k == 3 ? v.colour[3]
                                                 : uint8_t(std::clamp(float(v.colour[k]) * s.rgbScale, 0.0f, 255.0f)));
                    }
                    if (!s.texture.empty()) {
                        for (float c : v.st) {
                            // Fixed point with kTexCoordOne units to one repeat. Repeated
                            // textures, such as a long extrude, push the value up, so the 16-bit
                            // range is tested before the cast.
                            const float t = std::round(c * mesh::kTexCoordOne);
                            if (!(t >= -32768.0f && t <= 32767.0f)) {
                                *error = "submesh " + s.name + ": texture coordinate " + std::to_string(c) + " out of range";
                                return false;
                            }
                            Put16(coords.elements, int16_t(t));
                        }
                    }
                }
                streams.push_back(second);
                if (!s.texture.empty()) streams.push_back(coords);
                w.AddBatch(streams, uint32_t(count));
                if (first + count >= strip.size()) break;
            }
        }
        mesh::AppendPrimBlock(*out, "tic", w.Bytes());
        // Follows the "tic" block of the same submesh, so order ties the two together. Lit
        // submeshes carry normals and have no colours to scale.
        if (s.rgbScale > 0 && !s.lit) mesh::AppendPrimBlock(*out, "rgb", rgb);
    }
    return true;
}

// Adds to what out already holds, so a fresh summary should be passed in. Blocks with other tags
// are skipped.
bool ReadPrim(const std::vector<uint8_t>& file, PrimSummary* out, std::string* error) {
    const char* base = reinterpret_cast<const char*>(file.data());
    const uint32_t size = uint32_t(file.size());
    uint32_t offset = 0;
    mesh::Block block;
    // The loop ends both at the end of the file and on a damaged block; an error text that is
    // still empty at the return tells the two apart, so old text must go first.
    error->clear();
    while (mesh::NextBlock(base, size, &offset, &block, error)) {
        if (std::strcmp(block.tag, "rgb") == 0) {
            out->rgbBytes.push_back(block.bytes);
            continue;
        }
        if (std::strcmp(block.tag, "tic") != 0) continue;
        // Must come before the packets are read, because the sizes and counts used below are taken
        // from the file itself.
        if (!mesh::Validate(block.payload, block.bytes, mesh::kTwoPassBuffer, error)) return false;
        PrimSummary::Tic t;
        t.texture = block.payload;
        const auto* packets = reinterpret_cast<const uint8_t*>(block.payload) + mesh::kHeaderBytes;
        const uint32_t area = mesh::PacketBytes(block.payload);
        uint8_t commands[mesh::kMaxStreams];
        // FirstBatchStreams fills commands and returns how many it wrote; assign copies them once
        // both arguments are worked out.
        t.streams.assign(commands, commands + mesh::FirstBatchStreams(block.payload, commands));
        // Batches lie end to end, and BatchBytes gives the step from one to the next. Vertices
        // shared by two batches are counted in both: the strip of 20 cut by a limit of 10 adds 10
        // + 10 + 4 = 24.
        for (uint32_t at = 0; at < area; at += mesh::BatchBytes(packets + at, int(t.streams.size()))) {
            ++t.batches;
            t.vertices += packets[at + 2];
        }
        out->tics.push_back(t);
    }
    return error->empty();
}

}  // namespace mkprim
