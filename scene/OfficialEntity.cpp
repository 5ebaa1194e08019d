#include "scene/OfficialEntity.h"

#include <cstdio>

#include "core/FileSystem.h"
#include "gfx/BitMap.h"
#include "gfx/TexManager.h"

OfficialEntity::Kit OfficialEntity::m_eOfficialKit = OfficialEntity::kBlack;
int32_t OfficialEntity::ms_collarStyle = 0;

namespace {
constexpr const char* kColours[OfficialEntity::kKits] = {"BLACK", "YELLOW", "RED", "GREEN", "VIOLET"};
constexpr const char* kPrefix = "resources/global/Kits/REF_";
}  // namespace

std::string OfficialEntity::KitPicture(Kit kit, bool socks) {
    const char* colour = kColours[kit >= 0 && kit < kKits ? kit : kBlack];
    char name[96];
    std::snprintf(name, sizeof name, socks ? "%sSLEEVE_SOCKS_%s.pim" : "%sSHIRT_SHORTS_%s.pim", kPrefix, colour);
    return name;
}

int32_t OfficialEntity::LoadKitTextures() {
    int32_t registered = 0;
    for (bool socks : {false, true}) {
        char name[32];
        std::snprintf(name, sizeof name, socks ? "_kit%d_socks.pim" : "_kit%d_shirt.pim", int(kOfficialsKitSlot));
        const std::string picture = KitPicture(m_eOfficialKit, socks);
        if (TexManager::GetTexId(name) >= 0 || !FileSystem::FileExists(picture.c_str())) continue;
        // Registered under the kit's name (loading by path would name the
        // texture after its file, which nobody draws).
        BitMap* bitmap = new BitMap(false);
        bitmap->InitPim(picture.c_str());
        if (TexManager::AddTex(bitmap, name, Texture::kPath3, Texture::kPath3, nullptr, true) >= 0) ++registered;
    }
    return registered;
}
