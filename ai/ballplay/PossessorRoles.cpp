#include "ai/ballplay/PossessorRoles.h"

#include "ai/framework/Player.h"

namespace Ai {

namespace {

template <typename T>
Object* Make(void* owner) {
    return new T(static_cast<Player*>(owner));
}

ClassRecord gPossessorRecord(CLASS_PRPOSSESSOR, &Make<PrPossessor>);
ClassRecord gKeeperPossessorRecord(CLASS_PRKEEPERPOSSESSOR, &Make<PrKeeperPossessor>);

}  // namespace

}  // namespace Ai
