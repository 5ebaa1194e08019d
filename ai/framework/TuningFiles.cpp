#include "ai/framework/TuningFiles.h"

#include "core/CrashScreen.h"

namespace Ai {

const char* const kTuningFiles[kTuningFileCount + 1] = {
    "Ai/AiAbilityStats.xml",
    "Ai/BallUserAssessment.xml",
    "Ai/BallUserTactics.xml",
    "Ai/Tackling/TackleAssessment.xml",
    "Ai/Tackling/TackleAnger.xml",
    "Ai/Tackling/TackleBrain.xml",
    "Ai/Tackling/TackleGeneration.xml",
    "Ai/Defending.xml",
    "Ai/Attacking.xml",
    "Ai/Formation.xml",
    "Ai/cornerzones.xml",
    "Ai/FreeKickZipZones.xml",
    "Ai/GoalKickZipZones.xml",
    "Ai/ThrowInPassAssessment.xml",
    "Ai/RefAssessment.xml",
    nullptr,
};

namespace {
struct TuningSection {
    const char* name;
    TuningReader reader;
};

// Constant-initialised, so registrations from any translation unit's static
// initialiser find it ready whatever order those run in.
struct TuningSectionTable {
    TuningSection sections[kMaxTuningSections];
    int32_t count;
};
constinit TuningSectionTable gSections{};
}  // namespace

void RegisterTuningReader(const char* name, TuningReader reader) {
    if (gSections.count >= kMaxTuningSections)
        FatalErrorf("Too many AI tuning sections: \"%s\" would be number %d of %d", name, gSections.count + 1,
                    kMaxTuningSections);
    gSections.sections[gSections.count++] = {name, reader};
}

int32_t GetTuningSectionCount() { return gSections.count; }

const char* GetTuningSectionName(int32_t index) { return gSections.sections[index].name; }

}  // namespace Ai
