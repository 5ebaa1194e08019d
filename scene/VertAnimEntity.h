#pragma once
// A vertex-animated prop (a banner, a flag) of the stadium's scene: the
// stand-in of the crowd's and the stadium's animated props until the scene's
// own entities come. Made for a "VERT_ANIM" element of the scene document:
//   "LABEL"     its label
//   "NODE"      the render-graph node it is drawn in (reference type 6)
//   "MESH"      the label of its mesh group (reference type 1), whose first
//               mesh is a vertex-animated mesh (render/VertexAnimMesh.h)
//   "POSITION"  where the mesh's origin stands, metres ("x,y,z")
//   "YAW"       its turn about y, degrees (default 0)
//   "MIN","MAX" its world box for culling ("x,y,z")
//   "RATE"      key frames per key frame of the mesh's own speed (default 1)
//   "NONLOOPING" present: it plays once and holds before the last frame
//   "FLAGS"     its entity flags (default 6: listed first, dynamic)
// While it is seen, each frame moves its time on by the mesh's key frames a
// game frame; during a replay the replay's clock moves it instead (by the
// seconds each played frame stands for, backwards when the replay runs
// backwards, not at all when it is paused). Nothing is recorded. The
// instance record goes with its render instance to the mesh's draw. A node
// or mesh that names nothing, or a malformed value, stops the program naming
// the document.
#include "camera/replay/ReplayRecordable.h"
#include "core/Matrix44.h"
#include "render/Renderer.h"
#include "render/Volume.h"
#include "render/VertexAnimMesh.h"
#include "scene/entity/ZelEntity.h"

class RenderGraphNode;
class Texture;
class XmlNode;

class VertAnimEntity : public ZelEntity, public ReplayRecordable {
public:
    // Whether a replay is playing (the in-game program's answer; none: never)
    // and the game's frames a second.
    static inline bool (*ms_replayPlaying)() = nullptr;
    static inline float ms_framesPerSecond = 50.0f;

    VertAnimEntity(const XmlNode* element, const char* document);
    // A prop placed by code (the crowd's waving flags): the mesh at the
    // matrix, filed in the node, its key frames at `rate` times the mesh's
    // speed from `startTime`, its sub-meshes drawn with the textures (one
    // per sub-mesh, or null for their own), culled with the box of the
    // mesh's reach about the matrix's place.
    VertAnimEntity(VertexAnimMesh* mesh, RenderGraphNode* node, const Matrix44& world, Texture* const* textures,
                   float rate, float startTime, float reach);

    void VisibleUpdate() override {
        if (ms_replayPlaying == nullptr || !ms_replayPlaying()) m_record.time += m_mesh->FramesPerTick();
    }
    // Seen: drawn and moved on.
    int CullTest(ViewPort& viewport, CameraGraphics& camera) override;
    void RecordState(uint32_t*) override {}
    void PlaybackState(const uint32_t*, const uint32_t*, float, float seconds) override {
        m_record.time += seconds * ms_framesPerSecond * m_mesh->FramesPerTick();
    }
    void SubmitRenderInstances() override { m_instance.AddToRenderGraph(); }
    void UpdateCachedValues() override { m_instance.UpdateCachedValues(); }

    const VertexAnimInstance& Record() const { return m_record; }
    VertexAnimMesh& Mesh() const { return *m_mesh; }

private:
    VertexAnimMesh* m_mesh;
    Matrix44 m_world;
    VertexAnimInstance m_record;
    ::Box m_volume;
    RenderInstance m_instance;
};
