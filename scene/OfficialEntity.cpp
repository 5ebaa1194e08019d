/*
 * Gives the officials their match-wide look and their whistle. The collar style, kit colour and
 * description are static and shared by all officials, and the collar must be drawn before an
 * official is made, since the constructor reads it. A frame event on the skeleton counts and
 * sounds a whistle, while a signal puts the whistle meshes in one hand and later takes them off.
 */
#include "scene/OfficialEntity.h"

#include <cstdio>

#include "anim/layer/AnimatedSkeleton.h"
#include "core/FileSystem.h"
#include "core/Xml.h"
#include "gfx/BitMap.h"
#include "gfx/TexManager.h"

OfficialEntity::Kit OfficialEntity::m_eOfficialKit = OfficialEntity::kBlack;

OfficialEntity::OfficialEntity(int32_t index) : PlayerEntity(-1, index) {
    SetOfficialChoice(ms_collarStyle);
    if (GetSkeleton() != nullptr) GetSkeleton()->AddEventHandler(kWhistleEvent, &WhistleHandler, this);
}

OfficialEntity::~OfficialEntity() {
    // The skeleton was given this entity as the handler's user pointer, so the handler is taken
    // off before the entity goes.
    if (GetSkeleton() != nullptr) GetSkeleton()->RemoveEventHandler(kWhistleEvent, &WhistleHandler);
}

void OfficialEntity::WhistleHandler(IAL0_AnimatedSkeleton*, IAL0_FrameCard*, IAL0_EventStruct&, void* user) {
    auto* official = static_cast<OfficialEntity*>(user);
    if (official == nullptr) return;
    // Counted before the sound is called, which therefore finds this whistle in the count, and
    // counted even with no sound set.
    ++official->m_whistles;
    if (ms_whistleSound != nullptr) ms_whistleSound(*official);
}
int32_t OfficialEntity::ms_collarStyle = 0;

namespace {
constexpr const char* kColours[OfficialEntity::kKits] = {"BLACK", "YELLOW", "RED", "GREEN", "VIOLET"};
constexpr const char* kPrefix = "resources/global/Kits/REF_";
XmlFile* gDescription = nullptr;
}  // namespace

void OfficialEntity::LoadOfficialResources(uint32_t random) {
    // The lowest bit decides, 7 giving 1 and 12 giving 0, and each call draws anew.
    ms_collarStyle = int32_t(random & 1);
    if (gDescription != nullptr || !FileSystem::FileExists("resources/entity/official.cml")) return;
    gDescription = new XmlFile;
    gDescription->Load(kDescriptionFile);
}

const XmlNode* OfficialEntity::GetDescription() {
    return gDescription != nullptr && gDescription->RootNode() != nullptr
               ? gDescription->RootNode()->SelectSingleNode("ANIM_ENTITY")
               : nullptr;
}

// Nodes got from GetDescription point into this document and must not be used afterwards.
void OfficialEntity::FreeDescription() {
    delete gDescription;
    gDescription = nullptr;
}

std::string OfficialEntity::KitPicture(Kit kit, bool socks) {
    // The names stand in the order of Kit, so a new colour needs its entry in both.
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
        // A name already registered is skipped, so a later change of m_eOfficialKit doesn't
        // replace its picture.
        if (TexManager::GetTexId(name) >= 0 || !FileSystem::FileExists(picture.c_str())) continue;
        // Registered under the kit's name (loading by path would name the
        // texture after its file, which nobody draws).
        BitMap* bitmap = new BitMap(false);
        bitmap->InitPim(picture.c_str());
        if (TexManager::AddTex(bitmap, name, Texture::kPath3, Texture::kPath3, nullptr, true) >= 0) ++registered;
    }
    return registered;
}

void OfficialEntity::AttachWatch(bool mirror) {
    // The flags and the count change even when the disc has no whistle meshes.
    m_watchAttached = true;
    m_watchMirrored = mirror;
    ++m_watchAttaches;
    InitHandModels();
    // The hand parts: level 0's left 0 and right 3, level 1's left 1 and
    // right 4; a whistle already in the other hand leaves it first.
    const int32_t hand = mirror ? 1 : 0;
    for (int32_t level = 0; level < 2; ++level) {
        // The part is hand x 3 + level: unmirrored, the whistle leaves parts 3 and 4 and goes to 0
        // and 1.
        RemoveMeshFromPart(FindSkeletonPart(level, (1 - hand) * 3 + level), kWhistleMeshes[1 - hand][level]);
        if (FileSystem::FileExists(kWhistleMeshes[hand][level]))
            AddMeshToPart(FindSkeletonPart(level, hand * 3 + level), kWhistleMeshes[hand][level]);
    }
}

void OfficialEntity::DetachWatch() {
    m_watchAttached = false;
    // Both hands are cleared without asking m_watchMirrored, which keeps its last value.
    for (int32_t hand = 0; hand < 2; ++hand)
        for (int32_t level = 0; level < 2; ++level)
            RemoveMeshFromPart(FindSkeletonPart(level, hand * 3 + level), kWhistleMeshes[hand][level]);
}
