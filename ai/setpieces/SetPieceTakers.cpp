#include "ai/setpieces/SetPieceTakers.h"

#include "ai/framework/Player.h"

namespace Ai {

PrSetPieceTaker::PrSetPieceTaker(Player* player, int32_t classId) : PlayerRole(player) {
    if (const ClassRecord* record = Ai::GetClassRecord(classId)) SetClassRecord(*record);
}

namespace {

template <typename T>
Object* Make(void* owner) {
    return new T(static_cast<Player*>(owner));
}

ClassRecord gKickOffTakerRecord(CLASS_PRKICKOFFTAKER, &Make<PrKickOffTaker>);
ClassRecord gFreeKickTakerRecord(CLASS_PRFREEKICKTAKER, &Make<PrFreeKickTaker>);
ClassRecord gThrowInTakerRecord(CLASS_PRTHROWINTAKER, &Make<PrThrowInTaker>);
ClassRecord gCornerTakerRecord(CLASS_PRCORNERTAKER, &Make<PrCornerTaker>);
ClassRecord gGoalKickTakerRecord(CLASS_PRGOALKICKTAKER, &Make<PrGoalKickTaker>);

}  // namespace

}  // namespace Ai
