#include "ai/ballplay/BallUserRoles.h"

#include "ai/framework/AiClock.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"

namespace Ai {

void TimedRecordRing::Push(const Record& record) {
    if (m_count == 0) m_startTime = GetAiTime();
    m_records[m_next] = record;
    m_next = uint8_t((m_next + 1) % kCapacity);
    if (m_count < kCapacity) ++m_count;
}

const TimedRecordRing::Record* TimedRecordRing::GetRecent(int32_t n) const {
    // Slots beyond the count were never written.
    if (n < 0 || n >= m_count) return nullptr;
    return &m_records[(m_next - 1 - n + 2 * kCapacity) % kCapacity];
}

PrBallUser::PrBallUser(Player* player, int32_t classId) : PlayerRole(player) {
    if (const ClassRecord* record = Ai::GetClassRecord(classId)) SetClassRecord(*record);
    if (player) player->AcquireBallUserContext();
}

PrBallUser::~PrBallUser() {
    if (Player* player = GetPlayer()) player->ReleaseBallUserContext();
}

int32_t PrBallUser::WantsToInheritFrom(PlayerRole* old) {
    if (!old || !old->IsA(CLASS_PRBALLUSER)) return 0;
    return old->GetClassRecord().GetId() != CLASS_PRKEEPERPOSSESSOR ? 1 : 0;
}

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

uint32_t* Receiver::Flags() { return &m_flags; }

PlayerAction* Receiver::GetCurrAction() { return m_pAction; }

namespace {

template <typename T>
Object* Make(void* owner) {
    return new T(static_cast<Player*>(owner));
}

ClassRecord gPossessorRecord(CLASS_PRPOSSESSOR, &Make<PrPossessor>);
ClassRecord gKeeperPossessorRecord(CLASS_PRKEEPERPOSSESSOR, &Make<PrKeeperPossessor>);
ClassRecord gReceiverRecord(CLASS_PRRECEIVER, &Make<PrReceiver>);
ClassRecord gKeeperReceiverRecord(CLASS_PRKEEPERRCV, &Make<PrKeeperRcv>);

}  // namespace

}  // namespace Ai
