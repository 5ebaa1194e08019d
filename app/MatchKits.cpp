#include "app/MatchKits.h"

#include <cstdio>

#include "app/CommandLine.h"
#include "app/Log.h"
#include "data/StaticTeamData.h"
#include "gfx/BitMap.h"
#include "gfx/KitPalette.h"
#include "gfx/TexManager.h"
#include "platform/ByteOrder.h"

// TeamKit order: 0 outfield home, 1 keeper home, 2 outfield away, 3 keeper away.
MatchKits::SlotKits MatchKits::KitsOfSlot(int slot, const StaticTeamData& home, const StaticTeamData& away,
                                          const SingleKitData& officials) {
    SlotKits kits;
    if (slot < 0 || slot >= kOfficialsSlot) {
        kits.first = kits.second = &officials;
        kits.partType = 2;
        return kits;
    }
    const StaticTeamData& team = slot < 2 ? home : away;
    const bool keeper = (slot & 1) != 0;
    kits.team = &team;
    kits.first = &team.kits[keeper ? 1 : 0];
    kits.second = &team.kits[keeper ? 3 : 2];
    kits.partType = keeper ? 1 : 0;
    return kits;
}

BitMap* MatchKits::KitBitmap(const LayerTexture& part, int side) {
    BitMap* bitmap = new BitMap(false);
    bitmap->m_width = bitmap->m_height = static_cast<uint16_t>(side);
    bitmap->m_pixelFormat = kPsmT8;
    bitmap->m_clutFormat = kPsmCt32;
    bitmap->AllocateTextureData();
    bitmap->m_colourCount = 256;
    const int stepX = part.m_width / side > 0 ? part.m_width / side : 1;
    const int stepY = part.m_height / side > 0 ? part.m_height / side : 1;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int sx = x * stepX < part.m_width ? x * stepX : part.m_width - 1;
            const int sy = y * stepY < part.m_height ? y * stepY : part.m_height - 1;
            bitmap->m_texels[y * side + x] = part.m_output[sy * part.m_width + sx];
        }
    uint8_t* clut = reinterpret_cast<uint8_t*>(bitmap->m_clut);
    for (uint32_t i = 0; i < 256; ++i) {
        const Rgba32& c = part.m_clut[i];
        uint8_t* e = clut + 4 * Csm1Index(i);
        e[0] = c.r, e[1] = c.g, e[2] = c.b, e[3] = c.a;
    }
    bitmap->RebuildUploadPackets();
    return bitmap;
}

uint32_t MatchKits::ShirtColour(const BitMap& shirt) {
    const int index = ObtainModa(shirt.m_texels, shirt.m_width, 0, 0, 0, shirt.m_width, shirt.m_height * 6u / 10u);
    if (index < 0 || shirt.m_clut == nullptr) return 0;
    const uint8_t* e = reinterpret_cast<const uint8_t*>(shirt.m_clut) + 4 * index;
    return uint32_t(e[0]) << 16 | uint32_t(e[1]) << 8 | e[2];
}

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
            if (TexManager::GetTexId(name) != -1) continue;
            const LayerTemplate* templ = part == 0 ? &shirt : &sleeve;
            if (keeper && part == 0 && keeperShirt != nullptr) templ = keeperShirt;
            if (keeper && part == 1 && keeperSleeve != nullptr) templ = keeperSleeve;
            Kit::KitPartParams p;
            p.partType = kits.partType;
            p.team = kits.team;
            p.firstKit = kits.first;
            p.secondKit = kits.second;
            p.templ = templ;
            p.part = part;
            p.teamId = kits.team != nullptr ? kits.team->teamId : int16_t(-1);
            p.gameVersion = gameVersion;
            LayerTexture* composed = Kit::CreateKitPart(p);
            if (composed == nullptr) continue;
            BitMap* bitmap = KitBitmap(*composed, kTextureSide);
            if (part == 0) LogPrintf(kLogInfo, "Match: kit %d shirt %06X\n", slot, ShirtColour(*bitmap));
            TexManager::AddTex(bitmap, name, Texture::kPath3, Texture::kPath3, nullptr, true);
            ++registered;
            delete composed;
        }
    }
    return registered;
}
