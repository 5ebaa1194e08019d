// The least out-of-play decisions until the full ones land: nobody is
// committed, a ball is never let run out and never kept in.
#include "ai/ballplay/ReceiverCore.h"

namespace Ai {

void ReceiverPrivateCore::CheckWinnerCommit() {}

void ReceiverPrivateCore::DecideLetItRunOut() {}

bool ReceiverPrivateCore::TryKeepInPlay(int32_t index) {
    (void)index;
    return false;
}

}  // namespace Ai
