#pragma once
// What a character (a player or an official) is drawn in: a hard-skinned
// body model (the body mesh and the projected shadow's mesh) and a
// soft-skinned head model, each on a binding that reads the finished joint
// buffer of the character's skeleton. The skeleton's joints and world matrix
// are in skeleton units (1/10000 m); the bindings' world matrix carries them
// into the scene's metres. A look names the meshes and, per material type,
// the shader and texture; each model keeps the materials its parts use.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Matrix44.h"
#include "render/HardSkinned.h"
#include "render/SoftSkinned.h"

class HardSkinnedBatch;
class IAL0_AnimatedSkeleton;
struct SkeletonPart;
class LightSet;
class Shader;
class SoftSkinnedBatch;
class Texture;

struct CharacterMaterial {
    ModelManager::MaterialType type = ModelManager::kNoType;
    Shader* shader = nullptr;
    Texture* texture = nullptr;
};

struct CharacterLook {
    const char* body = nullptr;    // disc paths of the meshes
    const char* shadow = nullptr;
    const char* head = nullptr;
    // The bodies of the far levels of detail: level 2 a plainer body in the
    // same materials, level 3 the plainest in `veryLowMaterials` (the kit's
    // 4 x 4 low texture). Null: the level draws the nearer level's body.
    const char* lowBody = nullptr;
    const char* veryLowBody = nullptr;
    std::vector<CharacterMaterial> materials;
    std::vector<CharacterMaterial> veryLowMaterials;
    Shader* shadowShader = nullptr;
    // Soft meshes drawn on the body's skeleton at every level on screen,
    // by name: a cut-scene person's clothes (and a head built on the
    // body's skeleton).
    std::vector<std::string> clothes;
    // The modular body of each level of detail (disc paths: level 0's soft
    // meshes, the rest hard, each level's shadow mesh among them; level 3
    // in `veryLowMaterials`). Empty: the box bodies above.
    std::vector<std::string> levelMeshes[4];
    bool IsModular() const { return !levelMeshes[1].empty(); }
};

// Meshes drawn on a skeleton part of one level of detail (a head shape and
// its hair on the head part, fingers and the whistle on a hand part): the
// soft meshes (".ssm") and the hard ones (".hsm2"), disc paths.
struct PartMeshes {
    SkeletonPart* part = nullptr;
    int32_t level = 0;
    bool head = false;
    // A keeper's hand: its skin material takes the look's gloves.
    bool gloved = false;
    std::vector<std::string> meshes;
};

// The models on one skeleton part, on bindings reading the part skeleton's
// joints; its world matrix is the part skeleton's (skeleton units) carried
// into metres.
class PartModel {
public:
    PartModel(const PartMeshes& meshes, const std::vector<CharacterMaterial>& materials, const LightSet* lights);
    PartModel(const PartModel&) = delete;
    PartModel& operator=(const PartModel&) = delete;

    void Place();
    // Files the part's models when its skeleton was posed this frame;
    // false when not.
    bool AddToBatches(HardSkinnedBatch& hard, SoftSkinnedBatch& soft);
    int32_t Level() const { return m_level; }
    bool IsHead() const { return m_head; }
    const SkeletonPart* Part() const { return m_part; }
    SoftSkinnedModel& Soft() { return m_soft; }
    HardSkinnedModel& Hard() { return m_hard; }

private:
    SkeletonPart* m_part;
    int32_t m_level;
    bool m_head;
    SkinJointStore m_joints;
    Matrix44 m_world;
    SoftSkinBinding m_softBinding;
    HardSkinBinding m_hardBinding;
    SoftSkinnedModel m_soft;
    HardSkinnedModel m_hard;
    bool m_hasSoft = false, m_hasHard = false;
};

class CharacterModels {
public:
    // Skeleton units to the scene's metres.
    static constexpr float kSceneUnitsPerSkeletonUnit = 0.0001f;

    // The models of the look on the skeleton, lit by the light set (null:
    // full ambient and no shadow); `lookId` is the wardrobe's.
    CharacterModels(IAL0_AnimatedSkeleton& skeleton, const CharacterLook& look, int32_t lookId,
                    const LightSet* lights, const std::vector<PartMeshes>& parts = {}, int32_t partsKey = 0);
    CharacterModels(const CharacterModels&) = delete;
    CharacterModels& operator=(const CharacterModels&) = delete;

    // Skin, head and shadow first; the kit, boots, gloves and watch second;
    // the name and number decals over them last.
    static ModelManager::DrawPriority DrawPriorityOf(ModelManager::MaterialType type);

    // The bindings' world matrix and position from the skeleton's world
    // matrix, once a frame before the models are filed.
    void Place();
    // Files the models into the frame's batches: the body of the level of
    // detail (0 and 1 and none chosen: the full body; 2 the low body, 3 the
    // very low one) and, at levels up to 2, the head when on screen (the
    // head part's models where the level has them and the part was posed,
    // else the box head on the body's skeleton) with the level's other part
    // models (none chosen: level 0's); the full body's shadow either way.
    // A modular body files the level's own models instead (none chosen:
    // level 1's with level 0's parts; level 0 soft, the rest hard) with the
    // level's shadow, the head parts at levels 0 and 1 (the box head where
    // unposed), level 2's
    // plain head in its meshes, none at level 3.
    // True when the head was drawn on its part.
    bool AddToBatches(HardSkinnedBatch& hard, SoftSkinnedBatch& soft, bool onScreen, int32_t level = 0);
    // The body model drawn at a level of detail (a modular body's hard
    // model of the level; level 0's carries only the shadow, its body is
    // `SoftBodyAt(0)`).
    HardSkinnedModel& BodyAt(int32_t level);
    // A modular body's soft model of a level, null when the level has none.
    SoftSkinnedModel* SoftBodyAt(int32_t level);
    bool IsModular() const { return m_levels[0] != nullptr; }
    // What the wardrobe chose the body's meshes by (the entity's mesh
    // choice): a change dresses the character again.
    int32_t BodyKey() const { return m_bodyKey; }
    void SetBodyKey(int32_t key) { m_bodyKey = key; }

    int32_t LookId() const { return m_lookId; }
    // What the wardrobe built the part models from (the whistle's hand):
    // a change dresses the character again.
    int32_t PartsKey() const { return m_partsKey; }
    const std::vector<std::unique_ptr<PartModel>>& Parts() const { return m_parts; }
    const Matrix44& World() const { return m_world; }
    HardSkinnedModel& Body() { return m_body; }
    SoftSkinnedModel& Head() { return m_head; }
    SoftSkinnedModel& Clothes() { return m_clothes; }

private:
    IAL0_AnimatedSkeleton& m_skeleton;
    int32_t m_lookId;
    SkinJointStore m_joints;
    Matrix44 m_world;
    HardSkinBinding m_bodyBinding;
    SoftSkinBinding m_headBinding;
    HardSkinnedModel m_body;
    HardSkinnedModel m_lowBody;
    HardSkinnedModel m_veryLowBody;
    bool m_hasLow = false, m_hasVeryLow = false;
    SoftSkinnedModel m_head;
    SoftSkinnedModel m_clothes;
    bool m_hasClothes = false;
    std::vector<std::unique_ptr<PartModel>> m_parts;
    int32_t m_partsKey = 0;
    int32_t m_bodyKey = 0;
    // The modular body's levels: hard models on the body's binding, soft
    // ones on a binding of their own (the box head keeps its own).
    struct BodyLevel {
        BodyLevel(HardSkinBinding* hard, SoftSkinBinding* soft) : hardModel(hard), softModel(soft) {}
        HardSkinnedModel hardModel;
        SoftSkinnedModel softModel;
        bool hasMaterials = false, hasSoft = false;
    };
    std::unique_ptr<SoftSkinBinding> m_softBodyBinding;
    std::unique_ptr<BodyLevel> m_levels[4];
    void BuildLevels(const CharacterLook& look, const LightSet* lights);
    bool AddModularBody(HardSkinnedBatch& hard, SoftSkinnedBatch& soft, bool onScreen, int32_t level);
};
