#include "scene/character/AnimEntity.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "anim/curves/AnimCurveFrameCard.h"
#include "anim/curves/AnimCurvePlayer.h"
#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/ManualJoints.h"
#include "anim/layer/SkeletonHierarchy.h"
#include "core/VuProgramManager.h"
#include "core/Xml.h"
#include "render/ShaderManager.h"
#include "scene/CharacterModels.h"
#include "scene/entity/LodManager.h"

const LodDescriptor& AnimEntity::DescriptorForId(int32_t id) {
    return kLodDescriptors[id >= 0 && id < 4 ? id : 3];
}

AnimEntity::AnimEntity(const std::vector<int32_t>& lodIds) {
    m_levels.reserve(lodIds.size());
    for (int32_t id : lodIds) m_levels.push_back(AnimLodLevel{this, &DescriptorForId(id), {}});
}

namespace {
std::vector<int32_t> LodIdsOf(const XmlNode* description) {
    if (description == nullptr)
        return std::vector<int32_t>(std::begin(AnimEntity::kCharacterLodIds), std::end(AnimEntity::kCharacterLodIds));
    std::vector<int32_t> ids;
    XmlNodeList lods;
    description->SelectNodes("LOD", lods);
    while (XmlNode* lod = lods.NextNode()) {
        const XmlNode* id = lod->GetAttribute("ID");
        ids.push_back(id != nullptr ? id->AttributeIntValue() : 0);
    }
    return ids;
}
}  // namespace

AnimEntity::AnimEntity(const XmlNode* description, SkeletonHierarchy* hierarchy) : AnimEntity(LodIdsOf(description)) {
    if (hierarchy == nullptr || IAL0_AnimatedSkeleton::g_Pool == nullptr) return;
    // A hierarchy without a scale would make every inverse infinite: it
    // keeps skeleton units equal to centimetres.
    m_scale = hierarchy->scale > 0.0f ? hierarchy->scale : 1.0f;
    m_inverseScale = 1.0f / m_scale;
    m_pSkeleton = new IAL0_AnimatedSkeleton;
    m_pSkeleton->SetHierarchy(hierarchy);
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 4; ++c) m_rootMatrix.m[row][c] *= m_inverseScale;
}

AnimEntity::~AnimEntity() {
    LodManager::Unregister(this);
    // The models read the skeleton's joints: they go first.
    Dress(nullptr);
    for (AnimLodLevel& level : m_levels) {
        for (SkeletonPart* part : level.parts) DeletePart(part);
        level.parts.clear();
    }
    ReleaseSkeleton();
}

void AnimEntity::Dress(CharacterModels* models) {
    if (models == m_pModels) return;
    delete m_pModels;
    m_pModels = models;
    if (models != nullptr)
        InitialiseModels();
    else
        MeshAdded();
}

const char* AnimEntity::SkeletonNameOf(const XmlNode* description) {
    const XmlNode* skeleton = description != nullptr ? description->SelectSingleNode("SKELETON") : nullptr;
    const char* name = skeleton != nullptr ? skeleton->NodeStringValue() : nullptr;
    return name != nullptr && name[0] != '\0' ? name : kDefaultSkeleton;
}

SkeletonHierarchy* AnimEntity::HierarchyOf(const XmlNode* description) {
    const char* name = SkeletonNameOf(description);
    if (std::strchr(name, '/') != nullptr) return GetSkeletonHierarchy(name);
    char path[96];
    std::snprintf(path, sizeof path, "animation/%s", name);
    return GetSkeletonHierarchy(path);
}

bool AnimEntity::IsSkeletonLive(const IAL0_AnimatedSkeleton* skeleton) {
    // The layer's pools go with the program: once they are gone the skeleton
    // went with them and must not be destroyed again.
    if (skeleton == nullptr || IAL0_AnimatedSkeleton::g_Pool == nullptr) return false;
    const int32_t id = skeleton->id;
    return id >= 0 && id < IAL0_AnimatedSkeleton::kMaxSkeletons && IAL0_AnimatedSkeleton::g_apTable[id] == skeleton;
}

void AnimEntity::ReleaseSkeleton() {
    if (IsSkeletonLive(m_pSkeleton)) {
        m_pSkeleton->PopCardOverride();  // a pruned tree or a replay's card
        m_pSkeleton->card = nullptr;     // the motion unit's, not ours
        delete m_pSkeleton;
    }
    m_pSkeleton = nullptr;
}

SkeletonPart* AnimEntity::AddSkeletonPart(int32_t level, const char* hierarchyPath, int32_t mainJoint,
                                          int32_t partId) {
    if (m_pSkeleton == nullptr || level < 0 || level >= GetLodCount()) return nullptr;
    return AddSkeletonPart(level, GetSkeletonHierarchy(hierarchyPath), mainJoint, partId);
}

SkeletonPart* AnimEntity::AddSkeletonPart(int32_t level, SkeletonHierarchy* hierarchy, int32_t mainJoint,
                                          int32_t partId) {
    if (m_pSkeleton == nullptr || hierarchy == nullptr || level < 0 || level >= GetLodCount()) return nullptr;
    if (m_scale == 0.0f && hierarchy->scale > 0.0f) {
        m_scale = hierarchy->scale;
        m_inverseScale = 1.0f / m_scale;
    }
    auto* part = new SkeletonPart;
    part->skeleton = new IAL0_AnimatedSkeleton;
    part->skeleton->SetHierarchy(hierarchy);
    part->attachment = new SkeletonAttachment;
    part->attachment->parent = m_pSkeleton;
    part->attachment->parentJoint = mainJoint;
    // A head copies the neck and the two joints after it; a hand its wrist
    // and the joint after.
    const int32_t copied = partId == kHeadPart ? 3 : 2;
    for (int32_t k = 1; k <= copied; ++k) SkeletonAttachment::AddJointMapping(part->attachment, k, mainJoint + k - 1);
    part->skeleton->attachment = part->attachment;
    part->skeleton->attachedToJoint = 1;
    part->owner = this;
    part->id = partId;
    m_levels[size_t(level)].parts.push_back(part);
    return part;
}

SkeletonPart* AnimEntity::FindSkeletonPart(int32_t level, int32_t partId) const {
    if (level < 0 || level >= GetLodCount()) return nullptr;
    for (SkeletonPart* part : m_levels[size_t(level)].parts)
        if (part->id == partId) return part;
    return nullptr;
}

AnimCurvePlayer* AnimEntity::FindPartCurves(int32_t partId) const {
    for (int32_t level = 0; level < GetLodCount(); ++level)
        if (const SkeletonPart* part = FindSkeletonPart(level, partId)) return part->curves;
    return nullptr;
}

void AnimEntity::RemoveSkeletonPart(int32_t level, int32_t partId) {
    if (level < 0 || level >= GetLodCount()) return;
    std::vector<SkeletonPart*>& parts = m_levels[size_t(level)].parts;
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i]->id == partId) {
            // The models may draw on the part: they go first, and the
            // wardrobe dresses the character again.
            Dress(nullptr);
            DeletePart(parts[i]);
            parts.erase(parts.begin() + ptrdiff_t(i));
            return;
        }
}

void AnimEntity::DeletePart(SkeletonPart* part) {
    if (IsSkeletonLive(part->skeleton)) {
        part->skeleton->card = nullptr;  // the curve card is the part's
        part->skeleton->attachment = nullptr;
        delete part->skeleton;
    }
    delete part->attachment;
    delete part->curveCard;
    delete part->curves;
    delete part;
}

int32_t AnimEntity::CurveChannelsForPart(int32_t partId) {
    switch (partId) {
        case 0:
        case 3:
            return 12;
        case 1:
        case 4:
            return 4;
        case kHeadPart:
            return 17;
        default:
            return 0;
    }
}

bool AnimEntity::AddAnimCurvesToPart(SkeletonPart* part, const char* path) {
    const int32_t channels = part != nullptr ? CurveChannelsForPart(part->id) : 0;
    if (channels == 0 || part->skeleton == nullptr) return false;
    const auto* data = static_cast<const uint8_t*>(GetCachedFile(path));
    delete part->curveCard;
    delete part->curves;
    part->curves = new AnimCurvePlayer;
    part->curves->Init(channels, 0, data, CachedFileSize(path), path, part->skeleton->jointCount);
    part->curveCard = new AnimCurveFrameCard(part->curves);
    part->skeleton->SetCard(part->curveCard);
    return true;
}

void AnimEntity::AddMeshToPart(SkeletonPart* part, const std::string& path) {
    if (part == nullptr) return;
    for (const std::string& mesh : part->meshes)
        if (mesh == path) return;
    part->meshes.push_back(path);
    ++m_partMeshChanges;
    MeshAdded();
}

bool AnimEntity::RemoveMeshFromPart(SkeletonPart* part, const std::string& path) {
    if (part == nullptr) return false;
    for (size_t i = 0; i < part->meshes.size(); ++i)
        if (part->meshes[i] == path) {
            part->meshes.erase(part->meshes.begin() + ptrdiff_t(i));
            ++m_partMeshChanges;
            return true;
        }
    return false;
}

void AnimEntity::ReleaseLevels() {
    for (int32_t level = GetLodCount() - 1; level >= 0; --level)
        for (int32_t id = 0; id <= kHeadPart; ++id) RemoveSkeletonPart(level, id);
    ++m_partMeshChanges;
    MeshAdded();
}

void AnimEntity::SetActor(CutsceneActor* actor) {
    m_pActor = actor;
    if (actor == nullptr && m_pSkeleton != nullptr) m_pSkeleton->SetCard(nullptr);
}

void AnimEntity::ResolveShaders() {
    ms_pPlayerShader = ShaderManager::ResolveShaderRef("PlayerShader");
    ms_pPlayerSemiTrans = ShaderManager::ResolveShaderRef("PlayerSemiTrans");
    ms_pPlayerShadow = ShaderManager::ResolveShaderRef("PlayerShadow");
}

void AnimEntity::UpdateSkeletonParts() {
    if (m_pSkeleton == nullptr) return;
    // The root in scene centimetres: the world matrix's axes and translation
    // scaled down from skeleton units.
    m_rootMatrix = m_pSkeleton->worldMatrix;
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 3; ++c) m_rootMatrix.m[row][c] *= m_inverseScale;
    // A part's skeleton is evaluated by the pose program (its attachment
    // and curves need it): without the program (a build without the
    // vector-unit library) the parts keep their poses, as the body keeps
    // its bind pose.
    for (AnimLodLevel& level : m_levels)
        for (SkeletonPart* part : level.parts) part->posed = 0;
    if (gVu0SinglePrograms[0] == nullptr) return;
    // The heads play their faces at every level (blinks and cut-scene
    // scripts run on whatever level shows next); a hand is evaluated only
    // for the level drawn last frame (the level given changes at most once
    // a frame), so the hands of far or unseen characters cost nothing. One
    // seen but not given a level yet evaluates every level's.
    for (int32_t l = 0; l < GetLodCount(); ++l) {
        const bool drawn = m_visible != 0 && (m_drawnLevel < 0 || l == m_drawnLevel);
        for (SkeletonPart* part : m_levels[size_t(l)].parts) {
            if (part->enabled == 0 || part->skeleton == nullptr) continue;
            if (part->id != kHeadPart && !drawn) continue;
            if (part->curves != nullptr) part->curves->Play();
            // The part's root hangs on the main joint: it starts from
            // identity every frame.
            part->skeleton->CurrentBuffer()[0].SetIdentity();
            part->skeleton->Evaluate(IAL0_AnimatedSkeleton::kPlaceRoot, true);
            part->posed = 1;
        }
    }
}

void AnimEntity::PlaceSkeleton(const Vector3& units, float heading) {
    if (m_pSkeleton == nullptr) return;
    const float fx = std::sin(heading), fz = std::cos(heading);
    Matrix44& world = m_pSkeleton->worldMatrix;
    world.SetRow(0, {fz, 0.0f, -fx, 0.0f});
    world.SetRow(1, {0.0f, 1.0f, 0.0f, 0.0f});
    world.SetRow(2, {fx, 0.0f, fz, 0.0f});
    world.SetRow(3, {units.x, units.y, units.z, 1.0f});
}

void AnimEntity::DrawLevel(int32_t level) {
    m_drawnLevel = level;
    if (level < 0 || level >= GetLodCount()) return;
    for (SkeletonPart* part : m_levels[size_t(level)].parts)
        if (part->enabled != 0) DrawSkeletonPart(*part);
}

void AnimEntity::DrawSkeletonPart(SkeletonPart& part) {
    if (part.skeleton == nullptr) return;
    part.partRootMatrix = part.skeleton->worldMatrix;
    for (int c = 0; c < 3; ++c) part.partRootMatrix.m[3][c] *= m_inverseScale;
    part.partMatrix = part.partRootMatrix;
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c) part.partMatrix.m[row][c] *= m_inverseScale;
}

void AnimEntity::SubmitRenderInstances(const Vector3& cameraCm, float zoom) {
    m_drawnLevel = -1;
    if (m_modelsInitialised == 0) return;
    const Vector3 position = GetScenePositionCm();
    const float dx = position.x - cameraCm.x, dy = position.y - cameraCm.y, dz = position.z - cameraCm.z;
    m_lodDistance = (dx * dx + dy * dy + dz * dz) * zoom * zoom;
    if (cameraCm.y < kLowCameraHeight && dx * dx + dz * dz < kLowCameraReach * kLowCameraReach) m_visible = 0;
    LodManager::Register(this);
}

bool AnimEntity::CompareForLod(const AnimEntity* a, const AnimEntity* b) {
    if (a->m_minimumLodLevel != b->m_minimumLodLevel) return a->m_minimumLodLevel > b->m_minimumLodLevel;
    return a->m_lodDistance < b->m_lodDistance;
}
