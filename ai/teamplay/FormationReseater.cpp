// Stand-in until the re-seating rules land: no swaps or rebuilds; the line
// balancer's move into another line works.
#include "ai/teamplay/FormationReseater.h"

#include "ai/teamplay/TeamFormation.h"

namespace Ai {

void FormationReseater::Update() {}

bool FormationReseater::MoveToLine(Player* player, int32_t line) {
    if (!m_pOwner || !player || line < 0 || line > 2) return false;
    FormationLine& target = m_pOwner->GetLine(line);
    if (target.GetNumPlayers() >= FormationLine::kSlots) return false;
    for (int32_t i = 0; i < 3; ++i) {
        FormationLine& from = m_pOwner->GetLine(i);
        const int32_t slot = from.FindSlot(player);
        if (slot < 0) continue;
        from.ClearSlot(slot);
        from.CompactSlots();
    }
    for (int32_t slot = 0; slot < FormationLine::kSlots; ++slot)
        if (!target.GetOccupant(slot)) {
            target.SetOccupant(slot, player);
            break;
        }
    target.CompactSlots();
    m_changed = true;
    m_pOwner->RenumberCodes();
    return true;
}

}  // namespace Ai
