#include "scene/MeshRenderers.h"

#include "render/RigidMesh.h"
#include "scene/MeshRendererSetUp.h"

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
