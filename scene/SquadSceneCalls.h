#pragma once
// What a substitution asks of the scene, the cameras, the cut-scenes and
// the replay system: each call is recorded by name (and the player it
// concerns) so the order can be checked; the substitute's entity and the
// captain's armband go to the player entities, the rest only record until
// their systems land.
#include <cstdint>
#include <string>
#include <vector>

namespace SquadScene {

struct Call {
    std::string name;
    int32_t side = -1;
    int32_t playerId = -1;
};

// The camera system forgets the leaving player's entity (RemoveCameraTarget).
void RemoveCameraTarget(int32_t side, int32_t playerId);
// The scene graph lets the entity go (SceneGraph::RemoveEntity).
void RemoveEntity(int32_t side, int32_t playerId);
// The scene builds the incoming player's entity (PlayerEntity::RequestSub).
void RequestSub(int32_t side, int32_t playerOff, int32_t playerOn, int32_t number, bool keeper);
// The cut-scene entity bound to a batch index's coming-off type is released
// (CutsceneEntity::GetSubEntityTypeFromPlayerAndTeamAndOnOrOff, GetEntity).
void ReleaseComingOffEntity(int32_t side, int32_t batchIndex);
// ReplayTape::Reset and ReplayRecorder::AllocateBuffers.
void ResetReplayTape();
void AllocateReplayBuffers();
// The captain's armband moves (PlayerEntity::ResetCaptain).
void ResetCaptain(int32_t side);

const std::vector<Call>& Calls();
void ClearCalls();

}  // namespace SquadScene
