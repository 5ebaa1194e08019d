/*
 * Collects a frame's hard- and soft-skinned models and writes the DMA packets that draw them. Each
 * batch goes through Clear, AddModel, PrepareFrame and Draw in that order: models are linked into
 * a list, their bindings built, their materials sorted into drawArray, and that array is walked
 * for the pass being drawn. The soft batch skins its vertices during PrepareFrame, while the hard
 * batch leaves this to vector unit 1 and also draws projected shadows. Sorting brings equal keys
 * together, so ShaderRun and the texture checks can skip repeated state. Both batches borrow the
 * same static sort table.
 */
#include "render/SkinnedBatches.h"

#include <cmath>
#include <cstring>

#include "camera/camera/CameraGraphics.h"
#include "core/CrashScreen.h"
#include "core/DmaStream.h"
#include "core/VuProgramManager.h"
#include "gfx/Texture.h"
#include "platform/ByteOrder.h"
#include "platform/DmaAddress.h"
#include "render/DrawList.h"
#include "render/FogParams.h"
#include "render/LightSet.h"
#include "render/Shader.h"
#include "render/ShaderState.h"
#include "render/SkinPrograms.h"

using platform::WriteF32LE;
using platform::WriteU32LE;
using platform::WriteU64LE;

namespace {

// VIF codes carry the command in the top byte. STCYCL's low byte is the cycle length and the next
// one the write length: 0x0103 writes one quadword and skips two, so separate streams can be
// interleaved into three-quadword vertices.
constexpr uint32_t kVifNop = 0, kVifFlushe = 0x10000000u, kVifMscal = 0x14000000u,
                   kVifStcycl11 = 0x01000101u, kVifStcycl31 = 0x01000103u, kVifStmod0 = 0x05000000u,
                   kVifItop = 0x04000000u, kVifDirect = 0x50000000u;
constexpr uint32_t kDmaTagCall = 0x50000000u, kDmaTagNext = 0x20000000u;

// BASE and OFFSET set up the double buffer: input alternates between address a and a plus the
// offset.
uint32_t Base(uint32_t a) { return 0x03000000u | a; }
uint32_t Offset(uint32_t a) { return 0x02000000u | a; }
// Unpacks a single word into all four components of the quadword, which is why Dispatch can read
// component 0.
uint32_t UnpackS32(uint32_t address) { return 0x60010000u | address; }
// The count field has eight bits and the hardware takes 0 as 256, so a full 256 quadwords still
// encode correctly.
uint32_t UnpackV4(uint32_t num, uint32_t address) { return 0x6C000000u | (num & 0xFF) << 16 | address; }

skin_sort::Record gHardTemplate[skin_sort::kRecords];
skin_sort::Record gSoftTemplate[skin_sort::kRecords];

void ResetTemplate(skin_sort::Record* t) {
    for (uint32_t i = 0; i < skin_sort::kRecords; ++i) t[i].key = t[i].count = 0;
}

// The frame's sort table: a copy of the template.
std::vector<skin_sort::Record>& SortTable(const skin_sort::Record* t) {
    // One table serves both batches, so a sort has to be finished before the next call. Lists are
    // not copied: with the counts at zero their old pointers are out of reach.
    static std::vector<skin_sort::Record> table(skin_sort::kRecords);
    for (uint32_t i = 0; i < skin_sort::kRecords; ++i) {
        table[i].key = t[i].key;
        table[i].count = t[i].count;
    }
    return table;
}

// Shader state around a run of materials: opened on the first pass of its
// current stage, closed with that pass's fog state and the stage's restore
// pass.
class ShaderRun {
public:
    explicit ShaderRun(DrawList& list) : m_list(list) {}
    void Use(Shader* shader) {
        // Staying with the same shader writes nothing, which is what makes a run. A null shader
        // closes the open run and starts none.
        if (shader == m_shader) return;
        Close();
        m_shader = shader;
        if (shader == nullptr) return;
        // Back to the first pass before asking for the stage, so that the state does not depend on
        // where an earlier user left the shader.
        shader->currentPass = 0;
        const ShaderStage* stage = shader->CurrentStage();
        m_pass = stage != nullptr && !stage->passes.empty() ? stage->passes[0].get() : nullptr;
        if (m_pass != nullptr) AddShaderTestState(*m_pass, m_list);
    }
    // Has to be called after the last material, since there is no destructor to do it. A second
    // call writes nothing, because both pointers are cleared.
    void Close() {
        if (m_shader != nullptr && m_pass != nullptr) {
            AddShaderFogState(*m_pass, m_list);
            const ShaderStage* stage = m_shader->CurrentStage();
            if (stage != nullptr && stage->restorePass) AddShaderRegisterBlock(*stage->restorePass, m_list);
        }
        m_shader = nullptr;
        m_pass = nullptr;
    }

private:
    DrawList& m_list;
    Shader* m_shader = nullptr;
    const ShaderPass* m_pass = nullptr;
};

void Restore(DrawList& list) {
    // The last two words of a tag's quadword are VIF codes too, so the count of 1 covers just the
    // quadword after it. Together they put the buffers at 50 and 291 and return to plain 1:1
    // unpacking for whatever is drawn next.
    list.AppendQuad(kDmaTagCnt | 1, 0, Base(50), Offset(241));
    list.AppendQuad(kVifStcycl11, kVifStmod0, kVifNop, kVifNop);
}

void PutMatrix(uint8_t* p, const Matrix44& m) {
    for (int i = 0; i < 16; ++i) WriteF32LE(p + 4 * i, m.m[i / 4][i % 4]);
}

}  // namespace

// ---------------------------------------------------------------- sorting

namespace skin_sort {

// Groups materials by key and writes them out by the priority in the key's top two bits. Keys
// 0x40000005, 0x00000007, 0x40000005 fill two records; the second material comes out first, as its
// priority is 0, then the first and third side by side. The records must arrive with keys and
// counts cleared.
uint32_t Sort(Record* records, const std::vector<std::pair<uint32_t, const void*>>& materials, const void** out,
              uint32_t capacity, const char* what) {
    for (const auto& [key, material] : materials) {
        Record* r = nullptr;
        if (key != 0) {
            for (uint32_t i = 0; i < kKeyed; ++i) {
                // The first free record is claimed for a new key, so used records have no gaps and
                // the output loop may stop at the first zero key.
                if (records[i].key == 0) records[i].key = key;
                if (records[i].key == key) {
                    r = &records[i];
                    break;
                }
            }
        }
        // Key 0, a key that found no free record and a key whose record is full all go to the
        // bucket of their priority. Materials in there keep arrival order and are not grouped.
        if (r == nullptr || r->count == kPerRecord) r = &records[kKeyed + (key >> 30)];
        if (r->count == kPerRecord)
            FatalErrorf("%s: more than %u materials of draw priority %u overflow their buckets", what, kPerRecord,
                        key >> 30);
        r->list[r->count++] = material;
    }
    uint32_t n = 0;
    auto append = [&](const Record& r) {
        for (uint32_t k = 0; k < r.count; ++k) {
            // One place stays reserved for the closing null pointer, hence capacity - 1 materials
            // at most.
            if (n + 1 >= capacity) FatalErrorf("%s: more than %u materials in a frame", what, capacity - 1);
            out[n++] = r.list[k];
        }
    };
    for (uint32_t p = 0; p < 3; ++p) {
        // Within a priority the keyed records come first, in the order their keys appeared, and
        // the shared bucket last.
        for (uint32_t i = 0; i < kKeyed && records[i].key != 0; ++i)
            if (records[i].key >> 30 == p) append(records[i]);
        append(records[kKeyed + p]);
    }
    out[n] = nullptr;
    return n;
}

}  // namespace skin_sort

void InitHardSkinTemplates() { ResetTemplate(gHardTemplate); }
void ResetSoftSortTemplate() { ResetTemplate(gSoftTemplate); }

// ---------------------------------------------------------------- the hard batch

void (*HardSkinnedBatch::ms_ballShadow)(CameraGraphics& camera, DrawList& list) = nullptr;

HardSkinnedBatch::HardSkinnedBatch() = default;
HardSkinnedBatch::~HardSkinnedBatch() { delete instance; }

void HardSkinnedBatch::AttachToRenderGraph(RenderGraphNode* node) {
    // Attaching again replaces the earlier instance; the batch owns it and frees it here, on
    // detaching or in the destructor.
    delete instance;
    instance = new RenderInstance(nullptr, node, this, nullptr);
}

void HardSkinnedBatch::DetachFromRenderGraph() {
    delete instance;
    instance = nullptr;
}

// Starts a frame's collection. The list runs through the models themselves, so nothing is freed,
// and models have to stay alive until the frame's packets are written.
void HardSkinnedBatch::Clear() {
    modelCount = 0;
    models = nullptr;
    casterCount = 0;
    drawCount = 0;
    drawArray[0] = nullptr;
}

void HardSkinnedBatch::AddModel(HardSkinnedModel* model) {
    if (model->visible) {
        // Adding a model twice in one frame would close the list into a ring and the loops over it
        // would not end.
        model->batchNext = models;
        models = model;
        ++modelCount;
    }
    // Independent of visibility, so a hidden model can still be entered as a shadow caster.
    if (model->shadow != nullptr) {
        if (casterCount == kCasters) FatalErrorf("Hard-skinned batch: more than %u shadow casters in a frame", kCasters);
        casters[casterCount++] = model->shadow;
    }
}

void HardSkinnedBatch::PrepareFrame(CameraGraphics& camera, DmaStream& stream) {
    if (models == nullptr) return;
    std::vector<std::pair<uint32_t, const void*>> materials;
    for (HardSkinnedModel* m = models; m != nullptr; m = m->batchNext) {
        // Comes before Draw needs it: the binding's chain address is what Draw calls for each
        // material.
        m->binding->BuildFrame(camera, stream);
        for (const HardSkinnedMaterial* mat : m->materials) materials.emplace_back(mat->Key(), mat);
    }
    auto& table = SortTable(gHardTemplate);
    drawCount = skin_sort::Sort(table.data(), materials, reinterpret_cast<const void**>(drawArray), kDrawArray,
                                "Hard-skinned batch");
    if (instance != nullptr) instance->AddToRenderGraph();
}

void HardSkinnedBatch::DrawCaster(CameraGraphics& camera, DrawList& list, const HardSkinShadow& caster) {
    const HardSkinnedModel& model = *caster.model;
    const HardSkinBinding& b = *model.binding;
    if (caster.part == nullptr || b.lights == nullptr) return;
    const Vector3 at(b.position[0], b.position[1], b.position[2], 1.0f);
    Matrix44 directions;
    BuildDirectionMatrix(*b.lights, at, &directions);
    const Matrix44 world = b.world != nullptr ? *b.world : Matrix44();
    bool first = true;
    const auto& lights = b.lights->Lights();
    for (size_t i = 0; i < lights.size() && i < 4; ++i) {
        const float dx = directions.m[i][0], dy = directions.m[i][1], dz = directions.m[i][2];
        // A level light would cast a shadow of endless length, and the divisions by dy below would
        // blow up.
        if (!lights[i]->CastsShadow() || std::fabs(dy) <= 0.00001f) continue;
        const uint32_t n = b.Joints();
        // The palette and its joint count are sent once, ahead of the first casting light;
        // ShadowSetup leaves the palette intact, so further lights reuse it. Each joint takes four
        // quadwords, so 20 joints send 80.
        if (first) {
            list.AppendQuad(kDmaTagRef | (4 * n), DmaAddress(b.Palette()), kVifItop | n,
                            UnpackV4(4 * n, skin_vu::kShadowPalette));
            first = false;
        }
        Matrix44 project;
        // Height is turned into a slide along the light until it meets the plane y = 0. For a
        // light direction of (1, -2, 0) m[1][0] is 0.5, so a point at height 4 moves by 2 in x.
        project.m[1][0] = -dx / dy;
        project.m[1][1] = 0.0f;
        project.m[1][2] = -dz / dy;
        const Matrix44 shadow = world * project;
        // The shadow's colour is asked for at the projected place of the model's origin.
        const Vector3 ground(shadow.m[3][0], shadow.m[3][1], shadow.m[3][2], 1.0f);
        list.AppendQuad(kDmaTagCnt | 2, 0, kVifNop, kVifDirect | 2);
        uint8_t* g = list.Reserve(32);
        // A register-list packet with one loop of two registers, the colour and a filler that
        // completes the quadword. It colours the whole shadow, because ShadowBatch puts out
        // positions only.
        WriteU64LE(g, 1ull | 1ull << 15 | 1ull << 58 | 2ull << 60);
        WriteU64LE(g + 8, 0x1ull | 0xFull << 4);
        WriteU64LE(g + 16, lights[i]->GetShadowColour(ground));
        WriteU64LE(g + 24, 0);
        // Ten quadwords follow the tag: eight for the two matrices and two for the start commands
        // below.
        list.AppendQuad(kDmaTagCnt | 10, 0, kVifNop, UnpackV4(8, skin_vu::kScreen));
        uint8_t* p = list.Reserve(8 * 16);
        PutMatrix(p, shadow * camera.matrices[0]);
        PutMatrix(p + 64, shadow * camera.matrices[1]);
        // FLUSHE lets the set-up finish before the batch address is unpacked, and the next
        // quadword runs the dispatch that picks it up. Only then may the caster's chain send its
        // batches.
        list.AppendQuad(kVifMscal | gVu1MicroCode->EntryAddress(kShadowSetupEntry), kVifFlushe,
                        UnpackS32(skin_vu::kBatchStart), gVu1MicroCode->EntryAddress(kShadowBatchEntry));
        list.AppendQuad(kVifMscal | kSkinDispatchAddress, kVifFlushe, kVifNop, kVifNop);
        list.AppendQuad(kDmaTagCall, DmaAddress(caster.part->chain), 0, 0);
    }
}

void HardSkinnedBatch::DrawShadows(CameraGraphics& camera, DrawList& list) {
    if (casterCount > 0) {
        // The batch entry needs no check of its own, since it shares the set-up's program.
        if (!gVu1MicroCode->IsEntryResident(kShadowSetupEntry)) gVu1MicroCode->QueueEntry(kShadowSetupEntry, list);
        list.AppendQuad(kDmaTagCnt | 1, 0, Base(skin_vu::kShadowBase), Offset(skin_vu::kShadowOffset));
        list.AppendQuad(kVifStcycl11, kVifNop, kVifNop, kVifNop);
        if (fog) AddFogParams(list);
        ShaderRun run(list);
        for (uint32_t i = 0; i < casterCount; ++i) {
            run.Use(casters[i]->shader);
            DrawCaster(camera, list, *casters[i]);
        }
        run.Close();
        // Comes before the ball shadow's callback, which thus starts from the usual buffer
        // settings. The callback runs even without casters.
        Restore(list);
    }
    if (ms_ballShadow != nullptr) ms_ballShadow(camera, list);
}

void HardSkinnedBatch::Draw(CameraGraphics& camera, DrawList& list, TextureList*, void*) {
    // The list's depth mask tells the passes apart: pass 0 writes depth, pass 1 does not. Shadows
    // belong to pass 0 and go in ahead of the models.
    const uint32_t pass = list.m_depthMasked ? 1 : 0;
    if (pass == 0 && shadows) DrawShadows(camera, list);
    if (drawCount == 0) return;
    if (!gVu1MicroCode->IsEntryResident(kHardSkinSetupEntry)) gVu1MicroCode->QueueEntry(kHardSkinSetupEntry, list);
    const uint32_t setup = gVu1MicroCode->EntryAddress(kHardSkinSetupEntry);
    const uint32_t batch = gVu1MicroCode->EntryAddress(kHardSkinBatchEntry);
    list.AppendQuad(kDmaTagCnt | 1, 0, Base(skin_vu::kHardBase), Offset(skin_vu::kHardOffset));
    list.AppendQuad(kVifStcycl31, kVifNop, kVifNop, kVifNop);
    if (fog) AddFogParams(list);
    const uint32_t mask = 1u << pass;
    ShaderRun run(list);
    const Texture* uploaded = nullptr;
    for (uint32_t i = 0; i < drawCount; ++i) {
        const HardSkinnedMaterial& m = *drawArray[i];
        if ((m.passMask & mask) == 0 || m.callCount == 0) continue;
        // A binding that shares builds no chain: its materials have nothing
        // to call.
        if (m.model->binding->chainAddress == 0) continue;
        // The shader's state is opened before the texture goes up. A material without a texture
        // leaves the remembered upload valid for the next one.
        run.Use(m.shader);
        if (m.texture != nullptr && m.texture != uploaded) {
            m.texture->Draw(list, 0);
            uploaded = m.texture;
        }
        // Called for every material, even with the same model as before, because HardSetup
        // overwrites the palette with its products.
        list.AppendQuad(kDmaTagCall, m.model->binding->chainAddress, 0, 0);
        list.AppendQuad(kDmaTagCnt | 2, 0, kVifNop, kVifMscal | setup);
        // The 3:1 cycle is set again, so the vertex uploads do not depend on the cycle the
        // binding's chain leaves behind.
        list.AppendQuad(kVifFlushe, kVifStcycl31, UnpackS32(skin_vu::kBatchStart), batch);
        list.AppendQuad(kVifMscal | kSkinDispatchAddress, kVifFlushe, kVifNop, kVifNop);
        // Goes in as ready-made quadwords right where the list expects its next DMA tag, so the
        // call list has to begin with one.
        list.Write(m.callList, 16u * m.callCount);
    }
    run.Close();
    Restore(list);
}

// ---------------------------------------------------------------- the soft batch

SoftSkinnedBatch::SoftSkinnedBatch() = default;
SoftSkinnedBatch::~SoftSkinnedBatch() { delete instance; }

void SoftSkinnedBatch::AttachToRenderGraph(RenderGraphNode* node) {
    delete instance;
    instance = new RenderInstance(nullptr, node, this, nullptr);
}

void SoftSkinnedBatch::DetachFromRenderGraph() {
    delete instance;
    instance = nullptr;
}

void SoftSkinnedBatch::Clear() {
    models = nullptr;
    modelCount = 0;
    drawCount = 0;
    drawArray[0] = nullptr;
}

void SoftSkinnedBatch::AddModel(SoftSkinnedModel* model) {
    model->batchNext = models;
    models = model;
    ++modelCount;
}

void SoftSkinnedBatch::SkinAll(DmaStream& stream) {
    // Unit 0 needs its program in place before any part is skinned; loading the kernel entry
    // brings in the blending entries as well.
    if (gVu0ProgramChoice != 0) SelectVuMicroProgram(0);
    gVu0MicroCode->ResetCache();
    gVu0MicroCode->LoadEntry(kSoftSkinKernelEntry);
    // Room for a tag that is filled in at the end. Skinned vertices are no DMA tags, so the
    // transfer has to jump over them to the aligned address behind the last part.
    uint8_t* next = stream.Reserve(16);
    stream.Align64();
    Matrix44 palette[64];
    for (SoftSkinnedModel* m = models; m != nullptr; m = m->batchNext) {
        SoftSkinBinding& b = *m->binding;
        const uint32_t joints = std::min<uint32_t>(b.Joints(), 64);
        // Reuses the matrices already written to memory, 64 bytes each; without an address they
        // are computed here.
        if (b.paletteMode == 0 && b.paletteAddress != 0) {
            const uint8_t* block = platform::DmaMemory(b.paletteAddress, 64u * joints);
            if (block == nullptr) FatalErrorScreen("Soft-skinned batch: a palette lies outside memory");
            for (uint32_t k = 0; k < joints; ++k)
                for (int i = 0; i < 16; ++i) palette[k].m[i / 4][i % 4] = platform::ReadF32LE(block + 64 * k + 4 * i);
        } else {
            b.ComputePalette(palette);
        }
        // Once per model and before its parts, which are skinned against this palette.
        UploadSoftPalette(palette, joints);
        for (SoftSkinnedMaterial* mat : m->materials) {
            // Marks where the material's output begins; its parts follow one after another in the
            // order of the list.
            mat->frameVertices = stream.m_cursor;
            for (const SoftSkinnedMeshPart* part : mat->parts) {
                uint8_t* out = stream.Reserve(part->OutputBytes());
                SkinSoftPart(*part, out);
            }
        }
    }
    stream.Align64();
    WriteU32LE(next, kDmaTagNext);
    WriteU32LE(next + 4, DmaAddress(stream.m_cursor));
    WriteU32LE(next + 8, 0);
    WriteU32LE(next + 12, 0);
    gVu0MicroCode->ClearCache();
}

void SoftSkinnedBatch::PrepareFrame(CameraGraphics& camera, DmaStream& stream) {
    if (models == nullptr) return;
    std::vector<std::pair<uint32_t, const void*>> materials;
    for (SoftSkinnedModel* m = models; m != nullptr; m = m->batchNext) {
        m->binding->BuildFrame(camera, stream);
        // All bindings are finished before SkinAll runs, because it reads back the palettes built
        // here.
        if (m->binding->paletteMode == 0) m->binding->BuildPalette(stream);
    }
    SkinAll(stream);
    for (SoftSkinnedModel* m = models; m != nullptr; m = m->batchNext)
        for (const SoftSkinnedMaterial* mat : m->materials) materials.emplace_back(mat->Key(), mat);
    auto& table = SortTable(gSoftTemplate);
    drawCount = skin_sort::Sort(table.data(), materials, reinterpret_cast<const void**>(drawArray), kDrawArray,
                                "Soft-skinned batch");
    if (instance != nullptr) instance->AddToRenderGraph();
}

void SoftSkinnedBatch::Draw(CameraGraphics&, DrawList& list, TextureList*, void*) {
    if (drawCount == 0) return;
    const uint32_t pass = list.m_depthMasked ? 1 : 0;
    ShaderRun run(list);
    const Texture* uploaded = nullptr;
    for (uint32_t i = 0; i < drawCount; ++i) {
        const SoftSkinnedMaterial& m = *drawArray[i];
        // The shader's translucency bits choose the passes: bit 0 for pass 0, bit 1 for pass 1. A
        // material without a shader is not drawn.
        if (m.shader == nullptr || (m.shader->translucency & (1u << pass)) == 0) continue;
        // No chain means the binding has no matrices to offer this material.
        if (m.model->binding->DrawChain() == 0) continue;
        run.Use(m.shader);
        if (m.texture != nullptr && m.texture != uploaded) {
            m.texture->Draw(list, 0);
            uploaded = m.texture;
        }
        m.Draw(list);
    }
    run.Close();
}

void RemoveSkinnedMeshResources(FileSystem::LoadType type) {
    HardSkinnedManager::RemoveResources(type);
    SoftSkinnedManager::RemoveResources(type);
}
