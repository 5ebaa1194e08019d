#pragma once
// The match's shot tally, kept by the AI ball beside the pass tally: each
// shot struck is counted for its side and settled by what ends it (a goal,
// a save, a ball wide or over, a block by an outfield player); the log
// names the shooter and the outcome, the end of the match prints the counts.
// Beside the counts by outcome it keeps the shots struck from outside the
// penalty areas and the penalty kicks, as the match statistics give them; a
// shoot-out's kicks decide a tie, not the match's figures, and are left out.
#include <cstdint>

namespace Ai {

class Player;

class ShotTally {
public:
    enum Outcome : int32_t { kTaken = 0, kGoal = 1, kSaved = 2, kWide = 3, kBlocked = 4, kOutcomes = 5 };

    // The tally's outcome for a shot report's code: 2, 8 and 9 a goal, 4
    // saved, 3 and 10 wide, 5 and 6 blocked; -1 for the rest (an own goal
    // is the defender's, not a shot's).
    static int32_t OutcomeFor(int32_t reportCode);
    static const char* OutcomeName(int32_t outcome);

    void Reset();
    // A shot left the shooter's foot; a shot still open is settled first by
    // what it last looked like (wide when it hit the frame, else blocked).
    void OnShotStruck(const Player* shooter, float distance, float speed);
    // A shot report: settles the open shot. The goal frame (10) only marks
    // it wide for now: a ball off the post may still go in.
    void OnReport(int32_t reportCode);
    // The first touch by another player settles it: the keeper of the other
    // side saved it, anybody else blocked it.
    void OnTouched(const Player* toucher);
    void OnOutOfPlay();
    bool HasOpenShot() const { return m_openSide >= 0; }
    int32_t Get(int32_t side, int32_t outcome) const;
    // The side's shots of the outcome struck from outside both penalty
    // areas; kTaken counts them all.
    int32_t GetFromOutside(int32_t side, int32_t outcome) const;
    // The side's penalty kicks of the outcome; kTaken counts them all.
    int32_t GetPenalties(int32_t side, int32_t outcome) const;
    void Print() const;

private:
    void Settle(int32_t outcome);

    int32_t m_counts[2][kOutcomes] = {};
    int32_t m_outside[2][kOutcomes] = {};
    int32_t m_penalties[2][kOutcomes] = {};
    int32_t m_openSide = -1;
    bool m_openOutside = false;
    bool m_openPenalty = false;
    int32_t m_tentative = -1;
    const Player* m_pShooter = nullptr;
    char m_name[40] = {};
    float m_distance = 0.0f;
    float m_speed = 0.0f;
};

}  // namespace Ai
