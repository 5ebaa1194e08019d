/*
 * Dresses the match's characters: it loads the shared meshes, builds one look per kind of kit, and
 * each frame files everybody's models into the skinned batches. The constructor needs the fixed
 * files on the disc, or the wardrobe stays empty and nothing is drawn. FileCharacters() then
 * drives the rest: it copies a shared look, makes it personal for a player or a cut-scene person,
 * builds the models, and does so again when a key shows that the choice of meshes changed. Extra
 * meshes are read when first needed and recorded in m_partMeshes, from which the destructor
 * removes them.
 */
#include "scene/CharacterWardrobe.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/CrashScreen.h"
#include "core/FileSystem.h"
#include "data/MatchData.h"
#include "data/ShirtOptions.h"
#include "gfx/BitMap.h"
#include "gfx/TexManager.h"
#include "platform/Print.h"
#include "render/Shader.h"
#include "render/ShaderManager.h"
#include "render/ShaderPass.h"
#include "render/ShadowMap2D.h"
#include "render/SkinnedBatches.h"
#include "scene/AiAnimEntity.h"
#include "scene/PlayerEntity.h"
#include "scene/PlayerModel.h"
#include "scene/character/CutsceneEntity.h"

namespace {

constexpr const char* kFolder = "characters";
constexpr const char* kPlayerBody = "characters/PLAYER_BODY.hsm2";
constexpr const char* kKeeperBody = "characters/KEEPER_BODY.hsm2";
constexpr const char* kOfficialBody = "characters/OFFICIAL_BODY.hsm2";
// The builds of a side whose shirts carry a front number.
constexpr const char* kPlayerBodyFront = "characters/PLAYER_BODY_FN.hsm2";
constexpr const char* kKeeperBodyFront = "characters/KEEPER_BODY_FN.hsm2";
constexpr const char* kShadowMesh = "characters/PLAYER_SHADOW.hsm2";
constexpr const char* kHead = "characters/PLAYER_HEAD.ssm";
// The far levels' bodies, everybody's: level 2 plainer boxes in the kit,
// level 3 the plainest in the kit's low texture.
constexpr const char* kLowBody = "characters/PLAYER_LOW.hsm2";
constexpr const char* kVeryLowBody = "characters/PLAYER_VERYLOW.hsm2";
// This list drives three things: the check that the files exist, the reading in the constructor
// and the removal in the destructor. A body that a look names from these constants must be in it.
constexpr const char* kHardMeshes[] = {kPlayerBody,  kKeeperBody, kOfficialBody,    kShadowMesh,
                                       kLowBody,     kVeryLowBody, kPlayerBodyFront, kKeeperBodyFront};
// The kit materials' shader: texture-parameterised, the texture streamed.
constexpr const char* kKitShader = "PlayerKit";
constexpr const char* kShadowShader = "PlayerShadow";

using namespace ModelManager;

// One row per look, indexed by the look's number, so the rows must keep the order of the look
// constants. The kit slot numbers run differently: the second row, the away outfield players, has
// slot 2.
struct LookTextures {
    const char* body;
    int32_t kitSlot;  // the match's kit textures "_kit%d_shirt.pim" and "_kit%d_socks.pim"
    const char* shirt;  // the invented kit worn when the match composed none
    const char* socks;
    std::vector<std::pair<MaterialType, const char*>> textures;  // beside the kit
};

// Every look's face, hair, skin and boots, then its kit (the keepers' gloves).
const LookTextures kLookTextures[CharacterWardrobe::kLooks] = {
    {kPlayerBody, 0, "home_kit.pim", "home_socks.pim", {}},
    {kPlayerBody, 2, "away_kit.pim", "away_socks.pim", {}},
    {kKeeperBody, 1, "keeper_home_kit.pim", "keeper_socks.pim", {{kGlove, "gloves.pim"}}},
    {kKeeperBody, 3, "keeper_away_kit.pim", "keeper_socks.pim", {{kGlove, "gloves.pim"}}},
    {kOfficialBody, 4, "official_shirt.pim", "official_socks.pim", {}},
};
// These files are required: if one is missing, nobody is dressed. The part textures below are
// optional and tested one by one.
const std::pair<MaterialType, const char*> kCommonTextures[] = {
    {kFace, "face.pim"}, {kHair, "hair.pim"}, {kSkin, "skin.pim"}, {kBoot, "boots.pim"}};
// What the part meshes wear beside them, each where the disc has it: the
// teeth, the whistle and watch, everybody's eyes (a player's own colour
// replaces them).
const std::pair<MaterialType, const char*> kPartTextures[] = {
    {kTeeth, "TEETH.pim"}, {kWatch, "WATCH.pim"}, {kEye, "EYE_BROWN.pim"}};
// The alpha hair's shader: the kit's, blended by the picture's alpha.
constexpr const char* kHairShader = "PlayerHair";

std::string InFolder(const char* file) { return std::string(kFolder) + "/" + file; }

// A team's manager's or assistant's own head texture, composed once a
// match.
std::string HeadTextureOf(const char* role, int32_t team) {
    // The longest name made here, "_assistant1_head.pim", is 20 characters and fits with its
    // terminator. The destructor builds the same names to find the textures again.
    char name[32];
    std::snprintf(name, sizeof name, "_%s%d_head.pim", role, int(team));
    return name;
}

// Stops at the first file not found and names it in `missing`, which is left alone on success. The
// invented kits are checked too, because they may have to stand in for a composed one.
bool AllOnDisc(std::string* missing) {
    std::vector<std::string> paths(std::begin(kHardMeshes), std::end(kHardMeshes));
    paths.emplace_back(kHead);
    for (const auto& look : kLookTextures) {
        paths.push_back(InFolder(look.shirt));
        paths.push_back(InFolder(look.socks));
        for (const auto& [type, file] : look.textures) paths.push_back(InFolder(file));
    }
    for (const auto& [type, file] : kCommonTextures) paths.push_back(InFolder(file));
    for (const std::string& path : paths)
        if (!FileSystem::FileExists(path.c_str())) {
            *missing = path;
            return false;
        }
    return true;
}

// Reads a mesh whole into its manager under the match's load type; the
// mesh owns the bytes.
bool IsSoftMesh(const std::string& path) { return path.size() > 4 && path.compare(path.size() - 4, 4, ".ssm") == 0; }

// A mesh that does not read ends the program, so CutsceneLook() and ReadBodyMesh(), which can do
// without a mesh, test that the file exists first.
template <class Manager>
void ReadMesh(const char* path) {
    int size = 0;
    void* data = LoadFile_func(nullptr, path, &size);
    if (data == nullptr) FatalErrorf("Scene: the character mesh %s does not read", path);
    // The load type is a setting of the manager, so the former one is put back for whatever loads
    // next.
    const FileSystem::LoadType previous = Manager::UseLoadType(FileSystem::LOAD_TYPE_4);
    // The final argument gives the bytes to the mesh, which is why they are not freed here.
    Manager::ConstructMesh(data, SkinnedMeshBaseName(path).c_str(), size, true);
    Manager::UseLoadType(previous);
}

CharacterMaterial Material(MaterialType type, const char* file, const char* shaderName = kKitShader) {
    // The picture is a parameter of the shader, so the material's texture is the one found on the
    // first pass, or null when there is no such pass.
    Shader* shader = ShaderManager::ObtainShader(shaderName, kFolder, {file}, 0);
    const ShaderPass* pass = shader->PassAt(0);
    return CharacterMaterial{type, shader, pass != nullptr ? pass->texture : nullptr};
}

// Replaces the material of the type (or adds it).
void SetLookMaterial(CharacterLook& look, const CharacterMaterial& material) {
    // Replacing in place keeps one entry per type, so later searches by type find the new
    // material.
    for (CharacterMaterial& m : look.materials)
        if (m.type == material.type) {
            m = material;
            return;
        }
    look.materials.push_back(material);
}

// A player's eye colour: the light-skinned races' any of the five, the
// others' brown or dark brown, drawn from his player id.
int32_t EyeColourOf(const GenericHeadInfo& info, int32_t playerId) {
    // The product wraps at 32 bits and its upper half is kept, which scatters neighbouring ids and
    // gives a player the same eyes each time. Id 1 gives 40503: colour 3 of five, or dark brown
    // for the others, being odd. Id 2 gives 15470: colour 0, or brown.
    const uint32_t n = uint32_t(playerId) * 2654435761u >> 16;
    if (info.race == kRaceW || info.race == kRaceM || info.race == kRaceSA)
        return int32_t(n % GenericHeadTables::kEyeColours);
    return n % 2 == 0 ? GenericHeadTables::kEyeBrown : GenericHeadTables::kEyeDarkBrown;
}

}  // namespace

// Prefers the texture the match composed, such as "_kit2_shirt.pim" for slot 2, and otherwise
// names the look's picture on the disc. Any part other than kShirtShorts is treated as the socks.
std::string CharacterWardrobe::KitTextureName(int32_t look, MaterialType part) {
    char name[32];
    std::snprintf(name, sizeof name, part == kShirtShorts ? "_kit%d_shirt.pim" : "_kit%d_socks.pim",
                  int(kLookTextures[look].kitSlot));
    if (TexManager::GetTexId(name) >= 0) return name;
    return part == kShirtShorts ? kLookTextures[look].shirt : kLookTextures[look].socks;
}

const char* CharacterWardrobe::BodyOf(int32_t look) {
    const char* body = kLookTextures[look].body;
    // The officials belong to neither team, so they have no shirt option to look up.
    if (look == kOfficial) return body;
    const int side = look == kHomeOutfield || look == kHomeKeeper ? 0 : 1;
    // Asked while the constructor builds the looks, so the match data must hold both teams by
    // then.
    if (!ShirtOptions::HasFrontShirtNumber(gMatchData.Team(side).teamId)) return body;
    // This compares pointers, not text. It works because the table's rows store kKeeperBody
    // itself; a row spelling out the same path might not match.
    return body == kKeeperBody ? kKeeperBodyFront : kPlayerBodyFront;
}

// No picture on the disc stands in for this one. Without the match's texture the constructor
// leaves the very low body out, and level 3 draws a nearer level's body.
std::string CharacterWardrobe::LowKitTextureName(int32_t look) {
    char name[32];
    std::snprintf(name, sizeof name, "_kit%d_low.pim", int(kLookTextures[look].kitSlot));
    return TexManager::GetTexId(name) >= 0 ? name : "";
}

CharacterWardrobe::CharacterWardrobe(const LightSet* lights) : m_lights(lights) {
    std::string missing;
    // Returning here leaves m_empty set, so FileCharacters() files nothing and the destructor has
    // no meshes to remove.
    if (!AllOnDisc(&missing)) {
        platform::Printf("Scene: characters undressed: %s is not on the disc\n", missing.c_str());
        return;
    }
    for (const char* path : kHardMeshes) ReadMesh<HardSkinnedManager>(path);
    ReadMesh<SoftSkinnedManager>(kHead);
    Shader* shadow = ShaderManager::ResolveShaderRef(kShadowShader);
    // Made once and copied into each look, so all of them share the same shaders and textures for
    // face, hair, skin and boots.
    std::vector<CharacterMaterial> common;
    for (const auto& [type, file] : kCommonTextures) common.push_back(Material(type, file));
    for (int32_t i = 0; i < kLooks; ++i) {
        CharacterLook& look = m_looks[i];
        look.body = BodyOf(i);
        look.shadow = kShadowMesh;
        look.head = kHead;
        look.shadowShader = shadow;
        look.materials = common;
        // The kit differs from look to look; its kShirtShorts entry also supplies the shader that
        // name, numbers and cut-scene clothes use later.
        for (MaterialType part : {kShirtShorts, kSleeveSocks})
            look.materials.push_back(Material(part, KitTextureName(i, part).c_str()));
        for (const auto& [type, file] : kLookTextures[i].textures) look.materials.push_back(Material(type, file));
        for (const auto& [type, file] : kPartTextures)
            if (FileSystem::FileExists(InFolder(file).c_str())) look.materials.push_back(Material(type, file));
        look.lowBody = kLowBody;
        // The very low body only over the match's low kit texture.
        const std::string low = LowKitTextureName(i);
        // Mesh and material are set together, since the very low body is drawn only when both are
        // there.
        if (!low.empty()) {
            look.veryLowBody = kVeryLowBody;
            look.veryLowMaterials.push_back(Material(kShirtShorts, low.c_str()));
        }
    }
    // Set last, once the meshes are read and every look is complete.
    m_empty = false;
}

CharacterWardrobe::~CharacterWardrobe() {
    // Everybody is undressed before any mesh is removed, because the models they wear were built
    // on these meshes.
    for (AiAnimEntity* e = AiAnimEntity::First(); e != nullptr; e = e->Next()) e->Dress(nullptr);
    for (CutsceneEntity* e : CutsceneEntity::Entities()) e->Dress(nullptr);
    for (const char* role : {"manager", "assistant"})
        for (int32_t team : {0, 1}) {
            // Looked up by name, so it does not matter which heads were composed; a negative id
            // means there is none.
            const int id = TexManager::GetTexId(HeadTextureOf(role, team).c_str());
            if (id >= 0) TexManager::RemoveTex(id);
        }
    if (m_empty) return;
    for (const char* path : kHardMeshes) HardSkinnedManager::RemoveMesh(SkinnedMeshBaseName(path).c_str());
    SoftSkinnedManager::RemoveMesh(SkinnedMeshBaseName(kHead).c_str());
    // Holds the paths read after construction by PartMeshesOf(), CutsceneLook() and
    // ReadBodyMesh(). The extension tells which manager has the mesh.
    for (const std::string& path : m_partMeshes) {
        if (IsSoftMesh(path)) SoftSkinnedManager::RemoveMesh(SkinnedMeshBaseName(path.c_str()).c_str());
        else HardSkinnedManager::RemoveMesh(SkinnedMeshBaseName(path.c_str()).c_str());
    }
}

// Lists the meshes on the entity's skeleton parts and reads those not yet loaded. Only levels 0
// and 1 are gathered, so at level 2 a box-bodied character falls back to the box head.
std::vector<PartMeshes> CharacterWardrobe::PartMeshesOf(AiAnimEntity& entity) {
    std::vector<PartMeshes> parts;
    const auto* player = dynamic_cast<const PlayerEntity*>(&entity);
    const bool keeper = player != nullptr && player->IsKeeper();
    for (int32_t level = 0; level < 2 && level < entity.GetLodCount(); ++level)
        for (SkeletonPart* part : entity.GetLodLevel(level).parts) {
            if (part->meshes.empty()) continue;
            // For a keeper, parts other than the head are marked gloved, which makes their skin
            // material take the gloves' texture.
            PartMeshes p{part, level, part->id == AnimEntity::kHeadPart,
                         keeper && part->id != AnimEntity::kHeadPart, {}};
            for (const std::string& path : part->meshes) {
                // insert() reports true only for a new path, so a mesh shared by several
                // characters is read once.
                if (m_partMeshes.insert(path).second) {
                    if (IsSoftMesh(path)) ReadMesh<SoftSkinnedManager>(path.c_str());
                    else ReadMesh<HardSkinnedManager>(path.c_str());
                }
                p.meshes.push_back(path);
            }
            parts.push_back(std::move(p));
        }
    return parts;
}

// Gives -1 for an entity that is not a player and for a slot outside the table, and
// FileCharacters() skips both. Slot 1, for example, is the home keeper.
int32_t CharacterWardrobe::LookOf(const AiAnimEntity& entity) {
    const auto* player = dynamic_cast<const PlayerEntity*>(&entity);
    if (player == nullptr) return -1;
    static const int32_t kLookOfSlot[PlayerEntity::kKitSlots] = {kHomeOutfield, kHomeKeeper, kAwayOutfield,
                                                                  kAwayKeeper, kOfficial};
    const int32_t slot = player->GetKitSlot();
    return slot >= 0 && slot < PlayerEntity::kKitSlots ? kLookOfSlot[slot] : -1;
}

// All or nothing: the meshes of all levels are read before the look is touched. If one is missing
// the look stays as it was and the box bodies are drawn; meshes already read stay recorded for the
// destructor.
bool CharacterWardrobe::AddModularBody(const PlayerEntity& player, CharacterLook& look) {
    for (int32_t level = 0; level < PlayerModel::kLevels; ++level)
        for (const std::string& path : player.GetMeshes(level))
            if (!ReadBodyMesh(path)) return false;
    for (int32_t level = 0; level < PlayerModel::kLevels; ++level) look.levelMeshes[level] = player.GetMeshes(level);
    // The bare hands of the detailed level are drawn in the gloves'
    // material: an outfield player's gloves are his skin.
    bool gloves = false;
    for (const CharacterMaterial& m : look.materials) gloves |= m.type == kGlove;
    // A keeper's look already has gloves and keeps them.
    if (!gloves)
        for (const CharacterMaterial& m : look.materials)
            if (m.type == kSkin) {
                // The new entry may move the vector's storage and end the validity of the loop's
                // iterators, so the break has to follow at once.
                look.materials.push_back(CharacterMaterial{kGlove, m.shader, m.texture});
                break;
            }
    // Counts only the dressings that got a modular body.
    ++m_modularDressings;
    return true;
}

// Works on a copy, so one player's face, name and numbers do not reach the others in the same
// look.
CharacterLook CharacterWardrobe::PlayerLook(PlayerEntity& player, int32_t look) {
    CharacterLook dressed = m_looks[look];
    // The result is not needed: on false the copy still names the box bodies.
    AddModularBody(player, dressed);
    // Must come before the name and number textures are looked up below.
    player.MakeShirtTextures();
    // The decals take the kit's shader with the player's own textures.
    Shader* shader = nullptr;
    for (const CharacterMaterial& m : dressed.materials)
        if (m.type == kShirtShorts) shader = m.shader;
    const std::pair<MaterialType, const std::string*> decals[] = {{kName, &player.GetNameTexture()},
                                                                   {kNumber, &player.GetNumberTexture()},
                                                                   {kShortsNumber, &player.GetShortsNumberTexture()}};
    for (const auto& [type, name] : decals) {
        // A decal without a name or a loaded texture is left out, and the shirt is then drawn
        // without it.
        Texture* texture = name->empty() ? nullptr : TexManager::GetPotentiallyNullNamedTexture(name->c_str());
        if (texture != nullptr && shader != nullptr) dressed.materials.push_back(CharacterMaterial{type, shader, texture});
    }
    // His own face, composed from his generic head; without it the head
    // keeps everybody's face.
    const std::string face = player.GetFaceTexture();
    Texture* faceTexture = face.empty() ? nullptr : TexManager::GetPotentiallyNullNamedTexture(face.c_str());
    // Only the texture changes; the shader stays the one the face material was made with.
    for (CharacterMaterial& m : dressed.materials)
        if (m.type == kFace && faceTexture != nullptr) m.texture = faceTexture;
    // His eyes in his colour and his style's alpha hair in his hair's.
    GenericHeadInfo info;
    // Without head info he keeps the shared eyes and hair. With it, each picture is still replaced
    // only when its file is on the disc.
    if (player.GetHeadInfo(&info)) {
        const char* eyes = GenericHeadTables::GetEyeTextureFilename(EyeColourOf(info, player.GetPlayerId()));
        if (eyes != nullptr && FileSystem::FileExists(InFolder(eyes).c_str())) SetLookMaterial(dressed, Material(kEye, eyes));
        char alpha[32];
        if (GenericHeadTables::GetAlphaHairTexFilename(info, alpha, sizeof alpha) &&
            FileSystem::FileExists(InFolder(alpha).c_str()))
            SetLookMaterial(dressed, Material(kHair, alpha, kHairShader));
    }
    return dressed;
}

// Starts from the officials' look and lays the person's own textures and meshes over it. Whatever
// cannot be found keeps the officials' material or is left off, so a person with some clothes
// missing can still be drawn. Head part meshes go out through `parts`, which must not be null.
CharacterLook CharacterWardrobe::CutsceneLook(CutsceneEntity& person, std::vector<PartMeshes>* parts) {
    CharacterLook look = m_looks[kOfficial];
    const int32_t type = person.GetType();
    // A manager's or assistant's own head texture, composed once a match
    // from his pictures.
    const std::string headName = person.GetHeadTexture();
    const bool manager = type == CutsceneEntity::kManager0 || type == CutsceneEntity::kManager1;
    const bool assistant = type == CutsceneEntity::kAssistant0 || type == CutsceneEntity::kAssistant1;
    // Composed only when no texture of that name exists, so dressing the person again finds the
    // first one.
    if ((manager || assistant) && !headName.empty() &&
        TexManager::GetPotentiallyNullNamedTexture(headName.c_str()) == nullptr) {
        // A manager's type serves directly as his number, while an assistant's is 2 higher: type 3
        // is assistant 1.
        const ManagerAppearance appearance = manager ? CutsceneEntity::ManagerAppearanceOf(type)
                                                     : CutsceneEntity::AssistantAppearanceOf(type - 2);
        auto* head = new BitMap;
        if (GenericHeadTables::GenerateManagerHeadTexture(appearance, *head) && head->m_texels != nullptr) {
            // On success the bitmap is handed to the texture manager and the wardrobe's destructor
            // removes it by name; on failure it is deleted here.
            TexManager::AddTex(head, headName.c_str(), Texture::kPath3, Texture::kPath3, nullptr, true);
            platform::Printf("Scene: %s %d's head composed from head %d, %d x %d\n", manager ? "manager" : "assistant",
                             int(manager ? type : type - 2), int(appearance.head) + 1, int(head->m_width),
                             int(head->m_height));
        } else {
            delete head;
        }
    }
    // The clothes' textures are the match's (composed tops, loaded and
    // aliased pictures): drawn through the kit's shader.
    Shader* kitShader = nullptr;
    for (const CharacterMaterial& m : look.materials)
        if (m.type == kShirtShorts) kitShader = m.shader;
    // Returns whether the texture was found, which tells the clothing loop below if the officials'
    // kit has to stand in.
    auto wear = [&](MaterialType type, const std::string& texture) {
        Texture* t = texture.empty() ? nullptr : TexManager::GetPotentiallyNullNamedTexture(texture.c_str());
        if (t != nullptr && kitShader != nullptr) SetLookMaterial(look, CharacterMaterial{type, kitShader, t});
        return t != nullptr;
    };
    CharacterMaterial officialKit;
    for (const CharacterMaterial& m : look.materials)
        if (m.type == kShirtShorts) officialKit = m;
    for (const CutsceneEntity::Clothing& c : person.GetClothes()) {
        if (wear(MaterialType(c.type), c.texture)) continue;
        // The set limits the message to once per texture, although people are dressed again when
        // their parts change.
        if (m_missingClothes.insert(c.texture).second)
            platform::Printf("Scene: a cut-scene person's %s is not loaded: the officials' kit stands in\n",
                             c.texture.c_str());
        // A missing top needs no replacement, since the look already has a kShirtShorts material.
        if (c.type != kShirtShorts && officialKit.shader != nullptr)
            SetLookMaterial(look, CharacterMaterial{MaterialType(c.type), officialKit.shader, officialKit.texture});
    }
    // If his head texture is not loaded the call changes nothing and the shared face stays.
    wear(kFace, person.GetHeadTexture());
    // No box body: the outfit's soft meshes on the disc are the clothes,
    // worn over the players' modular body where the disc has it.
    look.body = nullptr;
    look.lowBody = nullptr;
    look.veryLowBody = nullptr;
    std::vector<std::string> clothes;
    for (const std::string& path : person.GetMeshes()) {
        // Hard meshes are passed over here; AddCutsceneBody() reads them as part of the modular
        // body.
        if (!IsSoftMesh(path)) continue;
        if (!FileSystem::FileExists(path.c_str())) {
            if (m_missingClothes.insert(path).second)
                platform::Printf("Scene: the cut-scene clothes %s are not on the disc: left off\n", path.c_str());
            continue;
        }
        // Checked against the same set as the part meshes, so a garment worn by several people is
        // read once.
        if (m_partMeshes.insert(path).second) ReadMesh<SoftSkinnedManager>(path.c_str());
        clothes.push_back(path);
    }
    // A head built on the body's skeleton is drawn with the clothes.
    std::vector<std::string> bodyHead;
    if (!person.IsHeadOnPart()) {
        // Clearing the box head keeps a second head from being drawn over the one built on the
        // body's skeleton.
        look.head = nullptr;
        // These are mesh names without an extension, kept only if the manager knows them. The
        // extension is added because later code sorts soft from hard by it.
        for (const std::string& mesh : person.GetHeadMeshes())
            if (SoftSkinnedManager::ReferenceMesh(mesh.c_str()) != nullptr) bodyHead.push_back(mesh + ".ssm");
        // The glasses are a hard mesh on the head.
        for (const std::string& mesh : person.GetHeadHardMeshes())
            if (HardSkinnedManager::ReferenceMesh(mesh.c_str()) != nullptr) bodyHead.push_back(mesh + ".hsm2");
    }
    // Without the modular body only soft meshes can be worn, because the clothes' model is soft:
    // the hard glasses are left off.
    if (!AddCutsceneBody(person, clothes, bodyHead, look)) {
        for (const std::string& path : clothes) look.clothes.push_back(SkinnedMeshBaseName(path.c_str()));
        for (const std::string& mesh : bodyHead)
            if (IsSoftMesh(mesh)) look.clothes.push_back(SkinnedMeshBaseName(mesh.c_str()));
    }
    if (person.IsHeadOnPart()) {
        // The generic head on its part; the box head stands in at the
        // levels without it.
        for (int32_t level = 0; level < person.GetLodCount() && level < 2; ++level)
            for (SkeletonPart* part : person.GetLodLevel(level).parts)
                if (!part->meshes.empty()) parts->push_back(PartMeshes{part, level, part->id == AnimEntity::kHeadPart, false, part->meshes});
    }
    return look;
}

// Each path is either already read, known to be missing or new. Remembering the missing ones saves
// asking the disc again each time somebody is dressed.
bool CharacterWardrobe::ReadBodyMesh(const std::string& path) {
    if (m_partMeshes.count(path) != 0) return true;
    if (m_missingMeshes.count(path) != 0) return false;
    if (!FileSystem::FileExists(path.c_str())) {
        // Only the first missing mesh is reported, since one is enough to bring in the box bodies.
        if (m_missingMeshes.empty())
            platform::Printf("Scene: body mesh %s is not on the disc: the box bodies stand in\n", path.c_str());
        m_missingMeshes.insert(path);
        return false;
    }
    if (IsSoftMesh(path)) ReadMesh<SoftSkinnedManager>(path.c_str());
    else ReadMesh<HardSkinnedManager>(path.c_str());
    // Recorded after the read, so that later calls return at once and the destructor removes the
    // mesh.
    m_partMeshes.insert(path);
    return true;
}

// Puts the modular body together under a person's clothes for levels 0 and 1. The lists are built
// aside and moved into the look only when every mesh has been read, so on false its levels are
// untouched and the caller can fall back to the clothes alone.
bool CharacterWardrobe::AddCutsceneBody(const CutsceneEntity& person, const std::vector<std::string>& clothes,
                                        const std::vector<std::string>& head, CharacterLook& look) {
    std::vector<std::string> levels[2];
    for (int32_t level = 0; level < 2; ++level) {
        // The clothes have one form; the player meshes among them (arms,
        // boots, shadow) and the body under them take the level's.
        for (const std::string& path : person.GetMeshes()) {
            const bool worn = std::find(clothes.begin(), clothes.end(), path) != clothes.end();
            // A soft mesh not among the clothes was left off because its file is missing. Hard
            // meshes such as boots and the shadow are not clothes and go on to be read.
            if (!worn && IsSoftMesh(path)) continue;
            const std::string mesh = level == 0 ? path : PlayerModel::MidFormOf(path);
            // A garment in its own form was read by CutsceneLook(). Anything else, including the
            // other form a garment may take at level 1, has to be read here.
            if (mesh != path || !worn) {
                if (!ReadBodyMesh(mesh)) return false;
            }
            levels[level].push_back(mesh);
        }
        // The body under the clothes depends on whether the legs show, and on the level.
        for (const std::string& mesh : PlayerModel::CutsceneBody(person.HasBareLegs(), level)) {
            if (!ReadBodyMesh(mesh)) return false;
            levels[level].push_back(mesh);
        }
        // The head meshes have one form and go into both levels; the list is empty when the head
        // sits on its own part.
        levels[level].insert(levels[level].end(), head.begin(), head.end());
    }
    // Levels 2 and 3 name nothing: the nearer level's body is drawn.
    for (int32_t level = 0; level < 2; ++level) look.levelMeshes[level] = std::move(levels[level]);
    // The detailed hands are drawn in the gloves' material: his skin.
    for (const CharacterMaterial& m : look.materials)
        if (m.type == kSkin) {
            // This may add an entry and move the vector's storage, so the loop must stop right
            // after it.
            SetLookMaterial(look, CharacterMaterial{kGlove, m.shader, m.texture});
            break;
        }
    return true;
}

// Called once a frame after the poses are made. Returns how many characters are on screen, which
// can be fewer than were filed, since those off screen still go in for their shadows.
int32_t CharacterWardrobe::FileCharacters(HardSkinnedBatch& hard, SoftSkinnedBatch& soft) {
    // Cleared before the test for an empty wardrobe, so the batches do not keep models from the
    // frame before.
    hard.Clear();
    soft.Clear();
    if (m_empty) return 0;
    int32_t shown = 0;
    for (AiAnimEntity* e = AiAnimEntity::First(); e != nullptr; e = e->Next()) {
        IAL0_AnimatedSkeleton* skeleton = e->GetSkeleton();
        const int32_t look = LookOf(*e);
        // A hidden or unposed character is left out altogether and casts no shadow, unlike one who
        // is merely off screen.
        if (skeleton == nullptr || look < 0 || e->IsHidden() || !e->HasPose()) continue;
        CharacterModels* models = e->GetModels();
        auto* player = dynamic_cast<PlayerEntity*>(e);
        // Only before the first dressing: the head and hand parts must have their meshes before
        // PartMeshesOf() collects them below.
        if (models == nullptr) {
            GenericHeadInfo info;
            // A null pointer stands for no head info, as for an official or a player without any.
            e->InitHeadModel(player != nullptr && player->GetHeadInfo(&info) ? &info : nullptr);
            e->InitHandModels();
        }
        // Again when his look changed or his parts' meshes did (the
        // referee's whistle).
        const int32_t bodyKey = player != nullptr ? player->GetMeshChanges() : 0;
        // Any one difference rebuilds the whole set of models. The keys are compared with counters
        // of changes, so a mesh choice that changed and changed back still dresses him again.
        if (models == nullptr || models->LookId() != look || models->PartsKey() != e->GetPartMeshChanges() ||
            models->BodyKey() != bodyKey) {
            models = new CharacterModels(*skeleton, player != nullptr ? PlayerLook(*player, look) : m_looks[look], look,
                                         m_lights, PartMeshesOf(*e), e->GetPartMeshChanges());
            // Without this the key would stay 0, and a player whose meshes had ever changed would
            // be dressed again each frame.
            models->SetBodyKey(bodyKey);
            // The entity takes the new models here, and GetModels() returns them from the next
            // frame on.
            e->Dress(models);
        }
        // Before filing, so that the bindings carry this frame's world matrix.
        models->Place();
        m_partHeads += models->AddToBatches(hard, soft, e->IsOnScreen(), e->GetDrawnLevel()) ? 1 : 0;
        shown += e->IsOnScreen() ? 1 : 0;
        const Vector3 at = e->GetPosition();
        // Counts the filed characters standing where the stadium light is below full strength.
        m_shaded += StadiumLightAt(at.x, at.z) < 1.0f ? 1 : 0;
    }
    // The cut-scene people an actor posed, in their own clothes and heads.
    for (CutsceneEntity* e : CutsceneEntity::Entities()) {
        IAL0_AnimatedSkeleton* skeleton = e->GetSkeleton();
        if (skeleton == nullptr || e->IsHiddenFlagSet() || !e->HasPose()) continue;
        CharacterModels* models = e->GetModels();
        // These people all start from the officials' look and have no body key, so only a change
        // of part meshes dresses them again.
        if (models == nullptr || models->PartsKey() != e->GetPartMeshChanges()) {
            std::vector<PartMeshes> parts;
            const CharacterLook look = CutsceneLook(*e, &parts);
            models = new CharacterModels(*skeleton, look, kOfficial, m_lights, parts, e->GetPartMeshChanges());
            e->Dress(models);
            platform::Printf("Scene: cut-scene person of type %d dressed in %d meshes, head %s, %s\n",
                             int(e->GetType()),
                             int(look.IsModular() ? look.levelMeshes[0].size() : look.clothes.size()),
                             e->IsHeadOnPart() ? "on its part" : "on the body",
                             look.IsModular() ? "on the modular body" : "clothes alone");
        }
        models->Place();
        // The result is dropped: m_partHeads counts only the heads filed in the loop above.
        models->AddToBatches(hard, soft, e->IsOnScreen(), e->GetDrawnLevel());
        shown += e->IsOnScreen() ? 1 : 0;
    }
    return shown;
}
