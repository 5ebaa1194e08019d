#include "scene/PlayerEntity.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "anim/layer/AnimatedSkeleton.h"
#include "anim/motion/MotionDatabase.h"
#include "core/CrashScreen.h"
#include "data/ShirtOptions.h"
#include "data/MatchData.h"
#include "gfx/BitMap.h"
#include "gfx/KitPalette.h"
#include "gfx/TexManager.h"
#include "platform/Print.h"
#include "scene/OfficialEntity.h"
#include "scene/stadium/DynamicPitchSkidManager.h"
#include "scene/ShirtText.h"
#include "scene/character/CutsceneEntity.h"

namespace {

// The pool: one 64-byte aligned block of kPoolSize entities.
constexpr size_t kAlign = 64;
constexpr size_t kStride = (sizeof(PlayerEntity) + kAlign - 1) / kAlign * kAlign;
uint8_t* gPool = nullptr;
bool gPoolUsed[PlayerEntity::kPoolSize] = {};
int32_t gPoolInUse = 0;

const StaticPlayerData* FindRecord(int32_t side, int16_t playerId, int* slot) {
    if (side < 0 || side > 1 || playerId < 0) return nullptr;
    const StaticTeamData& squad = gMatchData.Team(side);
    for (int i = 0; i < kNumSquadSlots; ++i)
        if (squad.players[i].playerId == playerId) {
            *slot = i;
            return &squad.players[i];
        }
    return nullptr;
}

// The kit's shirt colour: the commonest of the shirt's rows (the top 60 %
// of the shirt-and-shorts picture); black without the texture.
uint32_t ShirtColourOfSlot(int32_t slot) {
    char name[32];
    std::snprintf(name, sizeof name, "_kit%d_shirt.pim", int(slot));
    const Texture* texture = TexManager::GetPotentiallyNullNamedTexture(name);
    const BitMap* shirt = texture != nullptr ? texture->Bitmap() : nullptr;
    if (shirt == nullptr || shirt->m_texels == nullptr || shirt->m_clut == nullptr || shirt->m_pixelFormat != kPsmT8)
        return 0;
    const int index = ObtainModa(shirt->m_texels, shirt->m_width, 0, 0, 0, shirt->m_width, shirt->m_height * 6u / 10u);
    if (index < 0) return 0;
    const uint8_t* e = reinterpret_cast<const uint8_t*>(shirt->m_clut) + 4 * index;
    return uint32_t(e[0]) << 16 | uint32_t(e[1]) << 8 | e[2];
}

// White on a dark shirt, black on a light one.
uint32_t TextColourOn(uint32_t shirt) {
    const int luma = (int(shirt >> 16 & 0xFF) * 299 + int(shirt >> 8 & 0xFF) * 587 + int(shirt & 0xFF) * 114) / 1000;
    return luma < 128 ? 0xFFFFFF : 0x101010;
}

std::string Register(BitMap* bitmap, const char* format, int32_t side, int16_t playerId) {
    if (bitmap == nullptr) return {};
    char name[40];
    std::snprintf(name, sizeof name, format, int(side), int(playerId));
    const int old = TexManager::GetTexId(name);
    if (old >= 0) TexManager::RemoveTex(old);
    TexManager::AddTex(bitmap, name, Texture::kPath3, Texture::kPath3, nullptr, true);
    return name;
}

}  // namespace

void* PlayerEntity::operator new(size_t bytes) {
    if (bytes > kStride) FatalErrorf("Scene: a player entity of %zu bytes does not fit the pool", bytes);
    if (gPool == nullptr) {
        gPool = static_cast<uint8_t*>(std::aligned_alloc(kAlign, kStride * kPoolSize));
        if (gPool == nullptr) FatalErrorf("Scene: no memory for the player entities' pool");
    }
    int32_t free = 0;
    while (free < kPoolSize && gPoolUsed[free]) ++free;
    if (free == kPoolSize) {
        FatalErrorf("Scene: all %d player entities are in use", int(kPoolSize));
        std::abort();
    }
    gPoolUsed[free] = true;
    ++gPoolInUse;
    return gPool + size_t(free) * kStride;
}

void PlayerEntity::operator delete(void* p) {
    if (p == nullptr || gPool == nullptr) return;
    const size_t at = size_t(static_cast<uint8_t*>(p) - gPool) / kStride;
    if (at >= size_t(kPoolSize) || !gPoolUsed[at]) return;
    gPoolUsed[at] = false;
    if (--gPoolInUse == 0) {
        std::free(gPool);
        gPool = nullptr;
    }
}

int32_t PlayerEntity::PoolInUse() { return gPoolInUse; }
bool PlayerEntity::PoolAllocated() { return gPool != nullptr; }

PlayerEntity::PlayerEntity(int32_t side, int32_t index)
    : AiAnimEntity(gMotionSkeleton, side < 0 ? OfficialEntity::GetDescription() : GetDescription()),
      m_side(side),
      m_index(index),
      m_kitSlot(side < 0 ? kOfficialsKitSlot : side > 1 ? -1 : 2 * side + (index == 0 ? 1 : 0)) {
    // A player's slides mark the pitch (officials, side -1, do not slide).
    if (side >= 0 && GetSkeleton() != nullptr) DynamicPitchSkidManager::RegisterSkidHandlers(*GetSkeleton(), this);
    m_choice.keeper = IsKeeper();
    m_choice.official = side < 0;
    ChooseMeshes();
}

PlayerEntity::~PlayerEntity() {
    RemoveShirtTextures();
    CutsceneEntity::ForgetReadyEntity(this);
}

void PlayerEntity::SetIndex(int32_t index) {
    m_index = index;
    if ((index == 0) != IsKeeper()) SetKeeper(index == 0);
}

void PlayerEntity::SetPlayer(int16_t playerId) {
    if (playerId == m_playerId) return;
    RemoveShirtTextures();
    m_playerId = playerId;
    Choose();
}

void PlayerEntity::Choose() {
    int slot = -1;
    const StaticPlayerData* record = FindRecord(m_side, m_playerId, &slot);
    const StaticTeamData* team = m_side >= 0 && m_side <= 1 ? &gMatchData.Team(m_side) : nullptr;
    PlayerModel::Choice& c = m_choice;
    c.keeper = IsKeeper();
    c.captain = team != nullptr && record != nullptr && team->captain == slot;
    if (record != nullptr) {
        // The appearance bits the record keeps: sleeves 0 short, 1 long, 2
        // as the match; looks bits 0-1 sock height, bit 2 shirt out, bits
        // 3-4 the name's place; the boot colour from the likeness.
        c.longSleeves = LongSleevesFor(record->sleeves & 3);
        c.sockHeight = (record->looks & 3) % 3;
        c.shirtOut = (record->looks & 4) != 0;
        c.namePosition = (record->looks >> 3 & 3) % 3;
        c.collarStyle = record->likeness.bytes[5] % PlayerModel::kCollarStyles;
        // One outfield player in ten wears a sweat band, drawn from his id
        // so that a replay or a restart dresses him alike.
        c.sweatBand = !c.keeper && (uint32_t(m_playerId) * 2654435761u >> 16) % 10 == 0;
    }
    ChooseMeshes();
}

void PlayerEntity::ChooseMeshes() {
    for (int level = 0; level < PlayerModel::kLevels; ++level) {
        std::vector<std::string> meshes = PlayerModel::Meshes(m_choice, level);
        if (meshes == m_meshes[level]) continue;
        m_meshes[level] = std::move(meshes);
        ++m_meshChanges;
    }
}

void PlayerEntity::SetOfficialChoice(int32_t collarStyle) {
    m_choice = PlayerModel::Choice{};
    m_choice.official = true;
    m_choice.collarStyle = collarStyle;
    m_choice.sockHeight = 1;
    ChooseMeshes();
}

bool PlayerEntity::LongSleevesFor(int32_t choice) {
    return choice == 2 ? gMatchData.settings.sleeves != 0 : choice == 1;
}

void PlayerEntity::SetKeeper(bool keeper) {
    if (m_side < 0 || m_side > 1 || keeper == IsKeeper()) return;
    m_kitSlot = 2 * m_side + (keeper ? 1 : 0);
    m_choice.keeper = keeper;
    // A keeper never wears the sweat band; an outfield player leaving goal
    // does not take one up.
    if (keeper) m_choice.sweatBand = false;
    ChooseMeshes();
    // The name and numbers take the new kit's colours when the wardrobe
    // dresses him in it (his old models still hold the old textures).
    m_texturesMade = false;
}

std::string PlayerEntity::GetNameText() const {
    int slot = -1;
    if (FindRecord(m_side, m_playerId, &slot) == nullptr) return {};
    const ShirtText::Name name = ShirtText::NameOf(gMatchData.Team(m_side), slot);
    std::string out;
    for (char16_t c : name.text) out.push_back(c < 128 ? char(c) : '?');
    return out;
}

void PlayerEntity::MakeShirtTextures() {
    if (m_texturesMade || m_side < 0) return;
    int slot = -1;
    const StaticPlayerData* record = FindRecord(m_side, m_playerId, &slot);
    if (record == nullptr) return;
    m_texturesMade = true;
    TakeShirtNamesFromOthers();
    const uint32_t shirt = ShirtColourOfSlot(m_kitSlot);
    // The strip's own name and number colours (its outfield or goalkeeper
    // kit); white or black on the shirt for a slot outside the squads'.
    const SingleKitData* strip = m_kitSlot >= 0 && m_kitSlot < 4
                                     ? &gMatchData.Team(m_kitSlot < 2 ? 0 : 1).kits[m_kitSlot & 1]
                                     : nullptr;
    const uint32_t text = strip != nullptr ? ShirtOptions::Colour(*strip, ShirtOptions::kNameColour) : TextColourOn(shirt);
    const uint32_t number = strip != nullptr ? ShirtOptions::Colour(*strip, ShirtOptions::kNumberColour) : text;
    const uint32_t shorts =
        strip != nullptr ? ShirtOptions::Colour(*strip, ShirtOptions::kShortsNumberColour) : text;
    // The kit record's templates give each texture its size and colour.
    struct Plate {
        int width, height;
        uint32_t colour;
    };
    auto plate = [&](ShirtTemplate which, int width, int height, uint32_t colour) {
        const BitMap* t = GetKitTemplate(m_kitSlot, which);
        return t != nullptr ? Plate{t->m_width, t->m_height, ShirtText::TemplateColour(*t)} : Plate{width, height, colour};
    };
    const Plate namePlate = plate(kNameTemplate, ShirtText::kNameWidth, ShirtText::kNameHeight, text);
    const Plate numberPlate = plate(kNumberTemplate, ShirtText::kNumberWidth, ShirtText::kNumberHeight, number);
    const Plate shortsPlate = plate(kShortsNumberTemplate, ShirtText::kNumberWidth, ShirtText::kNumberHeight, shorts);
    static const ShirtText::Measure kFonts;
    const ShirtText::Name name = ShirtText::NameOf(gMatchData.Team(m_side), slot);
    const ShirtText::Fitted fitted = ShirtText::Fit(name, namePlate.width, kFonts);
    m_nameTexture = Register(ShirtText::DrawText(fitted.text, fitted.slot, fitted.spacing, namePlate.width,
                                                 namePlate.height, shirt, namePlate.colour),
                             "_name%d%d.pim", m_side, m_playerId);
    m_numberTexture = Register(
        ShirtText::DrawNumber(record->shirtNumber, numberPlate.width, numberPlate.height, shirt, numberPlate.colour),
        "_number%d%d.pim", m_side, m_playerId);
    m_shortsNumberTexture = Register(
        ShirtText::DrawNumber(record->shirtNumber, shortsPlate.width, shortsPlate.height, shirt, shortsPlate.colour),
        "_shortsno%d%d.pim", m_side, m_playerId);
}

void PlayerEntity::TakeShirtNamesFromOthers() {
    // The names are the player's, not the entity's: an entity left over from
    // a line-up change (freed, or kept for a player who came back on another)
    // may still hold them. Registering them again below deletes its
    // textures, so its models let go first and it no longer owns the names.
    for (AiAnimEntity* e = AiAnimEntity::First(); e != nullptr; e = e->Next()) {
        auto* other = dynamic_cast<PlayerEntity*>(e);
        if (other == nullptr || other == this || other->m_side != m_side || other->m_playerId != m_playerId) continue;
        if (!other->m_texturesMade && other->m_nameTexture.empty() && other->m_numberTexture.empty() &&
            other->m_shortsNumberTexture.empty())
            continue;
        other->Dress(nullptr);
        for (std::string* name : {&other->m_nameTexture, &other->m_numberTexture, &other->m_shortsNumberTexture})
            name->clear();
        other->m_texturesMade = false;
    }
}

void PlayerEntity::RemoveShirtTextures() {
    // His models draw with these textures: they go with them, and the
    // wardrobe dresses him again (a new player on an entity whose body
    // choice stays the same would otherwise keep drawing the deleted ones).
    if (!m_nameTexture.empty() || !m_numberTexture.empty() || !m_shortsNumberTexture.empty()) Dress(nullptr);
    for (std::string* name : {&m_nameTexture, &m_numberTexture, &m_shortsNumberTexture}) {
        if (!name->empty()) {
            const int id = TexManager::GetTexId(name->c_str());
            if (id >= 0) TexManager::RemoveTex(id);
        }
        name->clear();
    }
    m_texturesMade = false;
}

void PlayerEntity::ResetCaptain(int32_t side) {
    if (side < 0 || side > 1) return;
    const StaticTeamData& squad = gMatchData.Team(side);
    const int16_t captain = squad.captain < kNumSquadSlots ? squad.players[squad.captain].playerId : int16_t(-1);
    ResetCaptain(side, captain);
}

void PlayerEntity::ResetCaptain(int32_t side, int16_t captainId) {
    for (AiAnimEntity* e = AiAnimEntity::First(); e != nullptr; e = e->Next()) {
        auto* player = dynamic_cast<PlayerEntity*>(e);
        if (player == nullptr || player->m_side != side) continue;
        const bool captain = captainId >= 0 && player->m_playerId == captainId;
        if (captain == player->m_choice.captain) continue;
        player->m_choice.captain = captain;
        player->ChooseMeshes();
    }
    platform::Printf("Scene: side %d captain armband to player %d\n", int(side), int(captainId));
}

void PlayerEntity::RequestSub(int32_t side, int16_t playerId, bool keeper, int32_t index) {
    if (side < 0 || side > 1 || playerId < 0) return;
    for (const CutsceneEntity::Ready& r : CutsceneEntity::ReadyList())
        if (r.entity->m_side == side && r.entity->m_playerId == playerId) return;
    if (CutsceneEntity::IsSubstituteQueued(side, playerId)) return;
    // Built through the cut-scenes' load queue, behind the resources queued
    // before it, for the substitution's cut-scene and the team.
    const int32_t type = CutsceneEntity::GetSubEntityTypeFromPlayerAndTeamAndOnOrOff(side, index, 0);
    CutsceneEntity::QueueLoadRequest(new CutsceneLoadRequest(playerId, side, 0, type, keeper));
}

PlayerEntity* PlayerEntity::TakeSubstitute(int32_t side, int16_t playerId) {
    return CutsceneEntity::TakeSubstitute(side, playerId);
}

void PlayerEntity::ClearSubstitutes() { CutsceneEntity::ClearSubstitutes(); }
