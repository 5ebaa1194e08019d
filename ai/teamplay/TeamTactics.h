#pragma once
// The per-team helpers of team play: marking (TeamMarking.h), attackingness
// (the team situation, TeamSituation.h), the support planner and player
// rotation (SupportPlanner.h), the one-two tracker (OneTwoTracker.h) and the
// tackling-anger list (TacklingAnger.h).
#include <cstddef>
#include <cstdint>

#include "ai/framework/MemMngr.h"
#include "ai/teamplay/OneTwoTracker.h"
#include "ai/teamplay/TacklingAnger.h"
#include "ai/teamplay/TeamAssessments.h"
#include "ai/teamplay/TeamMarking.h"
#include "ai/teamplay/TeamSituation.h"
