#pragma once
// Follows one pass-and-return between two team-mates at a time: the runner
// passes to the return passer, who plays the ball back, and the runner
// receives it. Every team embeds one. A one-two pass starts it, every ball
// touch updates it, and an interrupted pair is stopped, which undoes its
// start for the repeat count. Times are the AI time.
#include <cstdint>

namespace Ai {

class Player;
class Team;

class OneTwoTracker {
public:
    // Pairs started within kRepeatWindow of each other count as repeats;
    // beyond this many a start is not reported as fresh (the receiver core
    // reads it too).
    static constexpr int32_t kRepeatLimit = 2;
    static constexpr float kRepeatWindow = 5.0f;
    // Return-pass kinds.
    enum : int32_t { kNone = -1, kThroughGroundPass = 0, kAirPass = 1 };
    // States.
    enum : int32_t { kUnset = -1, kStarted = 0, kReturnPasserHasBall = 1, kCompleted = 2 };

    explicit OneTwoTracker(Team* team = nullptr) : m_pTeam(team) {}
    void SetTeam(Team* team) { m_pTeam = team; }

    // The runner passed to the return passer, who is to play the ball back.
    // True while the repeat count stays within the limit.
    bool Start(int32_t kind, Player* runner, Player* returnPasser);
    // A ball touch by the player (none when the caller cannot name him).
    void Update(Player* player);
    // Ends the tracked pair; with keepReceiver the human control stays where
    // it is. Always -1.
    int32_t Stop(int32_t keepReceiver = 0);
    // Forgets the pair without touching its players (they are going).
    void Clear();
    // Whether a pair may start now.
    bool CanStart(Player* runner, Player* returnPasser);
    // The runner still has the ball, or is striking or receiving it; notes
    // whether his next touch is his own and must not count.
    bool CheckRunnerBall(Player* runner);

    bool IsActive() const { return m_nKind != kNone; }
    // The runner made the first pass and receives the return; the return
    // passer received the first pass and plays it back.
    Player* GetRunner() const { return m_pRunner; }
    Player* GetReturnPasser() const { return m_pReturnPasser; }
    // The first pass's receiver, the runner's partner: the return passer.
    Player* GetReceiver() const { return m_pReturnPasser; }
    // Whether the player's reception entry takes the one-two runner mark:
    // he is the runner and a human plays him or may take him over. A
    // computer runner has nobody to play his reception for him, so he
    // receives the return like any other pass.
    bool TakesRunnerMark(const Player* player) const;
    // The one of the pair a pass by the passer is meant for: the return
    // passer for the runner's pass, the runner for the return; none for
    // anybody else's pass or without a pair.
    Player* GetPartnerOf(const Player* passer) const {
        if (!IsActive() || !passer) return nullptr;
        return passer == m_pRunner ? m_pReturnPasser : passer == m_pReturnPasser ? m_pRunner : nullptr;
    }
    int32_t GetKind() const { return m_nKind; }
    int32_t GetState() const { return m_nState; }
    void SetState(int32_t state) { m_nState = state; }
    int32_t GetTrigger() const { return m_bTrigger; }
    void SetTrigger(int32_t trigger) { m_bTrigger = trigger; }
    int32_t GetRepeatCount() const { return m_nRepeatCount; }
    float GetStartTime() const { return m_fStartTime; }
    float GetPreviousStartTime() const { return m_fPreviousStartTime; }
    bool IsIgnoringRunnerTouch() const { return m_bIgnoreRunnerTouch != 0; }
    // Touches seen (one per AI time at most).
    int32_t GetTouchCount() const { return m_touches; }

private:
    // A ball released by its body collision with the pair's player whom
    // the pair's latest pass is meant for: the pass reaching him (players
    // often meet a pass with the body before their control), not an
    // interruption. For the return passer it is not yet his touch; for the
    // runner it completes the pair.
    bool IsPassArriving(const Player* player) const;
    void Complete();
    void HandOverControl();

    Team* m_pTeam;
    float m_fStartTime = -1.0f;
    float m_fPreviousStartTime = -1.0f;
    uint8_t m_nRepeatCount = 0;
    int32_t m_bIgnoreRunnerTouch = 0;
    int32_t m_bTrigger = 0;
    int32_t m_nKind = kNone;
    int32_t m_nState = kUnset;
    Player* m_pRunner = nullptr;
    Player* m_pReturnPasser = nullptr;
    int32_t m_touches = 0;
};

}  // namespace Ai
