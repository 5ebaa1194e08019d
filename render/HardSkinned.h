#pragma once
// Hard-skinned meshes: every vertex follows exactly one joint of an animated
// skeleton. A ".hsm2" file holds parts (a texture name and a packet of
// vertex batches each); at load every part gets a prebuilt DMA chain that
// references its batches where they lie, so a frame only calls it. A model
// combines meshes with one material per material type (render/
// SkinnedMaterials.h); its binding builds, once a frame, the block of
// matrices, lights and joint palette that vector unit 1's programs read
// (render/SkinPrograms.h). The batches (render/SkinnedBatches.h) collect and
// draw the models.
//
// ".hsm2" (little-endian): word 0 not read; 4 part count P; 8 mesh flags
// (the low byte goes into every part; bit 0 marks a shadow mesh); 12 a value
// kept; 16 + 32 i part i's descriptor {u32 packet bytes, u32 packet offset
// from the end of the descriptors, 24-byte texture name}; then the packets.
// A packet is a run of vertex batches, each one unpack record per vertex
// stream (one to four, the same every batch): zero words, the UNPACK code,
// NUM elements, padded to 16 bytes from the record's first word. Every
// record's VU address is one below where it lands; loading adds one, which
// leaves a buffer's first quadword for the batch's GIF tag.
#include <cstdint>
#include <string>
#include <vector>

#include "core/FileSystem.h"
#include "core/Matrix44.h"
#include "render/SkinnedMaterials.h"
#include "render/SkinnedMeshRegistry.h"

class CameraGraphics;
class DmaStream;
class LightSet;
class Shader;
class Texture;
class HardSkinnedModel;

// A skeleton's double-buffered joint matrices as the bindings read them:
// the palette is the buffer not being written, joints 1 to n-1.
struct SkinJointStore {
    Matrix44* const* matrices = nullptr;  // 2 x per-buffer matrices
    const int32_t* bufferIndex = nullptr;
    const int32_t* perBuffer = nullptr;
    const Matrix44* Palette() const { return *matrices + ((*bufferIndex ^ 1) * *perBuffer + 1); }
};

struct HardSkinnedMeshPart {
    std::string name;  // mesh name, '|', texture name
    uint32_t packetBytes = 0;
    uint32_t meshValue = 0;
    const uint8_t* packets = nullptr;
    uint8_t* chain = nullptr;  // 64-byte aligned
    uint32_t chainBytes = 0;
    uint8_t commands[5] = {};  // the batch's unpack commands, zero-ended
    uint8_t chainQuads = 0;
    uint8_t unpackCount = 0;
    uint8_t flags = 0;         // bit 0: shadow mesh
    uint8_t refs = 1;
    uint32_t vertices = 0;     // all batches'
    uint32_t batches = 0;

    const char* TextureName() const;
    void Retain() { ++refs; }
    void Release();
};

class HardSkinnedMeshBase {
public:
    virtual ~HardSkinnedMeshBase() = default;
};

class HardSkinnedMesh : public HardSkinnedMeshBase {
public:
    ~HardSkinnedMesh() override;
    std::vector<HardSkinnedMeshPart*> parts;  // file order
    const uint8_t* image = nullptr;
    std::string name;
    FileSystem::LoadType loadType = FileSystem::LOAD_TYPE_0;
    uint16_t value = 0;
    uint8_t refs = 0;
    uint8_t ownsData = 0;
};

class HardSkinnedManager {
public:
    static HardSkinnedMesh* ReferenceMesh(const char* name);
    // The mesh of the path's base name, made empty and its file requested
    // when none exists.
    static HardSkinnedMesh* LoadMesh(const char* path, FileSystem::LoadType type, bool ownsData);
    // The data has arrived (`bytes` long, named in messages by `name`): it
    // joins the mesh of that name, or a new one of the current load type.
    // A file whose parts do not fit its bytes stops the program naming it.
    static HardSkinnedMesh* ConstructMesh(void* data, const char* name, int bytes, bool ownsData);
    static void RemoveMesh(const char* name);
    static void RemoveResources(FileSystem::LoadType type);
    static FileSystem::LoadType UseLoadType(FileSystem::LoadType type);
    // Start-up: the loaders, the packet templates and the sort template.
    static void Init();
    // Every mesh, newest first.
    static const std::vector<HardSkinnedMesh*>& Meshes();
    static FileSystem::LoadType CurrentLoadType();
};

struct HardSkinnedMaterial {
    Texture* texture = nullptr;
    uint32_t priority = 0;
    std::vector<HardSkinnedMeshPart*> parts;
    HardSkinnedModel* model = nullptr;
    Shader* shader = nullptr;
    uint8_t* callList = nullptr;  // one CALL quadword per part
    int32_t type = ModelManager::kNoType;
    uint16_t callCount = 0;
    uint16_t passMask = 0;

    ~HardSkinnedMaterial();
    uint32_t Key() const;
    void SetShader(Shader* s);
    void RebuildCallList();
};

struct HardSkinShadow {
    HardSkinnedModel* model = nullptr;
    Shader* shader = nullptr;
    HardSkinnedMeshPart* part = nullptr;
    ~HardSkinShadow();
};

class HardSkinBinding {
public:
    // Bytes of the stored chain of a built-once binding.
    static constexpr uint32_t kChainBytes = 400;

    HardSkinBinding(const Matrix44* world, const Matrix44* lightSpace, const LightSet* lights, int32_t jointCount,
                    const SkinJointStore* joints);
    ~HardSkinBinding();
    HardSkinBinding(const HardSkinBinding&) = delete;
    HardSkinBinding& operator=(const HardSkinBinding&) = delete;

    // The frame's chain into the stream (mode 0, 2), or the palette's
    // address into the stored one (mode 1).
    void BuildFrame(CameraGraphics& camera, DmaStream& stream);
    const Matrix44* Palette() const { return joints->Palette(); }
    uint32_t Joints() const { return uint32_t(jointCount) & 0xFF; }

    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const Matrix44* world;
    const Matrix44* lightSpace;
    const LightSet* lights;
    int32_t jointCount;
    const SkinJointStore* joints;
    uint32_t chainAddress = 0;  // DMA form
    uint32_t shared = 0;
    uint32_t mode = 0;
    uint8_t* storedChain = nullptr;
};

class HardSkinnedModel {
public:
    using MeshNode = SkinnedMeshNode<HardSkinnedMesh>;

    explicit HardSkinnedModel(HardSkinBinding* binding);
    ~HardSkinnedModel();
    HardSkinnedModel(const HardSkinnedModel&) = delete;
    HardSkinnedModel& operator=(const HardSkinnedModel&) = delete;

    void AddMesh(const char* path);
    HardSkinnedMesh* RemoveMesh(const char* path);
    void SetMaterial(ModelManager::MaterialType type, Shader* shader, Texture* texture,
                     ModelManager::DrawPriority priority);
    int Initialise();
    HardSkinnedMaterial* MaterialOfType(int32_t type) const;

    std::vector<MeshNode> meshes;  // newest first
    std::vector<HardSkinnedMaterial*> materials;
    HardSkinShadow* shadow = nullptr;
    HardSkinBinding* binding;
    HardSkinnedModel* batchNext = nullptr;
    uint32_t visible = 1;
    uint32_t initialised = 1;
};

// The lighting block of a skinned binding at its position, into the stream:
// the lights scaled by the light level (the stadium's shadow map there,
// render/ShadowMap2D.h), the light-space matrix before the directions;
// without a light set no lights and a full ambient.
void AppendSkinLighting(DmaStream& stream, const LightSet* lights, const Matrix44* lightSpace,
                        const float position[4], float level);
// The world matrix and its products with the camera's drawing and clip
// matrices (12 quadwords behind a cnt tag to VU1 1).
void AppendSkinTransform(DmaStream& stream, const Matrix44& world, const CameraGraphics& camera);
