#pragma once
// The kinds of attack the commentary remarks on, read from the match's
// kicks: a spell of possession starts with a side's first kick after the
// other side's (or a restart) and ends with the next change. A shot in open
// play ends the spell's attack as
//   2, a counter attack: the ball won deep in the side's own half and the
//      shot within a few seconds;
//   3, pressure: several kicks of the spell from the opponents' third;
//   1, a move: a spell of several passes;
// and a spell's long run of passes is kind 4 with the passes as its value,
// sent once when it passes 20. The team play itself has no such notion, so
// the commentary reads it here and sends `AttackKindEvent` for its trigger.
#include <cstdint>

struct AttackKindEvent {
    int32_t kind;   // 1 a move, 2 a counter attack, 3 pressure, 4 a long spell of passes
    int32_t value;  // the spell's passes
    int32_t side;
};

class AttackWatch {
public:
    static constexpr float kCounterSeconds = 10.0f;
    static constexpr float kDeepInOwnHalf = -0.3f;
    static constexpr float kFinalThird = 0.33f;
    static constexpr int32_t kPressureKicks = 3;
    static constexpr int32_t kMovePasses = 4;
    static constexpr int32_t kLongSpell = 20;

    // A kick of `side`: `depth` is where it was struck along the side's
    // attack (-1 its own goal line, 1 the opponents'), `time` in seconds.
    // The attack kind it ends or reaches, kind 0 for none.
    AttackKindEvent OnKick(int32_t side, bool shot, bool setPiece, float depth, float time);
    // A stoppage or a new period: no spell runs.
    void Reset() { m_side = -1; }

private:
    int32_t m_side = -1;
    float m_wonAt = 0.0f;
    bool m_wonDeep = false;
    int32_t m_passes = 0;
    int32_t m_finalThirdKicks = 0;
    bool m_longSent = false;
};
