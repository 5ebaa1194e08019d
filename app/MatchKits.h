#pragma once
// The match's kit textures: the outfield and goalkeeper kits of both teams
// and the officials' kit, each composed on the kit templates into a
// sleeve-and-socks and a shirt-and-shorts picture of 256 colours and
// registered as "_kit%d_shirt.pim" and "_kit%d_socks.pim" by slot (0 home
// outfield, 1 home goalkeeper, 2 away outfield, 3 away goalkeeper, 4 the
// officials). The textures stream on path 3 at 128 x 128: the match's
// permanent room is full and a 256 x 256 picture is larger than half a
// streaming ring.
#include <cstdint>

#include "gfx/Kit.h"

class BitMap;
struct StaticTeamData;
struct SingleKitData;

namespace MatchKits {

constexpr int kSlots = 5;
constexpr int kOfficialsSlot = 4;
constexpr int kTextureSide = 128;

struct SlotKits {
    const StaticTeamData* team = nullptr;  // null for the officials
    const SingleKitData* first = nullptr;
    const SingleKitData* second = nullptr;
    int partType = 0;
};

// Which team and colour blocks a slot is dressed from.
SlotKits KitsOfSlot(int slot, const StaticTeamData& home, const StaticTeamData& away, const SingleKitData& officials);

// An 8-bit side x side bitmap of a quantised part (point samples), its CLUT
// in the chip's storage order.
BitMap* KitBitmap(const LayerTexture& part, int side);

// The commonest colour (0xRRGGBB) of a shirt-and-shorts texture's shirt:
// its top 60 % of rows, as the kit templates lay it out.
uint32_t ShirtColour(const BitMap& shirt);

// Composes every slot's two parts with the templates (the goalkeepers'
// when given, else the outfield ones) and registers the textures; a name
// already registered keeps its texture. The log names each slot's shirt
// colour. Returns the textures registered.
int ComposeKitTextures(const StaticTeamData& home, const StaticTeamData& away, const SingleKitData& officials,
                       const LayerTemplate& shirt, const LayerTemplate& sleeve, const LayerTemplate* keeperShirt,
                       const LayerTemplate* keeperSleeve, int gameVersion);

}  // namespace MatchKits
