#include "sound/commentary/AttackWatch.h"

AttackKindEvent AttackWatch::OnKick(int32_t side, bool shot, bool setPiece, float depth, float time) {
    AttackKindEvent event{0, 0, side};
    if (side != m_side || setPiece) {
        // A new spell: a set piece starts one that counts as won nowhere.
        m_side = side;
        m_wonAt = time;
        m_wonDeep = !setPiece && depth <= kDeepInOwnHalf;
        m_passes = 0;
        m_finalThirdKicks = 0;
        m_longSent = false;
    }
    if (shot) {
        event.value = m_passes;
        if (setPiece) event.kind = 0;
        else if (m_wonDeep && time - m_wonAt <= kCounterSeconds) event.kind = 2;
        else if (m_finalThirdKicks >= kPressureKicks) event.kind = 3;
        else if (m_passes >= kMovePasses) event.kind = 1;
        // The shot ends the spell: a rebound starts another.
        m_side = -1;
        return event;
    }
    ++m_passes;
    if (depth >= kFinalThird) ++m_finalThirdKicks;
    if (m_passes > kLongSpell && !m_longSent) {
        m_longSent = true;
        event.kind = 4;
        event.value = m_passes;
    }
    return event;
}
