#pragma once
// The program's side of the action-chooser module "ac": thin forwarders to
// the module's operations, reached by symbol while it is loaded; the calls
// around every frame; the module's start and end with the match.
#include "ai/framework/AcModule.h"

namespace Ai {

class AcKnowledge;

// The forwarders, one per operation of the module. Those that ask whether
// something exists answer false or null while the module is not loaded; the
// others need it loaded, and a module without the operation stops the
// program naming it.
namespace Ac {

ZELAC2Config* ConfigGetInstance();
void Init();
void Done();
bool InstanceExists(signed char side);
ZELAC2ControlZv* GetInstance(signed char side);
int IsActing(const ZELAC2ControlZv* control);
void UpdateActorType(ZELAC2ControlZv* control, int side, bool noAction);
void OnNewState(ZELAC2ControlZv* control);
int GetAction(ZELAC2ControlZv* control, ZELACHighLevelActionInfo& info);
void PopAction(ZELAC2ControlZv* control);
void PreprocessAction(const ZELAC2ControlZv* control, ZELACHighLevelActionInfo& info);
void OnFrameStart(ZELAC2ActionChooser* chooser);
void OnFrameEnd(ZELAC2ActionChooser* chooser);
ZELAC2SprintSmoother* SprintSmootherGetInstance(unsigned side);
void Process(ZELAC2SprintSmoother* smoother, ZELACHighLevelActionInfo& info);
FBPosition MakePosition(short x, short y, short z);

// The symbol names the forwarders look up, for the module's tests.
extern const char* const kSymbols[];
extern const int kSymbolCount;

}  // namespace Ac

// Around every frame (the frame loop's first and last steps): while "ac" is
// loaded and the AI is not paused, the frame start (end) of the chooser of
// each side whose controller exists, home first.
void OnFrameStart();
void OnFrameEnd();
// The AI's pause holds the frame calls; a new match clears it.
void HoldChooserFrames(bool hold);

// At AI start-up, unless the same match is being set up again: reads the
// knowledge map for the match data's two teams and queues both files.
void LoadAcKnowledge(AcKnowledge& knowledge, int setUpRestart);
// At match start, unless the same match is being set up again: gives the
// module's configuration the two knowledge-file names (home first), waits
// for every pending file request, starts the module (which takes the
// knowledge during the call) and frees the knowledge buffers.
void StartActionChooser(AcKnowledge& knowledge, int setUpRestart);
// At match end: stops the module unless the match is about to be set up
// again (restart 1).
void EndActionChooser(int restart);

}  // namespace Ai
