/*
 * Turns a hard-skinned mesh image into one prebuilt DMA chain per part, gathers the parts under a
 * model's materials and builds the matrix, light and palette block they are drawn with. A loaded
 * file comes in through LoadHsmFile, ConstructMesh and Attach to MakePart; a model then picks up
 * the parts in Initialise by texture name. Parts are reference counted between the mesh and the
 * materials or shadow that draw them. The chains point into the loaded image, which therefore has
 * to stay in place while they are in use. BuildFrame runs apart from this, once a frame per
 * binding.
 */
#include "render/HardSkinned.h"

#include <algorithm>
#include <cstring>

#include "camera/camera/CameraGraphics.h"
#include "core/CrashScreen.h"
#include "core/DmaStream.h"
#include "core/MemPool.h"
#include "platform/ByteOrder.h"
#include "render/LightSet.h"
#include "render/Shader.h"
#include "render/ShadowMap2D.h"
#include "render/SkinnedBatches.h"
#include "render/SkinnedMeshFiles.h"

using platform::ReadU32LE;
using platform::WriteF32LE;
using platform::WriteU32LE;
using platform::WriteU64LE;

namespace {

// A static inside a function is built at its first use, so the registry exists whichever start-up
// code asks for it first.
SkinnedMeshRegistry<HardSkinnedMesh>& M() {
    static SkinnedMeshRegistry<HardSkinnedMesh> s;
    return s;
}

// STCYCL 3:1 writes one quadword and skips two, so up to three vertex streams interleave in VU
// memory; 1:1 writes them back to back. The unpack tag loads one V4-32 quadword at the current
// double buffer's base.
constexpr uint32_t kVifStcycl11 = 0x01000101u, kVifStcycl31 = 0x01000103u, kVifMscnt = 0x17000000u,
                   kVifFlushe = 0x10000000u, kVifUnpackTag = 0x6C018000u, kVifNop = 0;
constexpr uint32_t kDmaTagNext = 0x20000000u, kDmaTagRet = 0x60000000u;

void Quad(std::vector<uint8_t>& out, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    const size_t at = out.size();
    out.resize(at + 16);
    WriteU32LE(&out[at], a);
    WriteU32LE(&out[at + 4], b);
    WriteU32LE(&out[at + 8], c);
    WriteU32LE(&out[at + 12], d);
}

// Both tags are PACKED triangle strips with EOP set. A drawn vertex has three registers in the
// order ST, RGBAQ, XYZF2 (0x412 read from the low nibble) and is Gouraud shaded and textured; a
// shadow vertex has XYZF2 alone.
void GifTagQuad(std::vector<uint8_t>& out, uint32_t vertices, bool shadow) {
    const size_t at = out.size();
    out.resize(at + 16);
    const uint64_t prim = shadow ? 0x64 : 0x7C, nreg = shadow ? 1 : 3;
    WriteU64LE(&out[at], (vertices & 0x7FFF) | 1ull << 15 | 1ull << 46 | prim << 47 | nreg << 60);
    WriteU64LE(&out[at + 8], shadow ? 0x4 : 0x412);
}

// Rounds the size up to whole 64-byte lines, so 100 bytes take 128, and clears the tail. The
// caller owns the block and gives it back with Free.
uint8_t* StoreAligned(const std::vector<uint8_t>& bytes, uint32_t* stored) {
    const uint32_t size = uint32_t((bytes.size() + 63) & ~size_t(63));
    auto* block = static_cast<uint8_t*>(MallocAligned(64, size));
    std::memset(block, 0, size);
    std::memcpy(block, bytes.data(), bytes.size());
    *stored = size;
    return block;
}

// Walks one part's packet: fixes every record's address up by one, learns
// the batch's commands and builds the chain. Stops naming the file on
// anything that does not fit.
HardSkinnedMeshPart* MakePart(uint8_t* image, uint32_t bytes, uint32_t index, const char* meshName) {
    const uint32_t count = ReadU32LE(image + 4);
    const uint8_t* d = image + 16 + 32 * index;
    const uint32_t length = ReadU32LE(d), offset = ReadU32LE(d + 4);
    // The 64-bit sum keeps a huge offset or length from wrapping round and passing the test below.
    // With two parts the packets start at 16 + 64 = 80.
    const uint64_t tableEnd = 16 + 32ull * count;
    if (tableEnd + offset + length > bytes)
        FatalErrorf("Hard-skinned mesh %s: part %u's packet (%u bytes at %u) runs past the file's %u bytes", meshName,
                    index, length, offset, bytes);
    // One byte more than the field, so a name that fills all 24 bytes still ends in a zero.
    char texture[25] = {};
    std::memcpy(texture, d + 8, 24);
    auto* part = new HardSkinnedMeshPart;
    part->flags = uint8_t(ReadU32LE(image + 8) & 0xFF);
    part->meshValue = ReadU32LE(image + 12);
    part->packetBytes = length;
    part->name = std::string(meshName) + "|" + texture;
    uint8_t* packet = image + tableEnd + offset;
    part->packets = packet;
    const bool shadow = (part->flags & 1) != 0;
    // A shadow batch loads one quadword per vertex behind its GIF tag, hence the one taken off.
    const uint32_t maxVertices = shadow ? skin_vu::kHardOffset - 1 : skin_vu::kMaxHardBatchVertices;

    auto fail = [&](const char* what) {
        FatalErrorf("Hard-skinned mesh %s: part %u (%s): %s", meshName, index, texture, what);
    };
    std::vector<uint8_t> chain;
    uint32_t at = 0;
    bool firstBatch = true;
    while (at < length) {
        const uint32_t batchStart = at;
        uint32_t num = 0, quads = 0;
        // Each turn reads one record, k being its stream. The first batch teaches the stream
        // count: it ends where the command of stream 0 comes round again, so no other stream of a
        // batch may share that command. Later batches end after the learnt number of records.
        for (uint32_t k = 0;; ++k) {
            const uint32_t from = at;
            while (at + 4 <= length && ReadU32LE(packet + at) == 0) at += 4;
            if (at + 4 > length) {
                if (k == 0) fail("a batch holds only zero words");
                break;
            }
            const uint32_t code = ReadU32LE(packet + at);
            const uint8_t cmd = uint8_t(code >> 24);
            if (firstBatch) {
                if (k > 0 && cmd == part->commands[0]) {
                    // Back to the record's first word, because the zero words just skipped belong
                    // to the next batch, whose padding is measured from there.
                    at = from;
                    break;
                }
            } else if (k == part->unpackCount) {
                at = from;
                break;
            }
            const uint32_t element = skinfile::UnpackElementBytes(cmd);
            if (element == 0) fail("a record's code is no unpack");
            if (firstBatch) {
                // Four is the limit so that the fifth entry of commands stays zero and ends the
                // list.
                if (k == 4) fail("a batch has more than four vertex streams");
                part->commands[k] = cmd;
                part->unpackCount = uint8_t(k + 1);
            } else if (cmd != part->commands[k]) {
                fail("a batch's streams differ from the first batch's");
            }
            // The NUM field has eight bits, and the VIF takes 0 as 256.
            uint32_t n = (code >> 16) & 0xFF;
            if (n == 0) n = 256;
            if (k == 0) num = n;
            else if (n != num) fail("the records of a batch differ in their vertex counts");
            // The record is padded from its first word, leading zeros included. With 12 zero bytes
            // and 12 elements of 12 bytes it takes 12 + 4 + 144 = 160 bytes.
            const uint32_t next = from + ((at - from) + 4 + n * element + 15) / 16 * 16;
            if (next > length) fail("a record runs past the part's packet");
            // Only the low half changes, so a carry can't reach NUM or the command. The image
            // itself is altered: running this twice over the same bytes would move the addresses
            // by two.
            WriteU32LE(packet + at, (code & ~0xFFFFu) | ((code + 1) & 0xFFFF));
            // Counts the code word and its data without the leading zeros: 12 elements of 12 bytes
            // give (144 + 19) / 16 = 10 quadwords. The sum becomes the length of the batch's
            // single reference.
            quads += (n * element + 19) / 16;
            at = next;
            if (at >= length) break;
        }
        firstBatch = false;
        if (num > maxVertices) fail("a batch holds more vertices than a vector-unit buffer");
        // One reference covers all of the batch's records, so their counted quadwords must equal
        // the distance walked. Zero words that push a record into a further quadword also end
        // here.
        if (batchStart + quads * 16 != at) fail("a batch's records are not laid out back to back");
        // The tag's upper words carry VIF codes. The first batch sets the write cycle; each later
        // one starts the program on the batch before it, then unpacks its own GIF tag from the
        // quadword that follows.
        Quad(chain, kDmaTagCnt | 1, 0, part->batches == 0 ? (shadow ? kVifStcycl11 : kVifStcycl31) : kVifMscnt,
             kVifUnpackTag);
        GifTagQuad(chain, num, shadow);
        Quad(chain, kDmaTagRef | quads, DmaAddress(packet + batchStart), 0, 0);
        ++part->batches;
        part->vertices += num;
    }
    // No further batch follows to start the last one, so this tag does it, and FLUSHE waits for
    // the program to end.
    Quad(chain, kDmaTagCnt, 0, kVifMscnt, kVifFlushe);
    // The RET tag carries the padding as its data, and zero quadwords are VIF NOPs. One batch
    // gives 4 quadwords; with RET that is 80 bytes, so 3 more fill the chain to 128.
    const uint32_t pad = uint32_t((64 - (chain.size() + 16) % 64) % 64 / 16);
    Quad(chain, kDmaTagRet | pad, 0, 0, 0);
    for (uint32_t i = 0; i < pad; ++i) Quad(chain, 0, 0, 0, 0);
    part->chainQuads = uint8_t(chain.size() / 16);
    part->chain = StoreAligned(chain, &part->chainBytes);
    return part;
}

// Gives up only the mesh's own references; a part that a material or shadow still holds lives on
// until that one lets go.
void ReleaseParts(HardSkinnedMesh& mesh) {
    for (HardSkinnedMeshPart* p : mesh.parts) p->Release();
    mesh.parts.clear();
}

void Attach(HardSkinnedMesh& mesh, void* data, int bytes) {
    auto* image = static_cast<uint8_t*>(data);
    // A negative size stops here too, so the cast to unsigned in the next test can't turn it into
    // a large one.
    if (bytes < 16) FatalErrorf("Hard-skinned mesh %s: %d bytes hold no header", mesh.name.c_str(), bytes);
    const uint32_t count = ReadU32LE(image + 4);
    if (16 + 32ull * count > uint64_t(bytes))
        FatalErrorf("Hard-skinned mesh %s: %u parts do not fit its %d bytes", mesh.name.c_str(), count, bytes);
    // Data arriving again for a mesh replaces its parts instead of adding to them. The tests above
    // come first, so the old parts go only once the header and descriptors fit.
    ReleaseParts(mesh);
    mesh.image = image;
    mesh.value = uint16_t(ReadU32LE(image + 12) & 0xFFFF);
    for (uint32_t i = 0; i < count; ++i) mesh.parts.push_back(MakePart(image, uint32_t(bytes), i, mesh.name.c_str()));
}

// The base name is the link to LoadMesh, which registers the mesh under the same name before it
// requests the file.
void LoadHsmFile(void* buffer, const char* path, int size) {
    HardSkinnedManager::ConstructMesh(buffer, SkinnedMeshBaseName(path).c_str(), size, false);
}

}  // namespace

// ---------------------------------------------------------------- parts, meshes

const char* HardSkinnedMeshPart::TextureName() const {
    const size_t bar = name.find('|');
    return bar == std::string::npos ? name.c_str() : name.c_str() + bar + 1;
}

// A part starts with one reference, the mesh's. The last release frees the chain but not the
// packets, which lie in the mesh image.
void HardSkinnedMeshPart::Release() {
    if (--refs > 0) return;
    // The host sends every chain before its send returns: nothing of an
    // earlier frame still reads the block.
    if (chain != nullptr) Free(chain);
    delete this;
}

HardSkinnedMesh::~HardSkinnedMesh() { ReleaseParts(*this); }

// ---------------------------------------------------------------- the manager

const std::vector<HardSkinnedMesh*>& HardSkinnedManager::Meshes() { return M().meshes; }
FileSystem::LoadType HardSkinnedManager::CurrentLoadType() { return M().current; }

HardSkinnedMesh* HardSkinnedManager::ReferenceMesh(const char* name) { return M().Reference(name); }

HardSkinnedMesh* HardSkinnedManager::LoadMesh(const char* path, FileSystem::LoadType type, bool ownsData) {
    const std::string name = SkinnedMeshBaseName(path);
    if (HardSkinnedMesh* m = ReferenceMesh(name.c_str())) return m;
    // Added before the request, so the arriving data finds this mesh, with its load type, instead
    // of making a new one.
    HardSkinnedMesh* mesh = M().Add(name, type, ownsData);
    // A missing or empty file is not requested: the mesh draws nothing.
    FileSystem::LoadIntoPool(path, type);
    return mesh;
}

HardSkinnedMesh* HardSkinnedManager::ConstructMesh(void* data, const char* name, int bytes, bool ownsData) {
    HardSkinnedMesh* mesh = M().Obtain(name, ownsData);
    Attach(*mesh, data, bytes);
    return mesh;
}

void HardSkinnedManager::RemoveMesh(const char* name) { M().Remove(name); }

void HardSkinnedManager::RemoveResources(FileSystem::LoadType type) { M().RemoveType(type); }

FileSystem::LoadType HardSkinnedManager::UseLoadType(FileSystem::LoadType type) { return M().Use(type); }

void HardSkinnedManager::Init() {
    FileSystem::ms_hardSkinnedLoader = LoadHsmFile;
    InitHardSkinTemplates();
}

// ---------------------------------------------------------------- materials

HardSkinnedMaterial::~HardSkinnedMaterial() {
    if (callList != nullptr) Free(callList);
    for (HardSkinnedMeshPart* p : parts) p->Release();
}

// Materials with the same texture and priority get equal keys, a missing texture counting as
// address 0. The two parts stay apart only while the priority fits in the address's zero low bits.
uint32_t HardSkinnedMaterial::Key() const { return (texture != nullptr ? DmaAddress(texture) : 0u) | priority; }

void HardSkinnedMaterial::SetShader(Shader* s) {
    shader = s;
    // Copied here, so a later change of the shader's translucency shows only after another
    // SetShader.
    passMask = uint16_t(s != nullptr ? s->translucency & 3 : 0);
}

// Has to run after every change of parts, since the list stores the addresses of their chains.
// Without parts the list is null and the count 0. It has no closing tag, so whoever uses it
// supplies what follows the last call.
void HardSkinnedMaterial::RebuildCallList() {
    if (callList != nullptr) Free(callList);
    callList = nullptr;
    callCount = uint16_t(parts.size());
    if (parts.empty()) return;
    callList = static_cast<uint8_t*>(MallocAligned(16, uint32_t(16 * parts.size())));
    for (size_t i = 0; i < parts.size(); ++i) {
        uint8_t* q = callList + 16 * i;
        WriteU32LE(q, 0x50000000u);
        WriteU32LE(q + 4, DmaAddress(parts[i]->chain));
        WriteU32LE(q + 8, 0);
        WriteU32LE(q + 12, 0);
    }
}

HardSkinShadow::~HardSkinShadow() {
    if (part != nullptr) part->Release();
}

// ---------------------------------------------------------------- the model

HardSkinnedModel::HardSkinnedModel(HardSkinBinding* b) : binding(b) {}

// The materials and the shadow give back their part references here. The binding is not deleted;
// it belongs to whoever passed it in.
HardSkinnedModel::~HardSkinnedModel() {
    for (HardSkinnedMaterial* m : materials) delete m;
    delete shadow;
    UnbindMeshNodes(meshes);
}

void HardSkinnedModel::AddMesh(const char* path) {
    AddMeshNode(meshes, HardSkinnedManager::LoadMesh(path, HardSkinnedManager::CurrentLoadType(), false));
    initialised = 0;
}

HardSkinnedMaterial* HardSkinnedModel::MaterialOfType(int32_t type) const {
    for (HardSkinnedMaterial* m : materials)
        if (m->type == type) return m;
    return nullptr;
}

// Undoes what Initialise took: each part is dropped from the shadow or from the first material
// that holds it, one reference each. A material left without parts is deleted, so its type needs a
// new SetMaterial before it can draw again.
HardSkinnedMesh* HardSkinnedModel::RemoveMesh(const char* path) {
    HardSkinnedMesh* mesh = TakeMeshNode(meshes, path);
    if (mesh == nullptr) return nullptr;
    for (HardSkinnedMeshPart* part : mesh->parts) {
        if (shadow != nullptr && shadow->part == part) {
            part->Release();
            shadow->part = nullptr;
            continue;
        }
        for (auto mt = materials.begin(); mt != materials.end(); ++mt) {
            HardSkinnedMaterial* m = *mt;
            auto p = std::find(m->parts.begin(), m->parts.end(), part);
            if (p == m->parts.end()) continue;
            m->parts.erase(p);
            part->Release();
            if (m->parts.empty()) {
                // Erasing invalidates the iterator, so the material is deleted through its copied
                // pointer and the loop is left at once.
                materials.erase(mt);
                delete m;
            } else {
                m->RebuildCallList();
            }
            break;
        }
    }
    return mesh;
}

// Sets up or changes the one material of a type. It doesn't clear the initialised flag, so a new
// material or shadow gets its parts only from an Initialise that still has binding to do. A shadow
// ignores texture and priority.
void HardSkinnedModel::SetMaterial(ModelManager::MaterialType type, Shader* s, Texture* texture,
                                   ModelManager::DrawPriority priority) {
    if (type == ModelManager::kShadow) {
        // A second shadow record replaces the first, which nothing else
        // holds: it goes.
        delete shadow;
        shadow = new HardSkinShadow;
        shadow->model = this;
        shadow->shader = s;
        return;
    }
    HardSkinnedMaterial* m = MaterialOfType(type);
    if (m == nullptr) {
        m = new HardSkinnedMaterial;
        m->model = this;
        m->type = type;
        materials.push_back(m);
    }
    m->texture = texture;
    m->priority = priority;
    m->SetShader(s);
}

int HardSkinnedModel::Initialise() {
    if (initialised) return 1;
    auto bind = [&](HardSkinnedMesh& mesh) {
        for (HardSkinnedMeshPart* part : mesh.parts) {
            if (part->flags & 1) {
                if (shadow != nullptr) {
                    // With several shadow parts the last one bound stays. The mesh still holds its
                    // own reference, so releasing first can't destroy a part that is about to be
                    // retained again.
                    if (shadow->part != nullptr) shadow->part->Release();
                    part->Retain();
                    shadow->part = part;
                }
                continue;
            }
            HardSkinnedMaterial* m = MaterialOfType(MaterialTypeFromTextureName(part->TextureName()));
            if (m == nullptr) continue;  // no material of its type: not drawn
            part->Retain();
            m->parts.push_back(part);
        }
    };
    // The call lists are made from the parts the materials have gathered, so binding comes before
    // rebuilding.
    BindMeshNodes(meshes, materials, bind, [](HardSkinnedMaterial& m) { m.RebuildCallList(); });
    initialised = 1;
    return 1;
}

// ---------------------------------------------------------------- the binding

void AppendSkinTransform(DmaStream& stream, const Matrix44& world, const CameraGraphics& camera) {
    // Loads VU1 quadwords 1 to 12, four per matrix, at absolute addresses. The 1:1 cycle set here
    // also holds for the later unpacks, whose tags carry a NOP in its place.
    stream.AppendQuad(kDmaTagCnt | 12, 0, kVifStcycl11, 0x6C0C0001u);
    const Matrix44 products[3] = {world, world * camera.matrices[0], world * camera.matrices[1]};
    uint8_t* p = stream.Reserve(12 * 16);
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 16; ++i) WriteF32LE(p + 64 * k + 4 * i, products[k].m[i / 4][i % 4]);
}

void AppendSkinLighting(DmaStream& stream, const LightSet* lights, const Matrix44* lightSpace,
                        const float position[4], float level) {
    // Sends the nine quadwords all the same, so the chain keeps its length. Only the first three
    // floats of the last one are set, to 128.
    if (lights == nullptr) {
        stream.AppendQuad(kDmaTagCnt | 9, 0, kVifNop, 0x6C000000u | 9u << 16 | skin_vu::kLights);
        uint8_t* p = stream.Reserve(9 * 16);
        std::memset(p, 0, 9 * 16);
        for (int c = 0; c < 3; ++c) WriteF32LE(p + 8 * 16 + 4 * c, 128.0f);
        return;
    }
    const Vector3 at(position[0], position[1], position[2], 1.0f);
    Matrix44 directions, colours;
    GetLightingMatrices(*lights, at, &directions, &colours, level);
    if (lightSpace != nullptr) directions = *lightSpace * directions;
    AddLightingBlock(*lights, stream, directions, colours, level);
}

HardSkinBinding::HardSkinBinding(const Matrix44* w, const Matrix44* ls, const LightSet* l, int32_t count,
                                 const SkinJointStore* j)
    : world(w), lightSpace(ls), lights(l), jointCount(count), joints(j) {}

HardSkinBinding::~HardSkinBinding() {
    if (storedChain != nullptr) Free(storedChain);
}

void HardSkinBinding::BuildFrame(CameraGraphics& camera, DmaStream& stream) {
    const uint32_t n = Joints();
    // Only the palette address is renewed, since the joint buffers swap. Quadword 23 is its
    // reference tag: 1 + 12 for the matrices and 1 + 9 for the lighting come before it. World,
    // camera and lights stay as they were when the chain was built.
    if (mode == 1 && storedChain != nullptr) {
        WriteU32LE(storedChain + 23 * 16 + 4, DmaAddress(Palette()));
        return;
    }
    if (shared) {
        chainAddress = 0;
        return;
    }
    if (n > skin_vu::kMaxJoints)
        FatalErrorf("Hard-skinned binding: %u joints; vector unit 1 holds at most %u", n, skin_vu::kMaxJoints);
    // Room for a NEXT tag that jumps over the block, which is meant to be called and not run where
    // it lies. Its target is known only once the block is written.
    uint8_t* next = stream.Reserve(16);
    uint8_t* chain = stream.m_cursor;
    AppendSkinTransform(stream, world != nullptr ? *world : Matrix44(), camera);
    // A chain built once to be kept is lit in full: it would keep the light
    // of wherever it was built.
    AppendSkinLighting(stream, lights, lightSpace, position, mode == 2 ? 1.0f : StadiumLightAt(position[0], position[2]));
    // NUM keeps eight bits: 64 joints make 256 quadwords, stored as 0, which the VIF reads as 256.
    stream.AppendQuad(kDmaTagRef | (4 * n), DmaAddress(Palette()), kVifNop,
                      0x6C000000u | (4 * n & 0xFF) << 16 | skin_vu::kPalette);
    // The ITOP code in the RET tag hands the joint count to the vector program.
    stream.AppendQuad(kDmaTagRet, 0, kVifNop, 0x04000000u | n);
    WriteU32LE(next, kDmaTagNext);
    WriteU32LE(next + 4, DmaAddress(stream.m_cursor));
    WriteU32LE(next + 8, 0);
    WriteU32LE(next + 12, 0);
    chainAddress = DmaAddress(chain);
    // The copy takes 25 quadwords, the 23 before the palette tag, that tag and RET, which is
    // kChainBytes. Mode 1 then keeps later frames from building it again, and the destructor frees
    // it.
    if (mode == 2) {
        storedChain = static_cast<uint8_t*>(MallocAligned(16, kChainBytes));
        std::memcpy(storedChain, chain, kChainBytes);
        chainAddress = DmaAddress(storedChain);
        mode = 1;
    }
}
