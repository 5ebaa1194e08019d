#pragma once

#include "anim/motion/PlanManager.h"

namespace test {

// The motion unit's character table has rows for the match's own 25 figures
// only. A test figure built beside them derives from this first: the table is
// put aside while the character registers, and given back by Restore() in the
// figure's constructor, so the figure never takes a row (unregistering it
// later finds nothing to remove).
class OffTable {
protected:
    OffTable() : m_pSaved(MotionUnit::g_pCharacterTable) { MotionUnit::g_pCharacterTable = nullptr; }
    void Restore() { MotionUnit::g_pCharacterTable = m_pSaved; }

private:
    MotionUnit::SCharacterTable* m_pSaved;
};

}  // namespace test
