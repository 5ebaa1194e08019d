// Plan preparation and choice as they stand until the planners land:
// placements are ready at once, every other plan is ready when there is a
// motion to start from, and every plan is chosen as the one-off stand of
// "ACTION_STAND" played by a root-motion state (a fixed short time for
// one-off motions, open-ended for movements), so that characters stand,
// animated, where the AI puts them.
#include "anim/motion/AnimationRequest.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/MotionGroups.h"
#include "anim/motion/MotionState.h"
#include "anim/motion/PlanManager.h"
#include "anim/motion/ServerSidePlan.h"
#include "anim/motion/SelectTemplate.h"
#include "core/CrashScreen.h"

namespace MotionUnit {

namespace {

// How long a one-off motion stands before it ends.
constexpr float kOneOffSeconds = 0.5f;

bool EndsByItself(int32_t type) { return type != kPlanMovement && type != kPlanUserMovement; }

}  // namespace

bool CServerSidePlan::Prepare() {
    CPlanManager* manager = CPlanManager::m_pInstance;
    if (manager != nullptr) {
        manager->ClearContactRequest();
        if (const IPlanWorld* world = manager->GetWorld()) planningClock = world->GetAiTime();
    }
    SetStateWord(kStatePrepared);
    contactTime = kUnsetTime;
    endTime = 0.0f;
    endTimeFlag = 0;
    if (IsParamPresent(kParamPlacement)) {
        placement = 1;
        SetStateWord(kStateReady);
        return true;
    }
    placement = 0;
    if (GetEffectiveTrack() == nullptr) return false;
    SetStateWord(kStateReady);
    return true;
}

bool CServerSidePlan::Choose() {
    if (startRecord.first != nullptr)
        FatalErrorf("Motion plan of type %d planned again while its start is still queued", GetType());
    const CPlanManager* manager = CPlanManager::m_pInstance;
    planningFrame = manager != nullptr ? manager->GetFrameCounter() : 0;
    SetPlanned(false);

    CRootMotionState* state = CRootMotionState::Create();
    state->SetTimed(0);
    state->SetDuration(EndsByItself(GetType()) ? kOneOffSeconds : -1.0f);
    const int32_t group = FindMotionGroup("ACTION_STAND");
    motionGroup = group;
    if (const MotionDatabase* db = gMotionDatabase; db != nullptr && group >= 0) {
        const int32_t count = db->GetEntryCount(group);
        if (count > 0) {
            auto* request = new CParamIdList;
            request->database = gMotionDatabase;
            request->selectedEntry = db->GetEntry(group, variation % count);
            state->SetRestartRequest(request);
        }
    }
    startRecord.AppendState(state);
    SetPlanned(true);
    SetStateWord(kStatePlanned);
    return true;
}

}  // namespace MotionUnit
