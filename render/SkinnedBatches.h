#pragma once
// The skinned-model batches: every hard-skinned model of a frame is drawn by
// one HardSkinnedBatch, every soft-skinned one by one SoftSkinnedBatch. A
// batch is one renderer of the render graph, filed once a frame; the graph
// calls it in both passes and it chooses per material what each pass draws.
// Materials are grouped by sort key (texture OR draw priority): priorities
// in order, then buckets in the order their keys first appeared, then
// materials in insertion order, so each texture is uploaded once per bucket
// and pass and shader state changes only where the shader does. The hard
// batch also draws its models' projected shadows and the ball's shadow.
//
// Capacities: 298 hard and 254 soft materials a frame, 32 shadow casters,
// 143 keyed buckets of 25 materials and an overflow bucket per priority. A
// material whose bucket is full, or whose key is 0 (it cannot be told from
// an empty bucket), goes to its priority's overflow bucket; a full overflow
// bucket, draw array or caster array stops the program.
#include <cstdint>
#include <vector>

#include "render/HardSkinned.h"
#include "render/Renderer.h"
#include "render/SoftSkinned.h"

class CameraGraphics;
class DmaStream;
class DrawList;
class RenderGraphNode;
class Shader;

namespace skin_sort {
constexpr uint32_t kRecords = 146;
constexpr uint32_t kKeyed = 143;
constexpr uint32_t kPerRecord = 25;
struct Record {
    uint32_t key = 0;
    uint32_t count = 0;
    const void* list[kPerRecord] = {};
};
// Files the materials (key, pointer) in order into the records, then writes
// the draw order into `out` (null-ended); returns the count. `what` names
// the batch in the stop messages.
uint32_t Sort(Record* records, const std::vector<std::pair<uint32_t, const void*>>& materials, const void** out,
              uint32_t capacity, const char* what);
}  // namespace skin_sort

class SkinnedBatchBase {
public:
    virtual ~SkinnedBatchBase() = default;
};

class HardSkinnedBatch : public SkinnedBatchBase, public Renderer {
public:
    static constexpr uint32_t kDrawArray = 300;
    static constexpr uint32_t kCasters = 32;

    HardSkinnedBatch();
    ~HardSkinnedBatch() override;
    HardSkinnedBatch(const HardSkinnedBatch&) = delete;
    HardSkinnedBatch& operator=(const HardSkinnedBatch&) = delete;

    void AttachToRenderGraph(RenderGraphNode* node);
    void DetachFromRenderGraph();
    void Clear();
    void AddModel(HardSkinnedModel* model);
    void PrepareFrame(CameraGraphics& camera, DmaStream& stream);

    void Draw(CameraGraphics& camera, DrawList& list, TextureList* textures, void* data) override;
    int16_t GetShaderId() const override { return 0; }
    uint32_t GetInstanceId() const override { return 0; }
    bool IsFirstPass() const override { return true; }
    bool IsSecondPass() const override { return true; }

    // The ball's shadow, drawn in pass 0 with the shadows (null: none).
    static void (*ms_ballShadow)(CameraGraphics& camera, DrawList& list);

    HardSkinnedModel* models = nullptr;
    uint16_t modelCount = 0;
    const HardSkinnedMaterial* drawArray[kDrawArray] = {};
    HardSkinShadow* casters[kCasters] = {};
    RenderInstance* instance = nullptr;
    uint32_t drawCount = 0;
    uint32_t casterCount = 0;
    uint32_t fog = 0;
    uint32_t shadows = 0;

private:
    void DrawShadows(CameraGraphics& camera, DrawList& list);
    void DrawCaster(CameraGraphics& camera, DrawList& list, const HardSkinShadow& caster);
};

class SoftSkinnedBatch : public SkinnedBatchBase, public Renderer {
public:
    static constexpr uint32_t kDrawArray = 256;

    SoftSkinnedBatch();
    ~SoftSkinnedBatch() override;
    SoftSkinnedBatch(const SoftSkinnedBatch&) = delete;
    SoftSkinnedBatch& operator=(const SoftSkinnedBatch&) = delete;

    void AttachToRenderGraph(RenderGraphNode* node);
    void DetachFromRenderGraph();
    void Clear();
    void AddModel(SoftSkinnedModel* model);
    void PrepareFrame(CameraGraphics& camera, DmaStream& stream);
    // Vector unit 0 skins every model's parts into the stream.
    void SkinAll(DmaStream& stream);

    void Draw(CameraGraphics& camera, DrawList& list, TextureList* textures, void* data) override;
    int16_t GetShaderId() const override { return 0; }
    uint32_t GetInstanceId() const override { return 0; }
    bool IsFirstPass() const override { return true; }
    bool IsSecondPass() const override { return true; }

    SoftSkinnedModel* models = nullptr;
    uint16_t modelCount = 0;
    const SoftSkinnedMaterial* drawArray[kDrawArray] = {};
    RenderInstance* instance = nullptr;
    uint32_t drawCount = 0;
};

// Start-up: the hard batch's packet templates (HardSkinnedManager::Init)
// and the soft sort template (SoftSkinnedManager::Init).
void InitHardSkinTemplates();
void ResetSoftSortTemplate();
// A phase change: the skinned meshes of the old load type go.
void RemoveSkinnedMeshResources(FileSystem::LoadType type);
