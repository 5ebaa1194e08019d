// The players' generic heads: each squad player's head description from his
// likeness, and his face texture composed from the generic heads' pictures.
#include <cstdio>
#include <string>
#include <vector>

#include "data/MatchData.h"
#include "data/StaticTeamData.h"
#include "gfx/BitMap.h"
#include "gfx/TexManager.h"
#include "scene/PlayerEntity.h"

namespace {

// The face textures this match made, removed at its end.
std::vector<std::string> gFaceTextures;

std::string FaceTextureName(int16_t playerId) {
    char name[24];
    std::snprintf(name, sizeof name, "%dg.pim", int(playerId));
    return name;
}

int32_t Modulo(int32_t value, int32_t count) { return count > 0 ? value % count : 0; }

}  // namespace

GenericHeadInfo PlayerEntity::HeadInfoOf(const StaticPlayerData& record) {
    const uint8_t* b = record.likeness.bytes;
    GenericHeadInfo info;
    info.race = (b[1] & 0x0F) < GenericHeadTables::kRaces ? b[1] & 0x0F : kRaceW;
    info.skinTone = (b[1] >> 4) % 3;
    info.headShape = uint8_t(Modulo(b[2], GenericHeadTables::GetNumHeadShapes(info.race)));
    info.hairStyle = uint8_t(Modulo(b[3] & 0x0F, GenericHeadTables::GetNumHairStyles(info.race)));
    info.hairColour = info.facialHairColour = uint8_t((b[3] >> 4) % GenericHeadTables::kHairColoursPerSet);
    info.face = uint8_t(Modulo(b[4] & 0x1F, GenericHeadTables::GetNumFaces(info.race)));
    const int32_t facial = b[5] >> 3 & 7;
    info.facialHair = facial < GenericHeadTables::kFacialHairs ? facial : 0;
    return info;
}

int32_t PlayerEntity::MakeFaceTextures() {
    int32_t made = 0;
    for (int32_t side = 0; side < 2; ++side) {
        const StaticTeamData& squad = gMatchData.Team(side);
        for (const StaticPlayerData& p : squad.players) {
            if (p.playerId < 0) continue;
            const std::string name = FaceTextureName(p.playerId);
            if (TexManager::GetTexId(name.c_str()) >= 0) continue;
            GenericHeadInfo info = HeadInfoOf(p);
            auto* face = new BitMap;
            // A head whose layers are not all on the disc still shows the
            // ones that are; without the template there is no face at all.
            GenericHeadTables::CreatePlayerFace(info, *face);
            if (face->m_texels == nullptr) {
                delete face;
                continue;
            }
            TexManager::AddTex(face, name.c_str(), Texture::kPath3, Texture::kPath3, nullptr, true);
            gFaceTextures.push_back(name);
            ++made;
        }
    }
    return made;
}

void PlayerEntity::FreeFaceTextures() {
    for (const std::string& name : gFaceTextures) {
        const int id = TexManager::GetTexId(name.c_str());
        if (id >= 0) TexManager::RemoveTex(id);
    }
    gFaceTextures.clear();
}

std::string PlayerEntity::GetFaceTexture() const {
    if (m_playerId < 0) return {};
    const std::string name = FaceTextureName(m_playerId);
    return TexManager::GetTexId(name.c_str()) >= 0 ? name : std::string();
}

bool PlayerEntity::GetHeadInfo(GenericHeadInfo* info) const {
    if (m_kitSlot == kOfficialsKitSlot) {
        // An official has no squad record: his head shape and short hair
        // are drawn from his index, worn in the shared face.
        static constexpr uint8_t kOfficialHair[3] = {2, 4, 9};  // brushed back, spiky, shaved
        *info = GenericHeadInfo();
        info->skinTone = 1;
        info->headShape = uint8_t((m_index * 11 + 3) % GenericHeadTables::GetNumHeadShapes(kRaceW));
        info->hairStyle = kOfficialHair[(m_index % 3 + 3) % 3];
        return true;
    }
    if (m_playerId < 0 || m_side < 0 || m_side > 1 || m_kitSlot >= 4) return false;
    for (const StaticPlayerData& p : gMatchData.Team(m_side).players)
        if (p.playerId == m_playerId) {
            *info = HeadInfoOf(p);
            return true;
        }
    return false;
}
