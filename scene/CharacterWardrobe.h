#pragma once
// The match's wardrobe: the characters' meshes read from the disc's
// "characters/" folder and their materials, five looks (each side's
// outfield players and goalkeeper, the officials), and once a frame the
// dressing of every shown character and the filing of its models into the
// skinned batches.
//
// The looks wear the match's composed kits, registered before the scene is
// built as "_kit%d_shirt.pim" and "_kit%d_socks.pim" by kit slot (0 home
// outfield, 1 home keeper, 2 away outfield, 3 away keeper, 4 the officials)
// and streamed through path 3 like the stadium's textures: the match's
// permanent texture room is taken. A slot the match composed no kit for
// wears an invented one from the disc (a red home and a blue away kit,
// green and orange keepers, black officials). A player wears his entity's
// kit slot, and on it his own shirt name and numbers (the body's "NAME",
// "NUMBER" and "SHORTS_NUMBER" parts, drawn with the kit's shader). Far
// away a character is drawn in plainer bodies: at level of detail 2 in the
// same materials, at level 3 in the kit's 4 x 4 low texture.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "scene/CharacterModels.h"

class AiAnimEntity;
class CutsceneEntity;
class PlayerEntity;
class HardSkinnedBatch;
class LightSet;
class SoftSkinnedBatch;

class CharacterWardrobe {
public:
    enum Look : int32_t { kHomeOutfield, kAwayOutfield, kHomeKeeper, kAwayKeeper, kOfficial, kLooks };

    // Reads the meshes and obtains the materials' shaders (before the
    // match's shader ids are made). A mesh or texture missing from the disc
    // leaves the wardrobe empty: nobody is dressed, which the log says.
    explicit CharacterWardrobe(const LightSet* lights);
    // Undresses every character (the models hold the meshes), then removes
    // the meshes.
    ~CharacterWardrobe();
    CharacterWardrobe(const CharacterWardrobe&) = delete;
    CharacterWardrobe& operator=(const CharacterWardrobe&) = delete;

    bool IsEmpty() const { return m_empty; }
    const CharacterLook& GetLook(int32_t look) const { return m_looks[look]; }

    // The texture a look's shirt-and-shorts or sleeves-and-socks material
    // takes: the match's kit of its slot when registered, else its invented
    // one.
    static std::string KitTextureName(int32_t look, ModelManager::MaterialType part);

    // The body mesh a look wears: a side whose shirts carry a front number
    // (`ShirtOptions::HasFrontShirtNumber`) wears the build with the front
    // plate.
    static const char* BodyOf(int32_t look);

    // The 4 x 4 kit texture a look's very low body wears ("_kit%d_low.pim"
    // of its slot), "" when the match made none.
    static std::string LowKitTextureName(int32_t look);

    // The look an entity wears; -1 for one that is no player or official.
    static int32_t LookOf(const AiAnimEntity& entity);

    // The frame's filing: the batches are emptied, then every live character
    // with a skeleton and a pose, not hidden, is dressed in its look (again
    // when his look changed), placed and filed. Returns the characters
    // filed on screen.
    int32_t FileCharacters(HardSkinnedBatch& hard, SoftSkinnedBatch& soft);
    // Players and officials filed standing in the stadium's shadow (lit
    // below full light by its map), summed over the frames.
    uint64_t ShadedFilings() const { return m_shaded; }
    // Heads drawn on their head parts (head shape and hair), summed over
    // the frames.
    uint64_t PartHeadFilings() const { return m_partHeads; }

private:
    // A player's look: his kit's, with his shirt name and numbers, in his
    // modular body when its meshes are all on the disc.
    CharacterLook PlayerLook(PlayerEntity& player, int32_t look);
    // Gives the look the entity's chosen meshes of every level, each read
    // into its manager once a match; false (the look left in its box body)
    // when one is not on the disc, which the log says once.
    bool AddModularBody(const PlayerEntity& player, CharacterLook& look);
    // A cut-scene person's look: his outfit's meshes in his clothes'
    // textures (the officials' kit standing in for one not loaded), his
    // head (a team's manager in his own head texture, "_manager%d_head.pim"
    // by team, composed once a match from his pictures) on the body's
    // skeleton, or a generic head on its part (given in `parts`).
    CharacterLook CutsceneLook(CutsceneEntity& person, std::vector<PartMeshes>* parts);
    // Reads a body mesh into its manager once a match; false when it is
    // not on the disc (logged once for all).
    bool ReadBodyMesh(const std::string& path);
    // Gives a cut-scene person's look its modular body at levels 0 and 1:
    // his clothes (disc paths, read), the player meshes among his outfit
    // in the level's form, the neck, hands and bare legs under them, the
    // level's shadow and his head built on the body's skeleton (`head`:
    // resource names with their kind's suffix); false (the clothes drawn
    // alone) when a body mesh is not on the disc.
    bool AddCutsceneBody(const CutsceneEntity& person, const std::vector<std::string>& clothes,
                         const std::vector<std::string>& head, CharacterLook& look);
    // The meshes on the entity's skeleton parts at levels 0 and 1, each read
    // into its manager once a match (a keeper's hands gloved).
    std::vector<PartMeshes> PartMeshesOf(AiAnimEntity& entity);

    CharacterLook m_looks[kLooks];
    const LightSet* m_lights;
    bool m_empty = true;
    uint64_t m_shaded = 0;
    uint64_t m_partHeads = 0;
    // The part and body meshes read this match (heads, hair, hands,
    // whistles, the modular bodies), and the cut-scene people's clothes.
    std::set<std::string> m_partMeshes;
    // The clothes' meshes and textures found missing (logged once each).
    std::set<std::string> m_missingClothes;
    // Body meshes found missing from the disc.
    std::set<std::string> m_missingMeshes;
    uint64_t m_modularDressings = 0;
public:
    // Characters dressed in their modular bodies, summed over the match.
    uint64_t ModularDressings() const { return m_modularDressings; }
};
