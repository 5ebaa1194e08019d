#pragma once
// The props cut-scenes show that the match scene does not: the referee's
// cards, the substitution board, the trophy and its podium, four water
// bottles, a ball, the stretcher, the physio's bag and a corner post. Each
// kind is made once a match (priority 23 in the scene graph) and kept in a
// table by its kind, where the cut-scene parts find it to place, show and
// hide it; a hidden prop is neither drawn nor placed.
//
// Each is drawn with the mesh of its label when one is loaded ("REDCARDPRIM",
// "SUB_BOARD" ... the trophy's model): the mesh's rescale (its stored units
// into metres), turned by the part's angles, at its place. A kind whose
// mesh is not loaded is drawn as a lit box of its own size and colour about
// its place, upright. The corner post has no cloth, so `ReInit` has nothing
// to hang.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Matrix44.h"
#include "core/Vector3.h"
#include "render/LitBoxRenderer.h"
#include "render/Renderer.h"
#include "render/Rsm.h"
#include "render/Volume.h"
#include "scene/entity/ZelEntity.h"

class RigidMesh;

class CutsceneObjectEntity : public ZelEntity {
public:
    enum CSOEType : int32_t {
        kRedCard = 0,
        kYellowCard = 1,
        kSubBoard = 2,
        kTrophy = 3,
        kFirstBottle = 4,
        kLastBottle = 7,
        kPodium = 8,
        kBall = 9,
        kStretcher = 10,
        kPhysioBag = 11,
        kCornerFlag = 12,
        kTypes = 13,
    };
    static constexpr uint32_t kPriority = 23;
    // The made props by kind; null for a kind not made.
    static CutsceneObjectEntity* m_apobInstances[kTypes];

    // The mesh label a kind is made with (the trophy's is the match's own:
    // null here).
    static const char* MeshLabel(int32_t type);

    // Hidden, at the origin, unturned; stored in the table at its kind. Its
    // mesh is the rigid mesh of the label loaded now, if any.
    CutsceneObjectEntity(const char* meshLabel, CSOEType type);
    // As above with the mesh given (null: the box).
    CutsceneObjectEntity(const char* meshLabel, CSOEType type, RigidMesh* mesh);
    // Leaves the table.
    ~CutsceneObjectEntity() override;

    // The corner post's flag hangs again before a cut-scene starts.
    void ReInit() {}

    // Shown: the mesh (or box) at the place; hidden: nothing.
    void Update() override;
    int CullTest(ViewPort& viewport, CameraGraphics& camera) override;
    void SubmitRenderInstances() override;
    void UpdateCachedValues() override;

    void SetShown(bool shown) { m_shown = shown ? 1 : 0; }
    bool IsShown() const { return m_shown != 0; }
    // Centimetres; angles in radians about x, y and z.
    void SetPlace(const Vector3& position, const Vector3& angles);
    const Vector3& Position() const { return m_position; }
    const Vector3& Angles() const { return m_angles; }
    CSOEType Type() const { return m_type; }
    const char* Label() const { return m_label; }
    const LitBox& Box() const { return m_box; }
    // The mesh it is drawn with; null: the box.
    RigidMesh* Mesh() const { return m_mesh; }
    // What the mesh is drawn through: its rescale, the turn, the place in
    // metres.
    const Matrix44& World() const { return m_world; }
    // The drawn shape's box in metres.
    const ::Box& Volume() const { return m_volume; }
    uint32_t Submissions() const { return m_submissions; }

private:
    CSOEType m_type;
    char m_label[32] = {};
    Vector3 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 m_angles{0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t m_shown = 0;
    LitBox m_box;
    ::Box m_volume;
    LitBoxRenderer m_renderer;
    RenderInstance m_instance;
    RigidMesh* m_mesh = nullptr;
    Matrix44 m_rescale;
    Matrix44 m_world;
    MeshInstanceData m_meshData;
    float m_meshLow[4] = {0, 0, 0, 1};
    float m_meshHigh[4] = {0, 0, 0, 1};
    std::vector<std::unique_ptr<RenderInstance>> m_meshInstances;
    uint32_t m_submissions = 0;
};

// The match's props, made into the current scene graph (when one exists);
// the trophy and its podium only with the trophy's name. How many were made.
// Destroying takes them out of the graph first.
int CreateCutsceneObjects(const char* trophyName);
void DestroyCutsceneObjects();
