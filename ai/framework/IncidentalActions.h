#pragma once
// The small bodily reactions that make the match look alive without deciding
// anything: protests at a dive or a foul, a shooter's reaction to a near
// miss, a keeper's protest at a corner, celebrations and the conceding side's
// gestures (the incidental actions); a player's stumble; a player pushed
// aside by one who runs into him. Each plays one motion and ends.
#include <cstdint>

#include "ai/framework/PlayerAction.h"
#include "core/Vector3.h"

namespace MotionUnit {
class CServerSidePlan;
}

namespace Ai {

class Character;
class RefereeDecision;

// A reaction pending in the incidental list until its player is free.
class PaIncidental : public PlayerAction {
public:
    // The plain reaction that creation by class id makes.
    explicit PaIncidental(Player* player);
    PaIncidental(Player* player, int32_t classId, int32_t motionId, const Vector3& target, Character* targetCharacter);
    ~PaIncidental() override;

    // Saves the player's target and turns him to the ball.
    void Enter() override;
    void Exit() override;
    int32_t UpdateUserControlled() override { return 0; }
    // Waits for the running one-off motion to end, then starts its own.
    void Update() override;
    int32_t OnMotionEnded() override;

    int32_t GetMotionId() const { return m_motionId; }
    const Vector3& GetTarget() const { return m_target; }
    Character* GetTargetCharacter() const { return m_pTargetCharacter; }
    bool IsStarted() const { return m_started != 0; }
    const Vector3& GetSavedTarget() const { return m_savedTarget; }

private:
    // The reaction's motion plan, submitted; answers whether it was taken.
    int32_t StartMotion();
    void ReleasePlan();

    MotionUnit::CServerSidePlan* m_pPlan = nullptr;
    Vector3 m_target{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_motionId = 0;
    Character* m_pTargetCharacter = nullptr;
    int32_t m_started = 0;
    float m_factors[2] = {1.0f, 1.0f};
    Vector3 m_savedTarget{0.0f, 0.0f, 0.0f, 1.0f};
};

// The nine reactions differ only in how they are made.
PaIncidental* MakePlDiveProtest(Player* player, Player* diver);
PaIncidental* MakeRefDiveProtest(Player* player, Player* diver);
PaIncidental* MakeFoulProtest(Player* player, const Vector3& incident);
PaIncidental* MakeKeeperProtest(Player* keeper);
PaIncidental* MakePositiveShootout(Player* player, Character* toFace);
PaIncidental* MakeNearMiss(Player* player);

// A stumble in the given direction.
class PaStumble : public PlayerAction {
public:
    PaStumble(Player* player, const Vector3& direction);
    ~PaStumble() override;
    void Enter() override;
    void Exit() override;
    int32_t OnMotionEnded() override;
    const Vector3& GetDirection() const { return m_direction; }

private:
    MotionUnit::CServerSidePlan* m_pPlan = nullptr;
    Vector3 m_direction;
};

// A player pushed aside; its plan is made before it starts.
class PaPushedAside : public PlayerAction {
public:
    explicit PaPushedAside(Player* player);
    ~PaPushedAside() override;
    // Makes and submits the plan pushing towards the direction; false when
    // the motion unit refuses it.
    bool MakePlan(const Vector3& direction);
    void Enter() override;
    void Exit() override;
    int32_t OnMotionEnded() override;

private:
    MotionUnit::CServerSidePlan* m_pPlan = nullptr;
};

// Appends at most one reaction to the decision to the incidental list; the
// state id is the state that follows it. Answers 1 when one was made.
int32_t StartIncidentalReactions(const RefereeDecision& decision, int32_t stateId);
// The same with the draw given (0 to 1) instead of taken from the AI's
// float generator.
int32_t StartIncidentalReactionsWithDraw(const RefereeDecision& decision, int32_t stateId, float x);
// Hands pending reactions to players who are free, in list order.
void UpdateIncidentalReactions();
// Appends a reaction made elsewhere (the penalty shoot-out).
void AddIncidentalReaction(PaIncidental* reaction);
int32_t GetIncidentalCount();
PaIncidental* GetIncidental(int32_t index);
// The end of the match: every pending reaction is destroyed.
void ClearIncidentalReactions();

}  // namespace Ai
