#pragma once
// What a character (a player or an official) is drawn in: a hard-skinned
// body model (the body mesh and the projected shadow's mesh) and a
// soft-skinned head model, each on a binding that reads the finished joint
// buffer of the character's skeleton. The skeleton's joints and world matrix
// are in skeleton units (1/10000 m); the bindings' world matrix carries them
// into the scene's metres. A look names the meshes and, per material type,
// the shader and texture; each model keeps the materials its parts use.
#include <cstdint>
#include <vector>

#include "core/Matrix44.h"
#include "render/HardSkinned.h"
#include "render/SoftSkinned.h"

class HardSkinnedBatch;
class IAL0_AnimatedSkeleton;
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
    std::vector<CharacterMaterial> materials;
    Shader* shadowShader = nullptr;
};

class CharacterModels {
public:
    // Skeleton units to the scene's metres.
    static constexpr float kSceneUnitsPerSkeletonUnit = 0.0001f;

    // The models of the look on the skeleton, lit by the light set (null:
    // full ambient and no shadow); `lookId` is the wardrobe's.
    CharacterModels(IAL0_AnimatedSkeleton& skeleton, const CharacterLook& look, int32_t lookId,
                    const LightSet* lights);
    CharacterModels(const CharacterModels&) = delete;
    CharacterModels& operator=(const CharacterModels&) = delete;

    // Skin, head and shadow first; the kit, boots, gloves and watch second;
    // the name and number decals over them last.
    static ModelManager::DrawPriority DrawPriorityOf(ModelManager::MaterialType type);

    // The bindings' world matrix and position from the skeleton's world
    // matrix, once a frame before the models are filed.
    void Place();
    // Files the models into the frame's batches: the body and head when on
    // screen; the body's shadow either way.
    void AddToBatches(HardSkinnedBatch& hard, SoftSkinnedBatch& soft, bool onScreen);

    int32_t LookId() const { return m_lookId; }
    const Matrix44& World() const { return m_world; }
    HardSkinnedModel& Body() { return m_body; }
    SoftSkinnedModel& Head() { return m_head; }

private:
    IAL0_AnimatedSkeleton& m_skeleton;
    int32_t m_lookId;
    SkinJointStore m_joints;
    Matrix44 m_world;
    HardSkinBinding m_bodyBinding;
    SoftSkinBinding m_headBinding;
    HardSkinnedModel m_body;
    SoftSkinnedModel m_head;
};
