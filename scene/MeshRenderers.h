#pragma once
// The pitch, ground, shadow and goal-net mesh renderers; the cloud, shadow
// and net ones draw as plain mesh renderers (render/Rsm.h) over their
// sub-mesh, keeping the colour block they are given; the rigid meshes make
// them through the factories RegisterSceneMeshRenderers installs.
#include <string>
#include <vector>

#include "render/LayeredGrass.h"
#include "render/Rsm.h"

// The pitch's grass: its texture's level of detail set from the pitch's
// (L and K of PitchManager), the mesh drawn as a plain mesh renderer, then
// its grass layers (render/LayeredGrass.h) over it, from a copy of its strips that the
// grass program reads (the layers' addresses differ from the mesh
// renderer's) through a chain built once.
class PitchGrassRsm : public Rsm {
public:
    PitchGrassRsm(const XmlNode* element, const char* directory, char* meshData, UpdateLightingInitData* colours);
    ~PitchGrassRsm() override;
    void Draw(CameraGraphics& camera, DrawList& list, TextureList* textures, void* data) override;
    const GrassChain& Grass() const { return m_grass; }

private:
    uint8_t* m_strips = nullptr;
    GrassChain m_grass;
};

// The mowing stripes: every vertex's alpha becomes the mean of its red,
// green and blue (a stripe's grey is its strength).
class PitchGrassPatternRsm : public Rsm {
public:
    PitchGrassPatternRsm(const XmlNode* element, const char* directory, char* meshData);
};

// The markings: every vertex's colour becomes plain grey at full alpha
// (0x80808080), keeping bits 8 and 16 of the colour it had.
class PitchMarkingsRsm : public Rsm {
public:
    PitchMarkingsRsm(const XmlNode* element, const char* directory, char* meshData);
};

// What the wear renderer reads of its instance: the mesh's record, then
// the intensity (0-128).
struct PitchWearInstanceData {
    MeshInstanceData mesh;
    int32_t intensity = 128;
};

// The worn turf: keeps every vertex's alpha and, before each draw, sets it
// to (kept alpha x intensity) >> 7 for the instance's intensity (its data a
// PitchWearInstanceData, or full intensity without one).
class PitchWearRsm : public Rsm {
public:
    PitchWearRsm(const XmlNode* element, const char* directory, char* meshData);
    void Draw(CameraGraphics& camera, DrawList& list, TextureList* textures, void* data) override;
    int32_t DrawnIntensity() const { return m_intensity; }

private:
    std::vector<uint8_t> m_alphas;
    int32_t m_intensity = -1;  // the alphas' intensity now
};

// The ground's reflection in the rain: at construction every vertex's red
// is faded with its height (its 16-bit y in file units, a centimetre each):
// h = (|y| x 0.01 + 0.001) / d (d the fade distance plus a random share of
// its random offset, h 1 when d is not above 0), red = ((1 - min) + ((1 -
// max) - (1 - min)) x min(h, 1)) x 128, green and blue the same value with
// their own lowest bits kept. Keeps the shader name its kind was chosen by
// (the mesh's artist label may have replaced the sub-mesh's).
class GroundReflectionRsm : public Rsm {
public:
    static inline float m_refFadeMin = 0.4f, m_refFadeMax = 1.0f;
    static inline float m_refFadeDist = 0.92f, m_refFadeDistRandOff = 0.0f;

    GroundReflectionRsm(const XmlNode* element, const char* directory, char* meshData, const char* shaderName);
    const std::string& KindShader() const { return m_kindShader; }
    // The faded red of a vertex at that height; `random` is below 1000.
    static uint8_t FadedColour(int16_t height, int32_t random);

private:
    std::string m_kindShader;
};

// The ground round the pitch: drawn with its own shader in the rain, when
// its reflection lies under it, and with "GroundForceOpaque"'s state over
// its own texture on any other day (when that shader is loaded).
class GroundRsm : public Rsm {
public:
    static constexpr const char* kOpaqueShader = "GroundForceOpaque";
    static constexpr int32_t kRain = 2;
    GroundRsm(const XmlNode* element, const char* directory, char* meshData, UpdateLightingInitData* colours);
    void Draw(CameraGraphics& camera, DrawList& list, TextureList* textures, void* data) override;
    // The match's resolved weather (0 clear ... 2 rain, 3 snow).
    static void SetWeather(int32_t weather) { ms_weather = weather; }
    // The shader the next draw takes.
    const Shader* DrawnShader() const;

private:
    static inline int32_t ms_weather = 0;
    Shader* m_opaque = nullptr;
};

class CloudShadowRsm : public Rsm {
public:
    CloudShadowRsm(const XmlNode* element, const char* directory, char* meshData, UpdateLightingInitData* colours)
        : Rsm(element, directory, meshData, false, colours) {}
};

class ShadowRsm : public Rsm {
public:
    ShadowRsm(const XmlNode* element, const char* directory, char* meshData, UpdateLightingInitData* colours)
        : Rsm(element, directory, meshData, false, colours) {}
    // The batches the stadium's shadow map is drawn from (scene/stadium/ShadowMap.h).
    const uint8_t* ShadowPackets() const { return m_packets; }
    uint32_t ShadowPacketBytes() const { return PacketBytes(); }
};

class PreLitTexGoalNetRsm : public Rsm {
public:
    PreLitTexGoalNetRsm(const XmlNode* element, const char* directory, char* meshData, UpdateLightingInitData* colours)
        : Rsm(element, directory, meshData, false, colours) {}
    // The batches the goal nets move the vertices of (scene/GoalNetEntity.h).
    uint8_t* NetPackets() const { return m_packets; }
    uint32_t NetPacketBytes() const { return PacketBytes(); }
};
