/*
 * Keeps the one world pointer the cameras read through, with a default pitch behind it when null,
 * and sorts game states into their groups.
 */
#include "camera/camera/CameraWorld.h"

namespace {
CameraWorld gEmptyPitch;
CameraWorld* gWorld = nullptr;
}  // namespace

CameraWorld& CameraWorld::Get() { return gWorld ? *gWorld : gEmptyPitch; }

void CameraWorld::Set(CameraWorld* world) { gWorld = world; }

bool CameraWorld::GameStateIsA(int32_t id) const {
    const int32_t state = GameStateId();
    if (state == id) return true;
    if (id == 22) return state >= 23 && state <= 29;
    if (id == 13) return state >= 14 && state <= 21;
    return false;
}
