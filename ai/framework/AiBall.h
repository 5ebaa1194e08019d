#pragma once
// The AI's view of the one match ball. It owns the physical ball and is its
// environment (random numbers, the goal-line notice), keeps who holds the
// ball and who touched it last, and steps the physical ball once a frame
// after the AI update.
#include <cstdint>

#include "ai/framework/ActionList.h"
#include "ai/framework/ClassRegistry.h"
#include "ball/BallPhysics.h"
#include "core/Vector3.h"

namespace Ai {

class Character;
class Player;
class PlayerAction;

class Ball : public BallEnvironment {
public:
    static constexpr float kRadius = 0.108f;
    static constexpr int32_t kMaxBallUsers = 4;
    static constexpr int32_t kTouchListSize = 8;

    // Possession states.
    enum : int32_t { kNoPossession = 0, kLoose = 1, kHeld = 2 };

    // One touch of the ball, newest first in the touch list.
    struct TouchRecord {
        const ClassRecord* action = nullptr;  // the touching action's class
        Player* player = nullptr;
    };

    // The frame rate comes from the program running the match and the goals
    // from the AI pitch; loads the launch networks.
    explicit Ball(float radius);
    ~Ball() override;

    BallPhysics& GetPhysics() { return m_physics; }
    const BallPhysics& GetPhysics() const { return m_physics; }
    // The ball's skeleton and animations from the match's pack (the carrier
    // link); false (logged) when the pack lacks them.
    bool LoadResources(const AnimPack& pack) { return m_physics.LoadResources(pack); }
    float GetRadius() const { return m_radius; }

    // At rest at the position, loose, with no holder.
    void PlaceAt(const Vector3& position);
    // The holder lets go, unless the ball is held and the call is not forced.
    void Drop(bool forced);
    // Drops every reference, resets the physical ball, clears holders and
    // flags.
    void Reset();
    // Steps the physical ball (held: where the holder's animation carries
    // it) and stamps holder changes.
    void PostUpdate();
    // Sets or clears the holder and tells the game (kind 1: a character took
    // control).
    void SetHolder(Character* holder);
    // Sets the ball loose when the character holds it; 1 when it did.
    int32_t LosePossession(Character* character);
    // Sets the ball loose keeping its direction (the factor scales nothing
    // until ball play lands).
    void SetLoose(float factor);

    Character* GetHolder() const { return m_pHolder; }
    Character* GetSecondHolder() const { return m_pSecondHolder; }
    Character* GetLastHolder() const { return m_pLastHolder; }
    Character* GetLastPlayedBy() const { return m_pLastPlayedBy; }
    void SetLastPlayedBy(Character* character) { m_pLastPlayedBy = character; }
    int32_t GetPossessionState() const { return m_possessionState; }
    void SetPossessionState(int32_t state) { m_possessionState = state; }
    int32_t GetHolderChangeKind() const { return m_holderChangeKind; }
    int32_t GetLastContactKind() const { return m_lastContactKind; }
    void SetLastContactKind(int32_t kind) { m_lastContactKind = kind; }
    float GetFreeTime() const { return m_freeTime; }
    // AI time of the last change of holder, drop or deflection.
    float GetLastEventTime() const { return m_lastEventTime; }
    float GetTimeSinceHolderChange() const;
    // The deflection notice: stamps the event time and the contact kind.
    void OnDeflection(PlayerAction* action);

    // The player actions using the ball, first entry first; each holds a
    // reference while listed.
    void AddBallUser(PlayerAction* action);
    // Takes the action off the list (its reference is dropped last).
    void RemoveBallUser(PlayerAction* action);
    int32_t GetBallUserCount() const { return m_ballUserCount; }
    PlayerAction* GetBallUser(int32_t index) const { return m_pBallUsers[index]; }
    void ReleaseBallUsers();

    // The latest touches, newest first.
    void AddTouch(const ClassRecord* action, Player* player);
    int32_t GetTouchCount() const { return m_touchCount; }
    const TouchRecord& GetTouch(int32_t index) const { return m_touches[index]; }
    void ClearTouches() { m_touchCount = 0; }
    // The actions that last touched the ball, newest first (three at most).
    ActionList& GetLastTouchers() { return m_lastTouchers; }

    bool AllowsContacts() const { return m_allowContacts != 0; }
    void SetAllowsContacts(bool allow) { m_allowContacts = allow ? 1 : 0; }
    void SetKeepDeflection(bool keep) { m_keepDeflection = keep; }
    // The phase flag (0 while a launched ball's landing may be shown), the
    // follow flag (clear while a launched ball may be followed) and the
    // player who stands for the ball when nobody holds it or races to it.
    int32_t GetPhaseFlag() const { return m_phaseFlag; }
    void SetPhaseFlag(int32_t flag) { m_phaseFlag = flag; }
    uint8_t GetFollowFlag() const { return m_followFlag; }
    void SetFollowFlag(uint8_t flag) { m_followFlag = flag; }
    Player* GetFallbackPlayer() const { return m_pFallbackPlayer; }
    void SetFallbackPlayer(Player* player) { m_pFallbackPlayer = player; }
    // Goal notices seen this match.
    int32_t GetGoalNoticeCount() const { return m_goalNotices; }

    // The physical ball's environment.
    float Random01() override;
    bool BodyContactsAllowed() const override;
    bool TakeKeepDeflection() override;
    void OnGoalLineCrossed(int goal) override;
    // The players of both sides, home first, for body contacts.
    int CharacterCount() const override;
    BallCharacter* GetCharacter(int index) const override;
    const BallCharacter* Holder() const override;
    // The stadium's collision set the match build labelled "CollisionVolume".
    const CollisionSet* ResolveCollisionVolume() override;

private:
    class TouchedActions : public ActionList {
    public:
        TouchedActions() : ActionList(3) {}
        void Refresh() override {}
    };

    void ChangeHolder(Character* holder);
    void CheckLeftPitch();

    float m_radius;
    BallPhysics m_physics;
    Character* m_pHolder = nullptr;
    Character* m_pSecondHolder = nullptr;
    Character* m_pLastHolder = nullptr;
    Character* m_pLastPlayedBy = nullptr;
    Character* m_pStampedHolder = nullptr;
    float m_lastHolderTime = 0.0f;
    int32_t m_possessionState = kNoPossession;
    int32_t m_holderChangeKind = 1;
    float m_freeTime = 0.0f;
    float m_lastEventTime = 0.0f;
    int32_t m_lastContactKind = 0;
    uint8_t m_allowContacts = 1;
    bool m_keepDeflection = false;
    PlayerAction* m_pBallUsers[kMaxBallUsers] = {};
    int32_t m_ballUserCount = 0;
    TouchRecord m_touches[kTouchListSize];
    int32_t m_touchCount = 0;
    TouchedActions m_lastTouchers;
    int32_t m_goalNotices = 0;
    int32_t m_phaseFlag = 0;
    uint8_t m_followFlag = 0;
    Player* m_pFallbackPlayer = nullptr;
};

}  // namespace Ai
