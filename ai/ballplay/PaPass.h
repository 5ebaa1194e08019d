#pragma once
// The pass action lives with the other timed actions.
#include "ai/ballplay/PaOneTime.h"
