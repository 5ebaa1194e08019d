#pragma once
// The next id of a drawable made: instance ids order the render graph's
// leaves, and one creation counter keeps them the same from run to run
// (addresses would not). 28 bits, never 0.
#include <cstdint>

uint32_t NextRendererInstanceId();
