#pragma once
// Team kits composed at run time. A kit part (the shirt-and-shorts texture
// or the sleeve-and-socks texture of one kit) is a layer template's shading
// with the kit's coloured layers laid over it, sponsor logos and the badge
// blended in, reduced to 256 colours by the colour network (NeuQuant.h)
// into an 8-bit picture. The same code measures how much two kits clash on
// the pitch (Kit::KitsDistance), which the match set-up's kit choice reads.
//
// A kit colour block (the stats database's 173-byte kit) holds five groups
// of eight layers {layer id, r, g, b}, stored in the group order 0, 3, 2,
// 1, 4; its byte 172 is the collar type. Groups 0 to 2 are drawn on the
// shirt-and-shorts part (0 shirt, 1 shorts, 2 collar and trim), 3 and 4 on
// the sleeve-and-socks part (3 sleeves, 4 socks).
#include <cstdint>

#include "gfx/FastQuantizer.h"
#include "gfx/LayerTemplate.h"
#include "gfx/NeuQuant.h"

struct SingleKitData;
struct StaticTeamData;

// One layer to lay: design number, layer id and colour; a chain.
struct LayerInfoType {
    int32_t design = 0;
    int32_t layerId = 0;
    uint8_t r = 0, g = 0, b = 0;
    LayerInfoType* next = nullptr;
};

class LayerTexture {
public:
    // Composes the chain's layers over the template's shading. Type 1 adds
    // two mip levels after the top level in the output (W x H x 21 / 16
    // pixels); type 8 fills the CLUT with a grey ramp; every type leaves
    // the composed RGB picture in the output (`output` when given, else
    // its own).
    LayerTexture(const LayerTemplate& templ, const LayerInfoType* layers, int type, uint8_t* output);
    ~LayerTexture();
    LayerTexture(const LayerTexture&) = delete;
    LayerTexture& operator=(const LayerTexture&) = delete;

    uint8_t* m_output = nullptr;  // RGB, or 8-bit indices after quantising
    Rgba32 m_clut[256];
    uint8_t* m_mask = nullptr;
    uint8_t* m_working = nullptr;  // RGB, W x H
    const uint8_t* m_shading = nullptr;
    uint32_t m_pixels = 0;
    uint16_t m_width = 0, m_height = 0;
    bool m_ownsOutput = false;
    bool m_indexed = false;  // the output holds indices into m_clut
};

namespace Kit {

// The colour of one composed layer pixel over shading grey f (0-255).
void ShadeLayerColour(const uint8_t colour[3], int f, uint8_t out[3]);

struct KitPartParams {
    // 0 outfield, 1 goalkeeper, 2 other (officials): which colour-block
    // flags are read, and the sponsor kind ("K" for 0, else "O").
    int partType = 0;
    const StaticTeamData* team = nullptr;  // may be null
    const SingleKitData* firstKit = nullptr;
    const SingleKitData* secondKit = nullptr;
    const LayerTemplate* templ = nullptr;
    int part = 0;  // 0 shirt and shorts, 1 sleeves and socks
    bool keepColours = false;
    int16_t teamId = -1;
    uint16_t kitBits = 0;
    uint8_t genericBadge = 0;
    uint8_t badgeStyle = 0;
    bool number = false;
    uint8_t numberColour[3] = {};
    int gameVersion = 0;
};

// A new layer texture with W x H 8-bit indices and a 256-colour CLUT (or
// the RGB picture when colours are kept); null for a part type outside 0-2
// or without a template or kit.
LayerTexture* CreateKitPart(const KitPartParams& params);

enum KitClashTest { kClashShirts = 0, kClashSocks = 1 };
// The clash of two kits from their composed RGB parts (256 x 256, or 128 x
// 128 at half size): 0 when no colour is shared, higher with more clash.
int KitsDistance(const uint8_t* kitAFirst, const uint8_t* kitASecond, const uint8_t* kitBFirst,
                 const uint8_t* kitBSecond, KitClashTest test, bool halfSize);

// Whether a group-2 layer id may be drawn with the collar type.
bool CollarTypeIsAvailable(unsigned char collarType, unsigned short layerId);

}  // namespace Kit
