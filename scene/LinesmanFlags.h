#pragma once
// The linesmen's flags: a cloth streamer (render/ClothMesh.h) for each
// linesman, its pole edge pinned to a holder at the linesman's raised hand,
// so that the cloth trails and swings as he runs. The match program hands
// over the linesmen's animated entities every frame; a linesman missing or
// hidden shows no flag. The flags hang in "EntityNode" and are stepped with
// every other cloth (UpdateAllCloths); this entity only moves their holders.
#include <memory>
#include <vector>

#include "core/Matrix44.h"
#include "scene/entity/ZelEntity.h"

class AiAnimEntity;
class ClothStreamer;
class RenderInstance;

class LinesmanFlags : public ZelEntity {
public:
    static constexpr int kFlags = 2;
    static constexpr uint16_t kRows = 4, kColumns = 5;
    // Metres: the flag's height along the pole, its length, the hand above
    // the linesman's feet.
    static constexpr float kHeight = 0.36f, kLength = 0.45f, kHandHeight = 1.7f;

    // Both cloths with "Physics/FlagPhysics.xml" when the disc has it;
    // added to the scene graph when there is one.
    LinesmanFlags();
    ~LinesmanFlags() override;

    // Flag i's holder to the linesman's hand; none, or a hidden one, hides
    // the flag.
    void Follow(int i, const AiAnimEntity* linesman);
    int CullTest(ViewPort& viewport, CameraGraphics& camera) override;
    void SubmitRenderInstances() override;
    void UpdateCachedValues() override;

    // Places holder i directly (the update does so from the AI).
    void PlaceHolder(int i, const Vector3& feet);
    ClothStreamer* Flag(int i) const { return m_flags[i].get(); }
    bool IsShown(int i) const { return m_shown[i]; }

private:
    std::unique_ptr<ClothStreamer> m_flags[kFlags];
    Matrix44 m_holders[kFlags];
    bool m_shown[kFlags] = {false, false};
    std::vector<std::unique_ptr<RenderInstance>> m_instances;
    bool m_inGraph = false;
};
