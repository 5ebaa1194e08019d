#pragma once
// The stadium's floodlights as the camera sees them: the lens flares
// (render/LensFlare.h) of the stadium's "STADIUM_FLOODLIGHT" locator, one
// render instance each on "EntityNode". A stand-in for the floodlight part
// of the stadium entity until the stadium is one scene entity; the flares
// themselves belong to the lens-flare module and go with its templates.
#include <memory>
#include <vector>

#include "scene/entity/ZelEntity.h"

class LensFlare;
class RenderInstance;

class FloodlightEntity : public ZelEntity {
public:
    // Builds the flares from the locator when it and the templates exist;
    // adds itself to the scene graph (when there is one).
    FloodlightEntity();
    // Leaves the scene graph.
    ~FloodlightEntity() override;

    int CullTest(ViewPort& viewport, CameraGraphics& camera) override;
    void SubmitRenderInstances() override;
    void UpdateCachedValues() override;

    size_t FlareCount() const { return m_flares.size(); }
    const std::vector<LensFlare*>& Flares() const { return m_flares; }

private:
    std::vector<LensFlare*> m_flares;
    std::vector<std::unique_ptr<RenderInstance>> m_instances;
    bool m_inGraph = false;
};
