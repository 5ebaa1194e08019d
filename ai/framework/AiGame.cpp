#include "ai/framework/AiGame.h"

#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/Assessment.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/TuningFiles.h"
#include "core/Clock.h"

namespace Ai {
namespace {
bool gStarted = false;
}  // namespace

void StartUp() {
    BuildClassAncestry();
    Random::ReseedFirstWords(Clock::m_Instance.GetFrameCount());
    Pitch::Create(1.0f);
    // The sections are read at every match start: the tuning documents may
    // differ between discs, never within a run.
    LoadTuningFiles();
    gStarted = true;
}

void ShutDown() {
    if (!gStarted) return;
    // Rating ranges and ability recipes live on the AI heap: release them
    // before the heap is destroyed.
    Assessment::ReleaseAllRatingRanges();
    ReleaseAbilityStats();
    Pitch::Destroy();
    gStarted = false;
}

bool IsStarted() { return gStarted; }

}  // namespace Ai
