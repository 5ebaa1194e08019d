// The action-chooser module of the computer-controlled sides. Stand-in until
// the action chooser lands: loaded and unloaded with the match, it drives
// nothing.
#include "app/CommandLine.h"
#include "app/Log.h"

namespace {

struct ModuleLife {
    ModuleLife() { LogPrintf(kLogInfo, "ac: loaded\n"); }
    ~ModuleLife() { LogPrintf(kLogInfo, "ac: unloaded\n"); }
} gLife;

}  // namespace
