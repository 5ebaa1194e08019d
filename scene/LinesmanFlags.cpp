/*
 * Keeps at most one held flag per linesman, matched to the entity that now carries it. Follow
 * replaces a flag whose holder has changed; the scene graph then updates it, or Follow does when
 * no graph took it.
 */
#include "scene/LinesmanFlags.h"

#include "core/MathUtil.h"
#include "scene/AiAnimEntity.h"
#include "scene/HeldModelEntity.h"
#include "scene/SceneGraph.h"

LinesmanFlags::LinesmanFlags() { HeldModelEntity::PrepareFlagPictures(); }

LinesmanFlags::~LinesmanFlags() {
    HeldModelEntity::DisconnectAnimEvents();
    for (int i = 0; i < kFlags; ++i) Release(i);
}

void LinesmanFlags::Release(int i) {
    if (m_flags[i] == nullptr) return;
    // The graph has to drop its pointer before the flag is deleted.
    if (m_inGraph[i] && SceneGraph::m_pInstance != nullptr) SceneGraph::m_pInstance->RemoveEntity(m_flags[i]);
    delete m_flags[i];
    m_flags[i] = nullptr;
    m_inGraph[i] = false;
}

void LinesmanFlags::Follow(int i, const AiAnimEntity* linesman) {
    if (i < 0 || i >= kFlags) return;
    if (linesman != nullptr && (m_flags[i] == nullptr || m_flags[i]->GetHolder() != linesman)) {
        // The swap handlers carry flag pointers, so they are disconnected before Release deletes
        // one and connected again once the new flag is stored.
        HeldModelEntity::DisconnectAnimEvents();
        Release(i);
        m_flags[i] = new HeldModelEntity(i, linesman, int32_t(MathUtil::IntFastRand(HeldModelEntity::kFlagPictures)));
        if (SceneGraph* graph = SceneGraph::m_pInstance) {
            graph->AddEntity(m_flags[i], HeldModelEntity::kPriority);
            m_inGraph[i] = true;
        }
        HeldModelEntity::ConnectAnimEvents(m_flags);
    }
    if (m_flags[i] != nullptr && !m_inGraph[i]) m_flags[i]->Update();
}

bool LinesmanFlags::IsShown(int i) const {
    const HeldModelEntity* flag = Flag(i);
    return flag != nullptr && flag->IsVisible();
}
