#pragma once
// Colour and palette utilities: players' skin textures made from a template
// whose palette is shifted to a face's skin tone, the stadium's palette
// colour adjustment through hue, lightness and saturation in 12-bit fixed
// point, and the brightness registry that moves palettes towards target
// palettes (fog and weather).
//
// Fixed point: R, G, B, L and S in 0-4096; H in 4096ths of a degree
// (0 to 0x168000).
#include <cstdint>
#include <vector>

#include "gfx/TexManager.h"

class BitMap;
class Texture;

struct Hsl {
    int32_t h = 0, l = 0, s = 0;
};
Hsl RgbToHsl(uint8_t r, uint8_t g, uint8_t b);
void HslToRgb(int32_t h, int32_t l, int32_t s, uint8_t* r, uint8_t* g, uint8_t* b);

// Applies an adjustment (scales 128 = x 1.0, a brightness offset) to a
// colour table of 1024 bytes (256 RGBA entries) or 512 bytes (256 16-bit
// entries); other sizes are left alone. Channels are clamped to 0-255. The
// two-argument form uses the texture manager's adjustment.
void AdjustClutColours(uint8_t* clut, uint32_t bytes, const TexManager::ColourAdjustment& adjustment);
void AdjustClutColours(uint8_t* clut, uint32_t bytes);

// A sequential reader over a block of target palettes.
struct UpdateLightingInitData {
    uint8_t* base = nullptr;
    uint32_t offset = 0;
    uint32_t size = 0;
    // The next `bytes` of the block, or null when it holds no more.
    uint8_t* Take(uint32_t bytes);
};

// Keeps a palette (RGBA bytes) with half-deltas towards the next palette of
// the target reader (written over the target's bytes); nothing without one.
void RegisterPalette(uint8_t* palette, uint32_t entries, UpdateLightingInitData* target);
// Moves every registered palette to a brightness between its own (0) and
// its target's (1); nothing when the brightness is the current one.
void SetPaletteBrightness(float brightness);
float PaletteBrightness();
int RegisteredPalettes();
void ClearPalettes();

namespace GraphicUtils {
// The skin texture `name`: made from the race's template ("D_B_SKIN.pim" for
// races 2 and 3, else "W_M_SKIN.pim") with its own copy of the template's
// palette, shifted so that entry 151 takes the face's commonest skin colour;
// an existing one is returned as it is unless forced, when its palette is
// shifted again. Null when the template is not loaded.
Texture* CreateSkinTexture(const char* name, BitMap* face, int race, bool force);
}  // namespace GraphicUtils
