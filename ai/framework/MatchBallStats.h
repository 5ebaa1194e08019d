#pragma once
// The match's ball play per side, printed at the end of the match beside the
// pass and shot tallies: passes (tried, completed, intercepted), crosses and
// clearances (the pass tally's rows), shots by outcome (the shot tally's),
// dribbles, tricks and knock-aheads, loose balls won, header duels won and
// possession.
//   dribbles          possessions in which the possessor ran with the ball
//   tricks            special moves other than the knock-ahead
//   loose balls won   the ball held by a side after the other side held or
//                     played it last (interceptions and kick-offs, throw-ins
//                     and clearances of the other side won among them)
//   header duels won  first touches with the head while the other side also
//                     had a receiver for the ball
//   possession        normal-play frames by the side that last controlled it
//   tackles           tried, won and fouls, as the match points count them
#include <cstdint>

struct BallControlEvent;
struct SpecialMoveEvent;

namespace Ai {

class Ball;
class Character;
class PassTally;
class ShotTally;

class MatchBallStats {
public:
    static MatchBallStats* m_pInstance;
    static void Create();
    static void Destroy();

    MatchBallStats();
    ~MatchBallStats();
    MatchBallStats(const MatchBallStats&) = delete;
    MatchBallStats& operator=(const MatchBallStats&) = delete;

    // Once per frame: possession and the holder's changes.
    void Update();
    // A possessor started running with the ball.
    void NoteDribble(int32_t side);

    void OnSpecialMove(const SpecialMoveEvent& e);
    void OnBallControl(const BallControlEvent& e);

    struct Side {
        int32_t dribbles = 0, tricks = 0, knockAheads = 0;
        int32_t looseBalls = 0, headerDuels = 0;
        int32_t possessionFrames = 0;
    };
    const Side& Get(int32_t side) const { return m_sides[side ? 1 : 0]; }
    // One line per side.
    void Print(const PassTally& passes, const ShotTally& shots) const;

    // Seconds of normal play in which nobody holding or playing the ball
    // makes a stalled match: each such spell is logged once ("AI: ball
    // untouched in play for ...") for the match tools to find.
    static constexpr float kStillSpell = 30.0f;
    int32_t GetStillSpells() const { return m_stillSpells; }

private:
    void NoteStillBall(const Ball& ball);

    float m_stillSince = -1.0f;
    bool m_stillReported = false;
    int32_t m_stillSpells = 0;
    Side m_sides[2];
    int32_t m_lastSide = -1;
    const Character* m_pLastHolder = nullptr;
};

}  // namespace Ai
