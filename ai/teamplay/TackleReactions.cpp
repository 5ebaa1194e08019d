/*
 * Turns a tackle into the motion a player answers it with: the victim's fall, ride or foul
 * reaction, the tackler's own stumble, or a dive with no tackle at all. Set-up asks the virtual
 * GetReactionKind for a motion kind and submits a plan for it, which the reaction then holds by
 * reference. Enter marks the player as struck and remembers the tackler as his nearest contact.
 * The reaction locks once its plan stops running or a motion ends, and Exit takes the contact
 * back.
 */
#include "ai/teamplay/TackleReactions.h"

#include "ai/ballplay/PlanValues.h"
#include "ai/ballplay/ReceptionSupport.h"
#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/Player.h"
#include "ai/framework/RefereeDecision.h"
#include "ai/teamplay/Tackles.h"
#include "anim/motion/ServerSidePlan.h"

namespace Ai {

namespace {

// The order is the index into the kKinds tables below, so a new column must be added at the same
// place in both of them.
enum KindColumn { kBlockKinds, kSlideKind, kHookKind, kFoulKinds, kKeeperKinds, kOtherKinds };

int32_t ColumnOf(int32_t tackleKind) {
    switch (tackleKind) {
        case 24:
        case 25:
        case 28:
        case 29:
        case 30: return kBlockKinds;
        case 26: return kSlideKind;
        case 27: return kHookKind;
        case 31:
        case 32: return kFoulKinds;
        case 33:
        case 34: return kKeeperKinds;
        default: return kOtherKinds;
    }
}

}  // namespace

int32_t BaseReactionKind(int32_t tackleKind, bool aligned) {
    (void)tackleKind;
    return aligned ? 37 : 38;
}

// The -1 under the block column is never returned, because blocks go to the base rule, where
// alignment decides. Tackle kind 26 falls in column 1 and gives 39; an unlisted kind such as -1
// gives 40.
int32_t ReactReactionKind(int32_t tackleKind, bool aligned) {
    constexpr int32_t kKinds[] = {-1, 39, 40, 44, 40, 40};
    const int32_t column = ColumnOf(tackleKind);
    return column == kBlockKinds ? BaseReactionKind(tackleKind, aligned) : kKinds[column];
}

int32_t FouledReactionKind(int32_t tackleKind) {
    constexpr int32_t kKinds[] = {41, 43, 42, 44, 42, 43};
    return kKinds[ColumnOf(tackleKind)];
}

PaTackled::PaTackled(Player* player, int32_t classId) : PaOneTime(player) {
    UseClass(classId);
    SetContactKind(3);
}

PaTackled::~PaTackled() {
    if (m_pReactionPlan) m_pReactionPlan->Release();
}

// Our own reference is taken before the plan is submitted and given back if it is refused. The
// requested kind is stored first, so it names the last kind asked for even after a refusal.
bool PaTackled::RequestReaction(int32_t kind, Character* target) {
    Player* player = GetPlayer();
    if (!player) return false;
    m_requestedKind = kind;
    MotionUnit::CServerSidePlan* plan = CreatePlan(player);
    if (!plan) return false;
    plan->AddReference();
    SetPlanValue(*plan, kPlanValueType, kBallPlayPlanTackledReaction);
    SetPlanValue(*plan, kPlanValueSelection, kind);
    SetPlanValue(*plan, kPlanValueSkill, player->RollSkillLevel(kTackling));
    SetPlanTargetCharacter(*plan, target);
    SetPlanSpeed(*plan, player->GetHurtTackleFactor());
    SetPlanValue(*plan, kPlanValueMotionId, 0);
    if (!SubmitPlan(*plan)) {
        plan->Release();
        return false;
    }
    // The former plan is released only once the new one is accepted, so a refusal leaves the held
    // plan as it was.
    if (m_pReactionPlan) m_pReactionPlan->Release();
    m_pReactionPlan = plan;
    return true;
}

bool PaTackled::RequestRide(const Vector3& hurdlePoint) {
    Player* player = GetPlayer();
    if (!player) return false;
    m_requestedKind = 35;
    MotionUnit::CServerSidePlan* plan = CreatePlan(player);
    if (!plan) return false;
    plan->AddReference();
    SetPlanValue(*plan, kPlanValueType, kBallPlayPlanTackledReaction);
    SetPlanValue(*plan, kPlanValueSelection, 35);
    SetPlanPoint(*plan, hurdlePoint);
    SetPlanValue(*plan, kPlanValueMotionId, 0);
    if (!SubmitPlan(*plan)) {
        plan->Release();
        return false;
    }
    if (m_pReactionPlan) m_pReactionPlan->Release();
    m_pReactionPlan = plan;
    return true;
}

// For the tackler's own stumble neither a contact nor a tackle is needed: a null tackle counts as
// kind -1, which lands in the tables' last column. For a victim the tackle must have made contact,
// and its alignment helps to choose the kind.
bool PaTackled::SetUp(Player* tackler, PaTackle* tackle, bool self) {
    if (self) {
        m_pTackler = tackler;
        m_actionKind = GetReactionKind(tackle ? tackle->GetActionKind() : -1, false);
        RequestReaction(m_actionKind, tackler);
        return true;
    }
    if (!tackle) return false;
    if (tackle->GetTypeIndex() == kTackleBlock) m_pTackler = tackler;
    if (!tackle->GetChallenge().IsContactMade()) return false;
    m_pTackler = tackler;
    m_actionKind = GetReactionKind(tackle->GetActionKind(), tackle->GetChallenge().GetAlignment() != 0);
    RequestReaction(m_actionKind, tackler);
    return true;
}

// The three flags are written after the base entry, so these values stand whatever that entry
// leaves in them.
void PaTackled::Enter() {
    m_running = 1;
    PaOneTime::Enter();
    m_bStruck = 1;
    m_bInterrupted = 1;
    m_bLocked = 0;
    if (Player* player = GetPlayer())
        if (m_pTackler) player->SetNearestContact(m_pTackler);
}

// The contact is cleared only while it still names this tackler; one recorded since with another
// player is kept.
void PaTackled::Exit() {
    m_running = 0;
    Player* player = GetPlayer();
    if (player && m_pTackler && player->GetNearestContact() == m_pTackler) player->SetNearestContact(nullptr);
    PaOneTime::Exit();
}

void PaTackled::Update() {
    // The reaction ends with its motion. A motion replaced before its end
    // (the reception's stop for an entry with nothing to play, a placement
    // for a restart) tells no end, and the player stayed in the reaction,
    // taking no role, until some later motion of his happened to end: it
    // ends now as if its motion had. (A dive made without a motion of its
    // own still ends with whatever motion he plays.)
    if (m_pReactionPlan && !IsPlanRunning(*m_pReactionPlan)) Lock();
    // Runs after the plan check, so a reaction locked there is already locked when the base step
    // sees it.
    PaOneTime::Update();
}

int32_t PaTackled::OnMotionEnded() {
    Lock();
    return 1;
}

PaRideTackled::PaRideTackled(Player* player) : PaTackled(player, CLASS_PARIDETACKLED) { m_actionKind = 35; }

// Unlike the base set-up this asks for no contact, since the tackle tracker starts rides before
// the bodies meet. The hurdle point lies 5 cm in front of the player along his facing.
bool PaRideTackled::SetUp(Player* tackler, PaTackle* tackle, bool self) {
    (void)tackle, (void)self;
    Player* player = GetPlayer();
    if (!player) return false;
    m_pTackler = tackler;
    m_hurdle = player->GetPosition() + reception::GroundUnit(player->GetOrientation()) * 0.05f;
    m_hurdle.w = 1.0f;
    RequestRide(m_hurdle);
    return true;
}

PaDeliberateDive::PaDeliberateDive(Player* player) : PaTackled(player, CLASS_PADELIBERATEDIVE) {
    // Drawn once at construction, so that the motion requested and the referee's decision speak of
    // the same kind.
    m_actionKind = Random::IntGenerator().GetInt(3) == 0 ? 47 : 46;
}

bool PaDeliberateDive::RequestDive(const Vector3& direction) {
    Player* player = GetPlayer();
    if (!player) return false;
    MotionUnit::CServerSidePlan* plan = CreatePlan(player);
    if (!plan) return false;
    plan->AddReference();
    SetPlanValue(*plan, kPlanValueType, kBallPlayPlanDive);
    SetPlanValue(*plan, kPlanValueSelection, m_actionKind);
    SetPlanFacingPoint(*plan, player->GetPosition() + direction);
    SetPlanValue(*plan, kPlanValueActionFacing, 2);
    if (!SubmitPlan(*plan)) {
        plan->Release();
        return false;
    }
    if (m_pReactionPlan) m_pReactionPlan->Release();
    m_pReactionPlan = plan;
    return true;
}

// The decision is made before the reaction starts, between the diver and his nearest opponent. Its
// last argument is true for kind 46, which comes up two times in three.
void PaDeliberateDive::Enter() {
    Player* player = GetPlayer();
    if (player) {
        Player* nearest = GameServices::TeamPlay().FindNearestOpponent(player);
        RefereeDecision::Make(new DiveDecision(nearest, player, m_actionKind == 46));
    }
    PaTackled::Enter();
}

namespace {

// The owner arrives untyped and is cast straight back, so whoever creates a reaction through the
// registry must pass a Player pointer, not a pointer to another base of it.
template <typename T>
Object* Make(void* owner) {
    return new T(static_cast<Player*>(owner));
}

ClassRecord gReactTackledRecord(CLASS_PAREACTTACKLED, &Make<PaReactTackled>);
ClassRecord gRideTackledRecord(CLASS_PARIDETACKLED, &Make<PaRideTackled>);
ClassRecord gFouledRecord(CLASS_PAFOULED, &Make<PaFouled>);
ClassRecord gDiveRecord(CLASS_PADELIBERATEDIVE, &Make<PaDeliberateDive>);
ClassRecord gStumbleTackledRecord(CLASS_PASTUMBLETACKLED, &Make<PaStumbleTackled>);

}  // namespace

}  // namespace Ai
