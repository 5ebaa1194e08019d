#pragma once
// What the goalkeeper keeps across his roles: the requests to come off his
// line, the come-out delay, where he stands and how he moves there, and his
// save bookkeeping. Every player owns one (only the keeper uses it) so that
// the keeper's open-play, receiving and possession roles share it.
#include <cstddef>
#include <cstdint>

#include "ai/framework/MemMngr.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/PlayerAction.h"
#include "core/Vector3.h"

namespace Ai {

class Character;
class PaKeeperBlock;
class PaKeeperMiss;
class Player;

class KeeperData {
public:
    static void* operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
    static void operator delete(void* p) { FreeOnAiHeap(p); }

    // Request kinds and the modes of a movement decision.
    enum : int32_t { kRequestStay = 0, kRequestComeOut = 1 };
    enum : int32_t { kModeGuard = 0, kModeComeOut = 1, kModeReturning = 2, kModeReset = 3, kModeFarOut = 4 };
    // Stances kept while positioning: plain, and set for a shot.
    enum : int32_t { kStancePlain = 0, kStanceSet = 19 };
    // The save counters.
    enum : int32_t { kSaveFailed = 0, kSaveParried = 1, kSaveCaught = 2, kSaveUncertain = 3 };

    explicit KeeperData(Player* player = nullptr) { Init(player); }
    ~KeeperData() { SetPendingAction(nullptr); }
    KeeperData(const KeeperData&) = delete;
    KeeperData& operator=(const KeeperData&) = delete;

    // Binds the record to its player and sets every field to its start
    // (inline: the player makes the record in the AI's core).
    void Init(Player* player) {
        SetPendingAction(nullptr);
        m_pPlayer = player;
        m_bFailingSave = 0;
        for (uint16_t& count : m_anSaveCounts) count = 0;
        // Twice the depth of the penalty area.
        m_fDepth = 0.0f;
        if (const Pitch* pitch = Pitch::m_pInstance) {
            const float x = pitch->GetPenaltyArea(1).GetFrontLineX();
            m_fDepth = pitch->GetLength() - 2.0f * (x < 0.0f ? -x : x);
        }
        m_nCloseCheckCount = 2;
        m_nRequestCount = 0;
        m_nRequestKind = kRequestStay;
        m_bReset = m_bPlanIssued = m_bPending = m_bOut = 0;
        m_nLastMode = -1;
        m_nGoalsConceded = m_nLastConceded = 0;
        m_nComeOutDelay = 0;
        m_bGuardReached = 0;
        m_fClaimRelease = -9e20f;
        m_bClaimWasMiss = 0;
    }

    // ---- Requests and modes ----
    // Inline: the team's "KEEPERPANIC" handler in the AI's core posts too.
    void PostRequest(int32_t kind) {
        ++m_nRequestCount;
        m_bPending = 1;
        if (m_bReset || kind != m_nRequestKind) m_nRequestCount = 0;
        m_nRequestKind = kind;
        m_bReset = 0;
    }
    int32_t GetMode(bool consume);

    // ---- Where he stands ----
    Vector3 GetTargetPosition();
    Vector3 GetGuardPosition(bool flag);
    Vector3 GetComeOutPosition(bool returning);
    bool ShouldComeOut();
    void ResetComeOutDelay();
    // The eight reach values the shot reads for a ball of that speed; false
    // when the keeper cannot reach it at all.
    bool GetReach(float ballSpeed, float reach[8]) const;
    // The same from its inputs: the keeper's ground distances from his goal
    // centre and from the ball, and his body scale (inline, so that the
    // shot can ask it of any keeper).
    static bool ComputeReach(float keeperFromGoal, float ballFromKeeper, float ballSpeed, float bodyScale,
                             float reach[8]) {
        if (keeperFromGoal > 20.0f) return false;
        float speed = ballSpeed < 0.0f ? 30.0f : ballSpeed;
        speed = speed < 20.0f ? 20.0f : speed > 35.0f ? 35.0f : speed;
        if (ballFromKeeper > 25.0f + 8.0f * (speed - 20.0f) / 15.0f) return false;
        const float h = bodyScale;
        const bool far = ballFromKeeper > 30.0f;
        const float values[8] = {0.106f, 0.106f, 0.7f * h, 0.7f * h, (far ? 1.8f : 1.1f) * h,
                                 (far ? 2.0f : 1.2f) * h, 1.8f * h, 2.0f * h};
        for (int32_t i = 0; i < 8; ++i) reach[i] = values[i];
        return true;
    }
    // Answers 0 when a change of stance is due, else 1; the stance in out.
    int32_t ChooseStance(int32_t mode, int32_t& stance) const;
    void RefreshStance();
    void UpdateMovement(const Vector3& target);
    // A block against a close shot, made and set up (not started); null for
    // none.
    PaKeeperBlock* CheckCloseShotBlock();
    bool CheckTackle();
    // 2 for the quick recovery after a save or dive, else 0.
    int32_t GetRecoveryStyle(float speed, float time) const;

    // ---- Shot and cross response ----
    // Shot classes: not at goal, then from well wide to on target.
    enum : int32_t { kShotNotAtGoal = -1, kShotWide = 0, kShotNearWide = 1, kShotClose = 2, kShotAtKeeper = 3,
                     kShotOnTarget = 4 };
    // Each frame his receiving role watches a shot: true when the frame is
    // handled; out gets the action to start (null for none), made and set up
    // but not started (the caller owns it).
    bool ChooseShotResponse(PlayerAction*& out, bool earlyReaction);
    // A catch or punch against a cross or long ball; true with one in out.
    bool ChooseCrossResponse(PlayerAction*& out);
    // A loose ball cleared first time by an air pass upfield; true with one
    // in out.
    bool TryFirstTimeClearance(PlayerAction*& out);

    int32_t ClassifyShot();
    // The class of a point where the ball reaches the goal line.
    static int32_t ClassifyGoalPoint(const Vector3& point);
    float GetShotDanger() const;
    bool RollSaveFailure(float danger) const;
    // The roll made once for the ball's flight (its release): the frames
    // after the first answer as the first did.
    bool RollSaveFailureOnce(float danger);
    // The save kind: 0 parry, 2 catch, 3 uncertain parry.
    int32_t ChooseSaveType(float danger) const;
    // The earliest reception time of either team's receiver (AI time) in
    // time; answers whether a receiving action stands behind it.
    bool GetEarliestReception(float& time) const;
    // A save into out; answers 1 only when none was made and a receiver
    // with an action stands in the way.
    int32_t ChooseSave(PlayerAction*& out, float danger, bool isShot);
    void RespondToFailure(PlayerAction*& out, float danger);
    void RespondWithoutSave(PlayerAction*& out, int32_t shotClass);
    // A wide miss (kind 0 leaving late, 1 soon), set up; null for none.
    PaKeeperMiss* MakeWideMiss(int32_t kind);
    PaKeeperBlock* MakeBodyBlock();

    // The pieces of those decisions that need no scene.
    // The failure roll's quality from the keeper's abilities (0..1) and the
    // score difference (opponents' goals less his team's).
    static float SaveFailureQuality(float shotStopping, float agility, int32_t scoreDifference);
    // Whether a draw in [0, 100) fails a save of that danger; share (0..1)
    // is how much of the failure chance the shot's line leaves him.
    static bool IsSaveFailure(float danger, float quality, float draw, float share = 1.0f);
    // The share of the failure chance left by a shot passing his body at
    // distance metres: none within arm's reach of a keeper who is set
    // (standing, or barely moving), all of it at full stretch, and all of it
    // for a keeper caught moving.
    static float FailureShare(float distance, bool set);
    // A keeper moving slower than this (m/s) is set for a shot.
    static constexpr float kSetSpeed = 2.0f;
    // A ball passing within this of a set keeper is a save he makes; one
    // passing this far off needs a full dive.
    static constexpr float kSureReach = 0.6f;
    static constexpr float kFullStretch = 2.6f;
    // The point a predicted exit is backed off to along the ball's velocity
    // there, so that a ball crossing the line is judged on it.
    static Vector3 BackOffExit(const Vector3& exit, const Vector3& velocity);
    // How much earlier than anyone else the keeper must meet a cross at that
    // contact height to catch or to punch it (body scale k of the earlier
    // receiver, 0 for none); negative: never.
    static float CrossCatchMargin(float height, float bodyScale);
    static float CrossPunchMargin(float height, float bodyScale, bool aimAway);
    // Whether a ball far from goal is left unpunched: the receivers' AI
    // times (own, opponents', the earlier) against now.
    static bool RefusesFarPunch(float ownTime, float oppTime, float earliest, float now);

    // Rescue credits: one for each goal his team conceded since he last
    // looked; a credit turns a failing on-target save of an early reaction
    // into a save with chance 1 - danger/100. Answers whether it still fails.
    void UpdateRescueCredits();
    bool Rescue(bool fail, bool earlyReaction, int32_t shotClass, float danger);

    bool IsFastShot() const;
    bool IsReverseHighShot() const;
    bool IsPathContested() const;
    bool IsShotUnscreened() const;
    // Forgets the best unreachable save.
    void ClearMissData() {
        m_fMissTime = 9e20f;
        m_vMissPoint = Vector3(9e20f, 0.0f, 0.0f, 1.0f);
        m_fMissMargin = 9e20f;
        m_vMissDirection = Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    }

    // ---- Pieces the tests and the other keeper code use ----
    // The carrier: the ball's holder, else its second holder, else the
    // reception winner, else null.
    static Character* GetCarrier();
    // The come-out radius for a ball at that angle from the goal centre.
    float GetComeOutRadius(const Vector3& ball) const;
    // Where the player meets the carrier's run (true with a usable point)
    // and the time it takes.
    static bool EstimateInterception(const Player* player, const Character* carrier, Vector3& point, float& time);
    // The pending keeper action goes to the caller with its reference (null
    // when none); setting one takes a reference.
    PlayerAction* TakePendingAction() {
        PlayerAction* action = m_pPendingAction;
        m_pPendingAction = nullptr;
        return action;
    }
    void SetPendingAction(PlayerAction* action) {
        if (action) action->AddReference();
        if (m_pPendingAction) m_pPendingAction->ReleaseReference();
        m_pPendingAction = action;
    }
    bool HasPendingAction() const { return m_pPendingAction != nullptr; }
    // The ball (by its release time) his receiving role claimed with a block
    // or a miss, and whether it was a miss: the ball he lets go.
    void NoteClaim(float ballRelease, bool miss) {
        m_fClaimRelease = ballRelease;
        m_bClaimWasMiss = miss ? 1 : 0;
    }
    bool HasClaimed(float ballRelease) const { return m_fClaimRelease == ballRelease; }
    bool HasLetGo(float ballRelease) const { return HasClaimed(ballRelease) && m_bClaimWasMiss != 0; }

    // Whether a decision line tells something new: the same decision about
    // the same ball (one release) is logged once, not every frame it is
    // taken again. Each source of lines (0 the response, 1 the receiving
    // role) keeps its own memory.
    bool IsNewDecision(int32_t source, int32_t key, float ballRelease) {
        DecisionMemo& memo = m_aLastDecision[source & 1];
        if (memo.key == key && memo.release == ballRelease) return false;
        memo.key = key;
        memo.release = ballRelease;
        return true;
    }

    Player* m_pPlayer = nullptr;
    int32_t m_bFailingSave = 0;
    uint16_t m_anSaveCounts[6] = {};
    float m_fDepth = 0.0f;
    int16_t m_nCloseCheckCount = 2;
    int32_t m_nRequestCount = 0;
    int32_t m_nRequestKind = kRequestStay;
    int32_t m_bReset = 0;
    int32_t m_bPlanIssued = 0;
    int32_t m_bPending = 0;
    int32_t m_bOut = 0;
    Vector3 m_vComeOutPoint{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_nLastMode = -1;
    uint16_t m_nGoalsConceded = 0;
    uint16_t m_nLastConceded = 0;
    PlayerAction* m_pPendingAction = nullptr;
    float m_fClaimRelease = -9e20f;
    int32_t m_bClaimWasMiss = 0;
    float m_fLastShotSeen = -9e20f;
    int16_t m_nComeOutDelay = 0;
    int32_t m_bSlowShot = 0;
    float m_fMissTime = -1.0f;
    Vector3 m_vMissPoint{9e20f, 0.0f, 0.0f, 1.0f};
    float m_fMissMargin = 9e20f;
    Vector3 m_vMissDirection{0.0f, 0.0f, 0.0f, 0.0f};
    // The AI time the keeper's current role was entered (the stance's
    // frame count runs from it).
    float m_fRoleEnterTime = 0.0f;
    // He has stood at his guard position in this match (the log's once).
    int32_t m_bGuardReached = 0;
    // The failure roll of the shot being faced (the ball's release time it
    // was made for): one shot is rolled for once, not again each frame he
    // looks at it, so the roll's chance is the chance he fails it.
    float m_fRolledRelease = -1.0f;
    int32_t m_bRolledFailure = 0;

private:
    struct DecisionMemo {
        int32_t key = -1;
        float release = -1.0f;
    };
    DecisionMemo m_aLastDecision[2];
};

// Every player is the skeleton's height scaled by his body scale (the
// records keep no height): his motion track's scale, 1 without one.
constexpr float kSkeletonHeight = 1.778f;
float BodyScaleOf(const Player* player);
float PlayerHeight(const Player* player);

}  // namespace Ai
