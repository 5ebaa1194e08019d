/*
 * Loads soft-skinned meshes, combines them into models, skins them on vector unit 0 and queues
 * them for drawing on vector unit 1. Attaching a file builds one DMA chain per part, and
 * Initialise hands the parts to the model's materials by type. In a frame the binding writes its
 * set-up chain and joint palette into the stream, SkinSoftPart writes 12-byte vertices, and a
 * material's Draw copies the part chains and points them at those vertices. The palette must be
 * uploaded before format 2 parts are skinned, and frameVertices set before Draw. All meshes are
 * filed in one registry shared by the manager's functions.
 */
#include "render/SoftSkinned.h"

#include <algorithm>
#include <cstring>

#include "camera/camera/CameraGraphics.h"
#include "core/CrashScreen.h"
#include "core/DmaStream.h"
#include "core/MemPool.h"
#include "core/VuProgramManager.h"
#include "platform/ByteOrder.h"
#include "platform/Vu.h"
#include "render/Shader.h"
#include "render/ShadowMap2D.h"
#include "render/SkinPrograms.h"
#include "render/SkinnedBatches.h"
#include "render/SkinnedMeshFiles.h"

using platform::ReadS16LE;
using platform::ReadS32LE;
using platform::ReadU16LE;
using platform::ReadU32LE;
using platform::WriteF32LE;
using platform::WriteS16LE;
using platform::WriteU32LE;
using platform::WriteU64LE;

namespace {

SkinnedMeshRegistry<SoftSkinnedMesh>& M() {
    // Built on first use, so it is ready whichever static initialiser asks for it first.
    static SkinnedMeshRegistry<SoftSkinnedMesh> s;
    return s;
}

constexpr uint32_t kDmaTagNext = 0x20000000u, kDmaTagCall = 0x50000000u, kDmaTagRet = 0x60000000u;
constexpr uint32_t kVifMscal = 0x14000000u, kVifMscnt = 0x17000000u, kVifFlush = 0x11000000u;

// Makes the part's drawing chain, five quadwords (80 bytes) a batch: a reference to the skinned
// vertices, one to the texture coordinates, then a tag carrying the GIF tag and the code that
// starts the batch program. Draw steps through the copied chain by those 80 bytes, so the two must
// change together.
void BuildChain(SoftSkinnedMeshPart& part) {
    std::vector<uint8_t> chain;
    auto quad = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        const size_t at = chain.size();
        chain.resize(at + 16);
        WriteU32LE(&chain[at], a);
        WriteU32LE(&chain[at + 4], b);
        WriteU32LE(&chain[at + 8], c);
        WriteU32LE(&chain[at + 12], d);
    };
    uint32_t done = 0;
    part.batches = 0;
    while (done < part.vertices) {
        const uint32_t n = std::min<uint32_t>(skin_vu::kMaxSoftBatchVertices, part.vertices - done);
        // The address is only an offset into the part's skinned output; Draw adds the base. A full
        // batch of 80 vertices is 960 bytes, so 60 quadwords and 160 elements, a normal and a
        // position each. The quadword count is exact because the part's count is a multiple of
        // four.
        quad(kDmaTagRef | (3 * n / 4), 12 * done, 0x01000203u, 0x69008002u | (2 * n & 0xFF) << 16);
        // This address is final, so the file image must stay where it is as long as the chain is
        // used.
        quad(kDmaTagRef | (n / 4), DmaAddress(part.texCoords + 4 * done), 0x01000103u, 0x65008001u | (n & 0xFF) << 16);
        quad(kDmaTagCnt | 2, 0, 0x01000101u, 0x6C018000u);
        // Only the part's first batch sends the primitive setting; the later ones draw with it
        // still in force.
        const uint64_t pre = part.batches == 0 ? (1ull << 46 | 0x7Cull << 47) : 0;
        const size_t at = chain.size();
        chain.resize(at + 16);
        WriteU64LE(&chain[at], (n & 0x7FFF) | 1ull << 15 | pre | 3ull << 60);
        WriteU64LE(&chain[at + 8], 0x412);
        quad(kVifMscnt, 0, 0, 0);
        done += n;
        ++part.batches;
    }
    part.chainQuads = uint16_t(chain.size() / 16);
    // The block is rounded up to 64 bytes, but chainQuads counts only the real ones: one batch
    // takes 80 bytes in a block of 128. A part without vertices still gets a block of 64.
    const uint32_t size = uint32_t((chain.size() + 63) & ~size_t(63));
    part.chain = static_cast<uint8_t*>(MallocAligned(64, size == 0 ? 64 : size));
    std::memset(part.chain, 0, size == 0 ? 64 : size);
    if (!chain.empty()) std::memcpy(part.chain, chain.data(), chain.size());
}

// Checks the file image against its size, then points the mesh's parts into it. The image is used
// in place, not copied, so it has to outlive the parts. Materials hold pointers to these parts, so
// a mesh must not be attached again while a model has it bound.
void Attach(SoftSkinnedMesh& mesh, void* data, int bytes) {
    const char* name = mesh.name.c_str();
    auto* image = static_cast<uint8_t*>(data);
    if (bytes < int(skinfile::kSsmHeaderBytes)) FatalErrorf("Soft-skinned mesh %s: %d bytes hold no header", name, bytes);
    const uint32_t v = ReadU32LE(image), p = ReadU32LE(image + 12);
    const int format = (ReadU32LE(image + 16) & 0x07FFFFFFu) != 0 ? 2 : 0;
    // The sums are done in 64 bits, so that huge counts in the header cannot wrap round and pass
    // the size check.
    const uint64_t blocks = skinfile::kSsmHeaderBytes + uint64_t(skinfile::kSsmPartBytes) * p;
    const uint64_t coords = blocks + uint64_t(skinfile::SsmPairBytes(format)) * ((uint64_t(v) + 1) / 2);
    const uint64_t names = coords + 4ull * v;
    if (p > 255 || names + uint64_t(skinfile::kSsmNameBytes) * p > uint64_t(bytes))
        FatalErrorf("Soft-skinned mesh %s: %u vertices in %u parts do not fit its %d bytes", name, v, p, bytes);
    for (SoftSkinnedMeshPart& part : mesh.parts) Free(part.chain);
    mesh.parts.assign(p, SoftSkinnedMeshPart{});
    mesh.image = image;
    for (uint32_t i = 0; i < p; ++i) {
        // The same as header plus 16 * i: with three parts the blocks start at 112, and part 1 is
        // at 112 - 32 = 80.
        uint8_t* record = image + blocks - skinfile::kSsmPartBytes * (p - i);
        // The part's name offset is written into the image itself, so the buffer must be writable.
        // With at most 255 parts it fits 16 bits.
        platform::WriteU16LE(record + 10, uint16_t(24 * i));
        const uint32_t count = ReadU16LE(record + 6), first = ReadU16LE(record + 8);
        // One byte more than the field, so a name filling all 24 bytes is still ended.
        char texture[25] = {};
        std::memcpy(texture, image + names + 24 * i, 24);
        if (uint64_t(first) + count > v)
            FatalErrorf("Soft-skinned mesh %s: part %u (%s) runs past the file's %u vertices", name, i, texture, v);
        // Output and upload sizes are three quarters of the count.
        if (count % 4 != 0)
            FatalErrorf("Soft-skinned mesh %s: part %u (%s) has %u vertices, not a multiple of four", name, i, texture,
                        count);
        // SkinSoftPart counts from the part's first vertex and takes even ones as the first of a
        // pair, so in format 0 the part has to start on one.
        if (format == 0 && count > 0 && first % 2 != 0)
            FatalErrorf("Soft-skinned mesh %s: part %u (%s) starts inside a vertex pair", name, i, texture);
        SoftSkinnedMeshPart& part = mesh.parts[i];
        part.format = format;
        part.blocks = image + blocks + skinfile::SsmPairBytes(format) * ((first + 1) / 2);
        part.texCoords = image + coords + 4 * first;
        part.type = MaterialTypeFromTextureName(texture);
        part.vertices = uint16_t(count);
        BuildChain(part);
    }
}

// Finds the mesh that LoadMesh filed under this base name and fills it in. The false therefore
// counts only when no such mesh was filed before.
void LoadSsmFile(void* buffer, const char* path, int size) {
    SoftSkinnedManager::ConstructMesh(buffer, SkinnedMeshBaseName(path).c_str(), size, false);
}

}  // namespace

// The chains belong to the mesh. The image does not go here; the registry frees it when ownsData
// is set.
SoftSkinnedMesh::~SoftSkinnedMesh() {
    for (SoftSkinnedMeshPart& part : parts) Free(part.chain);
}

// ---------------------------------------------------------------- the manager

const std::vector<SoftSkinnedMesh*>& SoftSkinnedManager::Meshes() { return M().meshes; }
FileSystem::LoadType SoftSkinnedManager::CurrentLoadType() { return M().current; }

SoftSkinnedMesh* SoftSkinnedManager::ReferenceMesh(const char* name) { return M().Reference(name); }

// Meshes are known by base name alone, so "a/kit.ssm" and "b/KIT.ssm" are one mesh and the second
// path is not loaded.
SoftSkinnedMesh* SoftSkinnedManager::LoadMesh(const char* path, FileSystem::LoadType type, bool ownsData) {
    const std::string name = SkinnedMeshBaseName(path);
    if (SoftSkinnedMesh* m = ReferenceMesh(name.c_str())) return m;
    // Filed before the load starts, so that the loader finds this mesh and fills it instead of
    // making another.
    SoftSkinnedMesh* mesh = M().Add(name, type, ownsData);
    FileSystem::LoadIntoPool(path, M().current);
    return mesh;
}

// A mesh already filed under the name is refilled in place, so pointers to it stay valid, and it
// keeps its own load type and ownsData.
SoftSkinnedMesh* SoftSkinnedManager::ConstructMesh(void* data, const char* name, int bytes, bool ownsData) {
    // Meshes of load type 0 live until the program ends; the host keeps them
    // on the main heap like the others.
    SoftSkinnedMesh* mesh = M().Obtain(name, ownsData);
    Attach(*mesh, data, bytes);
    return mesh;
}

void SoftSkinnedManager::RemoveMesh(const char* name) { M().Remove(name); }

// Unlike RemoveMesh this does not look at refs. Models that have bound such meshes must be gone
// first, because their destructor still counts refs down in them.
void SoftSkinnedManager::RemoveResources(FileSystem::LoadType type) {
    if (type == FileSystem::LOAD_TYPE_0) return;  // never removed
    M().RemoveType(type);
}

// Returns the type in use before, so that a caller can put it back.
FileSystem::LoadType SoftSkinnedManager::UseLoadType(FileSystem::LoadType type) { return M().Use(type); }

void SoftSkinnedManager::Init() {
    // Must be set before the first soft-skinned file is loaded, as this is how its bytes reach
    // ConstructMesh.
    FileSystem::ms_softSkinnedLoader = LoadSsmFile;
    ResetSoftSortTemplate();
}

// ---------------------------------------------------------------- materials

uint32_t SoftSkinnedMaterial::Key() const { return (texture != nullptr ? DmaAddress(texture) : 0u) | priority; }

// Queues the material's parts: a call of the binding's set-up chain, then a patched copy of each
// part's chain. The mesh's own chain is left as it was, so other models can draw the same part in
// the same frame.
void SoftSkinnedMaterial::Draw(DmaStream& stream) const {
    if (parts.empty()) return;
    stream.AppendQuad(kDmaTagCall, model->binding->DrawChain(), 0, 0);
    uint32_t output = DmaAddress(frameVertices);
    for (const SoftSkinnedMeshPart* part : parts) {
        uint8_t* at = stream.Reserve(16u * part->chainQuads);
        std::memcpy(at, part->chain, 16u * part->chainQuads);
        for (uint32_t b = 0; b < part->batches; ++b) {
            // The address word of the batch's first tag. A part of 100 vertices has batches of 80
            // and 20, whose offsets 0 and 960 become output and output + 960.
            uint8_t* ref = at + 80 * b + 4;
            WriteU32LE(ref, ReadU32LE(ref) + output);
        }
        // The skinned parts lie one behind another in the order of `parts`, so the skinning has to
        // write them in that order.
        output += part->OutputBytes();
    }
    // Waits until the last batch has been processed and sent before the stream goes on.
    stream.AppendQuad(kDmaTagCnt, 0, 0, kVifFlush);
}

// ---------------------------------------------------------------- the binding

SoftSkinBinding::SoftSkinBinding(const Matrix44* w, const Matrix44* ls, const LightSet* l, int32_t count,
                                 const SkinJointStore* j, const Matrix44* inverse, uint32_t palette)
    : world(w), lightSpace(ls), lights(l), jointCount(uint16_t(count)), joints(j), inverseBind(inverse),
      paletteAddress(palette) {}

// Writes the transform and lighting set-up as a chain that materials call, placed in the middle of
// the frame's stream. The tag in front jumps over it, so it runs only when called. A binding that
// shares another's builds nothing and has address 0.
void SoftSkinBinding::BuildFrame(CameraGraphics& camera, DmaStream& stream) {
    if (sharing != nullptr) {
        chainAddress = 0;
        return;
    }
    // Reserved first but filled in last, when the end of the chain is known.
    uint8_t* next = stream.Reserve(16);
    uint8_t* chain = stream.m_cursor;
    AppendSkinTransform(stream, world != nullptr ? *world : Matrix44(), camera);
    AppendSkinLighting(stream, lights, lightSpace, position, StadiumLightAt(position[0], position[2]));
    // Ends the called chain and returns to the material that called it, starting the two set-up
    // programs on the way.
    stream.AppendQuad(kDmaTagRet, 0, kVifMscal | gVu1MicroCode->EntryAt(0).offset,
                      kVifMscal | gVu1MicroCode->EntryAt(11).offset);
    WriteU32LE(next, kDmaTagNext);
    WriteU32LE(next + 4, DmaAddress(stream.m_cursor));
    WriteU32LE(next + 8, 0);
    WriteU32LE(next + 12, 0);
    chainAddress = DmaAddress(chain);
}

void SoftSkinBinding::ComputePalette(Matrix44* out) const {
    const Matrix44* joint = joints->Palette();
    // The inverse bind matrix stands on the left and so acts first: it takes a vertex from bind
    // space into the joint's space, and the joint's matrix then poses it. `out` needs room for
    // jointCount matrices.
    for (uint32_t k = 0; k < jointCount; ++k) out[k] = inverseBind[k] * joint[k];
}

// Puts the palette into the stream as data, 64 bytes a joint on a 64-byte boundary, and keeps its
// address. As in BuildFrame, a tag jumps over it, here over the alignment gap too.
void SoftSkinBinding::BuildPalette(DmaStream& stream) {
    uint8_t* next = stream.Reserve(16);
    stream.Align64();
    uint8_t* block = stream.Reserve(64u * jointCount);
    // Limits a binding to 64 joints.
    Matrix44 palette[64];
    ComputePalette(palette);
    for (uint32_t k = 0; k < jointCount; ++k)
        for (int i = 0; i < 16; ++i) WriteF32LE(block + 64 * k + 4 * i, palette[k].m[i / 4][i % 4]);
    WriteU32LE(next, kDmaTagNext);
    WriteU32LE(next + 4, DmaAddress(stream.m_cursor));
    WriteU32LE(next + 8, 0);
    WriteU32LE(next + 12, 0);
    paletteAddress = DmaAddress(block);
}

// ---------------------------------------------------------------- the model

SoftSkinnedModel::SoftSkinnedModel(SoftSkinBinding* b) : binding(b) {}

// The model owns its materials but not its meshes; those only have their refs counted down where
// this model had bound them.
SoftSkinnedModel::~SoftSkinnedModel() {
    for (SoftSkinnedMaterial* m : materials) delete m;
    UnbindMeshNodes(meshes);
}

void SoftSkinnedModel::AddMesh(const char* path) {
    AddMeshNode(meshes, SoftSkinnedManager::LoadMesh(path, SoftSkinnedManager::CurrentLoadType(), false));
    // Makes the next Initialise bind the new mesh; meshes bound earlier are skipped there.
    initialised = 0;
}

SoftSkinnedMaterial* SoftSkinnedModel::MaterialOfType(int32_t type) const {
    for (SoftSkinnedMaterial* m : materials)
        if (m->type == type) return m;
    return nullptr;
}

// Takes the mesh out of the model, with its parts out of the materials, and deletes a material
// that loses its last part. The mesh stays in the registry, and the caller gets it back.
SoftSkinnedMesh* SoftSkinnedModel::RemoveMesh(const char* path) {
    SoftSkinnedMesh* mesh = TakeMeshNode(meshes, path);
    if (mesh == nullptr) return nullptr;
    for (SoftSkinnedMeshPart& part : mesh->parts) {
        for (auto mt = materials.begin(); mt != materials.end(); ++mt) {
            SoftSkinnedMaterial* m = *mt;
            auto p = std::find(m->parts.begin(), m->parts.end(), &part);
            if (p == m->parts.end()) continue;
            m->parts.erase(p);
            if (m->parts.empty()) {
                materials.erase(mt);
                delete m;
            }
            // Initialise puts a part into one material only, and the erase above may have
            // invalidated `mt`, so the search must end here.
            break;
        }
    }
    return mesh;
}

// An existing material of the type keeps its parts, so shader, texture and priority can change
// after Initialise. A new one gets parts only from meshes bound later, so it has to be set before
// the Initialise that binds them.
void SoftSkinnedModel::SetMaterial(ModelManager::MaterialType type, Shader* s, Texture* texture,
                                   ModelManager::DrawPriority priority) {
    SoftSkinnedMaterial* m = MaterialOfType(type);
    if (m == nullptr) {
        m = new SoftSkinnedMaterial;
        m->model = this;
        m->type = type;
        materials.push_back(m);
    }
    m->priority = priority;
    m->shader = s;
    m->texture = texture;
}

// Binds the meshes added since the last time, then deletes each material that has no parts. Meshes
// must already be loaded, since a bound mesh is not looked at again. Parts whose type has no
// material are left out and not drawn.
int SoftSkinnedModel::Initialise() {
    if (initialised) return 1;
    auto bind = [&](SoftSkinnedMesh& mesh) {
        for (SoftSkinnedMeshPart& part : mesh.parts)
            if (SoftSkinnedMaterial* m = MaterialOfType(part.type)) m->parts.push_back(&part);
    };
    BindMeshNodes(meshes, materials, bind, [](SoftSkinnedMaterial&) {});
    initialised = 1;
    return 1;
}

// ---------------------------------------------------------------- skinning

std::vector<uint32_t> SoftSkinBatches(uint32_t count, int format) {
    std::vector<uint32_t> out;
    if (format != 0 && format != 2) return out;
    const uint32_t most = format == 0 ? 136 : 224;
    // 300 vertices give 136, 136 and 28 in format 0, but 224 and 76 in format 2. Both limits are
    // even, so a full batch ends on a whole pair.
    for (uint32_t done = 0; done < count; done += std::min(most, count - done)) out.push_back(std::min(most, count - done));
    return out;
}

void UploadSoftPalette(const Matrix44* palette, uint32_t count) {
    platform::VuUnit& vu0 = platform::Vu0();
    // Matrix k fills quadwords 4k to 4k + 3, one row each, which is why the file stores four times
    // the palette position.
    for (uint32_t k = 0; k < count; ++k)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) WriteF32LE(vu0.DataQuad(4 * k + r) + 4 * c, palette[k].m[r][c]);
}

// Writes 12 bytes a vertex to `out`, which needs room for all of them, and returns the part's
// output size. Another format writes nothing and returns 0.
uint32_t SkinSoftPart(const SoftSkinnedMeshPart& part, uint8_t* out) {
    if (part.format != 0 && part.format != 2) return 0;
    platform::VuUnit& vu0 = platform::Vu0();
    const SoftSkinRoutines routines = ResolveSoftSkinRoutines(part.format);
    platform::VuContext ctx{vu0, 0};
    const uint32_t pair = skinfile::SsmPairBytes(part.format);
    uint32_t v = 0;
    for (uint32_t batch : SoftSkinBatches(part.vertices, part.format)) {
        for (uint32_t e = 0; e < batch; ++e, ++v) {
            const uint8_t* b = part.blocks + pair * (v / 2);
            const bool second = (v & 1) != 0;
            int16_t normal[3], position[3];
            if (part.format == 0) {
                // Only narrowed: the low halves of the words.
                const uint8_t* n = b + (second ? 16 : 0);
                for (int c = 0; c < 3; ++c) normal[c] = int16_t(ReadU32LE(n + 4 * c) & 0xFFFF);
                const uint8_t* p0 = second ? b + 64 : nullptr;
                for (int c = 0; c < 3; ++c) {
                    // The first vertex's x is at 12, its y and z at 48 and 52, hence 44 + 4 * c.
                    const uint32_t w = second ? ReadU32LE(p0 + 4 * c) : c == 0 ? ReadU32LE(b + 12) : ReadU32LE(b + 44 + 4 * c);
                    position[c] = int16_t(w & 0xFFFF);
                }
                (second ? routines.b : routines.a)(ctx);
            } else {
                const uint8_t* base = b + (second ? 32 : 0);
                const uint8_t* weights = b + (second ? 24 : 16);
                for (int j = 0; j < 4; ++j) {
                    // The stored byte is already the matrix's quadword address. The weights are in
                    // 4096ths, so 1024 becomes 0.25.
                    vu0.vi[1 + j] = base[j];
                    vu0.vf[3][j] = float(ReadU16LE(weights + 2 * j)) / 4096.0f;
                }
                for (int c = 0; c < 3; ++c) {
                    vu0.vf[1][c] = float(ReadS16LE(base + 4 + 2 * c));
                    vu0.vf[2][c] = float(ReadS16LE(base + 10 + 2 * c));
                }
                // With w at 1 the matrices' translation moves the position; with 0 it leaves the
                // normal alone.
                vu0.vf[1][3] = 1.0f;
                vu0.vf[2][3] = 0.0f;
                (second ? routines.b : routines.a)(ctx);
                for (int c = 0; c < 3; ++c) {
                    // Fractions are cut towards zero: 10.7 becomes 10 and -10.7 becomes -10.
                    position[c] = int16_t(int32_t(vu0.vf[4][c]));
                    normal[c] = int16_t(int32_t(vu0.vf[5][c]));
                }
                // Bit 0 of the stored normal's z is a flag, not part of the direction, so it is
                // carried over the skinned value: 1235 with the flag clear becomes 1234.
                normal[2] = int16_t((normal[2] & ~1) | (ReadS16LE(base + 14) & 1));
            }
            uint8_t* o = out + 12 * v;
            // Normal first, then position: the order in which BuildChain uploads its two elements
            // a vertex.
            for (int c = 0; c < 3; ++c) WriteS16LE(o + 2 * c, normal[c]);
            for (int c = 0; c < 3; ++c) WriteS16LE(o + 6 + 2 * c, position[c]);
        }
    }
    return part.OutputBytes();
}
