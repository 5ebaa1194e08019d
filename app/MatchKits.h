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
#include <vector>

#include "gfx/Kit.h"

class BitMap;
struct LayerData;
struct StaticTeamData;
struct SingleKitData;

namespace MatchKits {

// The kit templates on the disc (the goalkeepers' may be missing: the
// outfield ones serve them then).
constexpr const char* kShirtTemplate = "resources/global/kits/SHIRT_SHORTS.lyr2";
constexpr const char* kSleeveTemplate = "resources/global/kits/SLEEVE_SOCKS.lyr2";
constexpr const char* kKeeperShirtTemplate = "resources/global/kits/KEEPER_SHIRT_SHORTS.lyr2";
constexpr const char* kKeeperSleeveTemplate = "resources/global/kits/KEEPER_SLEEVE_SOCKS.lyr2";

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

// One part (0 shirt and shorts, 1 sleeves and socks) of a slot's kits
// composed on the template and reduced to an 8-bit side x side bitmap;
// null when the kit does not compose.
BitMap* ComposeSlotPart(const SlotKits& kits, const LayerTemplate& templ, int part, int gameVersion, int side);

// An 8-bit side x side bitmap of a quantised part (point samples), its CLUT
// in the chip's storage order.
BitMap* KitBitmap(const LayerTexture& part, int side);

// A template's first part composed with every layer in one colour (a
// manager's jacket, shirt and tie or puffer in his team's colour) into an
// 8-bit side x side bitmap; null when it does not compose.
BitMap* ComposeInColour(const LayerTemplate& templ, const uint8_t colour[3], int side);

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

// An 8-bit width x height bitmap of `indices` into a CLUT of 256 colours
// (alpha 128), the CLUT in the chip's storage order.
BitMap* IndexedBitmap(int width, int height, const uint8_t* indices, const Rgba32* clut);

// A bitmap's pixels as RGBA, row by row (8-bit pictures through their CLUT,
// 32-bit ones as they are); empty for any other format or no texels.
std::vector<uint8_t> BitmapRgba(const BitMap& bitmap);
// Reduces an RGBA picture by averaging neighbouring pixel pairs, halving
// the width and then the height until it is `width` x `height` (or as small
// as halving makes it).
void ReduceRgba(std::vector<uint8_t>& rgba, int& w, int& h, int width, int height);

// The 4 x 4 32-bit kit texture of the characters seen from afar: the shirt
// reduced to 2 x 2 in the top left, the skin at (2, 0) and the boots at
// (2, 1) (0xRRGGBB each), the socks' first row reduced to 4 x 2 as row 2
// and row 3 its texels 2 and 3 then its second row's texels 0 and 1. Alpha
// 0x80 everywhere. Null when either picture cannot be read.
BitMap* LowKitBitmap(const BitMap& shirt, const BitMap& socks, uint32_t skin, uint32_t boots);
// Registers "_kit%d_low.pim" for every slot whose shirt and socks are
// registered (skin and boots from "W_M_SKIN.pim" and
// "BOOT_BLACK_VERYLOW.pim" when known, else a plain skin tone and black);
// the number registered.
int MakeLowKitTextures();

// A crowd flag composed on the flag template: the design `design` of the
// template (taken modulo its designs), each of its layer ids in the flag
// record's colour of that id (the first colour for an id the record lacks),
// reduced to 256 colours by the octree quantiser. Null without designs.
BitMap* ComposeFlag(const LayerTemplate& templ, const LayerData& flag, int design);

}  // namespace MatchKits
