#pragma once
// The booking and the substitution presentations. A card shown after a foul
// puts the fouled player's injury on show when he cannot go on, inserts an
// automatic replay and then activates the restart; a substitution carries
// the pending substitutions out on the pitch and, once shown, in the squad
// lists.
#include <cstdint>

#include "ai/framework/CutsceneStates.h"

namespace Ai {

class GsBooking : public GsCutscene {
public:
    static constexpr float kBookingLeadIn = 1.0f;
    // Follow-up cut-scenes: the injury, a penalty's build-up.
    static constexpr int32_t kInjuryFollowUp = 40;
    static constexpr int32_t kPenaltyFollowUp = 42;

    explicit GsBooking(Game* owner);
    void Enter() override;
    int32_t GetCutsceneType() override;
    Player* GetKeyPlayer() override;
    int32_t GetFeaturedTeamIndex() override;
    int32_t IsFeaturedTeam(int32_t side) override;
    Player* SelectActor(int32_t actorType) override;
    void OnFinished() override {}

    void SetBooking(Player* booked, Player* victim, int32_t decisionKind, bool fromDive) {
        m_pBooked = booked;
        m_pVictim = victim;
        m_decisionKind = decisionKind;
        m_fromDive = fromDive ? 1 : 0;
    }
    Player* GetBookedPlayer() const { return m_pBooked; }
    Player* GetVictim() const { return m_pVictim; }
    int32_t GetDecisionKind() const { return m_decisionKind; }
    bool IsFromDive() const { return m_fromDive != 0; }
    bool IsInjuryShown() const { return m_injuryShown != 0; }

    // The card cut-scene for a decision kind, whether the booked foul came
    // from a fooling dive, whether the dive was of the other kind and the
    // booked player's discipline state (1 booked, 2 second booking, 3 sent
    // off); -1 for none.
    static int32_t CardCutscene(int32_t decisionKind, bool fromDive, bool diveKind, int32_t discipline);

protected:
    // Not after a sending-off.
    bool AllowsSubstitutions() override;

private:
    Player* m_pBooked = nullptr;
    Player* m_pVictim = nullptr;
    int32_t m_decisionKind = 0;
    int32_t m_fromDive = 0;
    int32_t m_injuryShown = 0;
};

class GsSubstitution : public GsCutscene {
public:
    static constexpr int32_t kPlainCutscene = 31;
    static constexpr int32_t kInjuryCutscene = 41;

    explicit GsSubstitution(Game* owner);
    void Enter() override;
    void Update() override;
    int32_t GetCutsceneType() override { return m_injury ? kInjuryCutscene : kPlainCutscene; }
    Player* GetKeyPlayer() override { return nullptr; }
    int32_t GetFeaturedTeamIndex() override { return m_featuredTeam; }
    Player* SelectActor(int32_t actorType) override;
    void OnFinished() override;

    bool HasInjury() const { return m_injury != 0; }
    bool IsPerformed() const { return m_performed != 0; }
    bool IsFinishedFlag() const { return m_finished != 0; }
    Player* GetFeaturedPlayer() const { return m_pFeaturedPlayer; }

private:
    void Perform();

    int32_t m_injury = 0;
    int32_t m_performed = 0;
    // Bit n: side n had substitutions ready at Enter.
    int32_t m_sides = 0;
    int32_t m_featuredTeam = 0;
    int32_t m_finished = 0;
    int32_t m_updates = 0;
    Player* m_pFeaturedPlayer = nullptr;
};

// Stands where he is, or near the referee when he crowds the booked player.
class PrBooking : public PrCutscene {
public:
    explicit PrBooking(Player* player);
    void PositionPlayer() override;
};

// Never walks; a player about to leave is put off the pitch at once.
class PrSubstitution : public PrCutscene {
public:
    static constexpr float kPace = 0.65f;
    explicit PrSubstitution(Player* player);
    void Enter() override;
};

}  // namespace Ai
