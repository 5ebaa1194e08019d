/*
 * Creates or deletes a side's chosen-action record to match whether the module acts for it.
 */
#include "ai/framework/StandInTeamSide.h"

#include "ai/framework/ActionChooser.h"

namespace Ai {

void StandInTeamSide::RefreshChosenActionRecord() {
    const signed char side = static_cast<signed char>(m_side);
    ZELAC2ControlZv* control = !m_human && Ac::InstanceExists(side) ? Ac::GetInstance(side) : nullptr;
    const bool driven = control != nullptr && Ac::IsActing(control) == 1;
    if (driven && m_record == nullptr) m_record = new ChosenActionRecord(this);
    if (!driven) Release();
}

void StandInTeamSide::Release() {
    delete m_record;
    // Cleared so that a second Release, such as the destructor's, deletes nothing.
    m_record = nullptr;
}

}  // namespace Ai
