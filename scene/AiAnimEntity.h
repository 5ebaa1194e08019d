#pragma once
// The AI-driven character's entity lives with the other animated entities.
#include "scene/character/AiAnimEntity.h"
