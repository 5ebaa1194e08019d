#pragma once
// The props cut-scenes show that the match scene does not: the referee's
// cards, the substitution board, the trophy and its podium, four water
// bottles, a ball, the stretcher, the physio's bag and a corner post. Each
// kind is made once a match (priority 23 in the scene graph) and kept in a
// table by its kind, where the cut-scene parts find it to place, show and
// hide it; a hidden prop is neither drawn nor placed.
//
// The disc has none of the props' meshes ("REDCARDPRIM", "SUB_BOARD" ...),
// so each is drawn as a lit box of its own size and colour about its place,
// upright (its angles are kept, not drawn); the corner post has no cloth,
// so `ReInit` has nothing to hang.
#include <cstdint>

#include "core/Vector3.h"
#include "render/LitBoxRenderer.h"
#include "render/Renderer.h"
#include "render/Volume.h"
#include "scene/entity/ZelEntity.h"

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

    // Hidden, at the origin, unturned; stored in the table at its kind.
    CutsceneObjectEntity(const char* meshLabel, CSOEType type);
    // Leaves the table.
    ~CutsceneObjectEntity() override;

    // The corner post's flag hangs again before a cut-scene starts.
    void ReInit() {}

    // Shown: the box about the place; hidden: nothing.
    void Update() override;
    int CullTest(ViewPort& viewport, CameraGraphics& camera) override;
    void SubmitRenderInstances() override;
    void UpdateCachedValues() override { m_instance.UpdateCachedValues(); }

    void SetShown(bool shown) { m_shown = shown ? 1 : 0; }
    bool IsShown() const { return m_shown != 0; }
    // Centimetres; angles in radians about x, y and z.
    void SetPlace(const Vector3& position, const Vector3& angles);
    const Vector3& Position() const { return m_position; }
    const Vector3& Angles() const { return m_angles; }
    CSOEType Type() const { return m_type; }
    const char* Label() const { return m_label; }
    const LitBox& Box() const { return m_box; }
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
    uint32_t m_submissions = 0;
};

// The match's props, made into the current scene graph (when one exists);
// the trophy and its podium only with the trophy's name. How many were made.
// Destroying takes them out of the graph first.
int CreateCutsceneObjects(const char* trophyName);
void DestroyCutsceneObjects();
