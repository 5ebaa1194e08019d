/*
 * Logs each scene request a substitution makes in one file-wide list, in call order, and passes
 * some of them on to the cameras, the player entities and the replay system. Each request is
 * recorded before it is acted on, so the log holds it even when there is no entity, camera or tape
 * to receive it.
 */
#include "scene/SquadSceneCalls.h"

#include "camera/CameraDirector.h"
#include "camera/camera/CameraTarget.h"
#include "camera/camera/CameraWorld.h"
#include "camera/replay/ReplayTape.h"
#include "scene/PlayerEntity.h"

namespace SquadScene {
namespace {
std::vector<Call> gCalls;
void Record(const char* name, int32_t side, int32_t playerId) { gCalls.push_back(Call{name, side, playerId}); }
}  // namespace

void RemoveCameraTarget(int32_t side, int32_t playerId) {
    Record("RemoveCameraTarget", side, playerId);
    // Neither the target nor a close-up keeps the leaving player's entity.
    const AiAnimEntity* entity = CameraWorld::Get().PlayerEntityOf(side, playerId);
    // A player without an entity leaves the cameras nothing to forget; the request stays in the
    // log.
    if (entity == nullptr) return;
    if (CameraTarget* target = CameraTarget::GetInstance()) target->ForgetEntity(entity);
    if (CameraDirector* director = CameraDirector::Get()) director->ForgetEntity(entity);
}
void RemoveEntity(int32_t side, int32_t playerId) { Record("RemoveEntity", side, playerId); }
void RequestSub(int32_t side, int32_t playerOff, int32_t playerOn, int32_t number, bool keeper) {
    (void)playerOff;
    // The log takes the incoming player's id, which must fit 16 bits for the call below.
    Record("RequestSub", side, playerOn);
    PlayerEntity::RequestSub(side, int16_t(playerOn), keeper, number);
}
// The entry's playerId field carries the batch index here.
void ReleaseComingOffEntity(int32_t side, int32_t batchIndex) { Record("ReleaseComingOffEntity", side, batchIndex); }
void ResetReplayTape() {
    Record("ReplayTape::Reset", -1, -1);
    if (ReplayTape* tape = ReplayTape::GetCurrent()) tape->Reset();
}
void AllocateReplayBuffers() {
    Record("ReplayRecorder::AllocateBuffers", -1, -1);
    ReplayRecorder::AllocateBuffers();
}
void ResetCaptain(int32_t side) {
    Record("ResetCaptain", side, -1);
    PlayerEntity::ResetCaptain(side);
}

const std::vector<Call>& Calls() { return gCalls; }
void ClearCalls() { gCalls.clear(); }

}  // namespace SquadScene
