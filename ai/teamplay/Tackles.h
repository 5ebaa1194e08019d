#pragma once
// The tackles and the defenders' shot reactions: timed actions aimed at the
// ball or the man on it. A tackle runs an approach and a tackle motion whose
// contact frame is meant to meet the ball or the man in possession; the
// contact itself and its outcome are kept by the challenge every tackle
// embeds (TackleChallenge.h). The tackled player's reactions are in
// TackleReactions.h.
#include <cstdint>

#include "ai/ballplay/PaOneTime.h"
#include "ai/framework/SkillVariance.h"
#include "ai/teamplay/TackleChallenge.h"
#include "ai/teamplay/TackleReactions.h"

class XmlNode;

namespace Ai {

class Character;

// The cones in which a tackle may be tried, slow and fast (radians).
struct TackleCones {
    float slowMirroredAngle = 0.0f;
    float fastMirroredAngle = 0.0f;
};

// The distances from which a tackle may be tried, slow and fast (metres).
struct TackleDistances {
    float slowMin = 0.0f;
    float slowMax = 0.0f;
    float fastMin = 0.0f;
    float fastMax = 0.0f;
};

// One tackle type's tuning, read from its section at every match start.
struct TackleTuning {
    SkillVariance maxTimeAfterReceiver;
    TackleCones cones;
    TackleDistances distances;
};

// The six tackle types in their index order (the score table, the tackle
// decision's list and CreateTackle share it).
enum TackleType : int32_t {
    kTackleDeliberateFoul,
    kTackleBlock,
    kTackleHook,
    kTackleSlide,
    kTackleKeeperGrab,
    kTackleKeeperKnockAway,
    kTackleTypeCount
};

// The motion variants a tackle plays, each with the action kind it asks the
// motion unit for.
enum TackleVariant : int32_t {
    kVariantFoul,
    kVariantFoulClose,  // at the side, closer than a metre
    kVariantBlockStanding,
    kVariantBlockBacking,
    kVariantBlockLunging,
    kVariantHook,
    kVariantSlide,
    kVariantKeeperGrab,
    kVariantKeeperKnockAway,
    kTackleVariantCount
};

// The tackle categories the events and statistics use; 6 is no tackle.
enum TackleCategory : int32_t {
    kCategoryHook = 1,
    kCategorySlide = 2,
    kCategoryBlock = 3,
    kCategoryFoul = 4,
    kCategoryKeeper = 5,
    kCategoryNone = 6,
};

// The block stance from the forward speed: at most -0.1 m/s backing off,
// below 0.1 m/s standing, else moving forwards.
enum BlockStance : int32_t { kStanceBacking, kStanceStanding, kStanceForward };
int32_t GetBlockStance(float forwardSpeed);

int32_t GetVariantActionKind(int32_t variant);
// The default half-angle of the variant's arc (radians).
float GetVariantHalfAngle(int32_t variant);
// A computer tackler's approach factor, and the free tackle's second one.
float GetVariantApproachFactor(int32_t variant);
float GetVariantFreeFactor(int32_t variant);
// The category of an action kind (6 for one that is not a tackle).
int32_t GetTackleCategoryForKind(int32_t actionKind);

// The section name of each type, and its record.
const char* GetTackleSectionName(int32_t type);
TackleTuning& GetTackleTuning(int32_t type);
// Reads "MaxTimeAfterReceiver" (when present), "TackleCones" and
// "TackleDistances"; an absent key leaves its value.
void ReadTackleSection(XmlNode* section, TackleTuning& tuning, const char* file = nullptr);

// A tackle that is not a deliberate foul is judged a foul this often, in
// percent.
constexpr float kChanceFoulPercent = 0.33f;

// Bearings (radians, [0, 2pi)) of an arc that may wrap through 0.
struct TackleArc {
    bool computed = false;
    bool valid = false;
    float start = 0.0f;
    float end = 0.0f;
};
float NormaliseBearing(float bearing);
// The ground bearing of a direction (x, z plane), [0, 2pi).
float BearingOf(const Vector3& direction);
// Whether the bearing lies in the arc, ends included.
bool IsBearingInArc(float bearing, const TackleArc& arc);
TackleArc MakeArc(float centre, float halfAngle);
// The overlap of two arcs; not valid when they do not meet.
TackleArc IntersectArcs(const TackleArc& a, const TackleArc& b);

// The approach speed factor of a tackler: 1 for a tackle that is not aimed
// or a keeper tackle; 0 at rest or moving backwards; else min(speed, 8) / 8
// times the cosine between velocity and facing, times the variant's factor
// for a computer tackler.
float ComputeApproachSpeedFactor(bool aimedOutfield, bool human, int32_t variant, const Vector3& velocity,
                                 const Vector3& facing);

class PaTackle : public PaOneTime {
public:
    // Without a target the opponent the team's marking presses is taken,
    // failing that the tackler himself until a contact sets one.
    explicit PaTackle(Player* player, int32_t classId = CLASS_PATACKLE, Player* target = nullptr);

    void Enter() override;
    void Exit() override;
    int32_t UpdateUserControlled() override;
    void Update() override;
    int32_t OnCharacterCollision(Character* other) override;
    int32_t OnMotionEnded() override;
    void OnBallTouched(Character* toucher) override;
    // Before the strike: holds the player's timer and interrupts; after it:
    // nothing.
    void Interrupt(int32_t value) override;
    ActionRequest* CreateRequest() override;
    void OnInterruptedStrike() override {}
    void Strike() override;
    void EmitBallKicked() override {}
    bool IsForcedAccept() const override;

    virtual const TackleCones* GetTackleCones() const { return nullptr; }
    virtual const TackleDistances* GetTackleDistances() const { return nullptr; }
    // Whether this contact counts as a foul: a small chance, drawn each
    // time; the deliberate foul always.
    virtual int32_t RollFoul();
    virtual int32_t HasContactFailed() { return 0; }
    virtual float GetMaxTimeAfterReceiver() const { return 0.0f; }
    // The team's attempt statistics: the total and the type's own.
    virtual void CountAttempt();
    virtual int32_t IsReadyToCommit() { return 0; }
    virtual bool IsAimed() const { return false; }
    virtual bool IsKeeperTackle() const { return false; }
    virtual bool IsShotReaction() const { return false; }
    // The type index (0-5); -1 for the shot reactions.
    virtual int32_t GetTypeIndex() const { return -1; }

    // ---- The tackle decision's check modes ----
    // Mode 0: the approach test.
    bool TestApproach();
    // Mode 1: the free tackle towards the aim (plan kind 16).
    bool RequestFreeTackle();
    // The direct tackle at a ball position (plan kind 11).
    bool RequestDirectTackle(const Vector3& ballPosition, const Vector3& secondPosition, float contactTime);
    // The tackle motion's plan (kind 11): the variant's action kind, the
    // target, the rolled skill, the contact time (a negative one marks the
    // plan untimed), the ball and the second position.
    void FillTacklePlan(MotionUnit::CServerSidePlan& plan, const Vector3& ballPosition, const Vector3& secondPosition,
                        float contactTime);

    // ---- Candidate contact times offered by the motion layer ----
    // The time test; `hasTime` false for a candidate without one.
    bool TestCandidateTime(float time, float frameTime);
    // Keepers in their own roles stay in (keeper tackles) or out of (the
    // others) their own penalty area; everybody else passes.
    bool TestCandidatePosition(const Vector3& ballPosition) const;
    // Both tests for a candidate; a candidate that passes is the one the
    // plan gets. Without a time the stored ball position stands in.
    int32_t TestContactCandidate(Character* candidate, float& out);

    // ---- What the tackle keeps ----
    TackleChallenge& GetChallenge() { return m_challenge; }
    const TackleChallenge& GetChallenge() const { return m_challenge; }
    Player* GetTarget() const { return m_pTarget; }
    void SetTarget(Player* target) { m_pTarget = target; }
    int32_t GetVariant() const { return m_variant; }
    int32_t GetActionKind() const { return GetVariantActionKind(m_variant); }
    int32_t GetCategory() const { return GetTackleCategoryForKind(GetActionKind()); }
    bool IsCounted() const { return m_counted != 0; }
    bool CountsForStatistics() const { return m_countsForStats != 0; }
    void SetCountsForStatistics(bool on) { m_countsForStats = on ? 1 : 0; }
    bool IsVictimReactionAccepted() const { return m_victimReactionAccepted != 0; }
    void SetVictimReactionAccepted(bool on) { m_victimReactionAccepted = on ? 1 : 0; }
    void SetUserAim(const Vector3& direction) { m_userAimed = 1, m_userAim = direction; }
    bool IsInContactPhase() const { return m_contactPhase != 0; }
    const Vector3& GetBallPosition() const { return m_vBall; }
    float GetPredictedLockTime() const { return m_lockTime; }
    // Once per tackle.
    float GetApproachSpeedFactor();
    float GetSpeedFraction();
    float GetConeAngle();
    int32_t GetBlockStance();
    const TackleArc& GetArc();
    float GetEffectiveMaxTimeAfterReceiver() const;
    bool IsHumanTackler() const;

protected:
    void SetVariant(int32_t variant) { m_variant = variant; }
    // The ball predicted at the variant's latest contact time, in whole
    // frames of the game's frame time.
    Vector3 PredictBallAtLatestContact() const;
    void UpdateTackle();
    void TakeOffTracker();
    // The character the tackle motion is aimed at: the target, else the
    // ball's holder or second holder, else the receiver core's winner, else
    // the tackler himself.
    Character* GetPlanTarget() const;

    TackleChallenge m_challenge;
    Vector3 m_approachPosition[2];
    Vector3 m_approachDirection[2];
    Player* m_pTarget = nullptr;
    Vector3 m_vBall{0.0f, 0.0f, 0.0f, 1.0f};
    float m_lockTime = -1.0f;
    float m_maxTimeAfterReceiver = 0.0f;
    float m_lastCandidateTime = kUnset;
    int32_t m_firstTouchHandled = 0;
    int32_t m_ownTouchHandled = 0;
    int32_t m_otherTouchHandled = 0;
    int32_t m_counted = 0;
    int32_t m_victimReactionAccepted = 0;
    int32_t m_userAimed = 0;
    Vector3 m_userAim{1.0f, 0.0f, 0.0f, 0.0f};
    TackleArc m_arc;
    bool m_aimPointComputed = false;
    Vector3 m_aimPoint{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_coneComputed = false;
    float m_cone = 0.0f;
    bool m_speedFractionComputed = false;
    float m_speedFraction = 0.0f;
    bool m_stanceComputed = false;
    int32_t m_stance = kStanceStanding;
    int32_t m_variant = kVariantBlockStanding;
    int32_t m_countsForStats = 1;
    // Each tackle its own: two live tackles never share it.
    float m_approachSpeedFactor = -1.0f;
    int32_t m_contactPhase = 0;
    int32_t m_defenceInputsOff = 0;
};

class PaAimedTackle : public PaTackle {
public:
    explicit PaAimedTackle(Player* player, int32_t classId = CLASS_PAAIMEDTACKLE, Player* target = nullptr)
        : PaTackle(player, classId, target) {}
    // After the strike: 1 when the player's motion reports its contact past.
    int32_t HasContactFailed() override;
    int32_t IsReadyToCommit() override;
    void MakeTrajectory() override;
    bool IsAimed() const override { return true; }
    // The contact request asks for the tackle motion itself: each entry the
    // request offers is a candidate that must pass the time and position
    // tests; a candidate without a time (the ball at rest or held) needs the
    // forced accept and meets the stored ball position.
    void PrimePlan(MotionUnit::CServerSidePlan& plan) override;
    int32_t FillPlan(MotionUnit::CServerSidePlan& plan, const Try& attempt,
                     MotionUnit::CServerSidePlan*& out) override;
};

// A tackle type with its tuning.
template <int32_t Type, typename Base>
class TunedTackle : public Base {
public:
    using Base::Base;
    const TackleCones* GetTackleCones() const override { return &GetTackleTuning(Type).cones; }
    const TackleDistances* GetTackleDistances() const override { return &GetTackleTuning(Type).distances; }
    int32_t GetTypeIndex() const override { return Type; }
};

class PaOutfieldTackle : public PaAimedTackle {
public:
    explicit PaOutfieldTackle(Player* player, int32_t classId = CLASS_PAOUTFIELDTACKLE, Player* target = nullptr)
        : PaAimedTackle(player, classId, target) {}
    float GetMaxTimeAfterReceiver() const override;
};

template <int32_t Type, int32_t Id>
class OutfieldTackle : public TunedTackle<Type, PaOutfieldTackle> {
public:
    explicit OutfieldTackle(Player* player, Player* target = nullptr)
        : TunedTackle<Type, PaOutfieldTackle>(player, Id, target) {}
};

class PaBlockTackle : public OutfieldTackle<kTackleBlock, CLASS_PABLOCKTACKLE> {
public:
    explicit PaBlockTackle(Player* player, Player* target = nullptr);
};

class PaHookTackle : public OutfieldTackle<kTackleHook, CLASS_PAHOOKTACKLE> {
public:
    explicit PaHookTackle(Player* player, Player* target = nullptr) : OutfieldTackle(player, target) {
        SetVariant(kVariantHook);
    }
};

class PaSlideTackle : public OutfieldTackle<kTackleSlide, CLASS_PASLIDETACKLE> {
public:
    explicit PaSlideTackle(Player* player, Player* target = nullptr) : OutfieldTackle(player, target) {
        SetVariant(kVariantSlide);
    }
};

class PaDeliberateFoul : public OutfieldTackle<kTackleDeliberateFoul, CLASS_PADELIBERATEFOUL> {
public:
    explicit PaDeliberateFoul(Player* player, Player* target = nullptr);
    void Strike() override {}
    int32_t RollFoul() override { return 1; }
    // A slow target (at most 1.2 m/s) is met at any time.
    bool IsForcedAccept() const override;
    int32_t IsReadyToCommit() override;
    void MakeTrajectory() override;
};

class PaKeeperTackle : public PaAimedTackle {
public:
    explicit PaKeeperTackle(Player* player, int32_t classId = CLASS_PAKEEPERTACKLE, Player* target = nullptr)
        : PaAimedTackle(player, classId, target) {}
    // The keeper met the ball without taking hold of it.
    void OnContactFrameWithoutHold() override { SetPostContact(true); }
    bool IsKeeperTackle() const override { return true; }
    void CountAttempt() override {}
};

template <int32_t Type, int32_t Id>
class KeeperTackle : public TunedTackle<Type, PaKeeperTackle> {
public:
    explicit KeeperTackle(Player* player, Player* target = nullptr) : TunedTackle<Type, PaKeeperTackle>(player, Id, target) {}
    float GetMaxTimeAfterReceiver() const override { return 0.0f; }
};

class PaKeeperGrab : public KeeperTackle<kTackleKeeperGrab, CLASS_PAKEEPERGRAB> {
public:
    explicit PaKeeperGrab(Player* player, Player* target = nullptr) : KeeperTackle(player, target) {
        SetVariant(kVariantKeeperGrab);
    }
    // Gaining the ball marks the strike made and gives the keeper the
    // possessor's role.
    void OnPossessionChanged(bool gained) override;
    // Unless interrupted the keeper turns along his goal line.
    int32_t OnMotionEnded() override;
};

class PaKeeperKnockAway : public KeeperTackle<kTackleKeeperKnockAway, CLASS_PAKEEPERKNOCKAWAY> {
public:
    explicit PaKeeperKnockAway(Player* player, Player* target = nullptr) : KeeperTackle(player, target) {
        SetVariant(kVariantKeeperKnockAway);
    }
};

// The shot reactions (PaShotReaction, PaShotBlock, PaShotProtect) are in
// ShotReactions.h.

// Builds the tackle of a type index (0-5); null for another.
PaTackle* CreateTackle(int32_t type, Player* player, Player* target);
// The type index of an action's class (any tackle class not listed, the
// block, answers 1).
int32_t GetTackleTypeIndex(const PlayerAction* action);
// The category of a tackle action; 6 for anything else.
int32_t GetTackleCategory(const PlayerAction* action);

}  // namespace Ai
