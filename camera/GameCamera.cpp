#include "camera/GameCamera.h"

namespace {
GameCamera gBroadcastView;
GameCamera* gCurrent = &gBroadcastView;
}  // namespace

GameCamera* GameCamera::GetCurrent() { return gCurrent; }

void GameCamera::SetCurrent(GameCamera* camera) { gCurrent = camera; }
