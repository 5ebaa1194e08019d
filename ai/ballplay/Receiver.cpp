#include "ai/ballplay/Receiver.h"

namespace Ai {

uint32_t* Receiver::Flags() { return &m_flags; }

PlayerAction* Receiver::GetCurrAction() { return m_pAction; }

}  // namespace Ai
