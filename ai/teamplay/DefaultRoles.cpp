// Normal play's default outfield roles, made by class id: the defending
// (PRDEFAULTDEF) and the attacking (PRDEFAULTATT) player. Stand-ins until
// team play's roles land: the player stands where he is, and a new team role
// gives him his role afresh.
#include "ai/framework/Player.h"
#include "ai/framework/PlayerRole.h"

namespace Ai {

namespace {

class PrStandingDefault : public PlayerRole {
public:
    PrStandingDefault(Player* player, int32_t classId) : PlayerRole(player) {
        if (const ClassRecord* record = Ai::GetClassRecord(classId)) SetClassRecord(*record);
    }
    int32_t OnTeamRoleChange(TeamRole* teamRole) override {
        (void)teamRole;
        return 0;
    }
};

Object* MakeDefaultDef(void* owner) { return new PrStandingDefault(static_cast<Player*>(owner), CLASS_PRDEFAULTDEF); }
Object* MakeDefaultAtt(void* owner) { return new PrStandingDefault(static_cast<Player*>(owner), CLASS_PRDEFAULTATT); }

ClassRecord gDefaultDefRecord(CLASS_PRDEFAULTDEF, &MakeDefaultDef);
ClassRecord gDefaultAttRecord(CLASS_PRDEFAULTATT, &MakeDefaultAtt);

}  // namespace

}  // namespace Ai
