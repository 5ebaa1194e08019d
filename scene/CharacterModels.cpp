/*
 * Builds the skinned models that draw one character on its animated skeleton and files them into
 * the frame's hard and soft batches. Meshes and materials go into each model first, then it is
 * initialised, and flags record which models came out with something to draw. Each frame Place()
 * must run before AddToBatches(), since the bindings read the world matrix it writes. The level of
 * detail then picks the body, with a missing far level falling back to a nearer one, and the head
 * comes from a posed skeleton part or else from the body's own skeleton.
 */
#include "scene/CharacterModels.h"

#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/SkeletonHierarchy.h"
#include "render/SkinnedBatches.h"
#include "scene/character/AnimEntity.h"

namespace {

// The palettes hold joints 1 to n-1: the root carries no vertex.
int32_t PaletteJoints(const IAL0_AnimatedSkeleton& skeleton) { return skeleton.jointCount - 1; }

// Skips the root's matrix so that entry 0 belongs to joint 1, in step with PaletteJoints(). Null
// means the skeleton cannot carry soft meshes, and callers test for that before adding one.
const Matrix44* InverseBind(const IAL0_AnimatedSkeleton& skeleton) {
    return skeleton.hierarchy != nullptr && skeleton.hierarchy->inverseBindMatrices != nullptr
               ? skeleton.hierarchy->inverseBindMatrices + 1
               : nullptr;
}

// The length test keeps size() - 4 from wrapping round on a short path. The extension is matched
// in lower case only.
bool IsSoftPath(const std::string& path) { return path.size() > 4 && path.compare(path.size() - 4, 4, ".ssm") == 0; }
// The prefix has to lead the mesh's base name: PLAYER_SHADOW is no match, so the box bodies'
// shadow mesh is not recognised here.
bool IsShadowPath(const std::string& path) { return SkinnedMeshBaseName(path.c_str()).compare(0, 7, "SHADOW_") == 0; }

}  // namespace

ModelManager::DrawPriority CharacterModels::DrawPriorityOf(ModelManager::MaterialType type) {
    using namespace ModelManager;
    // Types not listed, such as skin, face, eyes, teeth and the shadow, fall to the default and go
    // first. A new type that must lie over the kit needs a case of its own.
    switch (type) {
        case kShirtShorts: case kSleeveSocks: case kBoot: case kGlove: case kWatch:
            return kSecond;
        // The alpha hair blends over what is behind it: after the rest.
        case kName: case kNumber: case kShortsNumber: case kHair:
            return kThird;
        default:
            return kFirst;
    }
}

// The part and its skeleton must both be non-null, because the initialisers read through them. The
// bindings take the addresses of m_world and m_joints, and the models those of the bindings, so
// the object must stay where it was built and the members must keep their declared order.
PartModel::PartModel(const PartMeshes& meshes, const std::vector<CharacterMaterial>& materials, const LightSet* lights)
    : m_part(meshes.part),
      m_level(meshes.level),
      m_head(meshes.head),
      m_joints{&meshes.part->skeleton->matrices, &meshes.part->skeleton->bufferIndex,
               &meshes.part->skeleton->jointCount},
      m_softBinding(&m_world, nullptr, lights, PaletteJoints(*meshes.part->skeleton), &m_joints,
                    InverseBind(*meshes.part->skeleton), 0),
      m_hardBinding(&m_world, nullptr, lights, PaletteJoints(*meshes.part->skeleton), &m_joints),
      m_soft(&m_softBinding),
      m_hard(&m_hardBinding) {
    const bool skinnable = InverseBind(*m_part->skeleton) != nullptr;
    for (const std::string& mesh : meshes.meshes) {
        const bool soft = mesh.size() > 4 && mesh.compare(mesh.size() - 4, 4, ".ssm") == 0;
        // Without inverse bind matrices only the soft meshes are dropped; the part's hard ones are
        // still drawn.
        if (soft && !skinnable) continue;
        if (soft) m_soft.AddMesh(mesh.c_str());
        else m_hard.AddMesh(mesh.c_str());
    }
    // Both models are offered the whole list, since a material type may be used by soft and hard
    // meshes alike.
    for (const CharacterMaterial& m : materials) {
        m_soft.SetMaterial(m.type, m.shader, m.texture, CharacterModels::DrawPriorityOf(m.type));
        m_hard.SetMaterial(m.type, m.shader, m.texture, CharacterModels::DrawPriorityOf(m.type));
    }
    m_soft.Initialise();
    m_hard.Initialise();
    // Read after Initialise(), with meshes and materials in. A model lacking either is not filed.
    m_hasSoft = !m_soft.meshes.empty() && !m_soft.materials.empty();
    m_hasHard = !m_hard.meshes.empty() && !m_hard.materials.empty();
    Place();
}

void PartModel::Place() {
    Matrix44 scale;
    for (int i = 0; i < 3; ++i) scale.m[i][i] = CharacterModels::kSceneUnitsPerSkeletonUnit;
    // The scale stands on the right so that it also shrinks the translation in row 3: a skeleton
    // at 523000 units lands at 52.3 m. On the left it would scale the axes and leave the position
    // in skeleton units.
    m_world = m_part->skeleton->worldMatrix * scale;
    // The bindings point at m_world but hold a position of their own, which has to be written
    // again after each change.
    for (int c = 0; c < 3; ++c) m_softBinding.position[c] = m_hardBinding.position[c] = m_world.m[3][c];
}

bool PartModel::AddToBatches(HardSkinnedBatch& hard, SoftSkinnedBatch& soft) {
    // False also tells the caller that this part gave no head, so that the box head can stand in.
    if (m_part->posed == 0 || m_part->enabled == 0 || (!m_hasSoft && !m_hasHard)) return false;
    if (m_hasSoft) soft.AddModel(&m_soft);
    if (m_hasHard) {
        // Parts are filed only for characters on screen, so the hard model is shown without a
        // further test.
        m_hard.visible = 1;
        hard.AddModel(&m_hard);
    }
    return true;
}

// The three box bodies share one hard binding, and the head and clothes one soft binding, so one
// world matrix and joint buffer move them all. Names in the look may be null; the model concerned
// then gets no mesh.
CharacterModels::CharacterModels(IAL0_AnimatedSkeleton& skeleton, const CharacterLook& look, int32_t lookId,
                                 const LightSet* lights, const std::vector<PartMeshes>& parts, int32_t partsKey)
    : m_skeleton(skeleton),
      m_lookId(lookId),
      m_joints{&skeleton.matrices, &skeleton.bufferIndex, &skeleton.jointCount},
      m_bodyBinding(&m_world, nullptr, lights, PaletteJoints(skeleton), &m_joints),
      m_headBinding(&m_world, nullptr, lights, PaletteJoints(skeleton), &m_joints, InverseBind(skeleton), 0),
      m_body(&m_bodyBinding),
      m_lowBody(&m_bodyBinding),
      m_veryLowBody(&m_bodyBinding),
      m_head(&m_headBinding),
      m_clothes(&m_headBinding) {
    if (look.body != nullptr) m_body.AddMesh(look.body);
    if (look.shadow != nullptr) {
        // The shadow mesh lives in the full body's model, which is why that model is filed even
        // when another body is shown.
        m_body.AddMesh(look.shadow);
        m_body.SetMaterial(ModelManager::kShadow, look.shadowShader, nullptr, ModelManager::kFirst);
    }
    // A head without inverse bind matrices cannot be skinned: it is left
    // off.
    if (look.head != nullptr && InverseBind(skeleton) != nullptr) m_head.AddMesh(look.head);
    for (const CharacterMaterial& m : look.materials) {
        m_body.SetMaterial(m.type, m.shader, m.texture, DrawPriorityOf(m.type));
        m_head.SetMaterial(m.type, m.shader, m.texture, DrawPriorityOf(m.type));
    }
    // Initialised only when the look names it; m_hasLow then lets BodyAt() choose it, and
    // otherwise level 2 draws the full body.
    if (look.lowBody != nullptr) {
        m_lowBody.AddMesh(look.lowBody);
        for (const CharacterMaterial& m : look.materials)
            m_lowBody.SetMaterial(m.type, m.shader, m.texture, DrawPriorityOf(m.type));
        m_lowBody.Initialise();
        m_hasLow = !m_lowBody.meshes.empty();
    }
    // Both the mesh and its own materials are needed. With either missing, level 3 falls back to
    // the low body or the full one.
    if (look.veryLowBody != nullptr && !look.veryLowMaterials.empty()) {
        m_veryLowBody.AddMesh(look.veryLowBody);
        for (const CharacterMaterial& m : look.veryLowMaterials)
            m_veryLowBody.SetMaterial(m.type, m.shader, m.texture, DrawPriorityOf(m.type));
        m_veryLowBody.Initialise();
        m_hasVeryLow = !m_veryLowBody.meshes.empty();
    }
    m_body.Initialise();
    m_head.Initialise();
    if (!look.clothes.empty() && InverseBind(skeleton) != nullptr) {
        for (const std::string& mesh : look.clothes) m_clothes.AddMesh(mesh.c_str());
        for (const CharacterMaterial& m : look.materials)
            m_clothes.SetMaterial(m.type, m.shader, m.texture, DrawPriorityOf(m.type));
        m_clothes.Initialise();
        m_hasClothes = !m_clothes.meshes.empty() && !m_clothes.materials.empty();
    }
    // A copy of the look for keepers' hands: the hand meshes ask for kSkin, so the skin entry
    // keeps its type but takes the glove's shader and texture. A look without gloves leaves the
    // copy equal to the original.
    std::vector<CharacterMaterial> gloved = look.materials;
    for (const CharacterMaterial& glove : look.materials)
        if (glove.type == ModelManager::kGlove)
            for (CharacterMaterial& m : gloved)
                if (m.type == ModelManager::kSkin) m = CharacterMaterial{ModelManager::kSkin, glove.shader, glove.texture};
    // PartModel reads through the part and its skeleton at once, so incomplete entries are sifted
    // out here. Each model sits behind a pointer because its bindings refer to its own members and
    // it cannot be moved when the vector grows.
    for (const PartMeshes& p : parts)
        if (p.part != nullptr && p.part->skeleton != nullptr && !p.meshes.empty())
            m_parts.push_back(std::make_unique<PartModel>(p, p.gloved ? gloved : look.materials, lights));
    m_partsKey = partsKey;
    if (look.IsModular()) BuildLevels(look, lights);
    Place();
}

// Creates all four levels even where a level names no meshes, so that IsModular() can test the
// first and the other methods can index any of them.
void CharacterModels::BuildLevels(const CharacterLook& look, const LightSet* lights) {
    m_softBodyBinding = std::make_unique<SoftSkinBinding>(&m_world, nullptr, lights, PaletteJoints(m_skeleton),
                                                          &m_joints, InverseBind(m_skeleton), 0);
    const bool skinnable = InverseBind(m_skeleton) != nullptr;
    // The plainest level names no shadow: it keeps level 2's, so that
    // nobody loses his shadow with the distance.
    std::string farShadow;
    for (const std::string& mesh : look.levelMeshes[2])
        if (IsShadowPath(mesh)) farShadow = mesh;
    for (int32_t level = 0; level < 4; ++level) {
        auto models = std::make_unique<BodyLevel>(&m_bodyBinding, m_softBodyBinding.get());
        std::vector<std::string> meshes = look.levelMeshes[level];
        bool shadow = false, hardBody = false, softBody = false;
        for (const std::string& mesh : meshes) shadow |= IsShadowPath(mesh);
        if (level == 3 && !shadow && !farShadow.empty()) meshes.push_back(farShadow);
        // From here the flag says what was really added to the hard model, a shadow borrowed from
        // level 2 included, rather than what the look named.
        shadow = false;
        for (const std::string& mesh : meshes) {
            if (IsSoftPath(mesh)) {
                if (!skinnable) continue;
                models->softModel.AddMesh(mesh.c_str());
                softBody = true;
            } else {
                models->hardModel.AddMesh(mesh.c_str());
                (IsShadowPath(mesh) ? shadow : hardBody) = true;
            }
        }
        if (shadow) models->hardModel.SetMaterial(ModelManager::kShadow, look.shadowShader, nullptr, ModelManager::kFirst);
        const std::vector<CharacterMaterial>& materials = level == 3 ? look.veryLowMaterials : look.materials;
        for (const CharacterMaterial& m : materials) {
            // Body materials are set only where a body mesh went in. A hard model holding just the
            // shadow thus keeps only the shadow's material.
            if (hardBody) models->hardModel.SetMaterial(m.type, m.shader, m.texture, DrawPriorityOf(m.type));
            if (softBody) models->softModel.SetMaterial(m.type, m.shader, m.texture, DrawPriorityOf(m.type));
        }
        models->hardModel.Initialise();
        models->softModel.Initialise();
        // The shadow alone does not count as a body. With soft body meshes and a hard shadow, as
        // at level 0, hasMaterials is false and hasSoft true.
        models->hasMaterials = hardBody && !models->hardModel.materials.empty();
        models->hasSoft = softBody && !models->softModel.materials.empty();
        m_levels[level] = std::move(models);
    }
}

// Gives a model for any level number. A modular level 3 without materials steps to 2 and, if that
// has none either, to 1, which is taken untested; level 0 stays 0. The box bodies step from very
// low to low to full in the same way.
HardSkinnedModel& CharacterModels::BodyAt(int32_t level) {
    if (IsModular()) {
        // None chosen: level 1; a level with nothing to draw takes the
        // nearer one's.
        int32_t l = level < 0 || level > 3 ? 1 : level;
        while (l > 1 && !m_levels[l]->hasMaterials) --l;
        return m_levels[l]->hardModel;
    }
    if (level >= 3 && m_hasVeryLow) return m_veryLowBody;
    if (level >= 2 && m_hasLow) return m_lowBody;
    return m_body;
}

// Unlike BodyAt() this does not fall back to a nearer level.
SoftSkinnedModel* CharacterModels::SoftBodyAt(int32_t level) {
    if (!IsModular() || level < 0 || level > 3 || !m_levels[level]->hasSoft) return nullptr;
    return &m_levels[level]->softModel;
}

bool CharacterModels::AddModularBody(HardSkinnedBatch& hard, SoftSkinnedBatch& soft, bool onScreen, int32_t level) {
    int32_t l = level < 0 || level > 3 ? 1 : level;
    while (l > 1 && !m_levels[l]->hasMaterials) --l;
    // A level without a body to draw (level 0's, all soft) still files its
    // shadow: the hard model goes in unseen.
    BodyLevel& body = *m_levels[l];
    body.hardModel.visible = onScreen && body.hasMaterials ? 1 : 0;
    hard.AddModel(&body.hardModel);
    if (onScreen && body.hasSoft) soft.AddModel(&body.softModel);
    // Level 2 wears its plain head in its own meshes; level 3 none. None
    // chosen: level 0's parts, as the box bodies have it (level 1's hard
    // hands would add two skin materials a character to the hard batch).
    if (!onScreen || l > 1) return false;
    // With no level chosen (-1) the body is level 1's but the parts are level 0's. Otherwise the
    // parts follow the level really drawn: level 2 falling back to 1 takes level 1's parts.
    const int32_t partLevel = level < 0 ? 0 : l;
    bool headDrawn = false;
    for (const auto& part : m_parts)
        if (part->Level() == partLevel && part->AddToBatches(hard, soft)) headDrawn |= part->IsHead();
    // Reached with headDrawn false when no head part exists at this level or its skeleton was not
    // posed this frame.
    if (!headDrawn && !m_head.materials.empty()) soft.AddModel(&m_head);
    return headDrawn;
}

void CharacterModels::Place() {
    Matrix44 scale;
    for (int i = 0; i < 3; ++i) scale.m[i][i] = kSceneUnitsPerSkeletonUnit;
    // Written in place: the bindings hold this matrix's address and see the new value without
    // being set again.
    m_world = m_skeleton.worldMatrix * scale;
    for (int c = 0; c < 3; ++c) m_bodyBinding.position[c] = m_headBinding.position[c] = m_world.m[3][c];
    for (const auto& part : m_parts) part->Place();
}

bool CharacterModels::AddToBatches(HardSkinnedBatch& hard, SoftSkinnedBatch& soft, bool onScreen, int32_t level) {
    if (IsModular()) return AddModularBody(hard, soft, onScreen, level);
    // An unseen body still casts its shadow, which may fall in view: the
    // full body carries it at every level.
    HardSkinnedModel& body = BodyAt(level);
    // At level 3 with a very low body, the full body goes in unseen for its shadow and the very
    // low one is shown; at level 0 the full body does both and is filed once.
    m_body.visible = onScreen && &body == &m_body ? 1 : 0;
    hard.AddModel(&m_body);
    if (&body != &m_body) {
        body.visible = onScreen ? 1 : 0;
        hard.AddModel(&body);
    }
    if (onScreen && m_hasClothes) soft.AddModel(&m_clothes);
    if (!onScreen || level > 2) return false;
    // Parts must match the level exactly. A level without parts of its own therefore gets the box
    // head.
    const int32_t partLevel = level < 0 ? 0 : level;
    bool headDrawn = false;
    for (const auto& part : m_parts)
        if (part->Level() == partLevel && part->AddToBatches(hard, soft)) headDrawn |= part->IsHead();
    if (!headDrawn && !m_head.materials.empty()) soft.AddModel(&m_head);
    return headDrawn;
}
