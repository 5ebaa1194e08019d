#pragma once
// The pitch, ground, shadow and goal-net mesh renderers. Until their own
// drawing lands each (but the pitch's grass) is a plain mesh renderer (render/Rsm.h) over its
// sub-mesh, keeping the colour block it is given; the rigid meshes make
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

// Keeps the shader name its kind was chosen by (the mesh's artist label may
// have replaced the sub-mesh's).
class GroundReflectionRsm : public Rsm {
public:
    GroundReflectionRsm(const XmlNode* element, const char* directory, char* meshData, const char* shaderName)
        : Rsm(element, directory, meshData, false, nullptr), m_kindShader(shaderName ? shaderName : "") {}
    const std::string& KindShader() const { return m_kindShader; }

private:
    std::string m_kindShader;
};

class GroundRsm : public Rsm {
public:
    GroundRsm(const XmlNode* element, const char* directory, char* meshData, UpdateLightingInitData* colours)
        : Rsm(element, directory, meshData, false, colours) {}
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
