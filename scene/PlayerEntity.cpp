#include "scene/PlayerEntity.h"

#include "platform/Print.h"

void ResetCaptain(int32_t side, int16_t captainId) {
    platform::Printf("Scene: side %d captain armband to player %d\n", side, captainId);
}
