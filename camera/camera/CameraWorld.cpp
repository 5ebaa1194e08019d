#include "camera/camera/CameraWorld.h"

namespace {
CameraWorld gEmptyPitch;
CameraWorld* gWorld = nullptr;
}  // namespace

CameraWorld& CameraWorld::Get() { return gWorld ? *gWorld : gEmptyPitch; }

void CameraWorld::Set(CameraWorld* world) { gWorld = world; }
