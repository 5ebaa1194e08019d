#pragma once
// Soft-skinned meshes: a vertex follows a weighted blend of up to four
// joints. Vertices are stored in the bind pose (render/SkinnedMeshFiles.h,
// ".ssm"); once a frame vector unit 0 skins them by a palette of skinning
// matrices into the frame's packet, and vector unit 1 only lights and
// projects them. The registry, model, materials and binding follow their
// hard-skinned twins (render/HardSkinned.h).
#include <cstdint>
#include <string>
#include <vector>

#include "core/FileSystem.h"
#include "core/Matrix44.h"
#include "render/HardSkinned.h"
#include "render/SkinnedMaterials.h"
#include "render/SkinnedMeshRegistry.h"

class CameraGraphics;
class DmaStream;
class LightSet;
class Shader;
class Texture;
class SoftSkinnedModel;

struct SoftSkinnedMeshPart {
    const uint8_t* blocks = nullptr;    // the part's first vertex pair
    const uint8_t* texCoords = nullptr;
    uint8_t* chain = nullptr;           // five quadwords a batch, 64-byte aligned
    int32_t format = 0;                 // 0 or 2
    int32_t type = ModelManager::kNoType;
    uint16_t chainQuads = 0;
    uint16_t vertices = 0;
    uint16_t batches = 0;

    // Bytes of the part's skinned output: 12 a vertex, raised to 64.
    uint32_t OutputBytes() const { return (12u * vertices + 63) & ~63u; }
};

class SoftSkinnedMeshBase {
public:
    virtual ~SoftSkinnedMeshBase() = default;
};

class SoftSkinnedMesh : public SoftSkinnedMeshBase {
public:
    ~SoftSkinnedMesh() override;
    std::vector<SoftSkinnedMeshPart> parts;
    std::string name;
    const uint8_t* image = nullptr;
    FileSystem::LoadType loadType = FileSystem::LOAD_TYPE_0;
    uint8_t refs = 0;
    uint8_t ownsData = 0;
};

class SoftSkinnedManager {
public:
    static SoftSkinnedMesh* ReferenceMesh(const char* name);
    static SoftSkinnedMesh* LoadMesh(const char* path, FileSystem::LoadType type, bool ownsData);
    // A file whose blocks, parts or names do not fit its bytes, or a part
    // whose vertex count is no multiple of four, stops the program naming
    // it.
    static SoftSkinnedMesh* ConstructMesh(void* data, const char* name, int bytes, bool ownsData);
    static void RemoveMesh(const char* name);
    static void RemoveResources(FileSystem::LoadType type);
    static FileSystem::LoadType UseLoadType(FileSystem::LoadType type);
    static void Init();
    static const std::vector<SoftSkinnedMesh*>& Meshes();
    static FileSystem::LoadType CurrentLoadType();
};

struct SoftSkinnedMaterial {
    SoftSkinnedModel* model = nullptr;
    Shader* shader = nullptr;
    Texture* texture = nullptr;
    uint8_t* frameVertices = nullptr;  // this frame's skinned output of the parts
    std::vector<SoftSkinnedMeshPart*> parts;
    uint32_t priority = 0;
    int32_t type = ModelManager::kNoType;

    uint32_t Key() const;
    // A call of the binding's chain, the parts' chains relocated to this
    // frame's output, and a FLUSH.
    void Draw(DmaStream& stream) const;
};

class SoftSkinBinding {
public:
    SoftSkinBinding(const Matrix44* world, const Matrix44* lightSpace, const LightSet* lights, int32_t jointCount,
                    const SkinJointStore* joints, const Matrix44* inverseBind, uint32_t paletteAddress);
    virtual ~SoftSkinBinding() = default;
    SoftSkinBinding(const SoftSkinBinding&) = delete;
    SoftSkinBinding& operator=(const SoftSkinBinding&) = delete;

    void BuildFrame(CameraGraphics& camera, DmaStream& stream);
    // Palette mode 0: the palette into the stream (behind a next tag, 64-byte
    // aligned), its address kept.
    void BuildPalette(DmaStream& stream);
    // Entry k: inverse bind of joint k + 1 followed by its matrix of the
    // finished frame.
    void ComputePalette(Matrix44* out) const;
    uint32_t Joints() const { return jointCount; }
    // The chain its models draw with: the sharing binding's when it shares.
    uint32_t DrawChain() const { return sharing != nullptr ? sharing->chainAddress : chainAddress; }

    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const Matrix44* world;
    const Matrix44* lightSpace;
    const LightSet* lights;
    uint16_t jointCount;
    uint16_t paletteMode = 1;
    const SkinJointStore* joints;
    const Matrix44* inverseBind;  // joints 1 to n-1
    uint32_t paletteAddress;
    uint32_t chainAddress = 0;
    SoftSkinBinding* sharing = nullptr;
};

class SoftSkinnedModel {
public:
    using MeshNode = SkinnedMeshNode<SoftSkinnedMesh>;
    explicit SoftSkinnedModel(SoftSkinBinding* binding);
    ~SoftSkinnedModel();
    SoftSkinnedModel(const SoftSkinnedModel&) = delete;
    SoftSkinnedModel& operator=(const SoftSkinnedModel&) = delete;

    void AddMesh(const char* path);
    SoftSkinnedMesh* RemoveMesh(const char* path);
    void SetMaterial(ModelManager::MaterialType type, Shader* shader, Texture* texture,
                     ModelManager::DrawPriority priority);
    int Initialise();
    SoftSkinnedMaterial* MaterialOfType(int32_t type) const;

    std::vector<MeshNode> meshes;
    std::vector<SoftSkinnedMaterial*> materials;
    SoftSkinBinding* binding;
    SoftSkinnedModel* batchNext = nullptr;
    uint8_t initialised = 1;
};

// Vector unit 0's skinning of one part's vertices into `out` (12 bytes a
// vertex: normal, then position, as s16), the palette already in its memory
// at quadword 0. Returns the output bytes (raised to 64).
uint32_t SkinSoftPart(const SoftSkinnedMeshPart& part, uint8_t* out);
// The batches a part of `count` vertices of a format is skinned in (136 or
// 224 at most, the rest last).
std::vector<uint32_t> SoftSkinBatches(uint32_t count, int format);
// Writes palette entries into vector unit 0's memory from quadword 0.
void UploadSoftPalette(const Matrix44* palette, uint32_t count);
