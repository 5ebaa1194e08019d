#pragma once
// Layered grass: the pitch's grass drawn as several stacked, offset,
// translucent copies of the pitch mesh, textured in pitch coordinates.
//
// The settings are global values read from "resources/grassconfig.xml" when
// a match is built. A chain built once from the pitch mesh streams every
// strip into vector unit 1 with generated texture coordinates (and
// colours), sending positions straight from the mesh; each frame the draw
// uploads the camera and layer parameters, sets "GrassLayersShader"'s state
// and calls the chain. The grass program (entries 24 and 25 of the unit's
// library, render/MeshPrograms.h) draws each strip once per layer.
//
// The pitch mesh's strips: three UNPACK blocks each (positions V3-16,
// texture coordinates V2-16, colours V4-8; a zero word before a block is
// skipped), its position block unpacking to address 3 and its colour block
// to address 2 of the double buffer (PrepareGrassStrips makes them so): a
// strip of n vertices is then a GIF tag at 0, vertex i's ST, colour and
// position at 1 + 3i, 2 + 3i and 3 + 3i, and the strip's bounding sphere at
// 3n + 1.
#include <cstdint>

#include "render/Renderer.h"

class CameraGraphics;
class XmlNode;
struct Matrix44;

struct GrassSettings {
    bool debugDisable = false;        // "DebugDisableLayeredGrass"
    uint8_t alpha = 20;               // "GrassAlpha"
    int32_t numLayers = 4;            // "NumLayers"
    uint8_t mipmapL = 0;              // "MipmapL"
    float mipmapK = -9.5f;            // "MipmapK"
    float offsetPerLayer[3] = {0.0f, 0.3f, 0.0f};  // "X/Y/ZOffsetPerLayer"
    uint8_t colour[4] = {198, 198, 198, 0};        // "Colour"
    bool useBaseMeshColours = false;  // "UseBaseMeshColours"
    float pitchWidthScale = 70.0f;    // "PitchWidthScale": x units per texture repeat
    float pitchHeightScale = 60.0f;   // "PitchHeightScale": z units per texture repeat
};
GrassSettings& GetGrassSettings();
// Back to the defaults (tests, a new match).
void ResetGrassSettings();

// Reads the settings document; nothing changes when it does not exist.
void LoadGrassConfig(const char* path);
// The children of a parsed document's root.
void ReadGrassConfig(const XmlNode* root);

// The grass of one pitch mesh.
struct GrassChain {
    uint8_t* chain = nullptr;   // owned, 64-byte aligned
    uint32_t vertexTotal = 0;
    uint32_t chainBytes = 0;
    uint32_t strips = 0;
    // Mesh to world: null when the mesh is in world units (the list's own
    // camera block is sent), else the mesh's transform.
    const Matrix44* world = nullptr;
};
void FreeGrassChain(GrassChain& record);

// One strip's blocks: the vertex count (NUM of the first block) and the
// start (the VIF code) of each recognised block; outputs may be null.
// Returns the next strip.
const uint8_t* ParseStripBlocks(int blockCount, const uint8_t* strip, uint32_t* vertices, const uint8_t** positions,
                                const uint8_t** normals, const uint8_t** texCoords, const uint8_t** colours);
// {centre x, y, z, radius} of the strip's V3-16 positions; a radius of
// 10000 or more has bit 0 of its word set.
void ComputeStripBoundingSphere(const uint8_t* strip, int blockCount, float out[4]);

// Re-addresses the blocks of a strip buffer for the grass program: texture
// coordinates to 1, colours to 2, positions to 3, all relative to the
// double buffer. False when a strip is not three known blocks, or a strip
// does not fit the program's buffer.
bool PrepareGrassStrips(uint8_t* strips, uint32_t bytes);

// Builds the chain over a strip buffer (which must outlive it and lie in
// the arena) into the record; an older chain is freed.
void BuildGrassLayerChain(GrassChain& record, const uint8_t* strips, uint32_t bytes);
// Appends this frame's grass: nothing when disabled or suppressed, or when
// "GrassLayersShader" is not loaded.
void DrawGrassLayers(GrassChain& record, DrawList& list, TextureList* textures, const CameraGraphics& camera);

// VU1 addresses of the grass program.
namespace grass_vu {
constexpr uint32_t kCamera = 1;         // 1-12: the mesh's world, screen and clip transforms
constexpr uint32_t kContinuation = 0x0e;
constexpr uint32_t kLayers = 0x1f;      // offsets per layer, layer count
constexpr uint32_t kEye = 0x20;         // camera position, 1 / focal length
constexpr uint32_t kAlpha = 0x21;       // 1e7, 1, alpha / 1e7, alpha
constexpr uint32_t kStartEntry = 24, kStripEntry = 25;
}  // namespace grass_vu
