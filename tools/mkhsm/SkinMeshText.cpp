/*
 * Turns text descriptions made of boxes into the bytes of hard and soft skinned meshes. A skeleton
 * is parsed first, because both builders look their joints up in it. Each builder then goes
 * through its text line by line, expands a box into a strip of 24 corners, converts these to the
 * files' integers and gathers them by texture before the writer packs the parts. The first bad
 * line ends the work with a message that names it, and a builder sets its output bytes at the very
 * end, so a failure leaves them untouched.
 */
#include "tools/mkhsm/SkinMeshText.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "render/SkinnedMaterials.h"
#include "render/SkinnedMeshFiles.h"

namespace skintext {

namespace {

constexpr float kUnitsPerCm = 100.0f;

// A corner before conversion: centimetres, a unit normal along one axis, and texture fractions of
// 0 to 1.
struct Corner {
    float p[3];
    float n[3];
    float st[2];
};

// The texture's part over each face: (s, t) at the face's first corner, then
// at its opposite one.
struct TexRect {
    float s0 = 0, t0 = 0, s1 = 1, t1 = 1;
};

// The six faces of a box as one strip: four corners a face, faces joined
// through two triangles that are not drawn.
std::vector<Corner> BoxStrip(const float lo[3], const float hi[3], const TexRect& uv = TexRect{}) {
    // For each axis 0 takes the low corner and 1 the high one. The corners run in zigzag order for
    // a strip, and bit 0 of the corner number picks s, bit 1 picks t. On the four upright faces
    // corners 0 and 1 lie at the low y, so t runs up the box.
    static const int kFaces[6][4][3] = {
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{1, 0, 1}, {0, 0, 1}, {1, 1, 1}, {0, 1, 1}},
        {{0, 0, 1}, {0, 0, 0}, {0, 1, 1}, {0, 1, 0}}, {{1, 0, 0}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1}},
        {{0, 1, 0}, {1, 1, 0}, {0, 1, 1}, {1, 1, 1}}, {{0, 0, 1}, {1, 0, 1}, {0, 0, 0}, {1, 0, 0}},
    };
    static const float kNormals[6][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    std::vector<Corner> out;
    for (int f = 0; f < 6; ++f)
        for (int c = 0; c < 4; ++c) {
            Corner k;
            for (int a = 0; a < 3; ++a) {
                k.p[a] = kFaces[f][c][a] ? hi[a] : lo[a];
                k.n[a] = kNormals[f][a];
            }
            k.st[0] = (c & 1) ? uv.s1 : uv.s0;
            k.st[1] = (c >> 1) ? uv.t1 : uv.t0;
            out.push_back(k);
        }
    return out;
}

// Rounds to whole units: 1.234 cm gives 123, while 327.68 cm gives 32768 and fails. A failure
// clears `ok` and success leaves it alone, so one flag can collect the result of a whole box. The
// clamp keeps the conversion to 16 bits defined even then.
int16_t Units(float cm, bool* ok) {
    const float v = std::round(cm * kUnitsPerCm);
    if (std::fabs(v) > 32767.0f) *ok = false;
    return int16_t(std::clamp(v, -32767.0f, 32767.0f));
}

bool Fail(std::string* error, const std::string& name, int line, const std::string& what) {
    *error = name + ":" + std::to_string(line) + ": " + what;
    return false;
}

// A box's optional "uv s0 t0 s1 t1" after its corners (each 0-1; t0 above
// t1 turns the texture over along the box's height).
bool ReadUv(std::istringstream& words, TexRect* uv, std::string* error, const std::string& name, int line) {
    std::string word;
    // Nothing after the corners is valid and leaves the rectangle as the caller set it up.
    if (!(words >> word)) return true;
    if (word != "uv" || !(words >> uv->s0 >> uv->t0 >> uv->s1 >> uv->t1))
        return Fail(error, name, line, "a box ends with its corners or \"uv s0 t0 s1 t1\"");
    for (float f : {uv->s0, uv->t0, uv->s1, uv->t1})
        if (!(f >= 0.0f && f <= 1.0f)) return Fail(error, name, line, "a box's uv lies outside 0-1");
    if (words >> word) return Fail(error, name, line, "a box ends with its corners or \"uv s0 t0 s1 t1\"");
    return true;
}

}  // namespace

// Numbers start at 1, which keeps 0 free for the root, so arrays are indexed with the number less
// one. The first of two equal names wins.
int Skeleton::Find(const std::string& name) const {
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return int(i) + 1;
    return -1;
}

// Appends to `out`, so the caller passes an empty skeleton. Lines that do not begin with "joint"
// are passed over.
bool ParseSkeleton(const std::string& text, const std::string& name, Skeleton* out, std::string* error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        if (!(words >> word) || word != "joint") continue;
        std::string joint, parent;
        float x, y, z;
        if (!(words >> joint >> parent >> x >> y >> z)) return Fail(error, name, number, "a joint needs a name, a parent and an offset");
        // Looked up before the joint's own name is added, so a joint cannot be its own parent.
        const int p = parent == "-" ? 0 : out->Find(parent);
        if (p < 0) return Fail(error, name, number, "joint " + joint + "'s parent " + parent + " comes later or not at all");
        out->names.push_back(joint);
        out->parents.push_back(p);
        // Offsets add up along the chain: a parent at y 140 and an offset of 10 put the joint at
        // 150. The sums are formed before the insert, which may move the array that `base` points
        // into.
        const float* base = p == 0 ? nullptr : &out->bind[3 * size_t(p - 1)];
        out->bind.insert(out->bind.end(), {x + (base ? base[0] : 0), y + (base ? base[1] : 0), z + (base ? base[2] : 0)});
    }
    if (out->names.empty()) return Fail(error, name, number, "no joints");
    return true;
}

bool BuildHsm2(const std::string& text, const std::string& name, const Skeleton& skeleton,
               std::vector<uint8_t>* out, std::string* error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    uint32_t flags = 0;
    std::vector<skinfile::HardPart> parts;
    while (std::getline(in, line)) {
        ++number;
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) continue;
        if (word == "shadow") {
            // Applies to the whole mesh, wherever the line stands among the boxes.
            flags |= 1;
            continue;
        }
        if (word != "box") return Fail(error, name, number, "unknown item \"" + word + "\"");
        std::string texture, joint;
        float lo[3], hi[3];
        if (!(words >> texture >> joint >> lo[0] >> lo[1] >> lo[2] >> hi[0] >> hi[1] >> hi[2]))
            return Fail(error, name, number, "a box needs a texture, a joint and two corners");
        if (texture.size() > 23) return Fail(error, name, number, "texture name " + texture + " is longer than 23 characters");
        const int j = skeleton.Find(joint);
        if (j < 1 || j > int(skin_vu::kMaxJoints)) return Fail(error, name, number, "no joint " + joint + " in the palette");
        TexRect uv;
        if (!ReadUv(words, &uv, error, name, number)) return false;
        std::vector<skinfile::HardVertex> strip;
        bool ok = true;
        const std::vector<Corner> corners = BoxStrip(lo, hi, uv);
        for (size_t i = 0; i < corners.size(); ++i) {
            skinfile::HardVertex v;
            for (int a = 0; a < 3; ++a) {
                v.p[a] = Units(corners[i].p[a], &ok);
                v.normal[a] = int16_t(corners[i].n[a] * skin_vu::kNormalOne);
            }
            v.st[0] = int16_t(corners[i].st[0] * skin_vu::kTexCoordOne);
            v.st[1] = int16_t(corners[i].st[1] * skin_vu::kTexCoordOne);
            v.palette = uint8_t(j - 1);
            // A strip's vertex completes a triangle with the two before it, so the first two
            // corners of each later face close the joins. Vertices 4 and 5 are marked, 6 and 7
            // draw the second face: of 22 triangles 10 are hidden and 12 drawn.
            v.noDraw = i >= 4 && i % 4 < 2;
            strip.push_back(v);
        }
        if (!ok) return Fail(error, name, number, "a corner lies beyond 327 cm of its joint");
        auto it = std::find_if(parts.begin(), parts.end(), [&](const skinfile::HardPart& p) { return p.texture == texture; });
        if (it == parts.end()) {
            parts.push_back({texture, {}});
            // Adding a part may move the array, so the iterator is taken anew.
            it = parts.end() - 1;
        }
        it->batches.push_back(strip);
    }
    if (parts.empty()) return Fail(error, name, number, "no boxes");
    *out = skinfile::WriteHsm2(parts, flags, 0);
    return true;
}

bool BuildSsm(const std::string& text, const std::string& name, const Skeleton& skeleton, std::vector<uint8_t>* out,
              std::string* error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    std::vector<skinfile::SoftPart> parts;
    while (std::getline(in, line)) {
        ++number;
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) continue;
        if (word != "box") return Fail(error, name, number, "unknown item \"" + word + "\"");
        std::string texture, low, high;
        float lo[3], hi[3];
        if (!(words >> texture >> low >> high >> lo[0] >> lo[1] >> lo[2] >> hi[0] >> hi[1] >> hi[2]))
            return Fail(error, name, number, "a box needs a texture, two joints and two corners");
        if (texture.size() > 23) return Fail(error, name, number, "texture name " + texture + " is longer than 23 characters");
        const int a = skeleton.Find(low), b = skeleton.Find(high);
        if (a < 1 || b < 1) return Fail(error, name, number, "no joint " + (a < 1 ? low : high));
        TexRect uv;
        if (!ReadUv(words, &uv, error, name, number)) return false;
        // Soft corners are stored in the bind pose, not in the joint's space: with LOW at y 150, a
        // box's y of -2 becomes 148 cm. The range check below therefore counts from the root.
        const float* at = &skeleton.bind[3 * size_t(a - 1)];
        std::vector<skinfile::SoftVertex> vs;
        bool ok = true;
        for (const Corner& c : BoxStrip(lo, hi, uv)) {
            skinfile::SoftVertex v;
            for (int k = 0; k < 3; ++k) {
                v.p[k] = Units(c.p[k] + at[k], &ok);
                v.normal[k] = int16_t(c.n[k] * skin_vu::kNormalOne);
            }
            // The lowest bit of the normal's z is the mark for a join that is not drawn, so it is
            // cleared here and set again below for the joins alone.
            v.normal[2] = int16_t(v.normal[2] & ~1);
            v.st[0] = int16_t(c.st[0] * skin_vu::kTexCoordOne);
            v.st[1] = int16_t(c.st[1] * skin_vu::kTexCoordOne);
            // A box without height, or with y1 below y0, hangs wholly on LOW; this also avoids a
            // division by zero.
            const float t = hi[1] > lo[1] ? std::clamp((c.p[1] - lo[1]) / (hi[1] - lo[1]), 0.0f, 1.0f) : 0.0f;
            v.palette[0] = uint8_t(a - 1), v.palette[1] = uint8_t(b - 1);
            // The second weight is taken as the remainder, so that the pair always adds up to
            // 4096. Corners lie at y0 or y1, which gives 4096 and 0 or 0 and 4096.
            v.weights[1] = uint16_t(std::lround(t * 4096.0f));
            v.weights[0] = uint16_t(4096 - v.weights[1]);
            vs.push_back(v);
        }
        // The joins between faces are not drawn.
        for (size_t i = 4; i < vs.size(); ++i)
            if (i % 4 < 2) vs[i].normal[2] = int16_t(vs[i].normal[2] | 1);
        if (!ok) return Fail(error, name, number, "a corner lies beyond 327 cm of the root");
        auto it = std::find_if(parts.begin(), parts.end(), [&](const skinfile::SoftPart& p) { return p.texture == texture; });
        if (it == parts.end()) {
            parts.push_back({texture, {}});
            it = parts.end() - 1;
        }
        it->vertices.insert(it->vertices.end(), vs.begin(), vs.end());
    }
    if (parts.empty()) return Fail(error, name, number, "no boxes");
    *out = skinfile::WriteSsm(parts, 2);
    return true;
}

}  // namespace skintext
