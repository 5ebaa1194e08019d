#pragma once
// The global frame number: the frame loop raises it once a frame. The main
// heap compares against it to decide when a deferred release is due.
#include <cstdint>

extern uint32_t gFrameNum;
