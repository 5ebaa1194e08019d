/*
 * Defines the shared frame number, which starts at 0.
 */
#include "core/FrameCount.h"

uint32_t gFrameNum = 0;
