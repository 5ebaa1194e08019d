/*
 * Answers replay queries through one global pointer, with a static default object behind it while
 * none is set.
 */
#include "camera/replay/ReplayWorld.h"

#include "camera/replay/ReplayTape.h"

namespace {
ReplayWorld gQuietWorld;
ReplayWorld* gWorld = nullptr;
}  // namespace

uint32_t ReplayWorld::CurrentFrame() const {
    const ReplayTape* tape = ReplayTape::GetCurrent();
    return tape ? tape->GetPlayback() / ReplayTape::kFrame : 0u;
}

ReplayWorld& ReplayWorld::Get() { return gWorld ? *gWorld : gQuietWorld; }

// Only the pointer is kept, so a world must stay alive until another, or null, is set.
void ReplayWorld::Set(ReplayWorld* world) { gWorld = world; }
