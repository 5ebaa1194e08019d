/*
 * Turns a block of VIF-packed vertex batches into a DMA chain for vector unit 1 and draws it by
 * adding a CALL of that chain to a draw list. Construction runs in a fixed order: find the shader,
 * patch the packets in place, then build the chain from the stream layout the patching recorded. A
 * draw adds only what changes between instances, such as matrices, lights and GS state. The
 * two-pass renderers share the packet handling but build their own chain, and they hand program
 * addresses and GS state to the vector unit through its memory. Chain, block and shader must stay
 * in place until the DMA has read the lists that refer to them.
 */
#include "render/Rsm.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "camera/camera/CameraGraphics.h"
#include "core/CrashScreen.h"
#include "core/DmaStream.h"
#include "core/MemPool.h"
#include "core/VuProgramManager.h"
#include "core/Xml.h"
#include "gfx/GraphicUtils.h"
#include "gfx/TexManager.h"
#include "gfx/Texture.h"
#include "platform/ByteOrder.h"
#include "render/ChainWriter.h"
#include "render/DrawList.h"
#include "render/InstanceIds.h"
#include "render/LightSet.h"
#include "render/MeshData.h"
#include "render/Shader.h"
#include "render/ShaderManager.h"
#include "render/ShaderState.h"
#include "render/ShadowMap2D.h"

using platform::ReadU32LE;
using platform::WriteF32LE;
using platform::WriteU32LE;
using platform::WriteU64LE;

namespace {

// Bit 15 in kVifUnpackHeader makes its address relative to the buffer being filled (TOPS), so the
// header lands at quadword 0 of whichever half of the double buffer is current. The plain unpacks
// from UnpackV4 have the bit clear and write to absolute addresses.
constexpr uint32_t kVifNop = 0x00000000u, kVifStcycl11 = 0x01000101u, kVifMscal = 0x14000000u,
                   kVifMscnt = 0x17000000u, kVifFlush = 0x11000000u, kVifBase50 = 0x03000032u,
                   kVifOffset193 = 0x020000C1u, kVifOffset241 = 0x020000F1u, kVifStmod0 = 0x05000000u,
                   kVifUnpackHeader = 0x6C018000u;
constexpr uint32_t kDmaTagCall = 0x50000000u, kDmaTagRet = 0x60000000u;
constexpr uint64_t kGifEop = 1ull << 15, kGifPre = 1ull << 46;

// With wl 1, each quadword written moves the destination on by cl. Stcycl(3, 1) puts one stream at
// 1, 4, 7 and so on, leaving the gaps for the other two streams of each vertex.
uint32_t Stcycl(uint32_t cl, uint32_t wl) { return 0x01000000u | (wl & 0xFF) << 8 | (cl & 0xFF); }
// A count of 256 is encoded as 0, which the VIF reads as 256. The address is not masked, so it
// must fit the code's low ten bits.
uint32_t UnpackV4(uint32_t count, uint32_t address) { return 0x6C000000u | (count & 0xFF) << 16 | address; }

// Writes a GIF tag quadword: the tag proper, its register descriptors and in
// bytes 12-15 the tag's upper word with a triangle fan for the clipped
// polygons.
void PutHeader(uint8_t* at, uint32_t nloop, uint16_t primFlags, uint32_t nreg, uint32_t regs) {
    // PRE makes the GS take the primitive type and flags from bits 47 to 57 of the tag. NREG has
    // four bits, so 16 registers would be written as 0, which the GIF reads as 16.
    const uint64_t tag = (nloop & 0x7FFF) | kGifEop | kGifPre | uint64_t(primFlags & 0x7FF) << 47 |
                         uint64_t(nreg & 0xF) << 60;
    WriteU64LE(at, tag);
    WriteU32LE(at + 8, regs);
    const uint32_t upper = uint32_t(tag >> 32);
    // Bits 15 to 17 of the upper word are bits 47 to 49 of the tag, the primitive type; 5 is a
    // triangle fan. The word sits where descriptors 8 to 15 would be, which the GIF ignores in a
    // tag of up to eight registers.
    WriteU32LE(at + 12, (upper & ~(7u << 15)) | 5u << 15);
}

std::atomic<uint32_t> gNextInstance{1};

}  // namespace

uint32_t NextRendererInstanceId() {
    // Ids have 28 bits and 0 is never handed out: when the counter reaches 0x10000000 the mask
    // gives 0, and the next fetch gives 1. After that wrap, ids start to repeat.
    const uint32_t id = gNextInstance.fetch_add(1) & 0x0FFFFFFFu;
    return id != 0 ? id : gNextInstance.fetch_add(1) & 0x0FFFFFFFu;
}

namespace {

const char* ShaderDocument(const Shader* s) { return s->document.empty() ? "shader" : s->document.c_str(); }

// Appends M, M x the camera's drawing matrix and M x its clip matrix.
void AppendTransform(DrawList& list, const Matrix44& m, const CameraGraphics& camera) {
    list.AppendQuad(kDmaTagCnt | 12, 0, kVifStcycl11, UnpackV4(12, rsm_vu::kTransform));
    // Vectors are rows here, with the translation in m[3], so the mesh's own matrix stands on the
    // left and is applied first.
    const Matrix44 products[3] = {m, m * camera.matrices[0], m * camera.matrices[1]};
    // 12 * 64 / 4 is 192 bytes, the 12 quadwords the tag announces: three matrices of 64 bytes
    // each. Tag, unpack count and reserved size must agree, or the DMA would take vertex unit data
    // for tags.
    uint8_t* p = list.Reserve(12 * 64 / 4);
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 16; ++i) WriteF32LE(p + 64 * k + 4 * i, products[k].m[i / 4][i % 4]);
}

void AppendMatrix(DrawList& list, const Matrix44& m, uint32_t vuAddress) {
    list.AppendQuad(kDmaTagCnt | 4, 0, kVifStcycl11, UnpackV4(4, vuAddress));
    uint8_t* p = list.Reserve(64);
    for (int i = 0; i < 16; ++i) WriteF32LE(p + 4 * i, m.m[i / 4][i % 4]);
}

const Matrix44* WorldOf(const void* data) {
    return data != nullptr ? static_cast<const MeshInstanceData*>(data)->world : nullptr;
}

// The lighting block of a lit draw, in the mesh's own space; without a light
// set the mesh shows its material (no lights, full ambient).
void AddMeshLighting(DrawList& list, const MeshInstanceData& data) {
    if (data.lights == nullptr) {
        list.AppendQuad(kDmaTagCnt | 9, 0, kVifStcycl11, UnpackV4(9, rsm_vu::kLighting));
        uint8_t* p = list.Reserve(9 * 16);
        std::memset(p, 0, 9 * 16);
        // The ninth quadword, at 27 + 8 = 35, holds the ambient colour; 128 is the GS's value for
        // an unchanged colour.
        for (int c = 0; c < 3; ++c) WriteF32LE(p + 8 * 16 + 4 * c, 128.0f);
        return;
    }
    Vector3 position(0.0f, 0.0f, 0.0f, 1.0f);
    if (data.world != nullptr) position = Vector3(data.world->m[3][0], data.world->m[3][1], data.world->m[3][2], 1.0f);
    // The stadium light is sampled once, at the mesh's origin, so one level serves the whole mesh.
    // Without a world matrix the point is the world's origin.
    const float level = StadiumLightAt(position.x, position.z);
    Matrix44 directions, colours;
    GetLightingMatrices(*data.lights, position, &directions, &colours, level);
    // Turning the light directions into the mesh's space here spares the vertex program from
    // turning each normal into the world's. The step needs both matrices; otherwise the directions
    // stay as GetLightingMatrices gave them.
    if (data.world != nullptr && data.lightSpace != nullptr) directions = *data.lightSpace * directions;
    AddLightingBlock(*data.lights, list, directions, colours, level);
}

}  // namespace

// Indexed by the pass's renderer: 5, for example, gives init entry 11 and batch entry 12. A number
// past the table gets the same pair as renderer 0, so callers cannot tell the two apart and run
// CheckRenderer first.
RsmProgramEntries RsmEntries(uint8_t renderer) {
    static const RsmProgramEntries kTable[17] = {{0, 0},  {4, 5},   {6, 7},   {8, 9},   {8, 10},  {11, 12},
                                                 {13, 14}, {0, 15},  {0, 16},  {0, 17},  {18, 19}, {0, 20},
                                                 {0, 21},  {0, 22},  {0, 23},  {24, 25}, {8, 49}};
    return renderer < 17 ? kTable[renderer] : RsmProgramEntries{0, 0};
}

// ---------------------------------------------------------------- construction

Rsm::Rsm(char* meshData)
    : m_meshData(meshData),
      m_packets(mesh::Packets(meshData)),
      m_instanceId(NextRendererInstanceId()) {}

// The order matters: BuildChain needs the shader's pass and the stream count from PatchPackets,
// and the alpha must be set before the colours are registered as palettes. BuildChain is virtual,
// but called from this constructor it is the one-pass version whatever class is being made.
Rsm::Rsm(const XmlNode* element, const char* directory, char* meshData, bool opaqueAlpha,
         UpdateLightingInitData* colours)
    : Rsm(meshData) {
    ShaderFromElement(element, directory, nullptr);
    PatchPackets(true);
    if (opaqueAlpha) SetOpaqueAlpha();
    BuildChain(colours, 0);
}

Rsm::Rsm(const XmlNode* element, const char* directory, char* meshData, const char* shaderName, bool opaqueAlpha)
    : Rsm(meshData) {
    ShaderFromElement(element, directory, shaderName);
    PatchPackets(true);
    if (opaqueAlpha) SetOpaqueAlpha();
    BuildChain(nullptr, 0);
}

Rsm::Rsm(const char* shaderName, const std::vector<std::string>& textures, char* meshData, const char* directory,
         UpdateLightingInitData* colours, int group, bool obtain, bool opaqueAlpha, int mode)
    : Rsm(meshData) {
    m_shader = obtain ? ShaderManager::ObtainShader(shaderName, directory ? directory : "", textures, group)
                      : ShaderManager::ResolveShaderRef(shaderName);
    if (m_shader == nullptr) FatalErrorf("Mesh renderer: shader %s is not loaded", shaderName);
    // The block begins with its texture's name, so the block pointer itself serves as the string
    // to look up. The id is a 16-bit field at byte 24.
    platform::WriteS16LE(m_meshData + 24, static_cast<int16_t>(TexManager::GetTexId(m_meshData)));
    PatchPackets(true);
    if (opaqueAlpha) SetOpaqueAlpha();
    BuildChain(colours, mode);
}

// Frees only the chain; the block stays its creator's, and the shader is left to whoever holds it.
Rsm::~Rsm() { FreeChain(); }

void Rsm::ShaderFromElement(const XmlNode* element, const char* directory, const char* shaderName) {
    const XmlNode* ref = element != nullptr ? element->SelectSingleNode("SHADER_REF") : nullptr;
    if (ref == nullptr) FatalErrorf("Mesh renderer: the sub-mesh of texture \"%s\" has no SHADER_REF", m_meshData);
    std::string name;
    std::vector<std::string> textures;
    int group = 0;
    const bool named = ShaderManager::ReadShaderRef(ref, m_meshData, &name, &textures, &group, "resource document");
    // Only the name is replaced: the textures, the group and the choice between obtaining and
    // looking up still come from the element.
    if (shaderName != nullptr) name = shaderName;
    m_shader = named ? ShaderManager::ObtainShader(name.c_str(), directory ? directory : "", textures, group)
                     : ShaderManager::ResolveShaderRef(name.c_str());
    if (m_shader == nullptr) FatalErrorf("Mesh renderer: shader %s is not loaded", name.c_str());
    platform::WriteS16LE(m_meshData + 24, 0);
}

uint32_t Rsm::PacketBytes() const { return mesh::PacketBytes(m_meshData); }

// Must run once per block, since each run moves every address up by one again. The first loop
// patches the first batch while learning its formats; the second applies the same stream count to
// the rest.
void Rsm::PatchPackets(bool usn) {
    const uint32_t end = PacketBytes();
    uint32_t at = 0;
    auto patch = [&](uint32_t code) {
        // Without USN the VIF would sign-extend the colour bytes, and 0x80 would arrive as -128 in
        // place of 128.
        if (usn && mesh::CodeCommand(code) == mesh::kColours) code |= mesh::kUsn;
        // Only the ten address bits change: an address of 2 becomes 3, and 0x3FF wraps to 0
        // without carrying into the flag bits above.
        code = (code & ~0x3FFu) | (((code & 0x3FF) + 1) & 0x3FF);
        WriteU32LE(m_packets + at, code);
        at += mesh::CodeStride(code);
    };
    m_streamCount = 0;
    while (at < end) {
        const uint32_t code = ReadU32LE(m_packets + at);
        // A batch ends where its first format comes round again. Formats A, B, C, A give three
        // streams, and the fourth code is left for the loop below, so it is not patched twice.
        if (m_streamCount > 0 && mesh::CodeCommand(code) == m_streamFormats[0]) break;
        if (m_streamCount == int(mesh::kMaxStreams)) break;
        m_streamFormats[m_streamCount++] = mesh::CodeCommand(code);
        patch(code);
    }
    m_streamFormats[m_streamCount] = 0;
    while (at < end)
        for (int s = 0; s < m_streamCount && at < end; ++s) patch(ReadU32LE(m_packets + at));
}

// Colours are four bytes each and start right after the 4-byte code, so the first alpha is at byte
// 7. 0x80 is 1.0 in the GS's alpha.
void Rsm::SetOpaqueAlpha() {
    const uint32_t end = PacketBytes();
    for (uint32_t at = 0; at < end;) {
        const uint32_t code = ReadU32LE(m_packets + at);
        if (mesh::CodeCommand(code) == mesh::kColours)
            for (uint32_t i = 0; i < mesh::CodeNum(code); ++i) m_packets[at + 4 + 4 * i + 3] = 0x80;
        at += mesh::CodeStride(code);
    }
}

// Although const, this moves the shader's own pass cursor, which other renderers using the same
// shader see too. Returns null when the stage is missing or has no passes.
ShaderPass* Rsm::FirstPass() const {
    m_shader->currentPass = 0;
    const ShaderStage* stage = m_shader->CurrentStage();
    return stage != nullptr && !stage->passes.empty() ? stage->passes[0].get() : nullptr;
}

void Rsm::CheckRenderer(const ShaderPass& pass) const {
    // An unknown RENDERER text reads 17, past the program table.
    if (pass.renderer > 16)
        FatalErrorf("%s: shader %s names a RENDERER no mesh program draws", ShaderDocument(m_shader),
                    m_shader->name.c_str());
}

// The old chain is freed at once, so no draw list still waiting for the DMA may hold a CALL of it.
void Rsm::StoreChain(const std::vector<uint8_t>& chain) {
    FreeChain();
    m_chain = StoreChainAligned(chain, &m_chainBytes);
}

void Rsm::FreeChain() {
    if (m_chain != nullptr) Free(m_chain);
    m_chain = nullptr;
    m_chainBytes = 0;
}

// The program offsets are written into the chain as it is built, so it holds good only while the
// microcode keeps its layout. The chain sets the program up once, then repeats header, vertices,
// sphere and program start for each batch.
uint8_t* Rsm::BuildChain(UpdateLightingInitData* reader, int mode) {
    const ShaderPass* p = FirstPass();
    if (p == nullptr) FatalErrorf("%s: shader %s has no pass to draw", ShaderDocument(m_shader), m_shader->name.c_str());
    CheckRenderer(*p);
    const bool textured = p->texture != nullptr;
    const RsmProgramEntries entries = RsmEntries(p->renderer);
    const uint32_t init = gVu1MicroCode->EntryAt(entries.init).offset;
    const uint32_t batch = gVu1MicroCode->EntryAt(entries.batch).offset;
    const uint32_t entry0 = gVu1MicroCode->EntryAt(0).offset;
    const int s = m_streamCount;
    // A batch's vertices sit a cycle apart; a mesh of more streams than the
    // cycle takes its own length, so that no stream overwrites the next
    // vertex's.
    const uint32_t cycle = mode == 1 ? 6u : std::max<uint32_t>(textured ? 3u : 2u, uint32_t(s));

    ChainWriter w;
    if (!textured) {
        w.Open();
        w.Word(kVifStcycl11);
        w.Word(UnpackV4(1, rsm_vu::kTemplate));
        uint8_t tmpl[16];
        // The template has a loop count of 0 and three registers, read from the low digit up: 0xF
        // is a NOP, 1 is RGBAQ and 4 is XYZF2. The NOP fills the place a texture coordinate would
        // take.
        PutHeader(tmpl, 0, p->primFlags, 3, 0x41F);
        w.Data(tmpl, 16);
    }
    w.Open();
    w.Word(kVifMscal | init);
    w.Word(kVifMscal | entry0);
    w.Word(Stcycl(cycle, 1));

    const uint32_t end = PacketBytes();
    for (uint32_t at = 0; at < end;) {
        const uint8_t* first = m_packets + at;
        const uint32_t num = mesh::CodeNum(ReadU32LE(first));
        const uint32_t bytes = mesh::BatchBytes(first, s);
        w.Word(kVifUnpackHeader);
        uint8_t header[16];
        // 0x412 lists ST, RGBAQ, XYZF2 and 0x41 lists RGBAQ, XYZF2, low digit first, matching the
        // order of the streams. Mode 1 doubles the loop count because each vertex is sent twice.
        PutHeader(header, mode == 1 ? 2 * num : num, p->primFlags, uint32_t(s), textured || mode == 1 ? 0x412 : 0x41);
        w.Data(header, 16);
        // The DMA counts in quadwords, so a batch must start on a 16-byte boundary and fill a
        // multiple of 16 bytes.
        w.Tag(kDmaTagRef | (bytes / 16), DmaAddress(first));
        if (reader != nullptr && reader->base != nullptr) {
            const uint8_t* code = first;
            for (int k = 0; k < s; ++k, code += mesh::CodeStride(ReadU32LE(code)))
                if (mesh::CodeCommand(ReadU32LE(code)) == mesh::kColours)
                    RegisterPalette(const_cast<uint8_t*>(code + 4), num, reader);
        }
        float sphere[4];
        mesh::BatchSphere(first, s, sphere);
        // The sphere goes just past the vertices. With 20 vertices and a cycle of 3 they fill
        // quadwords 1 to 60 and the sphere takes 61; in mode 1, with three streams, they fill 1 to
        // 120 and it takes 121.
        const uint32_t sphereAt = mode == 1 ? 2 * num * uint32_t(s) + 1 : num * cycle + 1;
        w.Open();
        w.Word(kVifNop);
        w.Word(0x6C018000u | sphereAt);
        uint8_t q[16];
        for (int c = 0; c < 4; ++c) std::memcpy(q + 4 * c, &sphere[c], 4);
        w.Data(q, 16);
        w.Open();
        // MSCAL waits for the running program to end, then starts this one on the buffer just
        // filled and turns the VIF to the other buffer for the next batch.
        w.Word(kVifMscal | batch);
        at += bytes;
    }
    w.Word(kVifNop);
    w.Tag(kDmaTagRet, 0);
    StoreChain(w.Bytes());
    return m_chain;
}

// The first batch sets the box and later ones widen it. A block with no packets leaves x, y and z
// as the caller had them and sets only w.
void Rsm::GetBounds(float min[4], float max[4]) const {
    const uint32_t end = PacketBytes();
    bool first = true;
    for (uint32_t at = 0; at < end; at += mesh::BatchBytes(m_packets + at, m_streamCount)) {
        const mesh::Box box = mesh::BatchBox(m_packets + at, m_streamCount);
        for (int c = 0; c < 3; ++c) {
            min[c] = first ? box.min[c] : std::min(min[c], box.min[c]);
            max[c] = first ? box.max[c] : std::max(max[c], box.max[c]);
        }
        first = false;
    }
    min[3] = max[3] = 1.0f;
}

// ---------------------------------------------------------------- drawing

int16_t Rsm::GetShaderId() const { return m_shader->sortId; }
// The two bits are independent: a translucency of 3 puts the mesh in both passes.
bool Rsm::IsFirstPass() const { return (m_shader->translucency & 1) != 0; }
bool Rsm::IsSecondPass() const { return (m_shader->translucency & 2) != 0; }

void Rsm::AddTransform(CameraGraphics& camera, DrawList& list, const void* data) {
    if (const Matrix44* m = WorldOf(data)) {
        AppendTransform(list, *m, camera);
        return;
    }
    if (list.IdentityMatrixAddress() == 0) FatalErrorScreen("Mesh renderer: drawn into a list without camera matrices");
    list.AppendQuad(kDmaTagRef | 12, list.IdentityMatrixAddress(), kVifStcycl11, UnpackV4(12, rsm_vu::kTransform));
}

void Rsm::DrawPass(DrawList& list, Texture* texture) {
    const ShaderPass* p = FirstPass();
    if (p == nullptr) return;
    if (texture != nullptr) texture->Draw(list, 0);
    AddShaderTestState(*p, list);
    // The CALL returns at the chain's RET, so the fog state and the restore registers that follow
    // are read after the chain.
    list.AppendQuad(kDmaTagCall, DmaAddress(m_chain), kVifNop, kVifNop);
    AddShaderFogState(*p, list);
    const ShaderStage* stage = m_shader->CurrentStage();
    if (stage != nullptr && stage->restorePass) AddShaderRegisterBlock(*stage->restorePass, list);
}

void Rsm::Draw(CameraGraphics& camera, DrawList& list, TextureList*, void* data) {
    const ShaderPass* p = FirstPass();
    if (p == nullptr) return;
    Texture* texture = m_overrideTexture != nullptr ? m_overrideTexture : p->texture;
    // The texture first: its upload waits for nothing the transform sets.
    if (texture != nullptr) texture->Draw(list, 0);
    AddTransform(camera, list, data);
    // The texture is already in the list, so null keeps DrawPass from adding it a second time.
    DrawPass(list, nullptr);
}

// The null keeps the shader name read from the element; true sets every vertex's alpha to 0x80.
PreLitRsm::PreLitRsm(const XmlNode* element, const char* directory, char* meshData)
    : Rsm(element, directory, meshData, nullptr, true) {}

PreLitTexSuperSample4Rsm::PreLitTexSuperSample4Rsm(const XmlNode* element, const char* directory, char* meshData)
    : Rsm(element, directory, meshData, nullptr, true) {}

void PreLitTexSuperSample4Rsm::Draw(CameraGraphics& camera, DrawList& list, TextureList* textures, void* data) {
    auto block = [&](int32_t x, int32_t y, int32_t one) {
        list.AppendQuad(kDmaTagCnt | 1, 0, kVifStcycl11, UnpackV4(1, rsm_vu::kSuperSample));
        list.AppendQuad(uint32_t(x), uint32_t(y), uint32_t(one), 0);
    };
    // The viewport's drawing offset with the camera's sub-pixel shift, in
    // the chip's 12.4 form.
    const int32_t ofx = int32_t((CameraGraphics::kScreenCentre - float(camera.ContextWidth()) * 0.5f + camera.OffsetX()) * 16.0f);
    // Multiplying by 16 gives sixteenths of a pixel: a context 448 high moves the offset 224
    // pixels, or 3584 units, from the centre, and a shift of half a pixel adds 8. The cast drops
    // anything finer.
    const int32_t ofy = int32_t((CameraGraphics::kScreenCentre - float(camera.ContextHeight()) * 0.5f + camera.OffsetY()) * 16.0f);
    block(ofx, ofy, 1);
    Rsm::Draw(camera, list, textures, data);
    // The list is read in order, so clearing the quadword after the CALL keeps the offsets from
    // reaching meshes drawn later.
    block(0, 0, 0);
}

PreLitSpecTexRsm::PreLitSpecTexRsm(const XmlNode* element, const char* directory, char* meshData)
    : Rsm(element, directory, meshData, nullptr, true) {}

LitTexRsm::LitTexRsm(const XmlNode* element, const char* directory, char* meshData)
    : Rsm(element, directory, meshData, nullptr, true) {}

void LitTexRsm::Draw(CameraGraphics& camera, DrawList& list, TextureList*, void* data) {
    if (data == nullptr) FatalErrorf("Lit mesh renderer (shader %s): drawn without instance data", m_shader->name.c_str());
    const auto& d = *static_cast<const MeshInstanceData*>(data);
    AddTransform(camera, list, data);
    AddMeshLighting(list, d);
    const ShaderPass* p = FirstPass();
    if (p == nullptr) return;
    DrawPass(list, p->texture);
}

// ---------------------------------------------------------------- two passes

PreLitTex2PassRsm::PreLitTex2PassRsm(const XmlNode* element, const char* directory, char* meshData) : Rsm(meshData) {
    ShaderFromElement(element, directory, nullptr);
    // Must follow ShaderFromElement, which sets the same field to 0.
    platform::WriteS16LE(m_meshData + 24, static_cast<int16_t>(TexManager::GetTexId(m_meshData)));
    PatchPackets(false);
    SetOpaqueAlpha();
    BuildChain(nullptr, 0);
}

// The chain carries the first pass's primitive flags, so a new shader needs a new chain. The
// packets are not patched again, as their addresses have already moved. The new shader must have
// two passes too.
void PreLitTex2PassRsm::SetShader(Shader* shader) {
    m_shader = shader;
    BuildChain(nullptr, 0);
}

// Unlike the one-pass chain, this one names no batch program: DrawTwoPass passes those addresses
// in VU memory, and each batch just resumes the waiting program. Both arguments are ignored.
uint8_t* PreLitTex2PassRsm::BuildChain(UpdateLightingInitData*, int) {
    const ShaderStage* stage = m_shader->CurrentStage();
    if (stage == nullptr || stage->passes.size() < 2)
        FatalErrorf("%s: shader %s is drawn in two passes but has fewer", ShaderDocument(m_shader), m_shader->name.c_str());
    if (m_streamCount != 3)
        FatalErrorf("Two-pass mesh renderer (shader %s, texture \"%s\"): %d streams; the two-pass programs read three",
                    m_shader->name.c_str(), m_meshData, m_streamCount);
    const ShaderPass* p = FirstPass();
    CheckRenderer(*p);
    CheckRenderer(*stage->passes[1]);
    auto offset = [](uint32_t e) { return gVu1MicroCode->EntryAt(e).offset; };
    ChainWriter w;
    w.Open();
    w.Word(kVifMscal | offset(1));
    w.Word(kVifMscnt);
    w.Word(kVifMscal | offset(0));
    w.Word(kVifMscal | offset(2));
    w.Word(Stcycl(uint32_t(m_streamCount), 1));
    const uint32_t end = PacketBytes();
    for (uint32_t at = 0; at < end;) {
        const uint8_t* first = m_packets + at;
        const uint32_t num = mesh::CodeNum(ReadU32LE(first));
        const uint32_t bytes = mesh::BatchBytes(first, m_streamCount);
        w.Word(kVifUnpackHeader);
        uint8_t header[16];
        PutHeader(header, num, p->primFlags, 3, 0x412);
        WriteU32LE(header + 12, 0);
        w.Data(header, 16);
        w.Tag(kDmaTagRef | (bytes / 16), DmaAddress(first));
        w.Open();
        // MSCNT resumes the program where it last stopped, and like MSCAL it swaps the two
        // buffers.
        w.Word(kVifMscnt);
        at += bytes;
    }
    w.Word(kVifNop);
    w.Tag(kDmaTagRet, 0);
    StoreChain(w.Bytes());
    return m_chain;
}

void PreLitTex2PassRsm::Draw(CameraGraphics& camera, DrawList& list, TextureList*, void* data) {
    if (data == nullptr)
        FatalErrorf("Two-pass mesh renderer (shader %s): drawn without instance data", m_shader->name.c_str());
    DrawTwoPass(camera, list, static_cast<const MeshInstanceData*>(data), false);
}

// Lays out VU memory for one run that draws both passes: matrices and lights first, then the two
// GS state blocks, then the parameters that tell the program where those blocks end and which
// programs to run.
void PreLitTex2PassRsm::DrawTwoPass(CameraGraphics& camera, DrawList& list, const MeshInstanceData* data, bool lit) {
    m_shader->currentPass = 0;
    const ShaderStage* stage = m_shader->CurrentStage();
    const ShaderPass& p1 = *stage->passes[0];
    const ShaderPass& p2 = *stage->passes[1];
    const RsmProgramEntries e1 = RsmEntries(p1.renderer), e2 = RsmEntries(p2.renderer);
    if (!gVu1MicroCode->IsEntryResident(e1.init)) gVu1MicroCode->QueueEntry(e1.init, list);

    // Base 50 and offset 193 make the buffers 50-242 and 243-435, which leaves 436 upwards for the
    // state blocks.
    list.AppendQuad(kDmaTagCnt | 1, 0, kVifBase50, kVifOffset193);
    list.AppendQuad(Stcycl(3, 1), kVifNop, kVifNop, kVifNop);

    if (lit ? data->world != nullptr : data != nullptr) AppendTransform(list, data->world ? *data->world : Matrix44(), camera);
    else AddTransform(camera, list, nullptr);
    // The lighting block takes 27 to 35 in a lit draw, so this matrix moves from 27 to 36. It
    // fills four quadwords, and the parameters follow at 31 or 40.
    const uint32_t lightSpaceAt = lit ? rsm_vu::kLitTwoPassLightSpace : rsm_vu::kPreLitTwoPassLightSpace;
    if (data->lightSpace != nullptr) {
        AppendMatrix(list, *data->lightSpace * camera.matrices[CameraGraphics::kWorldToCamera], lightSpaceAt);
    } else {
        if (list.CameraMatrixAddress() == 0) FatalErrorScreen("Mesh renderer: drawn into a list without camera matrices");
        list.AppendQuad(kDmaTagRef | 4, list.CameraMatrixAddress(), kVifStcycl11, UnpackV4(4, lightSpaceAt));
    }
    if (lit) AddMeshLighting(list, *data);
    // FLUSH holds the VIF until the running program and its GIF transfers have ended, so the state
    // blocks do not overwrite memory still in use.
    list.AppendQuad(kDmaTagCnt, 0, kVifNop, kVifFlush);

    // The helpers return bytes, and a counts quadwords: pieces of 32, 80 and 48 bytes would end
    // the block at 436 + 2 + 5 + 3 = 446. This block must end by 629, or by 822 when lit, where
    // the second begins. Each block opens with the other pass's fog state.
    uint32_t a = rsm_vu::kFirstPassState;
    a += AddShaderFogStateToVu(p2, list, a, false) / 16;
    if (p1.texture != nullptr) a += p1.texture->DrawToVuMemory(list, a, false) / 16;
    a += AddShaderTestStateToVu(p1, list, a, false) / 16;
    const uint32_t end1 = a;
    a = lit ? rsm_vu::kLitSecondState : rsm_vu::kPreLitSecondState;
    a += AddShaderFogStateToVu(p1, list, a, false) / 16;
    if (p2.texture != nullptr) a += p2.texture->DrawToVuMemory(list, a, false) / 16;
    a += AddShaderTestStateToVu(p2, list, a, false) / 16;
    const uint32_t end2 = a;

    const uint32_t params = lit ? rsm_vu::kLitTwoPassParams : rsm_vu::kPreLitTwoPassParams;
    // A CALL tag sends the three quadwords after it before it jumps, so the parameters are in
    // place when the chain's first program starts.
    list.AppendQuad(kDmaTagCall | 3, DmaAddress(m_chain), kVifNop, UnpackV4(2, params));
    list.AppendQuad(end1, end2, 0, 0);
    list.AppendQuad(gVu1MicroCode->EntryAddress(e2.batch), 0, 0, 0);
    // The first word unpacks one pair of 32-bit values to address 14 (kTwoPassStarts): the first
    // pass's init and batch addresses.
    list.AppendQuad(0x6401000Eu, gVu1MicroCode->EntryAddress(e1.init), gVu1MicroCode->EntryAddress(e1.batch), kVifNop);

    AddShaderFogState(p2, list);
    if (stage->restorePass) AddShaderRegisterBlock(*stage->restorePass, list);
    // Puts back the one-pass layout, buffers 50-290 and 291-531, and the plain unpack mode, which
    // the one-pass chains rely on without setting them.
    list.AppendQuad(kDmaTagCnt | 1, 0, kVifStcycl11, kVifBase50);
    list.AppendQuad(kVifOffset241, kVifStmod0, kVifNop, kVifNop);
}

LitTex2PassRsm::LitTex2PassRsm(const XmlNode* element, const char* directory, char* meshData)
    : PreLitTex2PassRsm(element, directory, meshData) {}

void LitTex2PassRsm::Draw(CameraGraphics& camera, DrawList& list, TextureList*, void* data) {
    if (data == nullptr)
        FatalErrorf("Two-pass mesh renderer (shader %s): drawn without instance data", m_shader->name.c_str());
    // The chain is the same as for the prelit class; the flag adds the lighting block and moves
    // the matrix, parameters and second state block to their lit addresses.
    DrawTwoPass(camera, list, static_cast<const MeshInstanceData*>(data), true);
}
