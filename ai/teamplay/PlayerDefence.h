#pragma once
// A player's share of defending: the defensive cover (DefensiveCover.h, told
// on every role and action entry) and the tackle brain (TackleBrain.h; made,
// changed or released by the role's tackle mode).
#include "ai/teamplay/DefensiveCover.h"
#include "ai/teamplay/TackleBrain.h"
