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

}  // namespace Ai
