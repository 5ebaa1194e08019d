#include "scene/character/AnimEntity.h"

#include "core/Xml.h"
#include "scene/entity/LodManager.h"

const LodDescriptor& AnimEntity::DescriptorForId(int32_t id) {
    return kLodDescriptors[id >= 0 && id < 4 ? id : 3];
}

AnimEntity::AnimEntity(const std::vector<int32_t>& lodIds) {
    m_levels.reserve(lodIds.size());
    for (int32_t id : lodIds) m_levels.push_back(AnimLodLevel{this, &DescriptorForId(id)});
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

AnimEntity::AnimEntity(const XmlNode* description) : AnimEntity(LodIdsOf(description)) {}

AnimEntity::~AnimEntity() { LodManager::Unregister(this); }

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
