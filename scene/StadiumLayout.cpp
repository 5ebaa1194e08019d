/*
 * Keeps one process-wide layout code and maps tunnel positions to codes; the mapping stores
 * nothing, callers set the code.
 */
#include "scene/StadiumLayout.h"

namespace {
int32_t gLayoutCode = 0;
}  // namespace

int32_t GetStadiumLayoutCode() { return gLayoutCode; }
void SetStadiumLayoutCode(int32_t code) { gLayoutCode = code; }

int32_t StadiumLayoutCodeForTunnel(int32_t tunnelPosition) {
    switch (tunnelPosition) {
        case 1: return 2;
        case 2: return 3;
        default: return 0;
    }
}
