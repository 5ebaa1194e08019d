// The goalkeeper's role in normal play (PRKEEPER), made by class id.
// Stand-in until goalkeeping lands: the keeper stands where he is, and a new
// team role gives him his role afresh.
#include "ai/framework/Player.h"
#include "ai/framework/PlayerRole.h"

namespace Ai {

namespace {

class PrStandingKeeper : public PlayerRole {
public:
    explicit PrStandingKeeper(Player* player) : PlayerRole(player) {
        if (const ClassRecord* record = Ai::GetClassRecord(CLASS_PRKEEPER)) SetClassRecord(*record);
    }
    int32_t OnTeamRoleChange(TeamRole* teamRole) override {
        (void)teamRole;
        return 0;
    }
};

Object* MakeKeeper(void* owner) { return new PrStandingKeeper(static_cast<Player*>(owner)); }

ClassRecord gKeeperRecord(CLASS_PRKEEPER, &MakeKeeper);

}  // namespace

}  // namespace Ai
