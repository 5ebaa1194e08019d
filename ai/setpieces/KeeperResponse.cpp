// The keeper's answer to a shot or a cross: what kind of shot it is, how
// dangerous, whether he gets to it, and which action (save, block, miss,
// catch or punch) he makes of it.
#include "ai/framework/Player.h"
#include "ai/setpieces/KeeperActions.h"
#include "ai/setpieces/KeeperData.h"

namespace Ai {

bool KeeperData::ChooseShotResponse(PlayerAction*& out, bool earlyReaction) {
    (void)earlyReaction;
    out = nullptr;
    return false;
}
bool KeeperData::ChooseCrossResponse(PlayerAction*& out) {
    out = nullptr;
    return false;
}
bool KeeperData::TryFirstTimeClearance(PlayerAction*& out) {
    out = nullptr;
    return false;
}
int32_t KeeperData::ClassifyShot() { return kShotNotAtGoal; }
int32_t KeeperData::ClassifyGoalPoint(const Vector3&) { return kShotWide; }
float KeeperData::GetShotDanger() const { return 0.0f; }
bool KeeperData::RollSaveFailure(float) const { return false; }
int32_t KeeperData::ChooseSaveType(float) const { return PaKeeperSave::kCatch; }
bool KeeperData::GetEarliestReception(float& time) const {
    time = 9e20f;
    return false;
}
int32_t KeeperData::ChooseSave(PlayerAction*& out, float, bool) {
    out = nullptr;
    return 0;
}
void KeeperData::RespondToFailure(PlayerAction*& out, float) { out = nullptr; }
void KeeperData::RespondWithoutSave(PlayerAction*& out, int32_t) { out = nullptr; }
PaKeeperMiss* KeeperData::MakeWideMiss(int32_t) { return nullptr; }
PaKeeperBlock* KeeperData::MakeBodyBlock() { return nullptr; }
bool KeeperData::IsFastShot() const { return false; }
bool KeeperData::IsReverseHighShot() const { return false; }
bool KeeperData::IsPathContested() const { return true; }
bool KeeperData::IsShotUnscreened() const { return true; }

}  // namespace Ai
