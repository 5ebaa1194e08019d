#pragma once
// The first touch: the player brings a loose or arriving ball under control.
#include <cstdint>

#include "ai/ballplay/PaOneTime.h"

namespace Ai {

// A first touch; built directly, never by id.
class PaControl : public PaOneTime {
public:
    explicit PaControl(Player* player);
};

}  // namespace Ai
