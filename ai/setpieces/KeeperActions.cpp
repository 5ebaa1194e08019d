#include "ai/setpieces/KeeperActions.h"

#include "ai/framework/AiClock.h"
#include "ai/framework/Player.h"

namespace Ai {

PaKeeperSave::PaKeeperSave(Player* player) : PaOneTime(player) { UseClass(CLASS_PAKEEPERSAVE); }

void PaKeeperSave::SetSaveKind(int32_t kind) {
    m_saveKind = kind;
    m_parry = kind == kCatch ? 0 : 1;
}

PaKeeperBlock::PaKeeperBlock(Player* player) : PaOneTime(player) {
    UseClass(CLASS_PAKEEPERBLOCK);
    if (player) m_startPosition = player->GetPosition();
}

PaKeeperMiss::PaKeeperMiss(Player* player) : PaOneTime(player) { UseClass(CLASS_PAKEEPERMISS); }

void PaKeeperMiss::SetMiss(int32_t kind, const Vector3& point, const Vector3& direction, float time) {
    m_missKind = kind;
    m_missPoint = point;
    m_missDirection = direction;
    m_missTime = time;
    m_stamp = GetAiTime();
}

PaKeeperCross::PaKeeperCross(Player* player, int32_t classId, bool fullSpeed)
    : PaOneTime(player), m_fullSpeed(fullSpeed ? 1 : 0) {
    UseClass(classId);
}

PaKeeperCrossPunch::PaKeeperCrossPunch(Player* player, bool fullSpeed)
    : PaKeeperCross(player, CLASS_PAKEEPERCROSSPUNCH, fullSpeed) {
    SetContactKind(kContactKind);
}

PaKeeperCrossCatch::PaKeeperCrossCatch(Player* player, bool fullSpeed)
    : PaKeeperCross(player, CLASS_PAKEEPERCROSSCATCH, fullSpeed) {
    SetContactKind(kContactKind);
}

namespace {

template <typename T>
Object* Make(void* owner) {
    return new T(static_cast<Player*>(owner));
}

// The cross base is made only through the punch and the catch.
ClassRecord gSaveRecord(CLASS_PAKEEPERSAVE, &Make<PaKeeperSave>);
ClassRecord gBlockRecord(CLASS_PAKEEPERBLOCK, &Make<PaKeeperBlock>);
ClassRecord gMissRecord(CLASS_PAKEEPERMISS, &Make<PaKeeperMiss>);
ClassRecord gPunchRecord(CLASS_PAKEEPERCROSSPUNCH, &Make<PaKeeperCrossPunch>);
ClassRecord gCatchRecord(CLASS_PAKEEPERCROSSCATCH, &Make<PaKeeperCrossCatch>);

}  // namespace

}  // namespace Ai
