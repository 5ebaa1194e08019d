/*
 * Composes the kit pictures of a match from layer templates and team records, and registers them
 * with TexManager under names made from the slot number. ComposeKitTextures picks the records with
 * KitsOfSlot, has each shirt and socks part drawn, and copies the result into an 8-bit bitmap.
 * MakeLowKitTextures then shrinks those registered pictures into one tiny 4 x 4 texture per slot,
 * so it has to run after them. ComposeFlag and ComposeInColour build single bitmaps and leave
 * registering them to the caller.
 */
#include "app/MatchKits.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/CommandLine.h"
#include "app/Log.h"
#include "data/StaticTeamData.h"
#include "data/StatsRecords.h"
#include "gfx/BitMap.h"
#include "gfx/FastQuantizer.h"
#include "gfx/KitPalette.h"
#include "gfx/TexManager.h"
#include "platform/ByteOrder.h"

namespace {
// A 256-colour CLUT into an 8-bit bitmap in the chip's storage order.
void FillClut(BitMap& bitmap, const Rgba32* colours) {
    // Reads 256 colours, so a shorter table must be padded by the caller. BitmapRgba looks entries
    // up through the same Csm1Index, and the two must stay in step.
    uint8_t* clut = reinterpret_cast<uint8_t*>(bitmap.m_clut);
    for (uint32_t i = 0; i < 256; ++i) {
        const Rgba32& c = colours[i];
        uint8_t* e = clut + 4 * Csm1Index(i);
        e[0] = c.r, e[1] = c.g, e[2] = c.b, e[3] = c.a;
    }
}
}  // namespace

// TeamKit order: 0 outfield home, 1 keeper home, 2 outfield away, 3 keeper away.
MatchKits::SlotKits MatchKits::KitsOfSlot(int slot, const StaticTeamData& home, const StaticTeamData& away,
                                          const SingleKitData& officials) {
    SlotKits kits;
    // A slot outside the four team slots gets the officials' record for both kits and no team;
    // ComposeSlotPart turns the missing team into team id -1.
    if (slot < 0 || slot >= kOfficialsSlot) {
        kits.first = kits.second = &officials;
        kits.partType = 2;
        return kits;
    }
    // Slots 0 and 1 are the home side, and odd slots are keepers. Slot 3 thus takes the away team
    // with kits[1] as first and kits[3] as second; slot 2 takes the away team with kits[0] and
    // kits[2].
    const StaticTeamData& team = slot < 2 ? home : away;
    const bool keeper = (slot & 1) != 0;
    kits.team = &team;
    kits.first = &team.kits[keeper ? 1 : 0];
    kits.second = &team.kits[keeper ? 3 : 2];
    kits.partType = keeper ? 1 : 0;
    return kits;
}

// Copies a composed part into a new square bitmap, which the caller owns. Texels are picked, not
// blended, because they are palette indices and the mean of two indices is not a colour between
// them. `side` must be above zero.
BitMap* MatchKits::KitBitmap(const LayerTexture& part, int side) {
    BitMap* bitmap = new BitMap(false);
    bitmap->m_width = bitmap->m_height = static_cast<uint16_t>(side);
    bitmap->m_pixelFormat = kPsmT8;
    bitmap->m_clutFormat = kPsmCt32;
    bitmap->AllocateTextureData();
    bitmap->m_colourCount = 256;
    // Whole-number steps, at least 1: a part 256 wide with side 128 steps by 2, so x = 127 reads
    // column 254. A part 64 wide steps by 1, and the clamp below repeats column 63 for x from 64
    // on.
    const int stepX = part.m_width / side > 0 ? part.m_width / side : 1;
    const int stepY = part.m_height / side > 0 ? part.m_height / side : 1;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int sx = x * stepX < part.m_width ? x * stepX : part.m_width - 1;
            const int sy = y * stepY < part.m_height ? y * stepY : part.m_height - 1;
            bitmap->m_texels[y * side + x] = part.m_output[sy * part.m_width + sx];
        }
    FillClut(*bitmap, part.m_clut);
    // Comes after the texels and the CLUT are filled in, so that the packets are built from the
    // finished picture.
    bitmap->RebuildUploadPackets();
    return bitmap;
}

// Copies both inputs, so the caller may free them afterwards. `indices` must hold width x height
// bytes and `clut` 256 colours.
BitMap* MatchKits::IndexedBitmap(int width, int height, const uint8_t* indices, const Rgba32* clut) {
    BitMap* bitmap = new BitMap(false);
    bitmap->m_width = static_cast<uint16_t>(width);
    bitmap->m_height = static_cast<uint16_t>(height);
    bitmap->m_pixelFormat = kPsmT8;
    bitmap->m_clutFormat = kPsmCt32;
    bitmap->AllocateTextureData();
    bitmap->m_colourCount = 256;
    std::memcpy(bitmap->m_texels, indices, size_t(width) * height);
    FillClut(*bitmap, clut);
    bitmap->RebuildUploadPackets();
    return bitmap;
}

// Expands a bitmap to four bytes per pixel, with alpha as stored. An empty result means there are
// no pixels or the format is neither 32-bit nor 8-bit with a 32-bit CLUT; callers test for it
// before indexing.
std::vector<uint8_t> MatchKits::BitmapRgba(const BitMap& bitmap) {
    std::vector<uint8_t> rgba;
    const size_t pixels = size_t(bitmap.m_width) * bitmap.m_height;
    if (bitmap.m_texels == nullptr || pixels == 0) return rgba;
    if (bitmap.m_pixelFormat == kPsmCt32) {
        rgba.assign(bitmap.m_texels, bitmap.m_texels + 4 * pixels);
    } else if (bitmap.m_pixelFormat == kPsmT8 && bitmap.m_clut != nullptr && bitmap.m_clutFormat == kPsmCt32) {
        rgba.resize(4 * pixels);
        const uint8_t* clut = reinterpret_cast<const uint8_t*>(bitmap.m_clut);
        for (size_t i = 0; i < pixels; ++i) std::memcpy(&rgba[4 * i], clut + 4 * Csm1Index(bitmap.m_texels[i]), 4);
    }
    return rgba;
}

// Halves the width, then the height, until each is no larger than its target, and updates w and h
// to match. Each step averages neighbouring pairs, rounding up: 10 and 13 give 12. An odd last
// column or row is dropped, so a size can end below the target: 3 with target 2 becomes 1.
void MatchKits::ReduceRgba(std::vector<uint8_t>& rgba, int& w, int& h, int width, int height) {
    while (w > width && w > 1) {
        const int half = w / 2;
        std::vector<uint8_t> out(size_t(half) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < half; ++x)
                for (int k = 0; k < 4; ++k)
                    out[(size_t(y) * half + x) * 4 + k] = uint8_t((rgba[(size_t(y) * w + 2 * x) * 4 + k] +
                                                                  rgba[(size_t(y) * w + 2 * x + 1) * 4 + k] + 1) / 2);
        rgba.swap(out);
        w = half;
    }
    while (h > height && h > 1) {
        const int half = h / 2;
        std::vector<uint8_t> out(size_t(w) * half * 4);
        for (int y = 0; y < half; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 4; ++k)
                    out[(size_t(y) * w + x) * 4 + k] = uint8_t((rgba[(size_t(2 * y) * w + x) * 4 + k] +
                                                               rgba[(size_t(2 * y + 1) * w + x) * 4 + k] + 1) / 2);
        rgba.swap(out);
        h = half;
    }
}

BitMap* MatchKits::LowKitBitmap(const BitMap& shirt, const BitMap& socks, uint32_t skin, uint32_t boots) {
    std::vector<uint8_t> top = BitmapRgba(shirt), legs = BitmapRgba(socks);
    // Checked before the bitmap is allocated, so the null return leaves nothing to free.
    if (top.empty() || legs.empty()) return nullptr;
    int w = shirt.m_width, h = shirt.m_height;
    ReduceRgba(top, w, h, 2, 2);
    int sw = socks.m_width, sh = socks.m_height;
    ReduceRgba(legs, sw, sh, 4, 2);
    BitMap* bitmap = new BitMap(false);
    bitmap->m_width = bitmap->m_height = 4;
    bitmap->m_pixelFormat = kPsmCt32;
    bitmap->m_clutFormat = kNoClut;
    bitmap->AllocateTextureData();
    uint8_t* t = bitmap->m_texels;
    // 4 x 4 texels of 4 bytes. Texels (3,0) and (3,1) are not written below and stay black.
    std::memset(t, 0, 64);
    auto put = [&](int x, int y, const uint8_t* rgb) { std::memcpy(t + (y * 4 + x) * 4, rgb, 3); };
    // Clamps to the last column and row, because ReduceRgba may return fewer texels than were
    // asked for.
    auto texel = [](const std::vector<uint8_t>& p, int pw, int ph, int x, int y) {
        x = x < pw ? x : pw - 1;
        y = y < ph ? y : ph - 1;
        return &p[(size_t(y) * pw + x) * 4];
    };
    // The shirt fills the top left 2 x 2, with skin and boots beside it in column 2; the two lower
    // rows come from the socks.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) put(x, y, texel(top, w, h, x, y));
    // Colours arrive as 0xRRGGBB and are stored red first: 0xD8A888 becomes D8, A8, 88.
    const uint8_t skinRgb[3] = {uint8_t(skin >> 16), uint8_t(skin >> 8), uint8_t(skin)};
    const uint8_t bootRgb[3] = {uint8_t(boots >> 16), uint8_t(boots >> 8), uint8_t(boots)};
    put(2, 0, skinRgb);
    put(2, 1, bootRgb);
    for (int x = 0; x < 4; ++x) put(x, 2, texel(legs, sw, sh, x, 0));
    put(0, 3, texel(legs, sw, sh, 2, 0));
    put(1, 3, texel(legs, sw, sh, 3, 0));
    put(2, 3, texel(legs, sw, sh, 0, 1));
    put(3, 3, texel(legs, sw, sh, 1, 1));
    // `put` copies only three bytes, so alpha is set here for all 16 texels; 0x80 is full opacity
    // on the graphics chip.
    for (int i = 0; i < 16; ++i) t[4 * i + 3] = 0x80;
    bitmap->RebuildUploadPackets();
    return bitmap;
}

namespace {
// The first texel of a registered picture reduced to 1 x 1, else `fallback`.
uint32_t PlainColourOf(const char* name, uint32_t fallback, bool whole) {
    const Texture* texture = TexManager::GetPotentiallyNullNamedTexture(name);
    if (texture == nullptr || texture->Bitmap() == nullptr) return fallback;
    std::vector<uint8_t> rgba = MatchKits::BitmapRgba(*texture->Bitmap());
    if (rgba.empty()) return fallback;
    int w = texture->Bitmap()->m_width, h = texture->Bitmap()->m_height;
    // With `whole` the picture is averaged down to one texel; without it the top left texel is
    // taken as it stands.
    if (whole) MatchKits::ReduceRgba(rgba, w, h, 1, 1);
    return uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
}
}  // namespace

// Returns how many low textures were newly registered. A slot is passed over when its shirt or
// socks are absent or have no bitmap, or when its low texture already exists, so a repeated call
// adds no duplicates.
int MatchKits::MakeLowKitTextures() {
    // A light skin tone and black boots where the disc has no skin or
    // very-low boot picture.
    const uint32_t skin = PlainColourOf("W_M_SKIN.pim", 0xD8A888, true);
    const uint32_t boots = PlainColourOf("BOOT_BLACK_VERYLOW.pim", 0x101010, false);
    int registered = 0;
    for (int slot = 0; slot < kSlots; ++slot) {
        char shirtName[32], socksName[32], lowName[32];
        std::snprintf(shirtName, sizeof shirtName, "_kit%d_shirt.pim", slot);
        std::snprintf(socksName, sizeof socksName, "_kit%d_socks.pim", slot);
        std::snprintf(lowName, sizeof lowName, "_kit%d_low.pim", slot);
        const Texture* shirt = TexManager::GetPotentiallyNullNamedTexture(shirtName);
        const Texture* socks = TexManager::GetPotentiallyNullNamedTexture(socksName);
        if (shirt == nullptr || socks == nullptr || shirt->Bitmap() == nullptr || socks->Bitmap() == nullptr ||
            TexManager::GetTexId(lowName) != -1)
            continue;
        BitMap* low = LowKitBitmap(*shirt->Bitmap(), *socks->Bitmap(), skin, boots);
        if (low == nullptr) continue;
        TexManager::AddTex(low, lowName, Texture::kPath3, Texture::kPath3, nullptr, true);
        ++registered;
    }
    return registered;
}

// Draws a flag in the team's colours and reduces it to a 256-colour bitmap that the caller owns.
// Null comes back only for a template without designs, which would otherwise divide by zero in the
// next step.
BitMap* MatchKits::ComposeFlag(const LayerTemplate& templ, const LayerData& flag, int design) {
    if (templ.designs == 0) return nullptr;
    // Wraps the design into range: with 5 designs, 7 becomes 2. The unsigned cast keeps a negative
    // number from giving a negative index.
    design = int(uint32_t(design) % templ.designs);
    LayerInfoType chain[8];
    // Capped at the size of `chain`; layers past the eighth are left out.
    const int ids = std::min(NumberIdsInTemplate(templ, design), 8);
    int used = 0;
    for (int id = 0; id < ids; ++id) {
        // The record's colour whose code is this layer id.
        const RawColour* colour = &flag.colours[0];
        for (const RawColour& c : flag.colours)
            if (c.code == id) {
                colour = &c;
                break;
            }
        LayerInfoType& l = chain[used];
        l.design = design;
        l.layerId = id;
        l.r = colour->r, l.g = colour->g, l.b = colour->b;
        l.next = nullptr;
        // The links point into the local array, so `chain` has to live as long as the composing
        // that walks it.
        if (used > 0) chain[used - 1].next = &l;
        ++used;
    }
    LayerTexture composed(templ, used > 0 ? chain : nullptr, 0, nullptr);
    const int pixels = int(templ.Pixels());
    CFastQuantizer quantizer(256, 8);
    quantizer.ProcessImage(composed.m_output, templ.width, templ.height);
    Rgba32 clut[256] = {};
    quantizer.GetColorTable(clut);
    std::vector<uint8_t> indices(size_t(pixels), 0);
    // Maps onto the table fetched just above, so the image must have been processed and the
    // colours counted first.
    quantizer.ReduceColours(composed.m_output, pixels, indices.data(), quantizer.GetColorCount());
    // Overwrites whatever alpha the quantizer gave, making each entry fully opaque.
    for (Rgba32& c : clut) c.a = 0x80;
    return IndexedBitmap(templ.width, templ.height, indices.data(), clut);
}

// The shirt's main colour as 0xRRGGBB, taken from the index ObtainModa finds in the upper six
// tenths of the picture: 76 rows of 128. The 0 returned without an index or CLUT reads the same as
// black.
uint32_t MatchKits::ShirtColour(const BitMap& shirt) {
    const int index = ObtainModa(shirt.m_texels, shirt.m_width, 0, 0, 0, shirt.m_width, shirt.m_height * 6u / 10u);
    if (index < 0 || shirt.m_clut == nullptr) return 0;
    const uint8_t* e = reinterpret_cast<const uint8_t*>(shirt.m_clut) + 4 * index;
    return uint32_t(e[0]) << 16 | uint32_t(e[1]) << 8 | e[2];
}

BitMap* MatchKits::ComposeSlotPart(const SlotKits& kits, const LayerTemplate& templ, int part, int gameVersion,
                                   int side) {
    Kit::KitPartParams p;
    p.partType = kits.partType;
    p.team = kits.team;
    p.firstKit = kits.first;
    p.secondKit = kits.second;
    p.templ = &templ;
    p.part = part;
    p.teamId = kits.team != nullptr ? kits.team->teamId : int16_t(-1);
    p.gameVersion = gameVersion;
    LayerTexture* composed = Kit::CreateKitPart(p);
    if (composed == nullptr) return nullptr;
    BitMap* bitmap = KitBitmap(*composed, side);
    // KitBitmap has copied the texels and the CLUT, so the composed part can go; only the bitmap
    // passes to the caller.
    delete composed;
    return bitmap;
}

// Draws part 0 of a template in one flat colour by giving each colour of a temporary kit the same
// value. It uses the officials' part type, which KitsOfSlot also pairs with having no team.
BitMap* MatchKits::ComposeInColour(const LayerTemplate& templ, const uint8_t colour[3], int side) {
    SingleKitData kit;
    // The local kit is passed by pointer, so it must stay in scope while the part is composed and
    // copied.
    for (RawColour& c : kit.colours) c = RawColour{0, colour[0], colour[1], colour[2]};
    Kit::KitPartParams p;
    p.partType = 2;
    p.firstKit = p.secondKit = &kit;
    p.templ = &templ;
    p.part = 0;
    LayerTexture* composed = Kit::CreateKitPart(p);
    if (composed == nullptr) return nullptr;
    BitMap* bitmap = KitBitmap(*composed, side);
    delete composed;
    return bitmap;
}

// Returns the number of textures newly registered, which is lower when some names were taken
// already; a low count alone does not mean failure.
int MatchKits::ComposeKitTextures(const StaticTeamData& home, const StaticTeamData& away,
                                  const SingleKitData& officials, const LayerTemplate& shirt,
                                  const LayerTemplate& sleeve, const LayerTemplate* keeperShirt,
                                  const LayerTemplate* keeperSleeve, int gameVersion) {
    int registered = 0;
    // The goalkeepers' records first, as the players' kit records are filled.
    static const int kOrder[kSlots] = {1, 0, 3, 2, 4};
    for (int slot : kOrder) {
        const SlotKits kits = KitsOfSlot(slot, home, away, officials);
        const bool keeper = slot == 1 || slot == 3;
        for (int part = 0; part < 2; ++part) {
            char name[32];
            std::snprintf(name, sizeof name, part == 0 ? "_kit%d_shirt.pim" : "_kit%d_socks.pim", slot);
            // Tested before composing, so a picture already registered under the name is kept and
            // no work is spent on it.
            if (TexManager::GetTexId(name) != -1) continue;
            // Part 0 is the shirt and part 1 the socks, which are drawn from the sleeve template.
            // Keepers use their own templates where given and otherwise share the outfield ones.
            const LayerTemplate* templ = part == 0 ? &shirt : &sleeve;
            if (keeper && part == 0 && keeperShirt != nullptr) templ = keeperShirt;
            if (keeper && part == 1 && keeperSleeve != nullptr) templ = keeperSleeve;
            BitMap* bitmap = ComposeSlotPart(kits, *templ, part, gameVersion, kTextureSide);
            // A part that can't be composed is left unregistered and the loop goes on;
            // MakeLowKitTextures then skips that slot.
            if (bitmap == nullptr) continue;
            if (part == 0) LogPrintf(kLogInfo, "Match: kit %d shirt %06X\n", slot, ShirtColour(*bitmap));
            TexManager::AddTex(bitmap, name, Texture::kPath3, Texture::kPath3, nullptr, true);
            ++registered;
        }
    }
    return registered;
}
