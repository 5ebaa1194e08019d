// What the match's player entities share: their description and the kit
// records' name and number templates in each strip's colours.
#include <cstdio>

#include "core/FileSystem.h"
#include "core/Xml.h"
#include "data/MatchData.h"
#include "data/ShirtOptions.h"
#include "gfx/BitMap.h"
#include "platform/Print.h"
#include "scene/PlayerEntity.h"
#include "scene/ShirtText.h"

namespace {

// Two teams with two kits each.
constexpr int32_t kSquadSlots = 4;

struct PlayerResources {
    XmlFile* description = nullptr;
    BitMap* templates[kSquadSlots][PlayerEntity::kShirtTemplates] = {};
};

// The single instance is built on first use and shared by the methods below, so what one call
// loads the later ones see.
PlayerResources& R() {
    static PlayerResources r;
    return r;
}

// A missing file gives null rather than an error. The caller owns the picture.
BitMap* LoadPicture(const char* path) {
    if (!FileSystem::FileExists(path)) return nullptr;
    auto* picture = new BitMap(false);
    picture->InitPim(path);
    return picture;
}

}  // namespace

// The description is read once and kept, while the templates are deleted and rebuilt on each call,
// so a pointer from GetKitTemplate must not be held across a reload. Returns the number of
// templates made.
int32_t PlayerEntity::LoadPlayerResources() {
    PlayerResources& r = R();
    if (r.description == nullptr && FileSystem::FileExists("resources/entity/player.cml")) {
        r.description = new XmlFile;
        r.description->Load(kDescriptionFile);
    }
    for (auto& slot : r.templates)
        for (BitMap*& t : slot) {
            delete t;
            t = nullptr;
        }
    BitMap* name = LoadPicture(kNameTemplateFile);
    BitMap* number = LoadPicture(kNumberTemplateFile);
    int32_t made = 0;
    // The goalkeepers' records first, as the kits are composed.
    for (int32_t slot : {1, 0, 3, 2}) {
        // Slots 0 and 1 are team 0's kits, 2 and 3 are team 1's: slot 3 gives Team(1).kits[1].
        const SingleKitData& strip = gMatchData.Team(slot < 2 ? 0 : 1).kits[slot & 1];
        const std::pair<BitMap*, int> sources[kShirtTemplates] = {
            {name, ShirtOptions::kNameColour}, {number, ShirtOptions::kNumberColour},
            {number, ShirtOptions::kShortsNumberColour}};
        for (int32_t k = 0; k < kShirtTemplates; ++k) {
            // Without its source picture a template stays null and is not counted.
            if (sources[k].first == nullptr) continue;
            r.templates[slot][k] = ShirtText::Recolour(*sources[k].first, ShirtOptions::Colour(strip, sources[k].second));
            made += r.templates[slot][k] != nullptr;
        }
    }
    // Recolour gives each template a bitmap of its own, so the sources can go.
    delete name;
    delete number;
    return made;
}

// The pointers are nulled as well as deleted, so a second call does no harm and a later load
// starts afresh.
void PlayerEntity::FreePlayerResources() {
    PlayerResources& r = R();
    for (auto& slot : r.templates)
        for (BitMap*& t : slot) {
            delete t;
            t = nullptr;
        }
    delete r.description;
    r.description = nullptr;
}

const BitMap* PlayerEntity::GetKitTemplate(int32_t slot, ShirtTemplate which) {
    if (slot < 0 || slot >= kSquadSlots || which < 0 || which >= kShirtTemplates) return nullptr;
    return R().templates[slot][which];
}

const XmlNode* PlayerEntity::GetDescription() {
    const XmlFile* file = R().description;
    return file != nullptr && file->RootNode() != nullptr ? file->RootNode()->SelectSingleNode("ANIM_ENTITY") : nullptr;
}
