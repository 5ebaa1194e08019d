#include "ai/ballplay/PaControl.h"

#include "ai/framework/Player.h"

namespace Ai {

PaControl::PaControl(Player* player) : PaOneTime(player) { UseClass(CLASS_PACONTROL); }

}  // namespace Ai
