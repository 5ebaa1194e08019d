/*
 * Allocates profiles with Malloc and returns them with Free; a new one has no holders, so Release
 * without an earlier AddReference deletes it.
 */
#include "anim/motion/MotionProfile.h"

#include "core/MemPool.h"

namespace MotionUnit {

MotionProfile* MotionProfile::Create() { return new MotionProfile; }

void* MotionProfile::operator new(size_t bytes) { return Malloc(static_cast<uint32_t>(bytes)); }
void MotionProfile::operator delete(void* p) { Free(p); }

void MotionProfile::Release(MotionProfile* profile) {
    if (profile != nullptr && --profile->references <= 0) delete profile;
}

}  // namespace MotionUnit
