#pragma once
// The four corner flags. Each stands at its corner of the match's pitch
// (centimetres, x along the pitch, z across), drawn in "EntityNode" with the
// default light set. Cut-scenes that want the corners clear hide all four at
// once (`m_bHidden`). The disc has no "CornerFlag" mesh yet, so a flag is
// drawn as a thin yellow pole of the flag's height.
#include <cstdint>

#include "core/Vector3.h"
#include "render/LitBoxRenderer.h"
#include "render/Renderer.h"
#include "render/Volume.h"
#include "scene/entity/ZelEntity.h"

class CornerEntity : public ZelEntity {
public:
    static constexpr int kCorners = 4;
    // The scene graph's priority of the flags.
    static constexpr uint32_t kPriority = 31;
    // The pole's height and thickness, centimetres.
    static constexpr float kHeight = 150.0f, kThickness = 6.0f;
    // While set no corner flag is drawn.
    static bool m_bHidden;

    // Corner 0-3 of the table; any other index stands at the origin.
    explicit CornerEntity(int index);

    // The corner's place in centimetres (w 1).
    static Vector3 CornerPosition(int index);

    int CullTest(ViewPort& viewport, CameraGraphics& camera) override;
    void SubmitRenderInstances() override;
    void UpdateCachedValues() override { m_instance.UpdateCachedValues(); }

    int Index() const { return m_index; }
    const Vector3& Position() const { return m_position; }
    uint32_t Submissions() const { return m_submissions; }

private:
    int m_index;
    Vector3 m_position;
    LitBox m_box;
    ::Box m_volume;
    LitBoxRenderer m_renderer;
    RenderInstance m_instance;
    uint32_t m_submissions = 0;
};

// The match's four flags, made into the current scene graph (when one
// exists) at their priority; how many were made. Destroying takes them out
// of the graph first.
int CreateCornerFlags();
void DestroyCornerFlags();
CornerEntity* GetCornerFlag(int index);
