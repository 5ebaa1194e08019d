/*
 * Builds, feeds and tears down the cut-scene entities and the walk-on figures. BuildCutscenePeople
 * gives the cut-scene manager a table of four hooks before it asks for the preload, so PreloadRow
 * and ProcessQueue are in place by then. Loading is synchronous from the build until
 * FinishCutscenePeopleLoading. Teardown takes the entities first, then the hooks, then the
 * walk-ons.
 */
#include "app/CutscenePeople.h"

#include "app/CommandLine.h"
#include "app/Log.h"
#include "camera/CutsceneManager.h"
#include "scene/character/CutsceneEntity.h"
#include "scene/crowd/CrowdManager.h"
#include "scene/crowd/CrowdPersonEntity.h"
#include "scene/stadium/WalkOnManager.h"

namespace {

// The row of types the match has ready before its first cut-scene: both
// managers, assistants and physios, two paramedics and a crowd person of
// each team.
struct Preload {
    int32_t type;
    int32_t team;
};
// Types 8 and 9 are not in the row, and type 11 is the one entry that asks for team 1.
constexpr Preload kPreloadRow[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {10, 0}, {11, 1}};

// Holds the queue report to one for each preload; PreloadRow clears it.
bool gQueueReported = false;

void PreloadRow() {
    CutsceneEntity::Restart();
    for (const Preload& p : kPreloadRow) CutsceneEntity::PreLoad(p.type, p.team);
    LogPrintf(kLogInfo, "Cutscene entities: %d types preloaded, %d requests queued, arena %u bytes in use\n",
              int(sizeof kPreloadRow / sizeof kPreloadRow[0]), CutsceneEntity::QueuedRequests(),
              unsigned(CutsceneEntity::ArenaUsed()));
    gQueueReported = false;
}

int32_t ProcessQueue() {
    // Taken before the work, so the report belongs to the pass that drains the queue and not to
    // idle frames that find it already empty.
    const bool wasEmpty = CutsceneEntity::QueuedRequests() == 0;
    const int32_t empty = CutsceneEntity::ProcessLoadRequests();
    if (empty && !wasEmpty && !gQueueReported) {
        gQueueReported = true;
        LogPrintf(kLogInfo,
                  "Cutscene entities: queue empty, %d requests done, %d resources delivered, %d files not on the "
                  "disc, arena %u of %u bytes, head arena %u\n",
                  CutsceneEntity::FinishedRequests(), CutsceneEntity::CountDeliveredResources(),
                  CutsceneEntity::MissingFiles(), unsigned(CutsceneEntity::ArenaUsed()),
                  unsigned(CutsceneEntity::kArenaBytes), unsigned(CutsceneEntity::HeadArenaUsed()));
        for (int32_t i = 0; i < CutsceneEntity::MissingFiles(); ++i)
            LogPrintf(kLogSteps, "Cutscene entities: %s is not on the disc\n", CutsceneEntity::MissingFile(i));
    }
    return empty;
}

void DisableBench() {
    if (WalkOnManager* walkOns = WalkOnManager::ms_WalkOnManager) walkOns->DisableBench();
}
void ReEnableBench() {
    if (WalkOnManager* walkOns = WalkOnManager::ms_WalkOnManager) walkOns->ReEnableBench();
}

// The entries are matched by position, so their order must follow the fields of
// CutsceneEntityHooks.
const CutsceneEntityHooks kHooks = {PreloadRow, ProcessQueue, DisableBench, ReEnableBench};

}  // namespace

void BuildCutscenePeople() {
    WalkOnManager::SetUp();
    CutsceneManager::SetEntityHooks(&kHooks);
    // Set ahead of the preload below, so that its requests are read during the build.
    CutsceneEntity::SetSynchronousLoading(true);
    CutsceneEntity::Setup();
    for (int32_t i = 0; i < CutsceneEntity::kEntities; ++i) new CutsceneEntity;
    LogPrintf(kLogInfo, "Cutscene entities: %d made\n", int(CutsceneEntity::Entities().size()));
    // The generic heads of the physios and crowd people take their races
    // from the crowd's make-up.
    if (const CrowdManager* crowd = CrowdManager::m_pInstance) {
        for (int32_t side = 0; side < 2; ++side) {
            float weights[CutsceneEntity::kRaces];
            int32_t people[8];
            for (int32_t g = 0; g < CutsceneEntity::kRaces; ++g) weights[g] = crowd->GetEthnicMix(side, g);
            for (int32_t i = 0; i < 8; ++i) {
                const CrowdPersonEntity* p = crowd->HasPeople() ? crowd->GetPerson(side, i) : nullptr;
                // -1 stands for a place with no crowd person, so the array is filled even when the
                // crowd has no people.
                people[i] = p != nullptr ? p->GetEthnicGroup() : -1;
            }
            CutsceneEntity::SetCrowdMakeUp(side, weights, people);
        }
    }
    CutsceneManager::Instance().PreloadCutsceneEntities();
    CutsceneEntity::Initialise();
    CutsceneEntity::InitialiseAllModels();
}

void FinishCutscenePeopleLoading() { CutsceneEntity::SetSynchronousLoading(false); }

void DestroyCutscenePeople() {
    CutsceneEntity::Destroy();
    // Cleared so that the manager no longer calls into entities that have just been destroyed.
    CutsceneManager::SetEntityHooks(nullptr);
    WalkOnManager::Destroy();
}
