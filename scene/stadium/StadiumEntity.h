#pragma once
// The stadium itself beyond its sections: the floodlights as the camera sees
// them (the lens flares of the "STADIUM_FLOODLIGHT" locator, render/LensFlare.h)
// and the flags on the roofs, one cloth each at every "ROOF_FLAGS" record,
// blown by the match's wind with gusts. Neither is drawn from the overhead
// camera or while the director follows open play (StadiumSection's view).
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Matrix44.h"
#include "scene/entity/ZelEntity.h"

class ClothStreamer;
class LensFlare;
class Locator;
class RenderInstance;

class StadiumEntity : public ZelEntity {
public:
    static constexpr const char* kFlagTexture = "zel_wavingflag.pim";
    static constexpr const char* kFlagDirectory = "\\resources\\General_Textures\\";
    static constexpr const char* kFlagPhysics = "StadiumFlagPhysics.xml";
    static constexpr uint16_t kFlagNodes = 4;
    // A flag's side is its record's second vector's y times this (metres).
    static constexpr float kFlagSizeScale = 22.0f;
    static constexpr float kGust = 0.3f;

    // Builds the flares and the roof flags from the stadium's locators when
    // they exist; adds itself to the scene graph (when there is one).
    StadiumEntity();
    ~StadiumEntity() override;

    int CullTest(ViewPort& viewport, CameraGraphics& camera) override;
    void SubmitRenderInstances() override;
    void UpdateCachedValues() override;

    size_t FlareCount() const { return m_flares.size(); }
    const std::vector<LensFlare*>& Flares() const { return m_flares; }
    size_t FlagCount() const { return m_flags.size(); }
    ClothStreamer& FlagCloth(size_t i) { return *m_flags[i].cloth; }
    const Matrix44& FlagPlace(size_t i) const { return *m_flags[i].place; }
    // Whether the last submission drew the flares and flags.
    bool Shown() const { return m_shown; }

    // The roof flags of a "ROOF_FLAGS" locator's records (position, then a
    // vector whose y sizes the flag); the pole edge of each is pinned.
    void MakeRoofFlags(const Locator& locator);

private:
    struct Flag {
        std::unique_ptr<ClothStreamer> cloth;
        std::unique_ptr<Matrix44> place;
        std::unique_ptr<RenderInstance> instance;
    };

    std::vector<LensFlare*> m_flares;
    std::vector<std::unique_ptr<RenderInstance>> m_instances;
    std::vector<Flag> m_flags;
    bool m_inGraph = false;
    bool m_shown = false;
};
