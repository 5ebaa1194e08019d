/*
 * Connects the AI match to the action-chooser module: each operation looks its function up by name
 * in the loaded module, casts it and calls it. Around those calls sits the module's life: read the
 * knowledge at AI start-up, give the file names and start at match start, stop at match end. The
 * AI game reaches this through hooks that a static object fills in, and gLink keeps the knowledge
 * and the last logged actions between those hooks. Every hook but holdFrames does nothing while
 * the module is not loaded.
 */
#include "ai/framework/ActionChooser.h"

#include "ai/framework/AcKnowledge.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/Team.h"
#include "core/CrashScreen.h"
#include "core/DllManager.h"
#include "core/FileSystem.h"
#include "data/MatchData.h"
#include "platform/Print.h"

namespace Ai {
namespace Ac {
namespace {

// These values index kSymbols, so both must keep the same order: kInit is 1 and kSymbols[1] is the
// name of Init. The static_assert compares the number of entries, not their order.
enum Symbol {
    kConfigGetInstance,
    kInit,
    kDone,
    kInstanceExists,
    kGetInstance,
    kIsActing,
    kUpdateActorType,
    kOnNewState,
    kGetAction,
    kPopAction,
    kPreprocessAction,
    kOnFrameStart,
    kOnFrameEnd,
    kSprintSmootherGetInstance,
    kProcess,
    kFBPosition,
    kSymbolTotal
};

// Non-virtual members are called as functions whose first argument is the
// object.
void* Resolve(Symbol symbol) {
    const char* name = kSymbols[symbol];
    if (!DllManager::IsLoaded(DllManager::kAc)) FatalErrorf("ac: %s called while the module is not loaded", name);
    // Looked up anew on every call and not stored here, so no address is kept past an unload of
    // the module.
    void* entry = DllManager::Function(DllManager::kAc, name);
    if (entry == nullptr) FatalErrorf("ac: dll/ac.rel has no %s", name);
    return entry;
}

// F must repeat the member's parameters and result with the object pointer in front. The cast
// hides any mismatch from the compiler, so a changed declaration in AcModule.h has to be changed
// here too.
template <typename F>
F Entry(Symbol symbol) {
    return reinterpret_cast<F>(Resolve(symbol));
}

}  // namespace

// Mangled C++ names, which spell out the parameter types: a final a is signed char, ib is int and
// bool, sss three shorts. Changing a parameter type in the module changes its name, and the lookup
// then fails.
const char* const kSymbols[] = {
    "_ZN12ZELAC2Config11GetInstanceEv",
    "_ZN15ZELAC2ControlZv4InitEv",
    "_ZN15ZELAC2ControlZv4DoneEv",
    "_ZN15ZELAC2ControlZv14InstanceExistsEa",
    "_ZN15ZELAC2ControlZv11GetInstanceEa",
    "_ZNK15ZELAC2ControlZv8IsActingEv",
    "_ZN15ZELAC2ControlZv15UpdateActorTypeEib",
    "_ZN15ZELAC2ControlZv10OnNewStateEv",
    "_ZN15ZELAC2ControlZv9GetActionER24ZELACHighLevelActionInfo",
    "_ZN15ZELAC2ControlZv9PopActionEv",
    "_ZNK15ZELAC2ControlZv16PreprocessActionER24ZELACHighLevelActionInfo",
    "_ZN19ZELAC2ActionChooser12OnFrameStartEv",
    "_ZN19ZELAC2ActionChooser10OnFrameEndEv",
    "_ZN20ZELAC2SprintSmoother11GetInstanceEj",
    "_ZN20ZELAC2SprintSmoother7ProcessER24ZELACHighLevelActionInfo",
    "_ZN10FBPositionC1Esss",
};
const int kSymbolCount = kSymbolTotal;
static_assert(sizeof kSymbols / sizeof kSymbols[0] == kSymbolTotal);

ZELAC2Config* ConfigGetInstance() { return Entry<ZELAC2Config* (*)()>(kConfigGetInstance)(); }
void Init() { Entry<void (*)()>(kInit)(); }
void Done() { Entry<void (*)()>(kDone)(); }

bool InstanceExists(signed char side) {
    // Tested before Entry, which would stop the program instead of answering false.
    if (!DllManager::IsLoaded(DllManager::kAc)) return false;
    return Entry<bool (*)(signed char)>(kInstanceExists)(side);
}

ZELAC2ControlZv* GetInstance(signed char side) {
    if (!DllManager::IsLoaded(DllManager::kAc)) return nullptr;
    return Entry<ZELAC2ControlZv* (*)(signed char)>(kGetInstance)(side);
}

int IsActing(const ZELAC2ControlZv* control) {
    return Entry<int (*)(const ZELAC2ControlZv*)>(kIsActing)(control);
}

void UpdateActorType(ZELAC2ControlZv* control, int side, bool noAction) {
    Entry<void (*)(ZELAC2ControlZv*, int, bool)>(kUpdateActorType)(control, side, noAction);
}

void OnNewState(ZELAC2ControlZv* control) { Entry<void (*)(ZELAC2ControlZv*)>(kOnNewState)(control); }

int GetAction(ZELAC2ControlZv* control, ZELACHighLevelActionInfo& info) {
    return Entry<int (*)(ZELAC2ControlZv*, ZELACHighLevelActionInfo&)>(kGetAction)(control, info);
}

void PopAction(ZELAC2ControlZv* control) { Entry<void (*)(ZELAC2ControlZv*)>(kPopAction)(control); }

void PreprocessAction(const ZELAC2ControlZv* control, ZELACHighLevelActionInfo& info) {
    Entry<void (*)(const ZELAC2ControlZv*, ZELACHighLevelActionInfo&)>(kPreprocessAction)(control, info);
}

void OnFrameStart(ZELAC2ActionChooser* chooser) { Entry<void (*)(ZELAC2ActionChooser*)>(kOnFrameStart)(chooser); }
void OnFrameEnd(ZELAC2ActionChooser* chooser) { Entry<void (*)(ZELAC2ActionChooser*)>(kOnFrameEnd)(chooser); }

ZELAC2SprintSmoother* SprintSmootherGetInstance(unsigned side) {
    return Entry<ZELAC2SprintSmoother* (*)(unsigned)>(kSprintSmootherGetInstance)(side);
}

void Process(ZELAC2SprintSmoother* smoother, ZELACHighLevelActionInfo& info) {
    Entry<void (*)(ZELAC2SprintSmoother*, ZELACHighLevelActionInfo&)>(kProcess)(smoother, info);
}

FBPosition MakePosition(short x, short y, short z) {
    // Constructed in place by the module's constructor.
    alignas(FBPosition) unsigned char storage[sizeof(FBPosition)];
    FBPosition* position = reinterpret_cast<FBPosition*>(storage);
    Entry<void (*)(FBPosition*, short, short, short)>(kFBPosition)(position, x, y, z);
    // Returned by value, since storage ends with this call.
    return *position;
}

}  // namespace Ac

namespace {

// Set by the AI's pause, cleared by its resume and by a new match.
bool gFramesHeld = false;

// One walk serves both frame calls. A side is asked for its instance only once it is known to
// exist, and the address of its chooser is passed as the object.
template <void (*Call)(ZELAC2ActionChooser*)>
void ForEachChooser() {
    if (!DllManager::IsLoaded(DllManager::kAc) || gFramesHeld) return;
    for (signed char side = 0; side < 2; ++side) {
        if (!Ac::InstanceExists(side)) continue;
        if (ZELAC2ControlZv* control = Ac::GetInstance(side)) Call(&control->m_chooser);
    }
}

}  // namespace

void OnFrameStart() { ForEachChooser<&Ac::OnFrameStart>(); }
void OnFrameEnd() { ForEachChooser<&Ac::OnFrameEnd>(); }
void HoldChooserFrames(bool hold) { gFramesHeld = hold; }

void LoadAcKnowledge(AcKnowledge& knowledge, int setUpRestart) {
    if (setUpRestart != 0) return;
    knowledge.LoadKnowledgeMap(gMatchData.HomeTeam().teamId, gMatchData.AwayTeam().teamId);
}

void StartActionChooser(AcKnowledge& knowledge, int setUpRestart) {
    // Cleared ahead of the restart test, so a pause left over from before also ends when the same
    // match is set up again.
    gFramesHeld = false;
    if (setUpRestart != 0) return;
    // The configuration is asked once for each name.
    Ac::ConfigGetInstance()->m_knowledgeFileName[0] = knowledge.FileName(0);
    // The slots hold pointers into the knowledge object, not copies, so it has to live as long as
    // the module may read the names.
    Ac::ConfigGetInstance()->m_knowledgeFileName[1] = knowledge.FileName(1);
    // Both reads must have landed first: the exported query answers 0 for a side that is not
    // loaded, and the buffers are freed right after Init.
    FileSystem::WaitForRequests();
    Ac::Init();
    // The module copied what it needs: the buffers do not outlive Init.
    knowledge.FreeBuffers();
}

void EndActionChooser(int restart) {
    if (restart == 0) Ac::Done();
}

namespace {

// Until the AI game holds the knowledge, the chooser keeps it from AI
// start-up to the match's end; the teams own the chosen-action records.
struct ChooserLink {
    AcKnowledge knowledge;
    struct Logged {
        int32_t kind = -1;
        float speed = -1.0f, strength = 0.0f, x = 0.0f, z = 0.0f;
    } logged[2];
};

ChooserLink* gLink = nullptr;

// Each change of a side's record is logged, so a run shows what the chooser
// decided without flooding every frame.
void LogChosenAction(int side, const ChosenActionSide* team, ChooserLink::Logged& was) {
    if (team == nullptr) return;
    const ChosenActionRecord* record = team->GetChosenActionRecord();
    if (record == nullptr) return;
    const Vector3& target = record->GetTargetPosition();
    const ChooserLink::Logged now{record->GetKind(), record->GetSpeedFactor(), record->GetStrength(), target.x,
                                  target.z};
    // The values are copied from the record and not computed, so exact float comparison is enough
    // to spot a change.
    if (now.kind == was.kind && now.speed == was.speed && now.strength == was.strength && now.x == was.x &&
        now.z == was.z)
        return;
    was = now;
    if (now.x == ChosenActionRecord::kUnset)
        platform::Printf("Match: side %d chosen action %s (%d), speed %.2f, strength %.2f\n", side,
                         ChosenActionKindName(now.kind), now.kind, now.speed, now.strength);
    else
        platform::Printf("Match: side %d chosen action %s (%d), speed %.2f, strength %.2f, target (%.3f, %.3f)\n",
                         side, ChosenActionKindName(now.kind), now.kind, now.speed, now.strength, now.x, now.z);
}

// The chooser drives nothing unless the module is loaded (a match outside
// the program, as in the AI's own tests, runs without it).
bool ModuleLoaded() { return DllManager::IsLoaded(DllManager::kAc); }

void LinkLoadKnowledge(Game&) {
    if (!ModuleLoaded()) return;
    // The old link goes first: its destructor waits for its reads and frees its buffers before new
    // knowledge becomes current.
    delete gLink;
    gLink = new ChooserLink;
    LoadAcKnowledge(gLink->knowledge, 0);
}

void LinkStartChooser(Game&) {
    if (!ModuleLoaded() || gLink == nullptr) return;
    // The teams make their records when they are set up, just after.
    StartActionChooser(gLink->knowledge, 0);
}

void LinkStopChooser() {
    if (!ModuleLoaded()) return;
    // Done runs while the knowledge still exists, because the configuration points at its names.
    EndActionChooser(0);
    delete gLink;
    gLink = nullptr;
}

void LinkApplyChosenActions(Game& game) {
    if (!ModuleLoaded() || gLink == nullptr) return;
    // Applied before logging, so the log reads the records as this call left them.
    ApplyChosenActions(game.GetTeam(0), game.GetTeam(1));
    LogChosenAction(0, game.GetTeam(0), gLink->logged[0]);
    LogChosenAction(1, game.GetTeam(1), gLink->logged[1]);
}

struct LinkRegistration {
    // Runs as a static object's constructor, so the hooks get filled in without any explicit call.
    LinkRegistration() {
        gActionChooserHooks.loadKnowledge = &LinkLoadKnowledge;
        gActionChooserHooks.startChooser = &LinkStartChooser;
        gActionChooserHooks.stopChooser = &LinkStopChooser;
        gActionChooserHooks.applyChosenActions = &LinkApplyChosenActions;
        gActionChooserHooks.holdFrames = &HoldChooserFrames;
    }
} gLinkRegistration;

}  // namespace

}  // namespace Ai
