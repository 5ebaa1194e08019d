#pragma once
// The base of the ball-user roles (the possessors in PossessorRoles.h, the
// receivers in ReceiverRoles.h) and the receiving role's ring of recent
// action records.
//
// A ball user turns intent into on-ball requests that the player's next
// action carries out: a human's buttons and stick, the action chooser's
// chosen action, or the ball-user tactics' decision. Requests live in two
// alternating records, the current one and the one retired last.
#include <cstdint>

#include "ai/ballplay/BallUseRequest.h"
#include "ai/framework/PlayerRole.h"
#include "core/Vector3.h"

namespace Ai {

class ChosenActionRecord;
class PlayerAction;
// The reception entry a receiving role serves.
class Receiver;
using ReceiverEntry = Receiver;
class TimedActivity;

// The last twelve records of a receiving role, with the time of the first
// one ever pushed. Never emptied.
class TimedRecordRing {
public:
    static constexpr int32_t kCapacity = 12;

    struct Record {
        int32_t kind = 0;
        float values[4] = {};
        uint8_t flag = 0;
    };

    // The first record into an empty ring stamps the AI time.
    void Push(const Record& record);
    // The record n pushes before the newest (0 the newest), or null when the
    // ring holds no such record.
    const Record* GetRecent(int32_t n) const;

    int32_t GetNext() const { return m_next; }
    int32_t GetCount() const { return m_count; }
    float GetStartTime() const { return m_startTime; }

private:
    uint8_t m_next = 0;
    uint8_t m_count = 0;
    float m_startTime = 0.0f;
    Record m_records[kCapacity];
};

// What a receiving role tells the ball user of the reception entry it
// serves (the entry's marks and times); the base role serves none.
struct BallUserEntryView {
    uint8_t ground = 0;        // the ball reaches him on the ground
    uint8_t ownAction = 0;     // he plays the ball with an action of his own
    uint8_t specialMove = 0;   // a special move may take the ball
    uint8_t quick = 0;         // a quick reception
    uint8_t runDirection = 0;  // he runs along the ball's direction
    uint8_t loser = 0;         // he lost the race
    uint8_t lost = 0;          // the entry was lost
    uint8_t freeRequest = 0;   // requests need no timing gate
    float entryTime = 0.0f;    // the entry's own time
    float actionTime = 9e20f;  // when his ball-use action meets the ball
    int32_t actionClass = 0;   // the entry's ball-use action, 0 none
    Vector3 predicted{0.0f, 0.0f, 0.0f, 1.0f};  // where he meets the ball
};

class PrBallUser : public PlayerRole {
public:
    // What a held AIRPASS or SHOT will make.
    enum : int32_t { kHeldNone = 0, kHeldAirPass = 1, kHeldCross = 2, kHeldShot = 3, kHeldClearance = 4 };
    // The team's two power bars: pass power and shot power.
    enum : int32_t { kPassPowerBar = 0, kShotPowerBar = 1 };
    // A held button fires by itself once its bar has run this long.
    static constexpr float kPowerBarFullTime = 1.0f;
    static constexpr float kUnsetTime = -9e20f;
    // An opponent's touch keeps a human's ground requests off this long.
    static constexpr float kOpponentTouchBlock = 0.4f;
    // A one-two press released within this counts as a tap.
    static constexpr float kOneTwoTapTime = 0.12f;

    // The role holds the player's ball-use context while it lives.
    explicit PrBallUser(Player* player, int32_t classId);
    ~PrBallUser() override;

    // ---- Slots ----
    // The base entry; the ball-use context is held; the shot button up.
    void Enter() override;
    int32_t UpdateUserControlled() override { return 1; }
    // The pads were paused: both power bars announced stopped and
    // cancelled, the shot button up.
    void OnInputReset() override;
    int32_t CanLeaveTeamRole(int32_t classId, float handOverTime) override {
        (void)classId, (void)handOverTime;
        return 0;
    }
    // Only to a dead-ball, cut-scene, replay or set-piece role.
    int32_t CanChangeRole(int32_t roleId) override;
    // Takes the previous ball user's current request and held kind.
    void InheritFrom(PlayerRole* old) override;
    void OnActionStarted() override;
    // 1 (kept) when the team attacks in normal play.
    int32_t OnTeamRoleChange(TeamRole* teamRole) override;
    // 1 when the old role uses the ball too, the goalkeeper's possessor
    // excepted.
    int32_t WantsToInheritFrom(PlayerRole* old) override;
    // Binds the nine ball-use events after the base's.
    void RegisterInputHandlers(InputSet& set) override;

    // For a side without human controllers when the action chooser does not
    // drive it: the tactics' decision as a request. 1 when one was made.
    virtual int32_t ApplyTacticsChoice();
    // A tactics decision as a request, by its class.
    int32_t ApplyDecision(const BallUseRequest& decision);
    // The action chooser's action as a request; 0 when the side has no
    // record or it is idle.
    virtual int32_t ApplyChosenAction();
    // The reception entry the role serves, null for the possessors.
    virtual ReceiverEntry* GetReceptionEntry() const { return nullptr; }
    virtual void OnReceptionLost() {}
    // Fires what a held SHOT makes: a shot at the hold fraction, or a
    // clearance.
    virtual void FireHeldShotButton();
    // CANCELREQUEST's give-up of the reception: 1 when the receiving role
    // let it go (the previous request is then forgotten too).
    virtual int32_t GiveUpReception() { return 0; }
    // The served entry's marks; false without an entry.
    virtual bool GetEntryView(BallUserEntryView& out) const {
        (void)out;
        return false;
    }

    // ---- Requests ----
    ReceiverRequest* GetCurrentRequest() const { return m_pCurrentRequest; }
    ReceiverRequest* GetPreviousRequest() const { return m_pPreviousRequest; }
    // A fresh current request in the record the previous one does not use.
    ReceiverRequest& NewRequest();
    // The current request becomes the previous one.
    void RetireCurrentRequest();
    void ClearCurrentRequest();
    void ClearPreviousRequest();
    // With no current request the previous one is live again; with one only
    // its taken mark clears.
    void ReinstateRequest();

    // ---- Queries ----
    // The stick as a unit vector, else (centred or no controller) the facing.
    Vector3 GetDesiredDirection() const;
    bool IsRequestAllowed() const;
    bool MayRequestNow(bool groundRequest) const;
    bool IsOneTwoLockFree() const;
    // An equal pass is already pending: a new one is refused.
    bool IsEqualPassPending(const BallUseRequest& request, bool groundRequest) const;
    bool IsSpecialMoveActive() const;
    // Where the player should run; true when the request was filled.
    bool GetMoveRequest(BallUseRequest& out);
    // A first touch under way hears that a request arrived.
    void NotifyControl();
    // The ball is brought down by a raised first touch.
    bool IsBringingBallDown() const;

    // ---- Builders (1 when a request was made) ----
    int32_t RequestPass(const BallUseRequest& request, bool forced = false);
    int32_t RequestShot(const BallUseRequest& request);
    int32_t RequestSpecialMove(const BallUseRequest& request);
    int32_t RequestDeliberateDive();
    int32_t RequestOneTwoPass(const Vector3& target, int32_t receiverIndex, int32_t flag);
    int32_t RequestOneTwoReturn();
    int32_t SetRequestTarget(const BallUseRequest& request);

    // The player-action class of a chosen action kind, 0 for none.
    static int32_t GetChosenActionClass(int32_t kind);

    // ---- Held buttons ----
    void FireAirPass();
    // The role changes: a held pass or shot fires at full power.
    void FlushHeldButtons();

    // ---- Input handlers (each answers 0) ----
    int32_t OnGroundPassInput(InputTrigger* trigger);
    int32_t OnAirPassInput(InputTrigger* trigger);
    int32_t OnThroughBallInput(InputTrigger* trigger);
    int32_t OnShotInput(InputTrigger* trigger);
    int32_t OnKnockAheadInput(InputTrigger* trigger);
    int32_t OnSpinFeintStepOverInput(InputTrigger* trigger);
    int32_t OnShimmyInput(InputTrigger* trigger);
    int32_t OnDeliberateDiveInput(InputTrigger* trigger);
    int32_t OnCancelRequestInput(InputTrigger* trigger);
    // The one-two modifier of AIRPASS (index 1) and THROUGHBALL (index 0):
    // true when it took the press.
    bool ApplyOneTwoModifier(InputTrigger* trigger, int32_t index);

    // ---- Fields ----
    int32_t GetOneTwoPress() const { return m_nOneTwoPress; }
    float GetLastRequestTime() const { return m_fLastRequestTime; }
    float GetLastGroundPassPress() const { return m_fLastGroundPassPress; }
    int32_t GetHeldShotAutoFired() const { return m_nHeldShotAutoFired; }
    int32_t IsShotButtonDown() const { return m_bShotButtonDown; }
    int32_t GetHeldKind() const { return m_nHeldKind; }
    int32_t GetForceSprint() const { return m_nForceSprint; }
    void SetForceSprint(int32_t on) { m_nForceSprint = on; }

protected:
    TimedActivity* GetPowerBar(int32_t index) const;
    // The stick of the trigger's controller, else the desired direction.
    Vector3 GetStickDirection(InputTrigger* trigger) const;
    bool HasEntry() const {
        BallUserEntryView view;
        return GetEntryView(view);
    }
    // The chosen-action record of the player's side, null when none.
    ChosenActionRecord* GetChosenRecord() const;
    // The special moves' shared gate and request.
    int32_t RequestSpecialFromButton(InputTrigger* trigger, int32_t classId);
    // A ground or through pass from the button; false when dropped.
    void RequestGroundPassFromButton(InputTrigger* trigger, int32_t classId);

    int32_t m_nOneTwoPress = 0;
    ReceiverRequest* m_pCurrentRequest = nullptr;
    ReceiverRequest* m_pPreviousRequest = nullptr;
    int32_t m_word = 0;
    ReceiverRequest m_aRequests[2];
    float m_fLastRequestTime = 0.0f;
    float m_fLastGroundPassPress = kUnsetTime;
    float m_fUnknown = -1.0f;
    int32_t m_nUnknown = 0;
    int32_t m_nHeldShotAutoFired = 0;
    int32_t m_bShotButtonDown = 0;
    int32_t m_nHeldKind = kHeldNone;
    float m_fUnset[2] = {kUnsetTime, kUnsetTime};
    int32_t m_nForceSprint = 0;
};

}  // namespace Ai
