// The match's characters as the scene makes them: the entities of the AI's
// line-ups at the set-up, their return to the new characters at a restart,
// and their deletion at the match's end.
#include <vector>

#include "scene/OfficialEntity.h"
#include "scene/PlayerEntity.h"
#include "scene/character/AiAnimEntity.h"

namespace {

// The deferred list's copy, as the restart works through it.
std::vector<AiAnimEntity*> TakeDeferred() {
    std::vector<AiAnimEntity*> entities;
    for (AiAnimEntity* e = AiAnimEntity::First(); e != nullptr; e = e->Next())
        if (e->IsOnDeferredList()) entities.push_back(e);
    return entities;
}

// The player who takes an entity of his side and id: his index, or -1.
int32_t FindPlayer(const AiAnimEntity::Roster& roster, int32_t side, int32_t playerId) {
    for (int32_t i = 0; i < roster.GetCount(side); ++i)
        if (roster.GetEntity(side, i) == nullptr && roster.GetIdentity(side, i) == playerId) return i;
    return -1;
}

}  // namespace

int32_t AiAnimEntity::MakePlayerEntities(Roster& roster) {
    int32_t made = 0;
    for (int32_t side = 0; side < 2; ++side)
        for (int32_t i = 0; i < roster.GetCount(side); ++i) {
            if (roster.GetEntity(side, i) != nullptr) continue;
            PlayerEntity* entity = new PlayerEntity(side, i);
            static_cast<AiAnimEntity*>(entity)->m_matchEntity = 1;
            roster.Bind(side, i, entity);
            entity->SetKeeper(roster.IsKeeper(side, i));
            ++made;
        }
    return made;
}

int32_t AiAnimEntity::MakeMatchEntities(Roster& roster) {
    int32_t made = MakePlayerEntities(roster);
    for (int32_t i = 0; i < Roster::kOfficialCount; ++i) {
        const bool member = roster.HasMember(Roster::kOfficials, i);
        if (member && roster.GetEntity(Roster::kOfficials, i) != nullptr) continue;
        OfficialEntity* entity = new OfficialEntity(i);
        static_cast<AiAnimEntity*>(entity)->m_matchEntity = 1;
        // An official without an AI object is a cut-scene's to place.
        if (member)
            roster.Bind(Roster::kOfficials, i, entity);
        else
            entity->Hide();
        ++made;
    }
    return made;
}

int32_t AiAnimEntity::Restart(Roster& roster) {
    for (AiAnimEntity* e : TakeDeferred()) {
        e->LeaveDeferredList();
        auto* player = dynamic_cast<PlayerEntity*>(e);
        bool taken = false;
        if (player != nullptr && player->GetSide() < 0) {
            const int32_t index = player->GetIndex();
            taken = index >= 0 && index < Roster::kOfficialCount && roster.HasMember(Roster::kOfficials, index) &&
                    roster.GetEntity(Roster::kOfficials, index) == nullptr;
            if (taken) roster.Bind(Roster::kOfficials, index, player);
        } else if (player != nullptr && player->GetSide() <= 1) {
            const int32_t side = player->GetSide(), index = FindPlayer(roster, side, player->GetPlayerId());
            taken = index >= 0;
            if (taken) {
                roster.Bind(side, index, player);
                player->SetKeeper(roster.IsKeeper(side, index));
            }
        }
        if (!taken) delete e;
    }
    return MakePlayerEntities(roster);
}

void AiAnimEntity::DeleteMatchEntities() {
    std::vector<AiAnimEntity*> gone;
    for (AiAnimEntity* e = First(); e != nullptr; e = e->Next())
        if (e->m_deferred != 0 || (e->m_matchEntity != 0 && e->m_pSubject == nullptr)) gone.push_back(e);
    for (AiAnimEntity* e : gone) delete e;
    Destroy();
}
