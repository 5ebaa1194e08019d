#pragma once
// A receiver entry: one player going for a loose ball in a reception, with
// his predicted intercept, his reaction timing, the pressure on him, his
// contact-motion request and, once he is close, the contact action that will
// play the ball. The receiver core keeps one per team and a third for a
// goalkeeper who comes for the ball; the team reception plans make them.
#include <cstddef>
#include <cstdint>

#include "ai/ballplay/ActionRequest.h"
#include "core/Vector3.h"

namespace MotionUnit {
class CServerSidePlan;
}

namespace Ai {

class PaOneTime;
class Player;
class PlayerAction;
class PlayerRole;
class PrReceiver;
class ReceiverRequest;

class Receiver : public ContactClient {
public:
    static constexpr float kUnset = -9e20f;
    static constexpr float kNever = 9e20f;
    static constexpr int32_t kControlContact = 66;
    static constexpr int32_t kMotionKind = 8;
    static constexpr int32_t kFlagBytes = 32;

    // The first flag block (bytes 0 to 15).
    enum Flag : int32_t {
        kPrimary = 0,        // the entry goes for the ball
        kKeeper = 1,         // the player's default role is the goalkeeper's
        kKeeperEntry = 2,    // held in the core's third slot
        kMark3 = 3,
        kRunDirection = 4,   // runs on along the pass's direction
        kSpecialMove = 5,
        kKnockAhead = 6,
        kMark7 = 7,
        kOwnAction = 8,      // goes on with his own control or special move
        kOneTwoRunner = 9,
        kGround = 10,        // read by the ball user
        kClaimed = 11,
        kLost = 12,
        kOneTwoRepeat = 13,
        kMark14 = 14,
        kAirPlan = 15,       // planned on the air trajectory
        // The second block (bytes 16 to 31).
        kAttached = 16,      // attached to a role
        kMark17 = 17,
        kDone = 18,
        kArrived = 19,       // at the intercept point
        kQuick = 20,
        kFreeRequest = 21,   // a blocker or a tackler who played the ball
        kMark22 = 22,
        kOwnMotion = 23,     // follows the player's current one-shot motion
        kPassNotAir = 24,    // the pass's marks: not an air pass,
        kPassAssessed = 25,  // a receiver chosen and assessed,
        kPassUnaimed = 26,   // no aim value 4
        kControlMark = 27,   // the control's own flag
        kMark28 = 28,
        kMark29 = 29,
        kMark30 = 30,
        kMark31 = 31,
    };

    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    Receiver();
    // Drops the kept motion plan and the control action and deletes the
    // contact request.
    ~Receiver() override;
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    // ---- The contact client ----
    // The intercept point and time as the request's target.
    void FillRequest(ActionRequest& request) override;
    // Motion kind, contact kind, the one-time mark of a loser.
    void PrimePlan(MotionUnit::CServerSidePlan& plan) override;
    int32_t FillPlan(MotionUnit::CServerSidePlan& plan, const Try& attempt,
                     MotionUnit::CServerSidePlan*& out) override;
    // The per-frame step: false when it ended early (the followed motion
    // changed).
    void Update() override { UpdateEntry(); }
    bool UpdateEntry();
    // Re-solves the contact request, else sends the player to the ball.
    bool RequestContact(bool move) override;

    // ---- Operations ----
    void UpdatePressure();
    void SetControlAction(PaOneTime* action);
    void ReleaseControlAction();
    void TakeMotionPlan();
    void DropMotionPlan();
    // True while a plan is kept and the followed motion was replaced by a
    // challenge; otherwise the check is marked done.
    bool CheckMotionPlan();
    // The contact action is about to strike.
    bool IsArriving() const;
    bool IsHumanSide() const;
    // Computed once: from the reaction option, the match kind and the score.
    float ComputeReactionFactor();
    void SetTimingWindow(int32_t stage, float start, float end, float spread);
    void UpdateReactionStage();
    float GetKeepInFactor();
    // The contact kinds to try, in order, for a request that is not a
    // ground request (at most four; the count is the answer). With the
    // receiver core's serving in ReceiverServing.cpp.
    int32_t ListContactKinds(const ReceiverRequest& request, int32_t kinds[4]) const;

    // The two flag blocks as words (the exported view) and the control
    // action.
    uint32_t* Flags();
    PlayerAction* GetCurrAction();

    bool HasFlag(int32_t flag) const { return FlagBytes()[flag] != 0; }
    void SetFlag(int32_t flag, bool on = true) { FlagBytes()[flag] = on ? 1 : 0; }
    uint8_t* FlagBytes() { return reinterpret_cast<uint8_t*>(m_flagWords); }
    const uint8_t* FlagBytes() const { return reinterpret_cast<const uint8_t*>(m_flagWords); }
    void CopyFlags(const uint8_t* bytes);

    Player* GetPlayer() const { return m_pPlayer; }
    void SetPlayer(Player* player);
    ActionRequest* GetContactRequest() const { return m_pRequest; }
    // Takes a copy of the candidate's request, linked to this entry.
    void CopyRequest(const ActionRequest& request);
    PaOneTime* GetControlAction() const { return m_pControlAction; }
    Receiver* GetPairedEntry() const { return m_pPaired; }
    void SetPairedEntry(Receiver* entry) { m_pPaired = entry; }
    // The receiving role the entry was given, while its player still holds
    // it (as his role or the one waiting for him): a role he has since left
    // is gone, and the entry must not reach it.
    PrReceiver* GetRole() const;
    void SetRole(PrReceiver* role) { m_pRole = role; }
    // Whether the entry was given this role.
    bool HoldsRole(const PlayerRole* role) const;
    MotionUnit::CServerSidePlan* GetKeptPlan() const { return m_pKeptPlan; }
    // The player's action whose motion the kept plan is (none when he was in
    // no action).
    const PlayerAction* GetFollowedAction() const { return m_pFollowedAction; }
    // Lost: the lost flag or a negative intercept time.
    bool IsLost() const { return HasFlag(kLost) || m_interceptTime < 0.0f; }

    Vector3 m_interceptPoint{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 m_startPosition{0.0f, 0.0f, 0.0f, 1.0f};
    float m_interceptTime = kNever;
    float m_arrival = kNever;
    uint8_t m_loser = 0;
    uint8_t m_updated = 0;
    float m_contactTimer = kNever;
    int32_t m_contactKind = kControlContact;
    int32_t m_motionKind = kMotionKind;
    int32_t m_reactionStage = 0;
    Vector3 m_runDirection{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_claimChance = 0;
    float m_startTime = -1.0f;
    float m_reactionTime = -1.0f;
    float m_holdBack = 0.0f;
    float m_releaseTime = kNever;
    float m_windowStart = kUnset;
    float m_windowEnd = kNever;
    int32_t m_planCheckDone = 0;
    float m_reactionFactor = kUnset;
    float m_keepInFactor = kUnset;
    float m_pressure = 0.0f;
    float m_pairedPressure = 0.0f;
    int32_t m_committed = 0;

private:
    Player* m_pPlayer = nullptr;
    ActionRequest* m_pRequest = nullptr;
    uint32_t m_flagWords[kFlagBytes / 4] = {};
    PaOneTime* m_pControlAction = nullptr;
    Receiver* m_pPaired = nullptr;
    PrReceiver* m_pRole = nullptr;
    MotionUnit::CServerSidePlan* m_pKeptPlan = nullptr;
    // The type of the kept plan's motion when it was taken.
    int32_t m_keptMotionType = -1;
    // Counted while the plan is kept, so that it is never another action
    // made where it was.
    PlayerAction* m_pFollowedAction = nullptr;
};

// The reaction factor's scale for a team's lead (own goals minus the
// opponents'); 1 for a drawn score.
float ReactionLeadScale(int32_t lead);
// The reaction factor from the reaction option, the match-kind index and
// the lead; the index is clamped to the table.
float ReactionFactorFor(int32_t option, int32_t matchKind, int32_t lead);
// How long the player needs to reach the point: his run at 0.9 of his top
// speed, 0.3 s more when he faces away, and 0.25 s to react.
float EstimateArrivalTime(const Player& player, const Vector3& point);
// A reception's contact plan: motion kind, contact kind, stance 6 and the
// one-time mark of a loser.
void PrimeReceptionPlan(MotionUnit::CServerSidePlan& plan, int32_t motionKind, int32_t contactKind, bool loser);
// Judges one try of a reception request: too early when the ball gets there
// before the player, else the motion unit's answer.
int32_t JudgeReceptionTry(Player* player, MotionUnit::CServerSidePlan& plan, const ContactClient::Try& attempt,
                          MotionUnit::CServerSidePlan*& out);

}  // namespace Ai
