/*
 * Turns a pitch mesh's strip buffer into a DMA chain for vector unit 1, and each frame appends the
 * state, matrices and layer parameters the chain runs on. The settings sit in one global that the
 * XML reader fills and both builder and draw read, so they are loaded first. PrepareGrassStrips
 * then patches the mesh's VIF codes in place, BuildGrassLayerChain makes a chain that refers to
 * the patched blocks, and DrawGrassLayers calls it. Strip buffer and chain therefore have to stay
 * in memory until the last list that calls them has been sent.
 */
#include "render/LayeredGrass.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "camera/GrassSuppression.h"
#include "camera/camera/CameraGraphics.h"
#include "core/CrashScreen.h"
#include "core/DmaStream.h"
#include "core/FileSystem.h"
#include "core/MemPool.h"
#include "core/VuProgramManager.h"
#include "core/Xml.h"
#include "gfx/Texture.h"
#include "platform/ByteOrder.h"
#include "render/ChainWriter.h"
#include "render/DrawList.h"
#include "render/MeshData.h"
#include "render/Shader.h"
#include "render/ShaderManager.h"
#include "render/ShaderState.h"

using platform::ReadS16LE;
using platform::ReadU32LE;
using platform::WriteF32LE;
using platform::WriteU32LE;
using platform::WriteU64LE;

namespace {

constexpr const char* kShaderName = "GrassLayersShader";
constexpr uint32_t kVifNop = 0, kVifStcycl11 = 0x01000101u, kVifStcycl31 = 0x01000103u, kVifMscal = 0x14000000u,
                   kVifMscnt = 0x17000000u;
constexpr uint32_t kDmaTagCall = 0x50000000u, kDmaTagRet = 0x60000000u;
constexpr uint64_t kGifEop = 1ull << 15, kGifPre = 1ull << 46;
// The strip's buffer: a tag, three quadwords a vertex and the sphere.
constexpr uint32_t kBufferQwords = 241;

// Read at two moments: the pitch scales, colours and choice of colour source go into the chain
// when it is built, while offsets, layer count and mipmap values are read at each draw. A change
// to the first group shows only after BuildGrassLayerChain runs again. Alpha belongs to both
// groups when the mesh's own colours are not used.
GrassSettings gSettings;

uint32_t FloatBits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

const uint8_t* FindBlock(const uint8_t* strip, int blockCount, uint8_t command) {
    const uint8_t* p = strip;
    for (int b = 0; b < blockCount; ++b) {
        p = mesh::BlockCode(p);
        if (mesh::CodeCommand(ReadU32LE(p)) == command) return p;
        p = mesh::BlockEnd(p);
    }
    return nullptr;
}

// A REF of a block as it lies: from its quadword to the end of its data.
void RefBlock(ChainWriter& w, const uint8_t* block) {
    // DMA moves whole quadwords, so the start is rounded down and the length up. A code at byte 12
    // of its quadword with 8 positions of 6 bytes ends at 12 + 4 + 48 = 64 and gives 4 quadwords.
    // Other words inside those quadwords reach the VIF as well, so they have to be no-ops.
    const uintptr_t start = reinterpret_cast<uintptr_t>(block) & ~uintptr_t(15);
    const uint32_t code = ReadU32LE(block);
    const uintptr_t end = reinterpret_cast<uintptr_t>(block) + 4 + mesh::CodeNum(code) * mesh::ElementBytes(mesh::CodeCommand(code));
    w.Tag(kDmaTagRef | uint32_t((end - start + 15) / 16), DmaAddress(reinterpret_cast<const void*>(start)));
}

uint32_t Unpack(uint8_t command, uint32_t num, uint32_t address) {
    return uint32_t(command) << 24 | (num & 0xffu) << 16 | address;
}

}  // namespace

GrassSettings& GetGrassSettings() { return gSettings; }
void ResetGrassSettings() { gSettings = GrassSettings(); }

void ReadGrassConfig(const XmlNode* root) {
    if (root == nullptr) return;
    GrassSettings& s = gSettings;
    auto readBool = [](const XmlNode* n, bool* out) {
        const char* text = n->NodeValue();
        if (strcasecmp(text, "true") == 0) *out = true;
        else if (strcasecmp(text, "false") == 0) *out = false;
    };
    // Keeps the low 8 bits, so 300 becomes 44; text that does not start with a number changes
    // nothing.
    auto readByte = [](const XmlNode* n, uint8_t* out) {
        int v = 0;
        if (std::sscanf(n->NodeValue(), "%d", &v) == 1) *out = static_cast<uint8_t>(v & 0xff);
    };
    for (const XmlNode* n = root->FirstChild(); n != nullptr; n = n->NextSibling()) {
        const char* name = n->NodeName();
        if (std::strcmp(name, "DebugDisableLayeredGrass") == 0) readBool(n, &s.debugDisable);
        else if (std::strcmp(name, "UseBaseMeshColours") == 0) readBool(n, &s.useBaseMeshColours);
        else if (std::strcmp(name, "GrassAlpha") == 0) readByte(n, &s.alpha);
        else if (std::strcmp(name, "MipmapL") == 0) readByte(n, &s.mipmapL);
        else if (std::strcmp(name, "NumLayers") == 0) s.numLayers = n->NodeIntValue();
        else if (std::strcmp(name, "MipmapK") == 0) s.mipmapK = n->NodeFloatValue();
        else if (std::strcmp(name, "XOffsetPerLayer") == 0) s.offsetPerLayer[0] = n->NodeFloatValue();
        else if (std::strcmp(name, "YOffsetPerLayer") == 0) s.offsetPerLayer[1] = n->NodeFloatValue();
        else if (std::strcmp(name, "ZOffsetPerLayer") == 0) s.offsetPerLayer[2] = n->NodeFloatValue();
        else if (std::strcmp(name, "PitchWidthScale") == 0) s.pitchWidthScale = n->NodeFloatValue();
        else if (std::strcmp(name, "PitchHeightScale") == 0) s.pitchHeightScale = n->NodeFloatValue();
        else if (std::strcmp(name, "Colour") == 0) {
            const char* keys[3] = {"red", "green", "blue"};
            for (int c = 0; c < 3; ++c)
                if (const XmlNode* a = n->GetAttribute(keys[c])) s.colour[c] = static_cast<uint8_t>(a->AttributeIntValue());
            s.colour[3] = 128;
        }
    }
}

void LoadGrassConfig(const char* path) {
    if (!FileSystem::FileExists(path)) return;
    XmlFile file(path);
    ReadGrassConfig(file.RootNode());
}

// Leaves world alone, so a rebuild keeps the mesh's transform.
void FreeGrassChain(GrassChain& record) {
    if (record.chain != nullptr) Free(record.chain);
    record.chain = nullptr;
    record.chainBytes = 0;
    record.vertexTotal = 0;
    record.strips = 0;
}

// An output whose kind of block does not occur is not written, so callers set their pointers to
// null first. Blocks of other kinds are stepped over.
const uint8_t* ParseStripBlocks(int blockCount, const uint8_t* strip, uint32_t* vertices, const uint8_t** positions,
                                const uint8_t** normals, const uint8_t** texCoords, const uint8_t** colours) {
    const uint8_t* p = strip;
    for (int b = 0; b < blockCount; ++b) {
        p = mesh::BlockCode(p);
        const uint32_t code = ReadU32LE(p);
        if (b == 0 && vertices != nullptr) *vertices = mesh::CodeNum(code);
        const uint8_t** out = nullptr;
        switch (mesh::CodeCommand(code)) {
        case mesh::kPositions: out = positions; break;
        case mesh::kNormals: out = normals; break;
        case mesh::kTexCoords: out = texCoords; break;
        case mesh::kColours: out = colours; break;
        default: break;
        }
        if (out != nullptr) *out = p;
        p = mesh::BlockEnd(p);
    }
    return p;
}

// The sphere goes round the axis-aligned box of the positions, with half the diagonal plus 0.5 as
// its radius. Positions spanning 6 in x, 0 in y and 8 in z give 10 / 2 + 0.5 = 5.5. Without a
// positions block the centre is the origin and the radius 0.5.
void ComputeStripBoundingSphere(const uint8_t* strip, int blockCount, float out[4]) {
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    if (const uint8_t* block = FindBlock(strip, blockCount, mesh::kPositions)) {
        const uint32_t n = mesh::CodeNum(ReadU32LE(block));
        for (uint32_t i = 0; i < n; ++i)
            for (int c = 0; c < 3; ++c) {
                const float v = ReadS16LE(block + 4 + 6 * i + 2 * c);
                lo[c] = i == 0 ? v : std::min(lo[c], v);
                hi[c] = i == 0 ? v : std::max(hi[c], v);
            }
    }
    float d2 = 0.0f;
    for (int c = 0; c < 3; ++c) {
        out[c] = (lo[c] + hi[c]) * 0.5f;
        d2 += (hi[c] - lo[c]) * (hi[c] - lo[c]);
    }
    out[3] = std::sqrt(d2) * 0.5f + 0.5f;
    // A mark for the program: strips this large are tested more carefully.
    if (out[3] >= 10000.0f) {
        const uint32_t bits = FloatBits(out[3]) | 1u;
        std::memcpy(&out[3], &bits, 4);
    }
}

// Count and command of each code stay as they are, so a second run over the same buffer gives the
// same result. Strips before a rejected one are already rewritten when this answers false.
bool PrepareGrassStrips(uint8_t* strips, uint32_t bytes) {
    for (uint32_t at = 0; at < bytes;) {
        uint32_t n = 0;
        const uint8_t *pos = nullptr, *st = nullptr, *col = nullptr;
        const uint8_t* next = ParseStripBlocks(3, strips + at, &n, &pos, nullptr, &st, &col);
        // 3n + 2 counts the tag, the vertices and the sphere: 79 vertices need 239 quadwords and
        // fit, 80 need 242 and do not.
        if (pos == nullptr || st == nullptr || col == nullptr || n == 0 || 3 * n + 2 > kBufferQwords) return false;
        if (uint32_t(next - strips) > bytes) return false;
        const std::pair<const uint8_t*, uint32_t> blocks[3] = {{st, 1}, {col, 2 | mesh::kUsn}, {pos, 3}};
        for (const auto& [block, address] : blocks) {
            auto* p = const_cast<uint8_t*>(block);
            // FLG makes the VIF add the current buffer's base to the address, so one code serves
            // both halves of the double buffer. Colours are unpacked unsigned so that bytes of 128
            // and above are not sign-extended.
            WriteU32LE(p, (ReadU32LE(p) & ~0x3ffu & ~mesh::kUsn) | mesh::kFlg | address);
        }
        at = uint32_t(next - strips);
    }
    return true;
}

void BuildGrassLayerChain(GrassChain& record, const uint8_t* strips, uint32_t bytes) {
    FreeGrassChain(record);
    Shader* shader = ShaderManager::ResolveShaderRef(kShaderName);
    const ShaderPass* pass = shader != nullptr ? shader->FirstPass() : nullptr;
    // The primitive flags are fixed in every GIF tag of the chain, so a later change of the
    // shader's flags needs a new chain.
    const uint16_t prim = pass != nullptr ? pass->primFlags : 0x7c;
    const GrassSettings& s = gSettings;

    ChainWriter w;
    w.Open();
    // The start entry's address is written into the chain, so the entry has to stay there as long
    // as the chain is used.
    w.Word(kVifMscal | gVu1MicroCode->EntryAddress(grass_vu::kStartEntry));
    // Writing one quadword in every three puts vertex i's data at the block's address + 3i, which
    // interleaves the three separate blocks.
    w.Word(kVifStcycl31);
    w.Word(kVifNop);
    for (uint32_t at = 0; at < bytes;) {
        const uint8_t* strip = strips + at;
        float sphere[4];
        ComputeStripBoundingSphere(strip, 3, sphere);
        uint32_t n = 0;
        const uint8_t *pos = nullptr, *col = nullptr;
        const uint8_t* next = ParseStripBlocks(3, strip, &n, &pos, nullptr, nullptr, &col);
        if (pos == nullptr || n == 0) break;
        record.vertexTotal += n;
        ++record.strips;

        uint8_t tag[16];
        // One loop per vertex with three registers, listed low nibble first in 0x412: ST, colour,
        // position.
        WriteU64LE(tag, (n & 0x7fff) | kGifEop | kGifPre | uint64_t(prim & 0x7ff) << 47 | 3ull << 60);
        WriteU64LE(tag + 8, 0x412);
        w.Word(0x6c018000u);
        w.Data(tag, 16);
        w.Word(kVifNop);
        // The sphere goes behind the last vertex: with n = 10 the positions end at 3 + 27 = 30 and
        // it lands at 31.
        w.Word(0x6c018000u | (3 * n + 1));
        uint8_t q[16];
        for (int c = 0; c < 4; ++c) WriteU32LE(q + 4 * c, FloatBits(sphere[c]));
        w.Data(q, 16);
        w.Word(0x65008001u | n << 16);
        std::vector<uint8_t> st(4 * n);
        for (uint32_t i = 0; i < n; ++i) {
            // Coordinates are in 1/4096 of a texture repeat: x = 35 at a width of 70 gives 2048,
            // half a repeat. Signed 16 bits hold just under 8 repeats, so at that width x has to
            // stay from -560 to below 560.
            const float x = ReadS16LE(pos + 4 + 6 * i), z = ReadS16LE(pos + 4 + 6 * i + 4);
            platform::WriteU16LE(st.data() + 4 * i, uint16_t(int32_t(x / s.pitchWidthScale * 4096.0f)));
            platform::WriteU16LE(st.data() + 4 * i + 2, uint16_t(int32_t(z / s.pitchHeightScale * 4096.0f)));
        }
        w.Data(st.data(), st.size());
        if (s.useBaseMeshColours && col != nullptr) {
            // The mesh's block is sent in place and carries its own address, which
            // PrepareGrassStrips has to have set to 2.
            RefBlock(w, col);
        } else {
            w.Open();
            w.Word(kVifNop);
            w.Word(Unpack(mesh::kColours, n, 2 | mesh::kUsn | mesh::kFlg));
            std::vector<uint8_t> rgba(4 * n);
            for (uint32_t i = 0; i < n; ++i) {
                // The mesh's blue bit 0 rides along: the strip programs' draw mark.
                const uint8_t meshBlue = col != nullptr ? col[4 + 4 * i + 2] : 0;
                rgba[4 * i] = s.colour[0];
                rgba[4 * i + 1] = s.colour[1];
                rgba[4 * i + 2] = uint8_t((s.colour[2] & ~1u) | (meshBlue & 1u));
                rgba[4 * i + 3] = s.alpha;
            }
            w.Data(rgba.data(), rgba.size());
        }
        RefBlock(w, pos);
        w.Open();
        w.Word(kVifNop);
        w.Word(kVifNop);
        // Resumes the program where it last ended; it has to follow the reference to the positions
        // so that the whole strip has been sent.
        w.Word(kVifMscnt);
        at = uint32_t(next - strips);
    }
    w.Word(kVifNop);
    w.Word(kVifNop);
    w.Word(kVifNop);
    w.Tag(kDmaTagRet, 0);
    record.chain = StoreChainAligned(w.Bytes(), &record.chainBytes);
}

void DrawGrassLayers(GrassChain& record, DrawList& list, TextureList*, const CameraGraphics& camera) {
    const GrassSettings& s = gSettings;
    if (s.debugDisable || g_bSuppressLayeredGrass || record.chain == nullptr) return;
    Shader* shader = ShaderManager::ResolveShaderRef(kShaderName);
    if (shader == nullptr) return;
    shader->currentPass = 0;
    const ShaderStage* stage = shader->CurrentStage();
    if (stage == nullptr || stage->passes.empty()) return;
    ShaderPass& pass = *stage->passes[0];

    // An upload queued here goes into the list ahead of the MSCAL that runs the entry.
    if (!gVu1MicroCode->IsEntryResident(grass_vu::kStartEntry)) gVu1MicroCode->QueueEntry(grass_vu::kStartEntry, list);
    const uint32_t start = gVu1MicroCode->EntryAddress(grass_vu::kStartEntry);
    const uint32_t strip = gVu1MicroCode->EntryAddress(grass_vu::kStripEntry);

    if (record.world == nullptr) {
        if (list.IdentityMatrixAddress() == 0) FatalErrorScreen("Layered grass: drawn into a list without camera matrices");
        list.AppendQuad(kDmaTagRef | 12, list.IdentityMatrixAddress(), kVifStcycl11, 0x6c0c0001u);
    } else {
        const Matrix44& m = *record.world;
        const Matrix44 products[3] = {m, m * camera.matrices[CameraGraphics::kWorldToScreen],
                                      m * camera.matrices[CameraGraphics::kClipTest]};
        list.AppendQuad(kDmaTagCnt | 12, 0, kVifStcycl11, 0x6c0c0001u);
        uint8_t* p = list.Reserve(12 * 16);
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 16; ++i) WriteF32LE(p + 64 * k + 4 * i, products[k].m[i / 4][i % 4]);
    }

    list.AppendQuad(kDmaTagCnt | 4, 0, kVifStcycl11, 0x6c03001fu);
    const Vector3& eye = camera.GetPosition();
    const float focal = camera.FocalLength();
    list.AppendQuad(FloatBits(s.offsetPerLayer[0]), FloatBits(s.offsetPerLayer[1]), FloatBits(s.offsetPerLayer[2]),
                    uint32_t(s.numLayers));
    list.AppendQuad(FloatBits(eye.x), FloatBits(eye.y), FloatBits(eye.z), FloatBits(focal != 0.0f ? 1.0f / focal : 0.0f));
    list.AppendQuad(FloatBits(10000000.0f), FloatBits(1.0f), FloatBits(float(s.alpha) / 10000000.0f), s.alpha);
    // After starting the program, this quadword unpacks two words to address 0x0e (kContinuation):
    // the strip entry's address and 0.
    list.AppendQuad(kVifMscal | start, 0x6401000eu, strip, 0);

    AddShaderTestState(pass, list);
    if (Texture* t = pass.texture) {
        t->m_l = s.mipmapL;
        // K has 4 fraction bits: -9.5 becomes -152, stored in 12 bits as 0xF68. TEX1 is set ahead
        // of Draw, so the new values are in place when the texture goes into the list.
        t->m_k = static_cast<int16_t>(s.mipmapK * 16.0f);
        uint64_t tex1 = texreg::Put(t->Tex1(), t->m_l, texreg::kL, 2);
        tex1 = texreg::Put(tex1, uint64_t(int64_t(t->m_k)) & 0xfff, texreg::kK, 12);
        t->SetTex1(tex1);
        t->Draw(list, 0);
    }
    // The call comes after state and texture because the GS draws with the registers in force when
    // the strips arrive. The chain's return tag resumes the list behind this quadword.
    list.AppendQuad(kDmaTagCall, DmaAddress(record.chain), kVifNop, kVifNop);
    AddShaderFogState(pass, list);
    if (stage->restorePass) AddShaderRegisterBlock(*stage->restorePass, list);
}
