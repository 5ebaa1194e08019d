#include "render/MeshPrograms.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>

#include "core/CrashScreen.h"
#include "core/VuProgramManager.h"
#include "platform/ByteOrder.h"
#include "platform/Vu.h"
#include "render/LayeredGrass.h"
#include "render/MeshData.h"
#include "render/Rsm.h"
#include "render/SkinPrograms.h"
#include "render/VertexAnimMesh.h"

using platform::ReadF32LE;
using platform::ReadS32LE;
using platform::ReadU32LE;
using platform::ReadU64LE;
using platform::VuContext;
using platform::VuUnit;
using platform::WriteF32LE;
using platform::WriteU32LE;
using platform::WriteU64LE;

namespace {

// Texture coordinates a pass sends.
enum Coords : uint8_t {
    kOwn = 0,         // the mesh's
    kViewNormal = 1,  // the normal turned into view space
    kSphereEnv = 2,   // the view ray reflected about the normal
    kPlanar = 3,      // the vertex's place on the screen
    kLightSpace = 4,  // the position in the light-space block's frame
};

struct PassLayout {
    bool textured;
    bool lit;
    bool backFace;
    Coords coords;
};

// Batch entries of renderers 1 to 14 and what each draws.
struct BatchProgram {
    uint32_t entry;
    PassLayout layout;
};
constexpr BatchProgram kBatchPrograms[] = {
    {5, {false, false, false, kOwn}},       {7, {true, false, true, kOwn}},
    {9, {true, false, false, kOwn}},        {10, {true, false, false, kOwn}},
    {12, {true, true, false, kOwn}},        {14, {true, false, false, kOwn}},
    {15, {true, false, false, kViewNormal}}, {16, {true, false, false, kSphereEnv}},
    {17, {true, false, false, kPlanar}},    {19, {true, true, false, kOwn}},
    {20, {true, true, false, kOwn}},        {21, {true, true, false, kViewNormal}},
    {22, {true, true, false, kLightSpace}}, {23, {true, true, false, kViewNormal}},
};
constexpr uint32_t kInitEntries[] = {0, 4, 6, 8, 13, 18};
constexpr uint32_t kTwoPassStart = 1, kTwoPassArm = 2;
// The resident image's instruction where the two-pass batch routine sits,
// behind the resident entries.
constexpr uint32_t kTwoPassBatch = kVu1ResidentEntries;

constexpr uint32_t kMaxVertices = 256;
constexpr uint64_t kGifEop = 1ull << 15, kGifPre = 1ull << 46;
constexpr uint32_t kAdcBit = 1u << 15;  // in the XYZF2 quadword's last word

float F(const VuUnit& u, uint32_t q, int c) { return ReadF32LE(u.DataQuad(q) + 4 * c); }
int32_t I(const VuUnit& u, uint32_t q, int c) { return ReadS32LE(u.DataQuad(q) + 4 * c); }

struct Mat {
    float m[4][4];
    void Load(const VuUnit& u, uint32_t q) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) m[r][c] = F(u, q + r, c);
    }
    void Point(const float p[3], float out[4]) const {
        for (int c = 0; c < 4; ++c) out[c] = p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + m[3][c];
    }
    void Direction(const float d[3], float out[3]) const {
        for (int c = 0; c < 3; ++c) out[c] = d[0] * m[0][c] + d[1] * m[1][c] + d[2] * m[2][c];
    }
};

// One vertex as read, and as a pass draws it.
struct Input {
    float p[3];
    float colour[4];
    float normal[3];
    float st[2];
    bool hasNormal;
};
struct Point {
    float p[3];       // model space: clipped points are placed by it
    float clip[4];
    float colour[4];
    float st[2];      // before the division by depth
};

struct Batch {
    uint32_t num = 0;
    uint16_t prim = 0;
    uint32_t cycle = 0;
    Input v[kMaxVertices];
};

// The frame of the program: matrices, guard band, fog.
struct Frame {
    Mat screen, clip;
    float halfW = 320, halfH = 224, nearZ = 0.01f;
    float gx = 1, gy = 1;
    float fog[4];
    float lightDir[4][4], lightColour[4][4], ambient[3];
    Mat lightSpace;

    void Load(const VuUnit& u, bool lit, uint32_t lightSpaceAt) {
        screen.Load(u, rsm_vu::kTransform + 4);
        clip.Load(u, rsm_vu::kTransform + 8);
        halfW = F(u, rsm_vu::kClip, 0);
        halfH = F(u, rsm_vu::kClip, 1);
        nearZ = F(u, rsm_vu::kClip, 2);
        gx = halfW > 0 ? kMeshGuardPixels / halfW : 1.0f;
        gy = halfH > 0 ? kMeshGuardPixels / halfH : 1.0f;
        for (int c = 0; c < 4; ++c) fog[c] = F(u, rsm_vu::kFog, c);
        if (lit) {
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) {
                    lightDir[r][c] = F(u, rsm_vu::kLighting + r, c);
                    lightColour[r][c] = F(u, rsm_vu::kLighting + 4 + r, c);
                }
            for (int c = 0; c < 3; ++c) ambient[c] = F(u, rsm_vu::kLighting + 8, c);
        }
        if (lightSpaceAt != 0) lightSpace.Load(u, lightSpaceAt);
    }
};

// Clip space keeps z = near and w = depth: the near plane is w >= near, the
// guard band |x| <= gx w and |y| <= gy w.
float PlaneDistance(const Frame& f, const float c[4], int plane) {
    switch (plane) {
    case 0: return c[3] - f.nearZ;
    case 1: return f.gx * c[3] + c[0];
    case 2: return f.gx * c[3] - c[0];
    case 3: return f.gy * c[3] + c[1];
    default: return f.gy * c[3] - c[1];
    }
}
uint32_t Outcode(const Frame& f, const float c[4]) {
    uint32_t code = 0;
    for (int p = 0; p < 5; ++p)
        if (PlaneDistance(f, c, p) < 0) code |= 1u << p;
    return code;
}

bool ReadBatch(const VuUnit& u, uint32_t top, const PassLayout& layout, Batch& b) {
    const uint64_t tag = ReadU64LE(u.DataQuad(top));
    b.num = static_cast<uint32_t>(tag & 0x7FFF);
    b.prim = static_cast<uint16_t>((tag >> 47) & 0x7FF);
    uint32_t nreg = static_cast<uint32_t>(tag >> 60);
    if (nreg == 0) nreg = 16;
    b.cycle = std::max<uint32_t>(layout.textured ? 3 : 2, nreg);
    if (b.num > kMaxVertices) return false;
    for (uint32_t i = 0; i < b.num; ++i) {
        Input& in = b.v[i];
        const uint32_t at = top + 1 + i * b.cycle;
        for (int c = 0; c < 3; ++c) in.p[c] = float(I(u, at, c));
        for (float& c : in.colour) c = 128.0f;
        in.st[0] = in.st[1] = 0.0f;
        in.hasNormal = false;
        uint32_t slot = 1;
        if (layout.lit && nreg >= 3) {
            for (int c = 0; c < 3; ++c) in.normal[c] = float(I(u, at + slot, c)) / mesh::kNormalOne;
            in.hasNormal = true;
            ++slot;
        } else if (!layout.lit && nreg >= 2) {
            for (int c = 0; c < 4; ++c) in.colour[c] = float(I(u, at + slot, c) & 0xFF);
            ++slot;
        }
        if (layout.textured && slot < nreg)
            for (int c = 0; c < 2; ++c) in.st[c] = float(I(u, at + slot, c)) / mesh::kTexCoordOne;
    }
    return true;
}

// The lit colour: ambient plus each light's colour times the clamped cosine
// to the normal, in 128ths; 0x80 alpha.
void Light(const Frame& f, const Input& in, float out[4]) {
    static const float kUp[3] = {0.0f, -1.0f, 0.0f};
    const float* n = in.hasNormal ? in.normal : kUp;
    for (int k = 0; k < 3; ++k) out[k] = f.ambient[k];
    for (int i = 0; i < 4; ++i) {
        const float cosine = std::max(0.0f, n[0] * f.lightDir[0][i] + n[1] * f.lightDir[1][i] + n[2] * f.lightDir[2][i]);
        for (int k = 0; k < 3; ++k) out[k] += cosine * f.lightColour[i][k] * 128.0f;
    }
    for (int k = 0; k < 3; ++k) out[k] = std::clamp(out[k], 0.0f, 255.0f);
    out[3] = 128.0f;
}

void Coordinates(const Frame& f, const PassLayout& layout, const Input& in, const float clip[4], float st[2]) {
    static const float kFacing[3] = {0.0f, 0.0f, -1.0f};
    const float* n = in.hasNormal ? in.normal : kFacing;
    switch (layout.coords) {
    case kOwn: st[0] = in.st[0], st[1] = in.st[1]; return;
    case kViewNormal: {
        float v[3];
        f.lightSpace.Direction(n, v);
        st[0] = 0.5f + 0.5f * v[0];
        st[1] = 0.5f + 0.5f * v[1];
        return;
    }
    case kSphereEnv: {
        float e[4], nv[3];
        f.lightSpace.Point(in.p, e);
        f.lightSpace.Direction(n, nv);
        const float len = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
        const float inv = len > 0 ? 1.0f / len : 0.0f;
        const float d[3] = {e[0] * inv, e[1] * inv, e[2] * inv};
        const float dn = d[0] * nv[0] + d[1] * nv[1] + d[2] * nv[2];
        const float r[3] = {d[0] - 2 * dn * nv[0], d[1] - 2 * dn * nv[1], d[2] - 2 * dn * nv[2]};
        const float m = 2.0f * std::sqrt(r[0] * r[0] + r[1] * r[1] + (r[2] + 1) * (r[2] + 1));
        st[0] = m > 0 ? 0.5f + r[0] / m : 0.5f;
        st[1] = m > 0 ? 0.5f + r[1] / m : 0.5f;
        return;
    }
    case kPlanar: {
        const float w = clip[3] != 0.0f ? clip[3] : 1.0f;
        st[0] = 0.5f + 0.5f * clip[0] / w;
        st[1] = 0.5f + 0.5f * clip[1] / w;
        return;
    }
    case kLightSpace: {
        float q[4];
        f.lightSpace.Point(in.p, q);
        st[0] = q[0], st[1] = q[1];
        return;
    }
    }
}

// Writes one vertex as the pass sends it: ST, RGBAQ, XYZF2 (no ST
// untextured).
void PutVertex(VuUnit& u, uint32_t at, const Frame& f, const PassLayout& layout, const Point& pt, bool noKick) {
    float s[4];
    Mat screen = f.screen;
    screen.Point(pt.p, s);
    const float w = pt.clip[3] > 1e-20f ? pt.clip[3] : 1e-20f;
    const float sw = s[3] != 0.0f ? s[3] : 1e-20f;
    if (layout.textured) {
        const float q = 1.0f / w;
        uint8_t* st = u.DataQuad(at++);
        WriteF32LE(st, pt.st[0] * q);
        WriteF32LE(st + 4, pt.st[1] * q);
        WriteF32LE(st + 8, q);
        WriteF32LE(st + 12, 0.0f);
    }
    uint8_t* c = u.DataQuad(at++);
    for (int k = 0; k < 4; ++k) WriteU32LE(c + 4 * k, uint32_t(std::clamp(pt.colour[k], 0.0f, 255.0f) + 0.5f));
    uint8_t* xyz = u.DataQuad(at);
    const float x = std::clamp(s[0] / sw, 0.0f, 4095.9375f), y = std::clamp(s[1] / sw, 0.0f, 4095.9375f);
    const float z = std::clamp(s[2] / sw, 0.0f, 16777215.0f);
    const float fog = std::clamp((f.fog[3] - pt.clip[3]) * f.fog[0], f.fog[1], f.fog[2]);
    WriteU32LE(xyz, uint32_t(x * 16.0f + 0.5f) & 0xFFFF);
    WriteU32LE(xyz + 4, uint32_t(y * 16.0f + 0.5f) & 0xFFFF);
    WriteU32LE(xyz + 8, (uint32_t(z) & 0xFFFFFF) << 4);
    WriteU32LE(xyz + 12, (uint32_t(std::clamp(fog, 0.0f, 255.0f)) & 0xFF) << 4 | (noKick ? kAdcBit : 0));
}

void PutTag(VuUnit& u, uint32_t at, uint32_t nloop, uint16_t prim, bool textured) {
    const uint64_t nreg = textured ? 3 : 2;
    WriteU64LE(u.DataQuad(at), (nloop & 0x7FFF) | kGifEop | kGifPre | uint64_t(prim & 0x7FF) << 47 | nreg << 60);
    WriteU64LE(u.DataQuad(at) + 8, textured ? 0x412 : 0x41);
}

// Keeps the part of the polygon on the plane's inner side.
int ClipPolygon(const Frame& f, const Point* in, int n, int plane, Point* out) {
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const Point& a = in[i];
        const Point& b = in[(i + 1) % n];
        const float da = PlaneDistance(f, a.clip, plane), db = PlaneDistance(f, b.clip, plane);
        if (da >= 0) out[m++] = a;
        if ((da >= 0) != (db >= 0)) {
            const float t = da / (da - db);
            Point& p = out[m++];
            for (int k = 0; k < 3; ++k) p.p[k] = a.p[k] + (b.p[k] - a.p[k]) * t;
            for (int k = 0; k < 4; ++k) p.clip[k] = a.clip[k] + (b.clip[k] - a.clip[k]) * t;
            for (int k = 0; k < 4; ++k) p.colour[k] = a.colour[k] + (b.colour[k] - a.colour[k]) * t;
            for (int k = 0; k < 2; ++k) p.st[k] = a.st[k] + (b.st[k] - a.st[k]) * t;
        }
    }
    return m;
}

// A triangle that crosses the near plane or the guard band: what lies inside
// goes as a fan of its own.
void DrawClipped(VuContext& ctx, const Frame& f, const PassLayout& layout, uint16_t prim, const Point& a, const Point& b,
                 const Point& c) {
    Point buffers[2][8];
    buffers[0][0] = a, buffers[0][1] = b, buffers[0][2] = c;
    int n = 3, from = 0;
    for (int plane = 0; plane < 5 && n >= 3; ++plane) {
        n = ClipPolygon(f, buffers[from], n, plane, buffers[1 - from]);
        from = 1 - from;
    }
    if (n < 3) return;
    const uint32_t regs = layout.textured ? 3 : 2;
    const uint16_t fan = static_cast<uint16_t>((prim & ~7u) | 5u);
    PutTag(ctx.unit, kMeshFanScratch, uint32_t(n), fan, layout.textured);
    for (int i = 0; i < n; ++i) PutVertex(ctx.unit, kMeshFanScratch + 1 + regs * i, f, layout, buffers[from][i], false);
    ctx.Kick(kMeshFanScratch);
}

// The sphere against the view: -1 wholly outside a plane of the viewport or
// behind the near plane, 1 wholly inside the guard band, 0 otherwise.
int SphereTest(const Frame& f, const float sphere[4]) {
    float c[4];
    f.clip.Point(sphere, c);
    // A plane's distance in clip units is its model-space distance times the
    // length of its model-space normal.
    auto normalLength = [&](const float a[4]) {
        float n2 = 0;
        for (int r = 0; r < 3; ++r) {
            float v = 0;
            for (int k = 0; k < 4; ++k) v += f.clip.m[r][k] * a[k];
            n2 += v * v;
        }
        return std::sqrt(n2);
    };
    const float r = sphere[3];
    const float view[5][4] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {-1, 0, 0, 1}, {0, 1, 0, 1}, {0, -1, 0, 1}};
    const float guard[5][4] = {{0, 0, 0, 1}, {1, 0, 0, f.gx}, {-1, 0, 0, f.gx}, {0, 1, 0, f.gy}, {0, -1, 0, f.gy}};
    bool inside = true;
    for (int p = 0; p < 5; ++p) {
        const float* a = view[p];
        float d = a[0] * c[0] + a[1] * c[1] + a[2] * c[2] + a[3] * c[3] - (p == 0 ? f.nearZ : 0.0f);
        if (d < -r * normalLength(a)) return -1;
        const float* g = guard[p];
        d = g[0] * c[0] + g[1] * c[1] + g[3] * c[3] - (p == 0 ? f.nearZ : 0.0f);
        if (d < r * normalLength(g)) inside = false;
    }
    return inside ? 1 : 0;
}

// Draws one pass of the batch over the buffer at `out`.
void DrawPass(VuContext& ctx, const Frame& f, const PassLayout& layout, const Batch& b, uint32_t out, bool testEach) {
    static thread_local Point points[kMaxVertices];
    static thread_local uint32_t codes[kMaxVertices];
    for (uint32_t i = 0; i < b.num; ++i) {
        const Input& in = b.v[i];
        Point& pt = points[i];
        std::memcpy(pt.p, in.p, sizeof pt.p);
        f.clip.Point(in.p, pt.clip);
        if (layout.lit) Light(f, in, pt.colour);
        else std::memcpy(pt.colour, in.colour, sizeof pt.colour);
        Coordinates(f, layout, in, pt.clip, pt.st);
        codes[i] = testEach ? Outcode(f, pt.clip) : 0;
    }
    const uint32_t regs = layout.textured ? 3 : 2;
    PutTag(ctx.unit, out, b.num, b.prim, layout.textured);
    const uint32_t type = b.prim & 7;
    for (uint32_t i = 0; i < b.num; ++i) {
        bool noKick = false;
        // The triangle this vertex completes: strips and fans from the third
        // vertex on, lists every third.
        const bool completes = type == 4 || type == 5 ? i >= 2 : type == 3 ? i % 3 == 2 : false;
        if (completes) {
            const uint32_t i0 = type == 5 ? 0 : i - 2;
            const Point &p0 = points[i0], &p1 = points[i - 1], &p2 = points[i];
            const uint32_t all = codes[i0] | codes[i - 1] | codes[i];
            const uint32_t common = codes[i0] & codes[i - 1] & codes[i];
            if (layout.backFace) {
                // The sign of the screen area, from clip space so that it
                // holds behind the camera too; odd triangles of a strip turn
                // the other way.
                const float det = p0.clip[0] * (p1.clip[1] * p2.clip[3] - p1.clip[3] * p2.clip[1]) -
                                  p0.clip[1] * (p1.clip[0] * p2.clip[3] - p1.clip[3] * p2.clip[0]) +
                                  p0.clip[3] * (p1.clip[0] * p2.clip[1] - p1.clip[1] * p2.clip[0]);
                const bool front = (type != 4 || i % 2 == 0) ? det < 0 : det > 0;
                if (!front) noKick = true;
            }
            if (!noKick && all != 0) {
                noKick = true;
                if (common == 0) DrawClipped(ctx, f, layout, b.prim, p0, p1, p2);
            }
        }
        PutVertex(ctx.unit, out + 1 + regs * i, f, layout, points[i], noKick);
    }
    ctx.Kick(out);
}

const PassLayout* SpecOfEntry(uint32_t entry) {
    for (const BatchProgram& p : kBatchPrograms)
        if (p.entry == entry) return &p.layout;
    return nullptr;
}

// The batch program at a micro address: the mesh programs lie in the
// library's resident program, from address 0, whatever its cache holds.
const PassLayout* SpecAt(uint32_t microAddress) {
    for (const BatchProgram& p : kBatchPrograms) {
        const VuMicroCode::Entry& e = gVu1MicroCode->EntryAt(p.entry);
        if (e.program == 0 && e.offset == microAddress) return &p.layout;
    }
    return nullptr;
}

template <uint32_t kEntry>
void OnePassBatch(VuContext& ctx) {
    const PassLayout& layout = *SpecOfEntry(kEntry);
    static thread_local Batch batch;
    const uint32_t top = ctx.unit.top;
    if (!ReadBatch(ctx.unit, top, layout, batch) || batch.num == 0) return;
    Frame frame;
    frame.Load(ctx.unit, layout.lit, rsm_vu::kPreLitTwoPassLightSpace);
    float sphere[4];
    for (int c = 0; c < 4; ++c) sphere[c] = F(ctx.unit, top + batch.num * batch.cycle + 1, c);
    const int where = SphereTest(frame, sphere);
    if (where < 0) return;
    DrawPass(ctx, frame, layout, batch, top, where == 0);
}

void Nothing(VuContext&) {}

// Renderer 5's init: the soft-skinned draws continue it with MSCNT into the
// resident soft batch routine (render/SkinPrograms.h).
void ArmSoftBatch(VuContext& ctx) { ctx.unit.tpc = kSoftSkinBatchInstruction; }

// Sends a pass's GS state from VU memory: the blocks from `first` to `end`,
// closed by an end-of-packet tag.
void KickState(VuContext& ctx, uint32_t first, uint32_t end) {
    if (end < first || end >= kMeshFanScratch) return;
    WriteU64LE(ctx.unit.DataQuad(end), kGifEop);
    WriteU64LE(ctx.unit.DataQuad(end) + 8, 0);
    ctx.Kick(first);
}

void TwoPassStart(VuContext& ctx) { ctx.unit.tpc = gVu1MicroCode->EntryAt(0).offset; }
void TwoPassArm(VuContext& ctx) { ctx.unit.tpc = kTwoPassBatch; }

void TwoPassBatch(VuContext& ctx) {
    VuUnit& u = ctx.unit;
    const PassLayout* first = SpecAt(uint32_t(I(u, rsm_vu::kTwoPassStarts, 1)));
    if (first == nullptr) return;
    const uint32_t params = first->lit ? rsm_vu::kLitTwoPassParams : rsm_vu::kPreLitTwoPassParams;
    const PassLayout* second = SpecAt(uint32_t(I(u, params + 1, 0)));
    static thread_local Batch batch;
    if (!ReadBatch(u, u.top, *first, batch) || batch.num == 0) return;
    Frame frame;
    frame.Load(u, first->lit, first->lit ? rsm_vu::kLitTwoPassLightSpace : rsm_vu::kPreLitTwoPassLightSpace);
    KickState(ctx, rsm_vu::kFirstPassState, uint32_t(I(u, params, 0)));
    DrawPass(ctx, frame, *first, batch, u.top, true);
    if (second == nullptr) return;
    KickState(ctx, first->lit ? rsm_vu::kLitSecondState : rsm_vu::kPreLitSecondState, uint32_t(I(u, params, 1)));
    DrawPass(ctx, frame, *second, batch, u.top, true);
}

// The grass program. Entry 24 takes the strip routine's address from 0x0e,
// so that every MSCNT of the grass chain runs entry 25 on the strip just
// unpacked: vertex i's ST (4.12, a repeat every 4096), colour and position
// at 1 + 3i, 2 + 3i and 3 + 3i, the strip's sphere behind them. The strip
// is drawn once per layer (at most kMaxGrassLayers), layer k lifted by k
// times the offsets at 0x1f, every vertex with the alpha at 0x21, each
// layer culled by its own sphere, transformed, clipped and fogged as the
// mesh programs do. Texture coordinates are 16 bits that wrap every 16
// repeats: the program follows them along the strip, so a wrap between two
// neighbours does not smear the texture across a triangle.
constexpr PassLayout kGrassLayout{true, false, false, kOwn};
constexpr int32_t kMaxGrassLayers = 32;

void GrassStart(VuContext& ctx) { ctx.unit.tpc = uint32_t(I(ctx.unit, grass_vu::kContinuation, 0)); }

void GrassStrip(VuContext& ctx) {
    VuUnit& u = ctx.unit;
    u.tpc = ctx.entry;
    static thread_local Batch strip, layer;
    const uint32_t top = u.top;
    const uint64_t tag = ReadU64LE(u.DataQuad(top));
    strip.num = static_cast<uint32_t>(tag & 0x7FFF);
    strip.prim = static_cast<uint16_t>((tag >> 47) & 0x7FF);
    strip.cycle = 3;
    if (strip.num == 0 || strip.num > kMaxVertices) return;
    int32_t raw[2] = {0, 0};
    float st[2] = {0.0f, 0.0f};
    for (uint32_t i = 0; i < strip.num; ++i) {
        Input& in = strip.v[i];
        const uint32_t at = top + 1 + 3 * i;
        for (int c = 0; c < 2; ++c) {
            const int32_t r = I(u, at, c);
            st[c] = i == 0 ? float(r) : st[c] + float(int16_t(uint16_t(r - raw[c])));
            raw[c] = r;
            in.st[c] = st[c] / 4096.0f;
        }
        for (int c = 0; c < 4; ++c) in.colour[c] = float(I(u, at + 1, c) & 0xFF);
        for (int c = 0; c < 3; ++c) in.p[c] = float(I(u, at + 2, c));
        in.hasNormal = false;
    }
    float sphere[4];
    for (int c = 0; c < 4; ++c) sphere[c] = F(u, top + 3 * strip.num + 1, c);
    const int32_t layers = std::clamp(I(u, grass_vu::kLayers, 3), 0, kMaxGrassLayers);
    const float offset[3] = {F(u, grass_vu::kLayers, 0), F(u, grass_vu::kLayers, 1), F(u, grass_vu::kLayers, 2)};
    const float alpha = float(I(u, grass_vu::kAlpha, 3) & 0xFF);
    Frame frame;
    frame.Load(u, false, 0);
    layer.num = strip.num;
    layer.prim = strip.prim;
    layer.cycle = 3;
    for (int32_t k = 0; k < layers; ++k) {
        float s[4] = {sphere[0], sphere[1], sphere[2], sphere[3]};
        for (int c = 0; c < 3; ++c) s[c] += float(k) * offset[c];
        const int where = SphereTest(frame, s);
        if (where < 0) continue;
        for (uint32_t i = 0; i < strip.num; ++i) {
            layer.v[i] = strip.v[i];
            for (int c = 0; c < 3; ++c) layer.v[i].p[c] += float(k) * offset[c];
            layer.v[i].colour[3] = alpha;
        }
        DrawPass(ctx, frame, kGrassLayout, layer, top, where == 0);
    }
}

// The vertex-animation program, four routines of one program image: the
// start takes the set-up's address from 0x0e; the set-up keeps the
// transforms (5-8 screen, 9-12 clip), the fog vector (145), the weights
// (0x24) and the fade (0x23); the second entry takes the strip routine's
// address from 0x0e, so that the chains' MSCNTs blend each strip pair: the
// even frame's vertices from 1 + 3i, the odd frame's from 161 + 3i (ST,
// colour, position), positions and colours weighted, alpha faded by
// (1 - fade), then drawn, clipped and fogged as the mesh programs do.
constexpr PassLayout kVamLayout{true, false, false, kOwn};

struct VamState {
    Frame frame;
    float weights[2] = {1.0f, 0.0f};
    float fade = 0.0f;
};
thread_local VamState gVam;

void VamStart(VuContext& ctx) { ctx.unit.tpc = uint32_t(I(ctx.unit, vam_vu::kContinuation, 0)); }

void VamSetUp(VuContext& ctx) {
    VuUnit& u = ctx.unit;
    gVam.frame.Load(u, false, 0);
    for (int c = 0; c < 4; ++c) gVam.frame.fog[c] = F(u, vam_vu::kFog, c);
    gVam.weights[0] = F(u, vam_vu::kWeights, 0);
    gVam.weights[1] = F(u, vam_vu::kWeights, 1);
    gVam.fade = F(u, vam_vu::kFade, 0);
}

void VamStrip(VuContext& ctx) {
    VuUnit& u = ctx.unit;
    u.tpc = ctx.entry;
    static thread_local Batch strip;
    const uint32_t top = u.top;
    const uint64_t tag = ReadU64LE(u.DataQuad(top));
    strip.num = static_cast<uint32_t>(tag & 0x7FFF);
    strip.prim = static_cast<uint16_t>((tag >> 47) & 0x7FF);
    strip.cycle = 3;
    if (strip.num == 0 || strip.num > vam_vu::kMaxStripVertices) return;
    const float w0 = gVam.weights[0], w1 = gVam.weights[1];
    const float keep = std::clamp(1.0f - gVam.fade, 0.0f, 1.0f);
    for (uint32_t i = 0; i < strip.num; ++i) {
        Input& in = strip.v[i];
        const uint32_t a = top + 1 + 3 * i, b = top + vam_vu::kOddArea + 3 * i;
        for (int c = 0; c < 2; ++c) in.st[c] = float(I(u, a, c)) / 4096.0f;
        for (int c = 0; c < 4; ++c)
            in.colour[c] = float(I(u, a + 1, c) & 0xFF) * w0 + float(I(u, b + 1, c) & 0xFF) * w1;
        in.colour[3] *= keep;
        for (int c = 0; c < 3; ++c) in.p[c] = float(I(u, a + 2, c)) * w0 + float(I(u, b + 2, c)) * w1;
        in.hasNormal = false;
    }
    DrawPass(ctx, gVam.frame, kVamLayout, strip, top, true);
}

template <size_t... N>
void RegisterBatches(std::index_sequence<N...>) {
    (gVu1MicroCode->RegisterRoutine(kBatchPrograms[N].entry, &OnePassBatch<kBatchPrograms[N].entry>), ...);
}

}  // namespace

void RegisterMeshPrograms() {
    if (gVu1MicroCode == nullptr) FatalErrorScreen("Mesh programs: the vector-unit-1 library does not exist yet");
    for (uint32_t e : kInitEntries) gVu1MicroCode->RegisterRoutine(e, Nothing);
    gVu1MicroCode->RegisterRoutine(11, ArmSoftBatch);
    gVu1MicroCode->RegisterRoutine(kTwoPassStart, TwoPassStart);
    gVu1MicroCode->RegisterRoutine(kTwoPassArm, TwoPassArm);
    RegisterBatches(std::make_index_sequence<std::size(kBatchPrograms)>());
    gVu1MicroCode->RegisterRoutine(grass_vu::kStartEntry, GrassStart);
    gVu1MicroCode->RegisterRoutine(grass_vu::kStripEntry, GrassStrip);
    {
        const VuMicroCode::Entry& e = gVu1MicroCode->EntryAt(vam_vu::kEntry);
        const uint8_t* code = gVu1MicroCode->m_programs[e.program]->m_first + e.offset * platform::kVuInstructionBytes;
        uint16_t image = 0;
        uint32_t index = 0;
        if (!platform::ReadVuHostInstruction(code, &image, &index))
            FatalErrorScreen("Mesh programs: the vertex-animation program is not a host image");
        const platform::VuRoutine routines[4] = {VamStart, VamSetUp, VamStart, VamStrip};
        for (uint32_t k = 0; k < 4; ++k) platform::RegisterVuRoutine(image, index + k, routines[k]);
    }
    uint16_t image = 0;
    uint32_t index = 0;
    const uint8_t* code = gVu1MicroCode->m_programs[0]->m_first + kTwoPassBatch * platform::kVuInstructionBytes;
    if (!platform::ReadVuHostInstruction(code, &image, &index))
        FatalErrorScreen("Mesh programs: the resident program is not a host image");
    platform::RegisterVuRoutine(image, index, TwoPassBatch);
}
