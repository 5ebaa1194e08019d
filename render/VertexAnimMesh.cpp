/*
 * Draws meshes animated by blending two neighbouring frames on vector unit 1. The constructor
 * loads the file, turns each frame's records into sub-meshes and builds one DMA chain a sub-mesh
 * for each step between frames, the last back to the first included. The two frames of a step must
 * have opposite parity, because even and odd frames unpack into different areas of the unit's
 * memory. Draw picks a step and its weights with ChooseFrame, appends the constants to the list
 * and calls the prebuilt chains. These refer to the vertex data in place, so that data must
 * outlive them.
 */
#include "render/VertexAnimMesh.h"

#include <cmath>
#include <cstring>

#include "camera/camera/CameraGraphics.h"
#include "core/CrashScreen.h"
#include "core/DmaStream.h"
#include "core/MemPool.h"
#include "core/VuProgramManager.h"
#include "core/Xml.h"
#include "gfx/TexManager.h"
#include "gfx/Texture.h"
#include "platform/ByteOrder.h"
#include "render/ChainWriter.h"
#include "render/DrawList.h"
#include "render/FogParams.h"
#include "render/InstanceIds.h"
#include "render/MeshData.h"
#include "render/ResourceFiles.h"
#include "render/Shader.h"
#include "render/ShaderManager.h"
#include "render/ShaderState.h"
#include "render/View.h"
#include "render/VamFile.h"

using platform::ReadU32LE;
using platform::WriteF32LE;
using platform::WriteU32LE;
using platform::WriteU64LE;

namespace {

constexpr uint32_t kVifNop = 0, kVifStcycl11 = 0x01000101u, kVifStcycl31 = 0x01000103u, kVifMscal = 0x14000000u,
                   kVifMscnt = 0x17000000u, kVifBase = 0x03000000u, kVifOffset = 0x02000000u;
constexpr uint32_t kDmaTagCall = 0x50000000u, kDmaTagRet = 0x60000000u;
constexpr uint64_t kGifEop = 1ull << 15, kGifPre = 1ull << 46;
constexpr uint8_t kV4_16 = 0x6d;

uint32_t FloatBits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// Rewinds the shader to pass 0 as a side effect, which the later CurrentStage call in Draw builds
// on. Null means the shader has no stage or an empty one, and callers have to allow for it.
const ShaderPass* FirstPassOf(Shader* shader) {
    shader->currentPass = 0;
    const ShaderStage* stage = shader->CurrentStage();
    return stage != nullptr && !stage->passes.empty() ? stage->passes[0].get() : nullptr;
}

// Takes exactly four quadwords; the quadword counts in Draw's DMA tags rely on that.
void AppendMatrix(DrawList& list, const Matrix44& m) {
    uint8_t* p = list.Reserve(64);
    for (int i = 0; i < 16; ++i) WriteF32LE(p + 4 * i, m.m[i / 4][i % 4]);
}

}  // namespace

// ---------------------------------------------------------------- sub-meshes

VertexAnimSubMesh::VertexAnimSubMesh(const XmlNode* subMesh, const char* directory, uint8_t* body, uint32_t bytes,
                                     int parity, const char* file)
    : m_header(body), m_instanceId(NextRendererInstanceId()) {
    // The search for a zero byte makes sure the texture name ends inside its field before it is
    // used as a C string below.
    if (bytes < mesh::kHeaderBytes || std::memchr(body, 0, mesh::kTextureNameBytes) == nullptr)
        FatalErrorf("%s: a sub-mesh of %u bytes has no mesh header", file, bytes);
    const XmlNode* ref = subMesh->SelectSingleNode("SHADER_REF");
    if (ref == nullptr) FatalErrorf("%s: a SUB_MESH has no SHADER_REF", file);
    std::string name;
    std::vector<std::string> textures;
    int group = 0;
    const char* texture = reinterpret_cast<const char*>(body);
    m_shader = ShaderManager::ReadShaderRef(ref, texture, &name, &textures, &group, file)
                   ? ShaderManager::ObtainShader(name.c_str(), directory != nullptr ? directory : "", textures, group)
                   : ShaderManager::ResolveShaderRef(name.c_str());
    if (m_shader == nullptr) FatalErrorf("%s: shader %s is not loaded", file, name.c_str());
    const ShaderPass* pass = FirstPassOf(m_shader);
    const Texture* t = pass != nullptr ? pass->texture : nullptr;
    // Stored in the loaded record itself, so the body must be writable; -1 stands for no texture.
    platform::WriteS16LE(body + 24, static_cast<int16_t>(t != nullptr ? TexManager::GetTexId(t->Name()) : -1));

    const uint32_t area = ReadU32LE(body + 28);
    // The size check above guarantees bytes >= kHeaderBytes, so this subtraction cannot wrap.
    if (area > bytes - mesh::kHeaderBytes) FatalErrorf("%s: a sub-mesh's strips run past its record", file);
    uint8_t* data = body + mesh::kHeaderBytes;
    uint8_t* end = data + area;
    // Even frames start one quadword in, leaving the first to the GIF tag the chain sends ahead of
    // each strip; odd frames start at kOddArea, so both frames of a step fit side by side.
    const uint32_t shift = parity != 0 ? vam_vu::kOddArea : 1u;
    // The first strip's blocks give the block count: up to the next block
    // of the first one's command.
    for (uint8_t* p = data; p < end;) {
        const uint8_t* code = mesh::BlockCode(p);
        if (code + 4 > end) break;
        const uint8_t command = mesh::CodeCommand(ReadU32LE(code));
        // Commands A, B, C, A give three blocks a strip. It follows that no later block of a strip
        // may use the first one's command.
        if (m_blockCount > 0 && command == m_blockCommands[0]) break;
        if (m_blockCount == 15 || mesh::ElementBytes(command) == 0)
            FatalErrorf("%s: sub-mesh \"%s\" has a block that is no unpack", file, texture);
        m_blockCommands[m_blockCount++] = command;
        p = const_cast<uint8_t*>(mesh::BlockEnd(code));
    }
    if (m_blockCount == 0) FatalErrorf("%s: sub-mesh \"%s\" has no strips", file, texture);
    for (uint8_t* p = data; p < end;) {
        // The chains send strips by DMA reference, which needs quadword-aligned addresses.
        if ((reinterpret_cast<uintptr_t>(p) & 15) != 0) FatalErrorf("%s: a strip of \"%s\" is not on a quadword", file, texture);
        uint8_t* strip = p;
        for (int b = 0; b < m_blockCount; ++b) {
            auto* code = const_cast<uint8_t*>(mesh::BlockCode(p));
            if (code + 4 > end) FatalErrorf("%s: a strip of \"%s\" is cut short", file, texture);
            const uint32_t word = ReadU32LE(code);
            if (mesh::CodeCommand(word) != m_blockCommands[b])
                FatalErrorf("%s: a strip of \"%s\" has other blocks than the first", file, texture);
            if (b == 0 && mesh::CodeNum(word) > vam_vu::kMaxStripVertices)
                FatalErrorf("%s: a strip of \"%s\" has %u vertices; at most %u fit", file, texture, mesh::CodeNum(word),
                            vam_vu::kMaxStripVertices);
            const uint8_t* blockEnd = mesh::BlockEnd(code);
            if (blockEnd > end) FatalErrorf("%s: a strip of \"%s\" runs past its sub-mesh", file, texture);
            // Moves the unpack address, the low ten bits, and leaves the command and count alone.
            // The change is made in place, so a body may pass through this constructor only once;
            // a second pass would shift it again.
            WriteU32LE(code, (word & ~0x3ffu) | (((word & 0x3ff) + shift) & 0x3ff));
            p = const_cast<uint8_t*>(blockEnd);
        }
        m_strips.push_back(strip);
        m_stripQwords.push_back(uint32_t(p - strip) / 16);
    }
}

int16_t VertexAnimSubMesh::GetShaderId() const { return m_shader->sortId; }
bool VertexAnimSubMesh::IsFirstPass() const { return (m_shader->translucency & 1) != 0; }
bool VertexAnimSubMesh::IsSecondPass() const { return (m_shader->translucency & 2) != 0; }
// Reads the count back from the strip's first block, which the constructor's address shift left
// intact.
uint32_t VertexAnimSubMesh::Vertices(size_t strip) const {
    return mesh::CodeNum(ReadU32LE(mesh::BlockCode(m_strips[strip])));
}

// ---------------------------------------------------------------- chains

VertexAnimChain::VertexAnimChain(const VertexAnimSubMesh& toMesh, const VertexAnimSubMesh& fromMesh, const char* file)
    : to(&toMesh), from(&fromMesh) {
    if (to->Strips().size() != from->Strips().size())
        FatalErrorf("%s: two frames of a sub-mesh hold %zu and %zu strips", file, from->Strips().size(), to->Strips().size());
    const ShaderPass* pass = FirstPassOf(to->GetShader());
    const uint16_t prim = pass != nullptr ? pass->primFlags : 0x7c;
    ChainWriter w;
    w.Open();
    w.Word(kVifNop);
    for (size_t i = 0; i < to->Strips().size(); ++i) {
        // One GIF tag and one program run serve both frames of a strip, so their vertex counts
        // have to agree.
        if (to->Vertices(i) != from->Vertices(i))
            FatalErrorf("%s: strip %zu of a sub-mesh changes its vertex count between frames", file, i);
        uint8_t tag[16];
        WriteU64LE(tag, (to->Vertices(i) & 0x7fff) | kGifEop | kGifPre | uint64_t(prim & 0x7ff) << 47 | 3ull << 60);
        WriteU64LE(tag + 8, 0x412);
        w.Word(0x6c018000u);
        w.Data(tag, 16);
        // Both strips are sent from where they lie: the chain stores only their addresses and
        // sizes.
        w.Tag(kDmaTagRef | to->StripQwords()[i], DmaAddress(to->Strips()[i]));
        w.Tag(kDmaTagRef | from->StripQwords()[i], DmaAddress(from->Strips()[i]));
        w.Open();
        // Comes behind both references, so the program starts on a strip only after both frames'
        // vertices have been sent.
        w.Word(kVifMscnt);
    }
    w.Word(kVifNop);
    // Returns to the draw list behind the call tag Draw appended.
    w.Tag(kDmaTagRet, 0);
    uint32_t bytes = 0;
    chain = StoreChainAligned(w.Bytes(), &bytes);
    chainQwords = bytes / 16;
}

VertexAnimChain::~VertexAnimChain() { Free(chain); }

// ---------------------------------------------------------------- the mesh

VertexAnimMesh::VertexAnimMesh(const XmlNode* element, const char* file, const char* directory, const char* document)
    : Resource(element, document), m_file(file) {
    bool owns = false;
    int size = 0;
    auto* data = static_cast<uint8_t*>(LoadResourceData(file, &owns, &size));
    if (owns) m_ownedData = data;
    vam::Header header;
    uint32_t frameBytes = 0;
    std::string error;
    if (!vam::ReadHeader(data, uint32_t(size), &header, &frameBytes, &error)) FatalErrorf("%s: %s", file, error.c_str());
    m_frameCount = header.frames;
    m_duration = header.duration;
    m_scale = header.scale;
    // ReadHeader has refused a zero duration. For example, 30 frames over 2 seconds at 60 frames a
    // second advance 30 / 120 = 0.25 frames a tick.
    m_framesPerTick = float(m_frameCount) / (float(m_duration) * float(View::FramesPerSecond()));
    m_nonLooping = element->SelectSingleNode("NONLOOPING") != nullptr;

    std::vector<const XmlNode*> subs;
    for (const XmlNode* n = element->FirstChild(); n != nullptr; n = n->NextSibling())
        if (std::strcmp(n->NodeName(), "SUB_MESH") == 0) subs.push_back(n);
    m_subMeshCount = uint32_t(subs.size());

    uint8_t* frames = data + vam::kFileHeaderBytes;
    // The copy of the last frame keeps the frame block's quadword alignment.
    m_lastFrameCopy = static_cast<uint8_t*>(MallocAligned(64, frameBytes));
    // Must run before AddFrame, which shifts the unpack addresses in the frame blocks; a copy
    // taken later would carry the even frame's shift and then get the odd one on top.
    std::memcpy(m_lastFrameCopy, frames + size_t(m_frameCount - 1) * frameBytes, frameBytes);
    m_frames.resize(m_frameCount);
    for (uint32_t f = 0; f < m_frameCount; ++f)
        AddFrame(m_frames[f], frames + size_t(f) * frameBytes, frameBytes, int(f % 2), subs, directory);
    // With an odd count the last frame and frame 0 are both even and would unpack into the same
    // area: of 5 frames, 4 and 0 clash. The copy is therefore set up as an odd frame and stands in
    // for the last one in the closing step.
    if (m_frameCount % 2 != 0) AddFrame(m_extraFrame, m_lastFrameCopy, frameBytes, 1, subs, directory);
    for (const VertexAnimSubMesh* s : m_renderers) {
        m_translucency |= s->GetShader()->translucency;
        if (m_translucency == 7) break;
    }
    const size_t n = m_frames[0].subMeshes.size();
    // Entry f - 1 holds the step from frame f - 1 to frame f.
    for (uint32_t f = 1; f < m_frameCount; ++f)
        for (size_t k = 0; k < n; ++k)
            m_frames[f - 1].chains.push_back(
                std::make_unique<VertexAnimChain>(*m_frames[f].subMeshes[k], *m_frames[f - 1].subMeshes[k], file));
    // With an odd count the last entry of m_frames is left without chains, so ChooseFrame has to
    // return m_extraFrame for that step.
    FrameEntry& last = m_frameCount % 2 != 0 ? m_extraFrame : m_frames[m_frameCount - 1];
    for (size_t k = 0; k < n; ++k)
        last.chains.push_back(std::make_unique<VertexAnimChain>(*m_frames[0].subMeshes[k], *last.subMeshes[k], file));
}

void VertexAnimMesh::AddFrame(FrameEntry& entry, uint8_t* block, uint32_t bytes, int parity,
                              const std::vector<const XmlNode*>& subs, const char* directory) {
    std::vector<vam::Record> records;
    std::string error;
    if (!vam::TicRecords(block, bytes, &records, &error)) FatalErrorf("%s: %s", m_file.c_str(), error.c_str());
    if (records.empty()) FatalErrorf("%s: a frame has no sub-mesh", m_file.c_str());
    // Records take the SUB_MESH elements in document order; surplus elements are allowed and
    // ignored.
    if (records.size() > subs.size())
        FatalErrorf("%s: a frame has %zu sub-meshes but the description %zu SUB_MESH elements", m_file.c_str(),
                    records.size(), subs.size());
    // The chains pair sub-meshes by index, so each frame needs as many as frame 0. Frame 0 itself
    // is exempt, its list being still empty here.
    if (!m_frames.empty() && &entry != &m_frames[0] && records.size() != m_frames[0].subMeshes.size())
        FatalErrorf("%s: frames hold %zu and %zu sub-meshes", m_file.c_str(), m_frames[0].subMeshes.size(), records.size());
    for (size_t k = 0; k < records.size(); ++k) {
        auto* s = new VertexAnimSubMesh(subs[k], directory, const_cast<uint8_t*>(records[k].body), records[k].bytes,
                                        parity, m_file.c_str());
        entry.subMeshes.push_back(s);
        // m_renderers owns the sub-meshes of all frames, while the entries only borrow them. Those
        // that are not opaque go to the front, so they precede the opaque ones, in reverse order
        // of arrival.
        if (s->GetShader()->translucency == kShaderOpaque) m_renderers.push_back(s);
        else m_renderers.insert(m_renderers.begin(), s);
    }
}

VertexAnimMesh::~VertexAnimMesh() {
    // The chains point at the sub-meshes, and those at the frame data, so they are released in
    // that order.
    m_frames.clear();
    m_extraFrame.chains.clear();
    for (VertexAnimSubMesh* s : m_renderers) delete s;
    Free(m_lastFrameCopy);
    if (m_ownedData != nullptr) Free(m_ownedData);
}

VertexAnimMesh::FrameChoice VertexAnimMesh::ChooseFrame(VertexAnimInstance* instance) const {
    const uint32_t count = m_frameCount;
    float t = instance != nullptr ? instance->time * instance->rate : 0.0f;
    if (t < 0.0f && instance != nullptr) instance->time += float(count);
    // A negative time is taken from the end of the cycle.
    if (t < 0.0f) {
        // With 4 frames, -0.25 becomes 3.75. The last test catches a tiny negative value whose sum
        // rounds up to the count itself, which would otherwise be no valid position in the cycle.
        t = std::fmod(t, float(count));
        if (t < 0.0f) t += float(count);
        if (t >= float(count)) t = 0.0f;
    }
    const float whole = std::floor(t);
    float u = t - whole;
    const auto i0 = static_cast<uint64_t>(whole);
    // A mesh that does not loop wraps over count - 1 steps, so the blend from the last frame back
    // to the first is never chosen: 5 frames use steps 0 to 3. One frame is handled apart, as the
    // modulus would be zero.
    const bool looping = instance == nullptr || instance->looping;
    // A one-frame mesh that does not loop shows its frame.
    const uint32_t i = looping ? uint32_t(i0 % count) : count > 1 ? uint32_t(i0 % (count - 1)) : 0u;
    // Draw sends the weights as (1 - u, u), the first for the even frame and the second for the
    // odd. Step 1 runs from odd frame 1 to even frame 2, so a fraction of 0.25 is turned into 0.75
    // and frame 2 gets the weight 0.25.
    if (i % 2 != 0) u = 1.0f - u;
    // Here the step's index is even but its starting frame is the odd copy, so u is turned round
    // as well. With 5 frames, t = 4.25 returns 0.75: frame 0 weighs 0.25 and the copy 0.75.
    if (i == count - 1 && count % 2 != 0) return {&m_extraFrame, i, true, 1.0f - u};
    return {&m_frames[i], i, false, u};
}

void VertexAnimMesh::Draw(CameraGraphics& camera, DrawList& list, TextureList*, void* data) {
    auto* instance = static_cast<VertexAnimInstance*>(data);
    // Queued ahead of everything else, so the program's load precedes in the list the codes that
    // start it.
    if (!gVu1MicroCode->IsEntryResident(vam_vu::kEntry)) gVu1MicroCode->QueueEntry(vam_vu::kEntry, list);
    const uint32_t entry = gVu1MicroCode->EntryAddress(vam_vu::kEntry);

    Matrix44 m;
    if (instance != nullptr && instance->world != nullptr) {
        m = *instance->world;
        // Folds the division of positions by the scale into the matrix. Row 3, the translation, is
        // already in world units and stays as it is.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) m.m[r][c] /= m_scale;
    }
    const FrameChoice choice = ChooseFrame(instance);
    const float fade = instance != nullptr ? instance->fade : 0.0f;

    // The transforms, the fog, the weights and fade, then the program's
    // set-up run and its strip routine armed for the chains' MSCNTs.
    list.AppendQuad(kDmaTagCnt | 5, 0, kVifStcycl11, kVifBase | vam_vu::kBase);
    list.AppendQuad(kVifOffset | vam_vu::kOffset, kVifNop, kVifNop, 0x6c040000u | vam_vu::kScreen);
    AppendMatrix(list, m * camera.matrices[CameraGraphics::kWorldToScreen]);
    AddFogVectors(list);
    // Counts ten quadwords: four of the matrix, two each for the weights and the fade, and two
    // that start the program. Adding or removing a quadword up to the second start means changing
    // this number.
    list.AppendQuad(kDmaTagCnt | 10, 0, kVifNop, 0x6c040000u | vam_vu::kClip);
    AppendMatrix(list, m * camera.matrices[CameraGraphics::kClipTest]);
    // The unpack code fills the last word because the VIF takes the words right behind it as data.
    list.AppendQuad(kVifNop, kVifNop, kVifNop, 0x6c010000u | vam_vu::kWeights);
    list.AppendQuad(FloatBits(1.0f - choice.u), FloatBits(choice.u), 0, 0);
    list.AppendQuad(kVifNop, kVifNop, kVifNop, 0x6c010000u | vam_vu::kFade);
    list.AppendQuad(FloatBits(fade), FloatBits(fade), FloatBits(fade), FloatBits(1.0f));
    list.AppendQuad(0x6001000eu, entry + 1, kVifMscal | entry, kVifMscnt);
    // MSCNT resumes where the program last stopped, so this start must be the last one before the
    // chains. The 3:1 cycle comes after the constants, which need consecutive quadwords; from here
    // on an unpack writes one quadword in three, leaving gaps for a strip's other blocks.
    list.AppendQuad(0x6001000eu, entry + 3, kVifMscal | (entry + 2), kVifStcycl31);

    Texture* const* override = instance != nullptr ? instance->overrides : nullptr;
    for (const auto& chain : choice.entry->chains) {
        Shader* shader = chain->to->GetShader();
        const ShaderPass* pass = FirstPassOf(shader);
        if (pass == nullptr) continue;
        AddShaderTestState(*pass, list);
        // The overrides are used up in sub-mesh order, one for each chain whose shader has a pass,
        // so the array must hold at least that many. A null entry sends no texture; it does not
        // fall back to the pass's own.
        Texture* texture = override != nullptr ? *override++ : pass->texture;
        if (texture != nullptr) texture->Draw(list, 0);
        // The test state and texture are already in the list at this point, so they apply to the
        // strips the chain sends.
        list.AppendQuad(kDmaTagCall, DmaAddress(chain->chain), kVifNop, kVifNop);
        AddShaderFogState(*pass, list);
        const ShaderStage* stage = shader->CurrentStage();
        if (stage != nullptr && stage->restorePass) AddShaderRegisterBlock(*stage->restorePass, list);
    }
    // Back to the layout the other programs expect.
    list.AppendQuad(kDmaTagCnt | 1, 0, kVifNop, kVifNop);
    list.AppendQuad(kVifBase | 0x32, kVifOffset | 0xf1, kVifStcycl11, kVifNop);
}

Resource* CreateVertAnimMesh(const XmlNode* element, const char* path, const char* directory, const char* document) {
    return new VertexAnimMesh(element, path, directory, document);
}
