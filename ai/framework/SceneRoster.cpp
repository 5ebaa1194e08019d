/*
 * Turns the scene's pair of group and index into the AI's character and answers questions about
 * it. Groups 0 and 1 are the teams and kOfficials the officials; lookups go through Member, so a
 * pair that names nobody ends in null, -1 or false. Bind alone changes anything: it hands a
 * character its entity.
 */
#include "ai/framework/SceneRoster.h"

#include "ai/framework/AiGame.h"
#include "ai/framework/OfficialGroup.h"
#include "ai/framework/Officials.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "scene/PlayerEntity.h"

namespace Ai {

Character* SceneRoster::Member(int32_t group, int32_t index) const {
    if (index < 0) return nullptr;
    if (group == kOfficials) {
        const OfficialGroup* officials = m_game.GetOfficials();
        return officials != nullptr ? officials->GetMember(index) : nullptr;
    }
    const Team* team = group == 0 || group == 1 ? m_game.GetTeam(group) : nullptr;
    return team != nullptr && index < team->GetPlayerCount() ? team->GetPlayer(index) : nullptr;
}

// The officials' count is fixed and does not drop to 0 in a match without them, so a loop over it
// still has to ask HasMember.
int32_t SceneRoster::GetCount(int32_t group) const {
    if (group == kOfficials) return kOfficialCount;
    const Team* team = group == 0 || group == 1 ? m_game.GetTeam(group) : nullptr;
    return team != nullptr ? team->GetPlayerCount() : 0;
}

int32_t SceneRoster::GetIdentity(int32_t group, int32_t index) const {
    const Character* member = Member(group, index);
    if (member == nullptr) return -1;
    return group == kOfficials ? index : member->GetPlayerId();
}

bool SceneRoster::IsKeeper(int32_t group, int32_t index) const {
    if (group == kOfficials) return false;
    // The cast holds because the officials have returned already; the groups left yield team
    // players or null.
    const auto* player = static_cast<const Player*>(Member(group, index));
    return player != nullptr && player->IsKeeper();
}

PlayerEntity* SceneRoster::GetEntity(int32_t group, int32_t index) const {
    const Character* member = Member(group, index);
    return member != nullptr ? member->GetEntity() : nullptr;
}

void SceneRoster::Bind(int32_t group, int32_t index, PlayerEntity* entity) {
    Character* member = Member(group, index);
    // A null entity changes nothing, so Bind cannot detach a character.
    if (member == nullptr || entity == nullptr) return;
    member->SetEntity(entity);
    // What the member's set-up would have told an entity it already had.
    if (group != kOfficials) {
        entity->SetIndex(index);
        entity->SetPlayer(member->GetPlayerId());
    }
    entity->SetPosition(member->GetPosition());
}

}  // namespace Ai
