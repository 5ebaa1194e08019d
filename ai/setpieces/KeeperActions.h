#pragma once
// The goalkeeper's one-off actions against the ball: the save (a dive or stop
// against a shot), the block (the body thrown into the ball's path), the miss
// (a ball he will not reach) and the punch and catch against a cross. Each
// builds its motion plan at set-up; the save and the cross actions search the
// ball's predicted path for a contact their motion reaches in time. The
// deflection choosers that send a parried, punched or blocked ball away are
// shared by all of them.
//
// Headings: a ground direction's heading is atan2(z, x), and turning by a
// positive angle raises the heading (x' = x cos a - z sin a, z' = x sin a +
// z cos a). The allowed arc of a plan, the keeper's facing and every turn
// below use this one sense.
#include <cstdint>

#include "ai/ballplay/PaOneTime.h"

namespace MotionUnit {
class CServerSidePlan;
}

namespace Ai {

class KeeperData;
class PitchPenaltyArea;
class Trajectory;

// What the keeper reads of a shot: its speed, its reverse and keeper-aware
// flags, its aim and the nearest point of its flight. The shot answers what
// it knows; the rest is taken from its aim and the ball.
struct KeeperShotView {
    static float GetSpeed(const PaShot& shot);
    static bool IsReverse(const PaShot& shot);
    static bool IsKeeperAware(const PaShot& shot);
    static bool HasElevation(const PaShot& shot);
    // Its strike phase: its contact motion runs, or the ball has left.
    static bool IsInStrikePhase(const PaShot& shot);
    // The point of the shot's line from start to target nearest the keeper.
    static Vector3 PredictNearest(const PaShot& shot, const Vector3& keeper);
};

// Rotates a ground direction by the angle (the sense above).
Vector3 TurnGround(const Vector3& v, float angle);

// The direction choosers for a ball leaving the keeper. Each starts from S
// (the ball when unset), may fix a direction that would go into his own goal
// (the out flag tells it had to), and returns a unit direction; the caller
// gives the speed.
class KeeperDeflection {
public:
    KeeperDeflection(Player* keeper, const Vector3* start);

    // A direction is valid when it leaves the keeper's goal line outside
    // the goal mouth (or goes away from it).
    bool Validate(Vector3& d, bool fix);
    bool ValidateWide(Vector3& d, bool fix);
    Vector3 ChooseLow(float& speed, bool downward);
    Vector3 ChooseOverBar(bool fix);
    Vector3 ChooseWide(bool side, bool turn);

    bool WasFixed() const { return m_out; }
    // A deflection's velocity from the point, kept out of his own net: a
    // ball that, falling as it flies, would reach his goal line between the
    // posts (with a ball's margin) under the bar, or bounce before it there,
    // is sent at the same speed along the ground out wide of the nearer
    // post instead. A point on or behind the line is left alone.
    static Vector3 KeepOutOfGoal(const Vector3& point, const Vector3& velocity, float lineX, float halfWidth,
                                 float barHeight);
    // A ball met at full stretch on its way to his goal line: he cannot
    // turn it back upfield, only push it out past the post nearer its way,
    // so it goes on to cross the line `beyond` metres outside that post (a
    // corner unless somebody gets there), rising a little. The unit
    // direction; none (zero) when the ball is not going towards the line
    // in front of him.
    static Vector3 RoundThePost(const Vector3& point, const Vector3& velocity, float lineX, float halfWidth,
                                float beyond);
    Vector3 KeepOutOfGoal(const Vector3& point, const Vector3& velocity) const {
        return KeepOutOfGoal(point, velocity, m_lineX, m_halfWidth, m_barHeight);
    }
    const Vector3& GetStart() const { return m_start; }
    // The own goal's line x (signed), half width and crossbar height.
    float GetGoalLineX() const { return m_lineX; }

private:
    // The allowed arc of the keeper's plan, else his heading +-the spread.
    void GetArc(float spread, bool byFacing, float& e1, float& e2) const;

    Player* m_pKeeper;
    Vector3 m_start;
    Vector3 m_ballVelocity;
    float m_lineX = 52.5f;
    float m_halfWidth = 3.66f;
    float m_barHeight = 2.44f;
    bool m_out = false;
};

// The hands rule: inside the keeper's own penalty area, `inset` in from its
// inner line and sides and `lineGap` in front of the goal line.
bool IsInHandsArea(const Player* keeper, const Vector3& point, float inset, float lineGap);
// The same test in the given area (false without one).
bool IsInHandsArea(const PitchPenaltyArea* area, const Vector3& point, float inset, float lineGap);
// The area of the goal the keeper defends: his own in play, but a penalty's
// (a shoot-out's kicks are all taken at one end, whichever end is his) that
// of the goal he stands in.
const PitchPenaltyArea* DefendedArea(const Player* keeper, bool penalty);
// A failing save's aim: the point brought back towards the keeper by 0.5 to
// 1.0 m and its height snapped to one of four.
Vector3 ShortenFailingPoint(const Vector3& keeper, const Vector3& point);

class PaKeeperSave : public PaOneTime {
public:
    // How the keeper meets the shot: kinds 0, 1 and 3 parry, 2 catches.
    enum SaveKind : int32_t { kParry = 0, kFailingSave = 1, kCatch = 2, kUncertainParry = 3 };
    // Answers of one contact candidate.
    enum : int32_t { kReject = 0, kRejectGoOn = 1, kStop = 2 };

    explicit PaKeeperSave(Player* player);
    ~PaKeeperSave() override;

    // Stores the kind and whether it parries.
    void SetSaveKind(int32_t kind);
    int32_t GetSaveKind() const { return m_nSaveKind; }
    bool IsParry() const { return m_bParry != 0; }
    bool IsReverseHigh() const { return m_bReverseHigh != 0; }
    void SetReverseHigh(bool on) { m_bReverseHigh = on ? 1 : 0; }
    bool IsContactMade() const { return m_bContactMade != 0; }
    bool IsFeasible() const { return m_bFeasible != 0; }
    void SetPenalty(bool on) { m_bPenalty = on ? 1 : 0; }
    void SetCatchFallback(bool on) { m_bCatchFallback = on ? 1 : 0; }
    const Vector3& GetDeflectDirection() const { return m_vDeflectDirection; }
    float GetMissMargin() const { return m_fMissMargin; }
    // The best contact the search found out of reach: seconds from now,
    // where, and the ball's velocity there (9e20 time when none).
    float GetMissTime() const { return m_fMissTime; }
    const Vector3& GetMissPoint() const { return m_vMissPoint; }
    const Vector3& GetMissVelocity() const { return m_vMissVelocity; }

    // Finds the contact; IsFeasible tells whether one was found.
    void SetUp(int32_t kind, bool reverseHigh, float danger, float deadline);
    void SetUpForShot(const Vector3& aim);

    void Enter() override;
    void Exit() override;
    int32_t OnMotionEnded() override;
    void OnPossessionChanged(bool gained) override;
    // A running save keeps the contact it was started with.
    int32_t RefreshContactMotion(int32_t accept) override;
    // A ball gathered against his body is taken in his hands here.
    void Update() override;
    // A catch gathers a ball this slow (m/s) that meets his body before its
    // contact.
    static constexpr float kGatherSpeed = 12.0f;
    void MakeTrajectory() override;
    void OnInterruptedStrike() override {}
    void Strike() override;
    void PrimePlan(MotionUnit::CServerSidePlan& plan) override;
    int32_t FillPlan(MotionUnit::CServerSidePlan& plan, const Try& attempt,
                     MotionUnit::CServerSidePlan*& out) override;

    // One candidate: the point with its ball velocity, t seconds from now
    // (-1 a direct contact). Fills the plan and answers 0, 1 or 2.
    int32_t FillSaveContactPlan(MotionUnit::CServerSidePlan& plan, Vector3 point, const Vector3& velocity, float t,
                                bool bounce);
    void FinishContactPlan(MotionUnit::CServerSidePlan& plan);
    void Parry(int32_t factor);
    // Where a parry sends the ball met at the point, and how fast.
    void ChooseParry(const Vector3& point, int32_t factor, Vector3& direction, float& speed);
    // The ball met his body before the strike: a parry plays it there.
    int32_t OnBodyDeflection(const Vector3& point, Vector3& outgoing) override;
    // A parry holds nothing at its clip's hold frame: the hold's reach took
    // back a ball pushed round the post, and a hold frame that came before
    // the dive's strike caught every shot he was to parry.
    int32_t ShouldHoldBall() override { return m_bParry ? 0 : PaOneTime::ShouldHoldBall(); }
    // A hold frame that finds the ball in his hands before the strike is
    // where his hands meet it: the parry plays it there.
    void OnContactFrameWithoutHold() override;
    void Deflect(const Vector3& direction, float speed);
    // The ball's velocity leaving a deflection: along the unit direction at
    // no less than 15 m/s.
    static Vector3 DeflectionVelocity(const Vector3& direction, float speed);
    void EmitSaveEvent();

private:
    void ChooseDeflectDirection();
    // Walks the trajectory's candidates; true with a plan kept.
    bool SearchContact();

    int32_t m_nSaveKind = kParry;
    int32_t m_bReverseHigh = 0;
    int32_t m_bParry = 1;
    int32_t m_bContactMade = 0;
    int32_t m_bGatherPending = 0;
    int32_t m_bFeasible = 0;
    int32_t m_bContactKindOverride = 0;
    int32_t m_nContactKindOverride = 0;
    int32_t m_bCatchFallback = 0;
    float m_fDeadline = 9e20f;
    // The ball's release (AI time) and its last player when the save was
    // set up.
    float m_fAnsweredRelease = -1.0f;
    const Character* m_pAnsweredToucher = nullptr;
    float m_fBestScore = 9e20f;
    Vector3 m_vBestCatchPoint{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_bPenalty = 0;
    int32_t m_nFailing = -1;
    int32_t m_bEventSent = 0;
    float m_fDanger = 0.0f;
    // Where he stood when the save was set up.
    Vector3 m_vSetUpPosition{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 m_vDeflectDirection{0.0f, 0.0f, 1.0f, 0.0f};
    float m_fMissTime = 9e20f;
    float m_fMissMargin = 9e20f;
    Vector3 m_vMissPoint{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 m_vMissVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    MotionUnit::CServerSidePlan* m_pBest = nullptr;
    Vector3 m_vBestPoint{0.0f, 0.0f, 0.0f, 1.0f};
    float m_fBestTime = -1.0f;
    Vector3 m_vBestVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    float m_fLastCandidateDistance = -1.0f;
};

class PaKeeperBlock : public PaOneTime {
public:
    // The block's kind: unset, on the ball's path, against a close shot, a
    // reflex block against a close reverse shot.
    enum BlockKind : int32_t { kUnset = -1, kBodyBlock = 0, kShotBlock = 1, kReflexBlock = 2 };
    // The plan's sideways choice: the dive side and side (2 none) and band.
    struct Sides {
        int32_t code = 0;
        int32_t band = 0;
        int32_t diveSide = 2;
        int32_t side = 2;
    };

    // Remembers where the keeper stood when it was made.
    explicit PaKeeperBlock(Player* player);
    // Made from the AI heap, kind set and set up.
    static PaKeeperBlock* Make(Player* keeper, int32_t kind, float shotSpeed);

    void SetBlockKind(int32_t kind, float shotSpeed) { m_nBlockKind = kind, m_fShotSpeed = shotSpeed; }
    int32_t GetBlockKind() const { return m_nBlockKind; }
    float GetShotSpeed() const { return m_fShotSpeed; }
    const Vector3& GetStartPosition() const { return m_vStartPosition; }
    int32_t GetBlockMotion() const { return m_nBlockMotion; }
    bool IsCommitted() const { return m_bCommitted != 0; }

    void SetUp();
    // The motion code, band and sides for a ball passing the keeper at that
    // height and sideways offset (reflexDraw: the reflex block's coin, -1
    // for other blocks). Inside tells whether he stands in his area.
    static Sides ChooseSides(float height, float sideways, bool reflex, int32_t reflexDraw, bool inside,
                             bool bodyBlock);
    // The rebound off the keeper's body: may replace the outgoing velocity.
    void DeflectOffBody(Vector3& velocity, const Vector3& point);
    int32_t OnBodyDeflection(const Vector3& point, Vector3& outgoing) override;

    void Enter() override;
    int32_t UpdateUserControlled() override { return 0; }
    void Update() override;
    int32_t OnMotionEnded() override;
    void OnBallTouched(Character* toucher) override;
    void MakeTrajectory() override {}
    void Strike() override {}

private:
    void BuildShotBlock(bool reflex);
    void BuildBodyBlock();
    void KeepBuiltPlan(MotionUnit::CServerSidePlan* plan, const Sides& sides, float arrival);

    int32_t m_nBlockKind = kUnset;
    float m_fShotSpeed = 0.0f;
    Vector3 m_vStartPosition{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_nBlockMotion = 0;
    int32_t m_bCommitted = 0;
};

class PaKeeperMiss : public PaOneTime {
public:
    // -1 until the maker sets it; 0 to 5 the kinds of miss.
    explicit PaKeeperMiss(Player* player);

    // The maker's data: the kind, and for the dives the point, direction and
    // time to it.
    void SetMiss(int32_t kind, const Vector3& point, const Vector3& direction, float time);
    int32_t GetMissKind() const { return m_nMissKind; }
    float GetMissTime() const { return m_fMissTime; }
    const Vector3& GetMissPoint() const { return m_vMissPoint; }
    const Vector3& GetMissDirection() const { return m_vMissDirection; }
    float GetStamp() const { return m_fStamp; }
    bool IsCommitted() const { return m_bCommitted != 0; }

    void SetUp();
    // The kind-0 miss's turn of the post direction for a wide ball at that
    // height (0 when it does not turn), s the sign of the keeper's end and
    // postSide the sign of the post's z.
    static float WideLateTurn(float exitHeight, float s, float postSide);
    // The arrival time of a wide miss: the exit less 0.3 s, at least 0.2 s
    // during a free kick.
    static float WideArrival(float exitIn, bool freeKick);

    void Enter() override;
    void Exit() override;
    int32_t UpdateUserControlled() override { return 0; }
    void Update() override;
    int32_t OnMotionEnded() override;
    void OnBallTouched(Character* toucher) override;
    void MakeTrajectory() override {}
    void Strike() override {}

private:
    MotionUnit::CServerSidePlan* NewMissPlan(int32_t selection, bool withOther);
    void BuildWideLateMiss();
    void BuildWideSoonMiss();
    void BuildPointMiss();
    void BuildReverseMiss();
    void BuildDiveMiss(int32_t variant);
    bool Submit(MotionUnit::CServerSidePlan* plan);

    int32_t m_nMissKind = -1;
    float m_fMissTime = -1.0f;
    Vector3 m_vMissPoint{9e20f, 0.0f, 0.0f, 1.0f};
    Vector3 m_vMissDirection{0.0f, 0.0f, 0.0f, 0.0f};
    float m_fStamp = 0.0f;
    int32_t m_bCommitted = 0;
};

// The common base of the punch and the catch; never made by id.
class PaKeeperCross : public PaOneTime {
public:
    // At full speed the contact plan runs at its own pace, else slower.
    PaKeeperCross(Player* player, int32_t classId, bool fullSpeed);
    ~PaKeeperCross() override;

    bool IsFeasible() const { return m_bFeasible != 0; }
    bool IsFullSpeed() const { return m_bFullSpeed != 0; }
    // The keeper's reach speed for a cross (a and b: the base factors of the
    // catch or punch, corner: the first 5 s of a corner).
    static float ReachSpeed(float crossCatching, float runSpeeds, bool punch, bool corner, bool aimAway);

    void Enter() override;
    void Exit() override;
    void OnPossessionChanged(bool gained) override;
    // A running cross action keeps the contact it was started with.
    int32_t RefreshContactMotion(int32_t accept) override;
    void MakeTrajectory() override;
    void PrimePlan(MotionUnit::CServerSidePlan& plan) override;
    int32_t FillPlan(MotionUnit::CServerSidePlan& plan, const Try& attempt,
                     MotionUnit::CServerSidePlan*& out) override;
    void EmitCrossEvent();

protected:
    bool IsPunch() const;
    bool IsAimAway() const { return m_aimAway != 0; }
    // The contact search over the cross's trajectory.
    void Evaluate();

    int32_t m_bFeasible = 0;
    uint8_t m_aimAway = 0;

private:
    int32_t m_bFullSpeed;
};

class PaKeeperCrossPunch : public PaKeeperCross {
public:
    static constexpr int32_t kContactKind = 16;
    explicit PaKeeperCrossPunch(Player* player, bool fullSpeed = false);
    // Searches for the contact; IsFeasible tells.
    void Evaluate(bool aimAway);
    // Whether the punch aims away from goal.
    void SetAimAway(bool on) { m_aimAway = on ? 1 : 0; }
    bool IsAimAway() const { return m_aimAway != 0; }
    void Strike() override;
    // The punch's speed for a uniform draw in [0, 5).
    static float PunchSpeed(float draw) { return 20.0f + draw; }
};

class PaKeeperCrossCatch : public PaKeeperCross {
public:
    static constexpr int32_t kContactKind = 9;
    // Searches for its contact at once.
    explicit PaKeeperCrossCatch(Player* player, bool fullSpeed = false);
    int32_t UpdateUserControlled() override;
    void OnPossessionChanged(bool gained) override;
    void Strike() override {}
};

}  // namespace Ai
