/*
 * Runs the skinned models' vector-unit programs as host functions over the units' registers and
 * memories. A set-up routine multiplies the joint palette into tables, Dispatch points the unit at
 * a batch routine, and that routine transforms, lights and clips a tagged batch through View,
 * Project and the Put helpers before kicking it. Routines hand data on through fixed unit
 * addresses, so a set-up must run before its batches. SoftBatch needs no palette, because Blend
 * has already posed its vertices on vector unit 0. RegisterSkinPrograms binds the routines to the
 * program libraries; ResolveSoftSkinRoutines finds the loaded unit 0 pair.
 */
#include "render/SkinPrograms.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/CrashScreen.h"
#include "core/VuProgramManager.h"
#include "platform/ByteOrder.h"
#include "render/MeshPrograms.h"
#include "render/Rsm.h"
#include "render/SkinnedMaterials.h"

using platform::ReadF32LE;
using platform::ReadS32LE;
using platform::ReadU64LE;
using platform::VuContext;
using platform::VuUnit;
using platform::WriteF32LE;
using platform::WriteU32LE;
using platform::WriteU64LE;

namespace {

// Bit 15 of a packed vertex's last word: the vertex still enters the strip, but the triangle
// ending at it is not drawn, so later triangles keep their corners.
constexpr uint32_t kAdcBit = 1u << 15;

float F(const VuUnit& u, uint32_t q, int c) { return ReadF32LE(u.DataQuad(q) + 4 * c); }
int32_t I(const VuUnit& u, uint32_t q, int c) { return ReadS32LE(u.DataQuad(q) + 4 * c); }

// A matrix moves a row (a quadword of the unit's little-endian memory, as
// the host is) at a time: a store a component at a time may alias the
// unit's fields, which were then read again for every component.
static_assert(std::endian::native == std::endian::little, "the vector units' memories are little-endian");
// Points are row vectors, p x M with the translation in row 3, so a * b applies a first and then
// b. Each row is one quadword, hence a matrix takes four consecutive addresses.
struct Mat {
    float m[4][4];
    void Load(const VuUnit& u, uint32_t q) {
        for (int r = 0; r < 4; ++r) std::memcpy(m[r], u.DataQuad(q + uint32_t(r)), 16);
    }
    void Store(VuUnit& u, uint32_t q) const {
        for (int r = 0; r < 4; ++r) std::memcpy(u.DataQuad(q + uint32_t(r)), m[r], 16);
    }
    Mat operator*(const Mat& b) const {
        Mat o;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                o.m[r][c] = m[r][0] * b.m[0][c] + m[r][1] * b.m[1][c] + m[r][2] * b.m[2][c] + m[r][3] * b.m[3][c];
        return o;
    }
    void Point(const float p[3], float out[4]) const {
        for (int c = 0; c < 4; ++c) out[c] = p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + m[3][c];
    }
    // Leaves out row 3, so no translation reaches a direction. With a light matrix each output
    // component is the normal's dot product with one column, which yields four light intensities
    // at once.
    void Direction(const float d[3], float out[4]) const {
        for (int c = 0; c < 4; ++c) out[c] = d[0] * m[0][c] + d[1] * m[1][c] + d[2] * m[2][c];
    }
};

// What every skinned batch reads besides its vertices: the viewport's
// guard band and near plane (the draw list's clip block), fog, the lights.
struct View {
    float gx = 1, gy = 1, nearZ = 0.01f;
    float fog[4];
    float colours[4][4];
    float ambient[3];
    void Load(const VuUnit& u) {
        const float halfW = F(u, rsm_vu::kClip, 0), halfH = F(u, rsm_vu::kClip, 1);
        nearZ = F(u, rsm_vu::kClip, 2);
        // The limit on |x| is a multiple of w: were the guard band 1024 pixels and half the width
        // 256, gx would be 4 and x could reach 4w. A half size of zero falls back to 1 instead of
        // dividing by zero.
        gx = halfW > 0 ? kMeshGuardPixels / halfW : 1.0f;
        gy = halfH > 0 ? kMeshGuardPixels / halfH : 1.0f;
        for (int c = 0; c < 4; ++c) fog[c] = F(u, skin_vu::kFog, c);
        // The light block starts with four rows of directions, used as a matrix by the routines
        // below; the colours, one row per light, and the ambient row come after them.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) colours[r][c] = F(u, skin_vu::kLights + 4 + r, c);
        for (int c = 0; c < 3; ++c) ambient[c] = F(u, skin_vu::kLights + 8, c);
    }
    // Takes a position in clip space. Comparing with gx * w saves the division by w, and with a
    // positive near distance the first test already catches every w of zero or less.
    bool Outside(const float c[4]) const {
        return c[3] < nearZ || std::fabs(c[0]) > gx * c[3] || std::fabs(c[1]) > gy * c[3];
    }
    // Light intensities per light (clamped at 0) into a colour.
    void Colour(const float intensity[4], float out[4]) const {
        for (int k = 0; k < 3; ++k) out[k] = ambient[k];
        for (int i = 0; i < 4; ++i) {
            // A light behind the surface has a negative intensity and would darken the sum, so it
            // counts as zero. A colour of 1.0 at full intensity adds 128: ambient 20 plus such a
            // light at 0.5 gives 20 + 64 = 84.
            const float level = std::max(0.0f, intensity[i]);
            for (int k = 0; k < 3; ++k) out[k] += level * colours[i][k] * 128.0f;
        }
        for (int k = 0; k < 3; ++k) out[k] = std::clamp(out[k], 0.0f, 255.0f);
        out[3] = 128.0f;
    }
};

struct Screen {
    float x, y, z, w;
};
// The bias is added after the division, so it is the same step in depth units at every distance.
// The returned w is the undivided one, which the callers need for fog and texture perspective;
// only the divisor is replaced when w is zero.
Screen Project(const Mat& screen, const float p[3], float depthBias) {
    float s[4];
    screen.Point(p, s);
    const float w = s[3] != 0.0f ? s[3] : 1e-20f;
    return {s[0] / w, s[1] / w, s[2] / w + depthBias, s[3]};
}

void PutXyzf(uint8_t* q, const Screen& s, const View& v, float depth, bool noKick) {
    // Clamping comes first because the conversions below need values that fit. 4095.9375 is 65535
    // / 16, the largest position that 16 bits hold with four fraction bits; an x of 100.25 becomes
    // 1604.
    const float x = std::clamp(s.x, 0.0f, 4095.9375f), y = std::clamp(s.y, 0.0f, 4095.9375f);
    const float z = std::clamp(s.z, 0.0f, 16777215.0f);
    // Linear in depth and zero at fog[3] before clamping: with scale 0.5, fog[3] at 600 and a
    // depth of 200 it gives 200. std::clamp requires fog[1] to be no greater than fog[2].
    const float fog = std::clamp((v.fog[3] - depth) * v.fog[0], v.fog[1], v.fog[2]);
    WriteU32LE(q, uint32_t(x * 16.0f + 0.5f) & 0xFFFF);
    WriteU32LE(q + 4, uint32_t(y * 16.0f + 0.5f) & 0xFFFF);
    WriteU32LE(q + 8, (uint32_t(z) & 0xFFFFFF) << 4);
    // Fog occupies bits 4 to 11, so it cannot touch the no-draw bit at 15.
    WriteU32LE(q + 12, (uint32_t(std::clamp(fog, 0.0f, 255.0f)) & 0xFF) << 4 | (noKick ? kAdcBit : 0));
}

// Stores s/w, t/w and 1/w, which can be interpolated linearly across the screen and divided again
// per pixel for correct perspective. A depth of zero or below gets a tiny positive divisor
// instead.
void PutSt(uint8_t* q, float s, float t, float depth) {
    const float inv = 1.0f / (depth > 1e-20f ? depth : 1e-20f);
    WriteF32LE(q, s * inv);
    WriteF32LE(q + 4, t * inv);
    WriteF32LE(q + 8, inv);
    WriteF32LE(q + 12, 0.0f);
}

void PutColour(uint8_t* q, const float c[4]) {
    for (int k = 0; k < 4; ++k) WriteU32LE(q + 4 * k, uint32_t(c[k] + 0.5f));
}

// The output tag: the input's loop count, PRE and primitive, with the
// batch's registers.
void PutTag(VuUnit& u, uint32_t at, uint64_t input, bool shadow) {
    // The kept bits are the 15-bit loop count, end-of-packet, PRE and the 11-bit primitive field.
    // End-of-packet is then set whatever the input held, so the transfer ends with this tag's
    // data. Registers are listed from the lowest digit: 0x412 means ST, RGBAQ, XYZF2.
    const uint64_t keep = input & (0x7FFFull | 1ull << 15 | 1ull << 46 | 0x7FFull << 47);
    WriteU64LE(u.DataQuad(at), keep | 1ull << 15 | (shadow ? 1ull : 3ull) << 60);
    WriteU64LE(u.DataQuad(at) + 8, shadow ? 0x4 : 0x412);
}

// Outside codes of a batch's vertices: the triangle ending at vertex i is
// dropped when any of its three lies outside.
bool Dropped(const bool* outside, uint32_t i) {
    // The first two vertices complete no triangle and have too few predecessors to look at. Later
    // on, if vertex 5 alone is outside, vertices 5, 6 and 7 are all marked.
    if (i < 2) return outside[i];
    return outside[i] || outside[i - 1] || outside[i - 2];
}

// Size of the per-batch scratch arrays; the vertex limits of the batch routines must not exceed
// it.
constexpr uint32_t kMaxBatch = 256;

// ---------------------------------------------------------------- hard models

void HardSetup(VuContext& ctx) {
    VuUnit& u = ctx.unit;
    Mat screen, clip, lights;
    screen.Load(u, skin_vu::kScreen);
    clip.Load(u, skin_vu::kClip);
    lights.Load(u, skin_vu::kLights);
    // ITOP carries the joint count. The clamp keeps a larger count from writing past the space of
    // the tables.
    const uint32_t n = std::min<uint32_t>(u.itop, skin_vu::kMaxJoints);
    for (uint32_t k = 0; k < n; ++k) {
        Mat j;
        // Works from a copy, because the last store replaces the joint's own palette entry. A
        // second run over the same palette would apply the screen matrix twice, so the palette has
        // to be uploaded again before each set-up.
        j.Load(u, skin_vu::kPalette + 4 * k);
        (j * clip).Store(u, skin_vu::kClipTable + 4 * k);
        (j * lights).Store(u, skin_vu::kLightTable + 4 * k);
        (j * screen).Store(u, skin_vu::kPalette + 4 * k);
    }
}

// Sets the address from which the unit's next MSCNT continues, so one dispatch serves different
// batch programs.
void Dispatch(VuContext& ctx) { ctx.unit.tpc = uint32_t(I(ctx.unit, skin_vu::kBatchStart, 0)); }

void HardBatch(VuContext& ctx) {
    VuUnit& u = ctx.unit;
    const uint32_t top = u.top;
    const uint64_t tag = ReadU64LE(u.DataQuad(top));
    // The limited count is also what goes into the output tag, so the tag never announces vertices
    // that were not written.
    const uint32_t num = std::min<uint32_t>(uint32_t(tag & 0x7FFF), skin_vu::kMaxHardBatchVertices);
    View view;
    view.Load(u);
    const uint32_t out = top + skin_vu::kOutputAbove;
    bool outside[kMaxBatch];
    bool noDraw[kMaxBatch];
    // A batch's vertices follow few joints: each joint's entries are read
    // once.
    struct Joint {
        Mat screen, clip, light;
    };
    // The mask 0x7C lets through multiples of 4 from 0 to 124, so joint / 4 stays within these 32
    // slots.
    Joint joints[32];
    bool loaded[32] = {};
    for (uint32_t i = 0; i < num; ++i) {
        const uint32_t at = top + 1 + 3 * i;
        // The word is an offset in quadwords, four to a matrix: 20 selects joint 5, whose rows
        // start at kPalette + 20 and at the same offset in the other two tables.
        const uint32_t joint = uint32_t(I(u, at + 1, 3)) & 0x7C;
        Joint& j = joints[joint / 4];
        if (!loaded[joint / 4]) {
            j.screen.Load(u, skin_vu::kPalette + joint);
            j.clip.Load(u, skin_vu::kClipTable + joint);
            j.light.Load(u, skin_vu::kLightTable + joint);
            loaded[joint / 4] = true;
        }
        const Mat &screen = j.screen, &clip = j.clip, &light = j.light;
        // Positions enter as plain integers; any scale they need has to be part of the joint's
        // matrices.
        const float p[3] = {float(I(u, at + 2, 0)), float(I(u, at + 2, 1)), float(I(u, at + 2, 2))};
        const float n[3] = {float(I(u, at + 1, 0)) / skin_vu::kNormalOne, float(I(u, at + 1, 1)) / skin_vu::kNormalOne,
                            float(I(u, at + 1, 2)) / skin_vu::kNormalOne};
        // The flag borrows the lowest bit of the normal's z. It is not removed from the normal,
        // where it amounts to at most 1 / kNormalOne.
        noDraw[i] = (I(u, at + 1, 2) & 1) != 0;
        float c[4], intensity[4], colour[4];
        clip.Point(p, c);
        // Has to be stored before Dropped is called, which reads this entry and the two before it.
        outside[i] = view.Outside(c);
        light.Direction(n, intensity);
        view.Colour(intensity, colour);
        const Screen s = Project(screen, p, 0.0f);
        const uint32_t o = out + 1 + 3 * i;
        PutSt(u.DataQuad(o), float(I(u, at, 0)) / skin_vu::kTexCoordOne, float(I(u, at, 1)) / skin_vu::kTexCoordOne,
              s.w);
        PutColour(u.DataQuad(o + 1), colour);
        PutXyzf(u.DataQuad(o + 2), s, view, s.w, noDraw[i] || Dropped(outside, i));
    }
    PutTag(u, out, (tag & ~0x7FFFull) | num, false);
    ctx.Kick(out);
}

// ---------------------------------------------------------------- shadows

void ShadowSetup(VuContext& ctx) {
    VuUnit& u = ctx.unit;
    Mat screen, clip;
    screen.Load(u, skin_vu::kScreen);
    clip.Load(u, skin_vu::kClip);
    const uint32_t n = std::min<uint32_t>(u.itop, skin_vu::kMaxJoints);
    // Both products go to tables of their own and the palette stays as uploaded, so DrawCaster can
    // run this set-up once per light after a single upload.
    for (uint32_t k = 0; k < n; ++k) {
        Mat j;
        j.Load(u, skin_vu::kShadowPalette + 4 * k);
        (j * screen).Store(u, skin_vu::kShadowScreenTable + 4 * k);
        (j * clip).Store(u, skin_vu::kShadowClipTable + 4 * k);
    }
}

void ShadowBatch(VuContext& ctx) {
    VuUnit& u = ctx.unit;
    const uint32_t top = u.top;
    const uint64_t tag = ReadU64LE(u.DataQuad(top));
    // One quadword of the input buffer is the tag, which leaves the rest for one vertex each.
    const uint32_t num = std::min<uint32_t>(uint32_t(tag & 0x7FFF), skin_vu::kShadowOffset - 1);
    View view;
    // Supplies the near plane, guard band and fog. The light colours it reads as well go unused,
    // since a shadow's colour is sent ahead of its batches.
    view.Load(u);
    const uint32_t out = top + skin_vu::kOutputAbove;
    bool outside[kMaxBatch];
    // As the hard batch's: each joint's entries are read once.
    struct Joint {
        Mat screen, clip;
    };
    Joint joints[32];
    bool loaded[32] = {};
    for (uint32_t i = 0; i < num; ++i) {
        const uint32_t at = top + 1 + i;
        // With no normal in the batch, the position's fourth word carries both the joint offset
        // and, in bit 0, the no-draw flag.
        const int32_t w = I(u, at, 3);
        const uint32_t joint = uint32_t(w) & 0x7C;
        Joint& j = joints[joint / 4];
        if (!loaded[joint / 4]) {
            j.screen.Load(u, skin_vu::kShadowScreenTable + joint);
            j.clip.Load(u, skin_vu::kShadowClipTable + joint);
            loaded[joint / 4] = true;
        }
        const Mat &screen = j.screen, &clip = j.clip;
        const float p[3] = {float(I(u, at, 0)), float(I(u, at, 1)), float(I(u, at, 2))};
        float c[4];
        clip.Point(p, c);
        outside[i] = view.Outside(c);
        const Screen s = Project(screen, p, skin_vu::kShadowDepthBias);
        PutXyzf(u.DataQuad(out + 1 + i), s, view, s.w, (w & 1) != 0 || Dropped(outside, i));
    }
    PutTag(u, out, (tag & ~0x7FFFull) | num, true);
    ctx.Kick(out);
}

// ---------------------------------------------------------------- soft models

void SoftBatch(VuContext& ctx) {
    VuUnit& u = ctx.unit;
    const uint32_t top = u.top;
    const uint64_t tag = ReadU64LE(u.DataQuad(top));
    const uint32_t num = std::min<uint32_t>(uint32_t(tag & 0x7FFF), skin_vu::kMaxSoftBatchVertices);
    View view;
    view.Load(u);
    // The vertices arrive already posed, so one set of matrices serves the whole batch.
    Mat screen, clip, lights;
    screen.Load(u, skin_vu::kScreen);
    clip.Load(u, skin_vu::kClip);
    lights.Load(u, skin_vu::kLights);
    bool outside[kMaxBatch];
    for (uint32_t i = 0; i < num; ++i) {
        // The results overwrite the vertex they come from, so all input is read into locals before
        // the first Put call. A second run over the same buffer would take packed output for
        // input.
        const uint32_t at = top + 1 + 3 * i;
        const float p[3] = {float(I(u, at + 2, 0)), float(I(u, at + 2, 1)), float(I(u, at + 2, 2))};
        const float n[3] = {float(I(u, at + 1, 0)) / skin_vu::kNormalOne, float(I(u, at + 1, 1)) / skin_vu::kNormalOne,
                            float(I(u, at + 1, 2)) / skin_vu::kNormalOne};
        const bool noDraw = (I(u, at + 1, 2) & 1) != 0;
        const float st[2] = {float(I(u, at, 0)) / skin_vu::kTexCoordOne, float(I(u, at, 1)) / skin_vu::kTexCoordOne};
        float c[4], intensity[4], colour[4];
        clip.Point(p, c);
        outside[i] = view.Outside(c);
        lights.Direction(n, intensity);
        view.Colour(intensity, colour);
        const Screen s = Project(screen, p, 0.0f);
        PutSt(u.DataQuad(at), st[0], st[1], s.w);
        PutColour(u.DataQuad(at + 1), colour);
        PutXyzf(u.DataQuad(at + 2), s, view, s.w, noDraw || Dropped(outside, i));
    }
    PutTag(u, top, (tag & ~0x7FFFull) | num, false);
    ctx.Kick(top);
}

// ---------------------------------------------------------------- vector unit 0

void Nothing(VuContext&) {}

// p' = sum of w_k (p M_k); the normal by M_1's rotation alone.
void Blend(VuContext& ctx) {
    // Weights are used as given, so a sum other than 1 scales the position. Weights 0.75 and 0.25
    // with moved x values of 4 and 8 give 3 + 2 = 5.
    VuUnit& u = ctx.unit;
    float out[4] = {0, 0, 0, 0};
    // The first matrix serves the normal as well: read once.
    Mat first;
    first.Load(u, u.vi[1]);
    for (int k = 0; k < 4; ++k) {
        const float w = u.vf[3][k];
        // A slot after the first is skipped before its matrix address is used, so an unused slot's
        // address does not matter.
        if (w == 0.0f) continue;
        Mat m;
        if (k > 0) m.Load(u, u.vi[1 + k]);
        float q[4];
        (k > 0 ? m : first).Point(u.vf[1], q);
        for (int c = 0; c < 3; ++c) out[c] += w * q[c];
    }
    float n[4];
    first.Direction(u.vf[2], n);
    for (int c = 0; c < 3; ++c) {
        u.vf[4][c] = out[c];
        u.vf[5][c] = n[c];
    }
    u.vf[4][3] = 1.0f;
    u.vf[5][3] = 0.0f;
}

// Binds a routine by its instruction number in library program 0 instead of by an entry. The bound
// is tested before the instruction is read.
void RegisterAt(uint32_t instruction, platform::VuRoutine routine) {
    uint16_t image = 0;
    uint32_t index = 0;
    const VuMicroProgram& resident = *gVu1MicroCode->m_programs[0];
    if (instruction >= resident.Instructions() ||
        !platform::ReadVuHostInstruction(resident.m_first + instruction * platform::kVuInstructionBytes, &image, &index))
        FatalErrorScreen("Skin programs: the resident program is not a host image");
    platform::RegisterVuRoutine(image, index, routine);
}

}  // namespace

void RegisterSkinPrograms() {
    if (gVu1MicroCode == nullptr || gVu0MicroCode == nullptr)
        FatalErrorScreen("Skin programs: the vector-unit libraries do not exist yet");
    // Each batch routine shares its set-up's program, so that making the
    // set-up resident brings it too.
    for (uint32_t setup : {kHardSkinSetupEntry, kShadowSetupEntry}) {
        const VuMicroCode::Entry& e = gVu1MicroCode->EntryAt(setup);
        // The batch's entry number must be the set-up's plus one, and its code starts one
        // instruction after the set-up's.
        const uint8_t* code = gVu1MicroCode->m_programs[e.program]->m_first + e.offset * platform::kVuInstructionBytes;
        gVu1MicroCode->SetEntry(setup + 1, code + platform::kVuInstructionBytes, false);
    }
    gVu1MicroCode->RegisterRoutine(kHardSkinSetupEntry, HardSetup);
    gVu1MicroCode->RegisterRoutine(kHardSkinBatchEntry, HardBatch);
    gVu1MicroCode->RegisterRoutine(kShadowSetupEntry, ShadowSetup);
    gVu1MicroCode->RegisterRoutine(kShadowBatchEntry, ShadowBatch);
    RegisterAt(kSkinDispatchAddress, Dispatch);
    RegisterAt(kSoftSkinBatchInstruction, SoftBatch);
    // The skinning routines share entry 12's program, so loading it makes
    // them all resident.
    const VuMicroCode::Entry& kernel = gVu0MicroCode->EntryAt(kSoftSkinKernelEntry);
    const uint8_t* code = gVu0MicroCode->m_programs[kernel.program]->m_first;
    // Each entry gets its own instruction, counted from the program's start: entry 13 is at 1 and
    // entry 16 at 4. The places are set before routines are registered to them.
    for (uint32_t e = kSoftSkinNarrowA; e <= kSoftSkinBlendB; ++e)
        gVu0MicroCode->SetEntry(e, code + (e - kSoftSkinKernelEntry) * platform::kVuInstructionBytes, false);
    gVu0MicroCode->RegisterRoutine(kSoftSkinKernelEntry, Nothing);
    gVu0MicroCode->RegisterRoutine(kSoftSkinNarrowA, Nothing);
    gVu0MicroCode->RegisterRoutine(kSoftSkinNarrowB, Nothing);
    gVu0MicroCode->RegisterRoutine(kSoftSkinBlendA, Blend);
    gVu0MicroCode->RegisterRoutine(kSoftSkinBlendB, Blend);
}

SoftSkinRoutines ResolveSoftSkinRoutines(int format) {
    // Every format other than 2 gets the pair that does nothing.
    const uint32_t first = format == 2 ? kSoftSkinBlendA : kSoftSkinNarrowA;
    platform::VuRoutine found[2] = {};
    const VuUnit& vu0 = platform::Vu0();
    for (int k = 0; k < 2; ++k) {
        const uint32_t entry = first + uint32_t(k);
        uint16_t image = 0;
        uint32_t index = 0;
        // Looks into unit 0's micro memory and not into the library, so the answer reflects what
        // is loaded now. Entry 12's program has to be loaded beforehand, as SkinAll does.
        const uint32_t at = gVu0MicroCode->EntryAddress(entry) % vu0.microInstructions;
        // The tests build on each other from left to right: residency makes the instruction worth
        // reading, and reading it supplies the image and index for the lookup.
        if (!gVu0MicroCode->IsEntryResident(entry) ||
            !platform::ReadVuHostInstruction(vu0.micro + at * platform::kVuInstructionBytes, &image, &index) ||
            (found[k] = platform::FindVuRoutine(image, index)) == nullptr)
            FatalErrorf("VU0: the skinning routine of entry %u is not resident", entry);
    }
    return {found[0], found[1]};
}
