#pragma once
// The tackled player's reactions: the fall, ride, stumble or fouled motion
// chosen from the tackle's motion kind, and the deliberate dive without a
// tackler that asks the referee for a decision.
#include <cstdint>

#include "ai/ballplay/PaOneTime.h"

namespace Ai {

class PaTackle;

// The reaction kinds by tackle motion kind and alignment, one table per
// reaction class (base, react, fouled, ride, stumble and dive).
int32_t BaseReactionKind(int32_t tackleKind, bool aligned);
int32_t ReactReactionKind(int32_t tackleKind, bool aligned);
int32_t FouledReactionKind(int32_t tackleKind);

class PaTackled : public PaOneTime {
public:
    explicit PaTackled(Player* player, int32_t classId = CLASS_PATACKLED);
    ~PaTackled() override;

    void Enter() override;
    void Exit() override;
    void Update() override;
    int32_t OnMotionEnded() override;

    // Sets the reaction up from the tackle: false when it cannot be played
    // (the caller destroys it). `self` for the tackler's own stumble.
    virtual bool SetUp(Player* tackler, PaTackle* tackle, bool self);
    virtual int32_t GetReactionKind(int32_t tackleKind, bool aligned) const {
        return BaseReactionKind(tackleKind, aligned);
    }

    Player* GetTackler() const { return m_pTackler; }
    void SetTackler(Player* tackler) { m_pTackler = tackler; }
    // Read by the tests of who is tied up in a tackle.
    int32_t IsTiedUp() const { return m_tiedUp; }
    int32_t GetActionKind() const { return m_actionKind; }
    bool IsRunning() const { return m_running != 0; }
    MotionUnit::CServerSidePlan* GetReactionPlan() const { return m_pReactionPlan; }
    // The reacting motion the last set-up asked for, -1 none.
    int32_t GetRequestedKind() const { return m_requestedKind; }

protected:
    // The motion request towards the target (plan kind 10), or along the
    // direction; false when the motion unit refuses.
    bool RequestReaction(int32_t kind, Character* target);
    bool RequestRide(const Vector3& hurdlePoint);

    Player* m_pTackler = nullptr;
    int32_t m_tiedUp = 1;
    int32_t m_actionKind = -1;
    int32_t m_running = 0;
    int32_t m_requestedKind = -1;
    MotionUnit::CServerSidePlan* m_pReactionPlan = nullptr;
};

class PaReactTackled : public PaTackled {
public:
    explicit PaReactTackled(Player* player) : PaTackled(player, CLASS_PAREACTTACKLED) {}
    int32_t GetReactionKind(int32_t tackleKind, bool aligned) const override {
        return ReactReactionKind(tackleKind, aligned);
    }
};

class PaRideTackled : public PaTackled {
public:
    explicit PaRideTackled(Player* player);
    bool SetUp(Player* tackler, PaTackle* tackle, bool self) override;
    int32_t GetReactionKind(int32_t, bool) const override { return 35; }
    const Vector3& GetHurdlePoint() const { return m_hurdle; }

private:
    Vector3 m_hurdle{0.0f, 0.0f, 0.0f, 1.0f};
};

class PaFouled : public PaTackled {
public:
    explicit PaFouled(Player* player) : PaTackled(player, CLASS_PAFOULED) {}
    int32_t GetReactionKind(int32_t tackleKind, bool) const override { return FouledReactionKind(tackleKind); }
};

class PaDeliberateDive : public PaTackled {
public:
    // Kind 47 one time in three, else 46.
    explicit PaDeliberateDive(Player* player);
    int32_t GetReactionKind(int32_t, bool) const override { return 45; }
    // The role's motion request along the direction (plan kind 15); false
    // when the motion unit refuses (the dive is then not started).
    bool RequestDive(const Vector3& direction);
    // The dive assessment and the dive decision, then the reaction's entry.
    void Enter() override;
};

class PaStumbleTackled : public PaTackled {
public:
    explicit PaStumbleTackled(Player* player) : PaTackled(player, CLASS_PASTUMBLETACKLED) {}
    int32_t GetReactionKind(int32_t, bool) const override { return 45; }
};

}  // namespace Ai
