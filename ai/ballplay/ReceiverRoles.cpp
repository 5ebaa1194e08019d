#include "ai/ballplay/ReceiverRoles.h"

#include "ai/framework/AiClock.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"

namespace Ai {

void PrReceiver::OnActionStarted() {
    PrBallUser::OnActionStarted();
    Player* player = GetPlayer();
    const PlayerAction* action = player ? player->GetCurrentAction() : nullptr;
    // Kind 1 a pass, 2 a shot, 0 anything else.
    TimedRecordRing::Record record;
    if (action && action->IsA(CLASS_PAPASS)) record.kind = 1;
    else if (action && action->IsA(CLASS_PASHOT)) record.kind = 2;
    if (player) {
        const Vector3 position = player->GetPosition();
        record.values[0] = position.x;
        record.values[1] = position.z;
    }
    record.values[2] = GetAiTime();
    record.flag = action ? 1 : 0;
    m_records.Push(record);
}

int32_t PrReceiver::HasNoRecentKindOne() const {
    const int32_t last = (m_records.GetCount() < 4 ? m_records.GetCount() : 4) - 1;
    for (int32_t n = 1; n <= last; ++n)
        if (const TimedRecordRing::Record* record = m_records.GetRecent(n); record && record->kind == 1) return 0;
    return 1;
}

namespace {

template <typename T>
Object* Make(void* owner) {
    return new T(static_cast<Player*>(owner));
}

ClassRecord gReceiverRecord(CLASS_PRRECEIVER, &Make<PrReceiver>);
ClassRecord gKeeperReceiverRecord(CLASS_PRKEEPERRCV, &Make<PrKeeperRcv>);

}  // namespace

}  // namespace Ai
