// Stand-in for the crowd-reaction module: the reactions the crowd's mood asks
// for are only traced until that module plays them.
#include "platform/Trace.h"
#include "sound/SoundInterface.h"

namespace Sound {

void PlayCrowdReaction(int side, int trigger) {
    platform::Tracef(platform::kTraceCrowd, "crowd: reaction %d for side %d asked\n", trigger, side);
}

}  // namespace Sound
