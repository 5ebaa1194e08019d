#include "scene/MeshRenderers.h"

#include <cstring>

#include "core/CrashScreen.h"
#include "core/MemPool.h"
#include "render/MeshData.h"
#include "render/RigidMesh.h"
#include "scene/MeshRendererSetUp.h"

PitchGrassRsm::PitchGrassRsm(const XmlNode* element, const char* directory, char* meshData,
                             UpdateLightingInitData* colours)
    : Rsm(element, directory, meshData, false, colours) {
    const uint32_t bytes = mesh::PacketBytes(meshData);
    m_strips = static_cast<uint8_t*>(MallocAligned(16, bytes));
    std::memcpy(m_strips, mesh::Packets(meshData), bytes);
    if (!PrepareGrassStrips(m_strips, bytes))
        FatalErrorf("Pitch grass: the mesh of texture \"%s\" is not strips of positions, texture coordinates and colours",
                    meshData);
    BuildGrassLayerChain(m_grass, m_strips, bytes);
}

PitchGrassRsm::~PitchGrassRsm() {
    FreeGrassChain(m_grass);
    Free(m_strips);
}

void PitchGrassRsm::Draw(CameraGraphics& camera, DrawList& list, TextureList* textures, void* data) {
    Rsm::Draw(camera, list, textures, data);
    m_grass.world = data != nullptr ? static_cast<const MeshInstanceData*>(data)->world : nullptr;
    DrawGrassLayers(m_grass, list, textures, camera);
}

namespace {

using E = const XmlNode*;
using R = UpdateLightingInitData*;

template <class T>
Renderer* WithColours(E e, const char* d, char* m, R r, const char*) {
    return new T(e, d, m, r);
}
template <class T>
Renderer* Plain(E e, const char* d, char* m, R, const char*) {
    return new T(e, d, m);
}
Renderer* Reflection(E e, const char* d, char* m, R, const char* name) { return new GroundReflectionRsm(e, d, m, name); }

}  // namespace

void RegisterSceneMeshRenderers() {
    RigidMesh::SetSceneRenderer(9, WithColours<PitchGrassRsm>);
    RigidMesh::SetSceneRenderer(10, Plain<PitchGrassPatternRsm>);
    RigidMesh::SetSceneRenderer(11, Plain<PitchMarkingsRsm>);
    RigidMesh::SetSceneRenderer(12, Plain<PitchWearRsm>);
    RigidMesh::SetSceneRenderer(13, Reflection);
    RigidMesh::SetSceneRenderer(14, WithColours<GroundRsm>);
    RigidMesh::SetSceneRenderer(16, WithColours<CloudShadowRsm>);
    RigidMesh::SetSceneRenderer(17, WithColours<ShadowRsm>);
    RigidMesh::SetSceneRenderer(18, WithColours<PreLitTexGoalNetRsm>);
}
