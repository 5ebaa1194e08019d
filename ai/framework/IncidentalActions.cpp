/*
 * Plays the short reactions of players around an incident, as well as stumbles and pushes. A
 * judged decision and one random draw choose a protest or gesture, which waits in a shared list
 * until its player is free and then starts as his action. Each action drives the animation through
 * a reference-counted motion plan that it must release. The last part tests whether a running
 * player bumps into another; if so, it plans the push first and then strips the other of ball,
 * reception and current actions before the push starts.
 */
#include "ai/framework/IncidentalActions.h"

#include <cmath>
#include <vector>

#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/MotionLink.h"
#include "ai/framework/OfficialGroup.h"
#include "ai/framework/Officials.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerRole.h"
#include "ai/framework/RefereeDecision.h"
#include "ai/framework/Team.h"
#include "anim/motion/ServerSidePlan.h"
#include "data/MatchData.h"
#include "platform/Trace.h"

namespace Ai {

namespace {
constexpr int32_t kReactionPlan = 23;
constexpr int32_t kStumblePlan = 15;
constexpr int32_t kStumbleMotion = 45;
constexpr int32_t kPushPlan = 20;
// The highest draw that still brings a reaction: a draw of 0.8 brings none in ordinary states but
// does for a penalty state, whose limit is the 0.95 below.
constexpr float kThreshold = 0.7f;
constexpr float kPenaltyThreshold = 0.95f;
constexpr float kKeeperProtestReach = 10.0f;

// Facing mode 1: the point one metre from the position along the direction.
void FacePoint(MotionUnit::CServerSidePlan& plan, const Vector3& from, const Vector3& direction) {
    Vector3 d(direction.x, 0.0f, direction.z, 0.0f);
    // Without a ground-plane direction there is no point to face, and the plan's facing is left
    // unset.
    if (d.LengthSquared() <= 0.0f) return;
    d = d.Normalised();
    plan.SetParam(MotionUnit::kParamFacingMode, MotionUnit::kFacePoint);
    plan.SetVectorParam(MotionUnit::kParamFacingPoint, Vector3(from.x + d.x, 0.0f, from.z + d.z, 1.0f));
}

// The list owns its pending reactions until they are handed over.
std::vector<PaIncidental*>& List() {
    // Built on first use, so it is ready whichever global object asks for it first.
    static std::vector<PaIncidental*> list;
    return list;
}

Vector3 Ground(Vector3 v) {
    v.y = 0.0f;
    return v;
}

bool IsClassA(int32_t id, int32_t ancestor) {
    // Ids of 0 or less, and ids without a record, answer false.
    const ClassRecord* record = id > 0 ? Ai::GetClassRecord(id) : nullptr;
    return record && record->IsA(ancestor);
}

Player* KeeperOf(const Team* team) { return team ? team->GetKeeper() : nullptr; }

// The referee when the match has officials, else the home keeper.
Character* ProtestTarget() {
    // A missing official group or an empty first place also falls through to the home keeper, so
    // null comes back only without a game or without that keeper.
    const Game* game = Game::m_pInstance;
    if (!game) return nullptr;
    if (MatchHasOfficials())
        if (const OfficialGroup* officials = game->GetOfficials())
            if (Extra* referee = officials->GetMember(0)) return referee;
    return KeeperOf(game->GetTeam(0));
}

const Team* OpponentOf(const Player* player) {
    const Team* team = player ? player->GetTeam() : nullptr;
    return team ? team->GetOpponent() : nullptr;
}
}  // namespace

// ---- The reaction ----

// Made by class id, the plain reaction keeps the NULL_ID record: no kind
// test accepts it until a maker fills it in.
PaIncidental::PaIncidental(Player* player) : PlayerAction(player) {}

// The target character is borrowed and may be null. When present, StartMotion uses his position at
// that moment in place of the fixed target.
PaIncidental::PaIncidental(Player* player, int32_t classId, int32_t motionId, const Vector3& target,
                           Character* targetCharacter)
    : PlayerAction(player), m_target(target), m_motionId(motionId), m_pTargetCharacter(targetCharacter) {
    if (const ClassRecord* record = Ai::GetClassRecord(classId)) SetClassRecord(*record);
}

PaIncidental::~PaIncidental() { ReleasePlan(); }

void PaIncidental::ReleasePlan() {
    // The pointer is cleared before the release, so calling this again, as Exit followed by the
    // destructor does, releases nothing twice.
    if (MotionUnit::CServerSidePlan* plan = m_pPlan) {
        m_pPlan = nullptr;
        plan->Release();
    }
}

// Turns the player to the ball but starts no motion yet. Update or OnMotionEnded does that, once
// the motion he is playing allows it.
void PaIncidental::Enter() {
    PlayerAction::Enter();
    ReleasePlan();
    Player* player = GetPlayer();
    m_savedTarget = player->GetTargetPosition();
    if (const Game* game = Game::m_pInstance) {
        const BallVec b = game->GetBall().GetPhysics().GetPosition();
        Vector3 toBall = Vector3(b.x, 0.0f, b.z, 1.0f) - Ground(player->GetPosition());
        toBall.w = 0.0f;
        // With the ball exactly at his ground position there is no direction, and he keeps the way
        // he faces.
        if (toBall.LengthSquared() > 0.0f) {
            const Vector3 unit = toBall.Normalised();
            player->SetOrientation(Vector3(unit.x, 0.0f, unit.z, 1.0f));
        }
    }
}

void PaIncidental::Exit() {
    PlayerAction::Exit();
    ReleasePlan();
}

// Builds and submits the reaction's plan. Failure returns 0 and leaves m_started unset, so a later
// Update or motion end can try again.
int32_t PaIncidental::StartMotion() {
    Player* player = GetPlayer();
    MotionUnit::CServerSidePlan* plan = MotionUnit::CreateServerSidePlan();
    plan->SetParam(MotionUnit::kParamPlanType, kReactionPlan);
    plan->SetCharacterParam(MotionUnit::kParamCharacter, player);
    plan->SetParam(MotionUnit::kParamMotionId, 0);
    plan->SetParam(MotionUnit::kParamActionKind, m_motionId);
    FacePoint(*plan, player->GetPosition(), player->GetOrientation());
    plan->SetVectorParam(MotionUnit::kParamTarget, m_pTargetCharacter ? m_pTargetCharacter->GetPosition() : m_target);
    if (m_pTargetCharacter) plan->SetCharacterParam(MotionUnit::kParamContactCharacter, m_pTargetCharacter);
    // The action takes its own reference before planning, so the failure path has exactly one to
    // give back, and a successful plan stays valid for OnMotionEnded to query.
    plan->AddReference();
    if (!PlanMotion(*player, *plan) || !plan->Submit()) {
        plan->Release();
        return 0;
    }
    // An older plan is let go only after the new one has been accepted.
    ReleasePlan();
    m_pPlan = plan;
    m_started = 1;
    return 1;
}

void PaIncidental::Update() {
    // Once its own motion runs there is nothing left to do here; OnMotionEnded closes the action.
    if (m_started) return;
    // The reaction follows the one-off motion the player is playing; a
    // player playing no motion at all, or moving (a movement runs until the
    // next plan), would never tell it, so it starts.
    const int32_t type = GetPlayer()->GetPlanType();
    if (type == MotionUnit::kPlanOneOffMotion || type == MotionUnit::kPlanMovement ||
        type == MotionUnit::kPlanUserMovement || type < 0)
        StartMotion();
}

int32_t PaIncidental::OnMotionEnded() {
    // This first call is the end of the motion played before the reaction, and so the cue to
    // begin.
    if (!m_started) {
        StartMotion();
        return 1;
    }
    // The end of another motion than the reaction's own is not its end.
    if (m_pPlan && !m_pPlan->IsFinished()) return 1;
    Finish();
    return 1;
}

PaIncidental* MakePlDiveProtest(Player* player, Player* diver) {
    // The joint position is a snapshot taken now; as the diver is also the target character, the
    // motion will aim at where he is when it starts. Neither player may be null.
    return new PaIncidental(player, CLASS_PAINCPLDIVEPROTEST, 57, diver->GetJointPosition(6), diver);
}

PaIncidental* MakeRefDiveProtest(Player* player, Player* diver) {
    // The point lies one metre from the diver towards the protester: diver at x 10 and player at x
    // 14 give x 11. If both stand on the same spot, the step is zero and the diver's own position
    // is used.
    Vector3 towards = Ground(player->GetPosition() - diver->GetPosition());
    towards.w = 0.0f;
    const Vector3 step = towards.LengthSquared() > 0.0f ? towards.Normalised() : Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    Vector3 target = diver->GetPosition() + step;
    target.w = 1.0f;
    return new PaIncidental(player, CLASS_PAINCREFDIVEPROTEST, 58, target, ProtestTarget());
}

PaIncidental* MakeFoulProtest(Player* player, const Vector3& incident) {
    // One metre beyond the player, away from the incident: incident at x 10 and player at x 14
    // give x 15. It matters when there is no protest target, whose position would otherwise
    // replace it.
    Vector3 away = Ground(player->GetPosition() - incident);
    away.w = 0.0f;
    const Vector3 step = away.LengthSquared() > 0.0f ? away.Normalised() : Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    Vector3 target = player->GetPosition() + step;
    target.w = 1.0f;
    return new PaIncidental(player, CLASS_PAINCFOULPROTEST, 59, target, ProtestTarget());
}

PaIncidental* MakeKeeperProtest(Player* keeper) {
    // Without an opposing keeper the target character is null, and the keeper's own position
    // serves instead.
    return new PaIncidental(keeper, CLASS_PAINCKEEPERPROTEST, 60, keeper->GetPosition(), KeeperOf(OpponentOf(keeper)));
}

PaIncidental* MakePositiveShootout(Player* player, Character* toFace) {
    return new PaIncidental(player, CLASS_PAINCPOSITIVESHOOTOUT, 62, player->GetPosition(), toFace);
}

PaIncidental* MakeNearMiss(Player* player) {
    return new PaIncidental(player, CLASS_PAINCNEARMISS, 61, player->GetPosition(), KeeperOf(OpponentOf(player)));
}

namespace {
// The celebrations and the conceding side's gestures are made by class id.
template <int32_t kId, int32_t kMotion>
Object* MakeGesture(void* owner) {
    // The owner arrives untyped from the class factory and must be a Player or null; null gets a
    // default target.
    Player* player = static_cast<Player*>(owner);
    return new PaIncidental(player, kId, kMotion, player ? player->GetPosition() : Vector3(), nullptr);
}
// The other ids make the plain reaction: their makers fill it in.
Object* MakePlain(void* owner) { return new PaIncidental(static_cast<Player*>(owner)); }

ClassRecord gIncidentalRecord(CLASS_PAINCIDENTAL, &MakePlain);
// Class id and motion are separate: the record for CLASS_PAINCGOALCONCPRO below shares motion 63
// with this one, and only the id tells the two apart.
ClassRecord gGoalCelebRecord(CLASS_PAINCGOALCELEB, &MakeGesture<CLASS_PAINCGOALCELEB, 63>);
ClassRecord gGoalConcRecord(CLASS_PAINCGOALCONC, &MakeGesture<CLASS_PAINCGOALCONC, 64>);
ClassRecord gGoalConcProRecord(CLASS_PAINCGOALCONCPRO, &MakeGesture<CLASS_PAINCGOALCONCPRO, 63>);
}  // namespace

// ---- The list ----

void AddIncidentalReaction(PaIncidental* reaction) {
    // A null reaction is ignored; any other now belongs to the list.
    if (reaction) List().push_back(reaction);
}

int32_t GetIncidentalCount() { return int32_t(List().size()); }
// The index is not checked and must be below GetIncidentalCount. The list keeps ownership of what
// is returned.
PaIncidental* GetIncidental(int32_t index) { return List()[size_t(index)]; }

void ClearIncidentalReactions() {
    std::vector<PaIncidental*>& list = List();
    // Deletes only reactions still waiting; those already started have left the list.
    for (PaIncidental* reaction : list) delete reaction;
    list.clear();
}

int32_t StartIncidentalReactions(const RefereeDecision& decision, int32_t stateId) {
    // The draw is made apart from the choice, so that a caller with a draw of its own can get a
    // repeatable result.
    return StartIncidentalReactionsWithDraw(decision, stateId, Random::FloatGenerator().GetFloat(1.0f));
}

// Decides whether an incident brings a reaction and which one, then queues it. The one draw serves
// both purposes: it is held against the state's limit first and then picks among the variants, so
// those shares depend on each other. The return value is 1 when something was queued.
int32_t StartIncidentalReactionsWithDraw(const RefereeDecision& decision, int32_t stateId, float x) {
    // 1.
    if (x > (stateId == CLASS_GSPENALTY ? kPenaltyThreshold : kThreshold)) return 0;
    // 2.
    PaIncidental* made = nullptr;
    switch (decision.GetKind()) {
        case RefereeDecision::kDive: {
            const auto& dive = static_cast<const DiveDecision&>(decision);
            Player* victim = dive.GetVictim();
            Player* diver = dive.GetOffender();
            if (!victim || !diver) return 0;
            // A draw below 0.5 on a dive marked as that kind sends the defender's protest to the
            // diver himself; otherwise it goes to the protest target, normally the referee.
            made = x < 0.5f && dive.IsDiveKind() ? MakePlDiveProtest(victim, diver) : MakeRefDiveProtest(victim, diver);
            break;
        }
        case RefereeDecision::kTackle: {
            Player* offender = static_cast<const IncidentDecision&>(decision).GetOffender();
            // Draws up to 0.1 bring nothing, so outside a penalty state a foul protest needs a
            // draw above 0.1 and up to 0.7.
            if (x <= 0.1f || !offender) return 0;
            made = MakeFoulProtest(offender, decision.GetPosition());
            break;
        }
        case RefereeDecision::kOutOfPlay: {
            Player* toucher = static_cast<const OutOfPlayDecision&>(decision).GetLastToucher();
            if (!toucher) return 0;
            const PlayerAction* last = toucher->GetCurrentAction();
            const PlayerBehaviour* activity = toucher->GetActivity();
            // The shot may be found in three places, depending on how far the player has moved on:
            // his last action id, his present activity when no last id is set, or his current
            // action.
            const bool lastWasShot = IsClassA(toucher->GetLastActionId(), CLASS_PASHOT) ||
                                     (!toucher->GetLastActionId() && activity && activity->IsA(CLASS_PASHOT)) ||
                                     (last && last->IsA(CLASS_PASHOT));
            const Team* opponent = OpponentOf(toucher);
            const PitchGoal* goal = opponent ? opponent->GetOwnGoal() : nullptr;
            // A near miss needs both a shot and an exit point that passes the test against the
            // opponents' goal.
            if (lastWasShot && goal && goal->Contains(decision.GetPosition(), -1.0f, false))
                made = MakeNearMiss(toucher);
            if (stateId == CLASS_GSCORNER) {
                const Team* team = toucher->GetTeam();
                Player* keeper = KeeperOf(team);
                const PitchGoal* own = team ? team->GetOwnGoal() : nullptr;
                if (keeper && own) {
                    const float dx = keeper->GetPosition().x - own->GetGoalLineX();
                    const float dz = keeper->GetPosition().z;
                    // The keeper protests a corner only within 10 m of the centre of his goal
                    // line: 6 m out and 7 m across gives 85 against 100 and counts, 8 m and 7 m
                    // gives 113 and does not.
                    if (dx * dx + dz * dz < kKeeperProtestReach * kKeeperProtestReach) {
                        // The keeper's protest takes the place of a near miss made just above,
                        // which nobody else owns yet.
                        delete made;
                        made = MakeKeeperProtest(keeper);
                    }
                }
            }
            if (!made) return 0;
            break;
        }
        default: return 0;
    }
    // 3.
    AddIncidentalReaction(made);
    return 1;
}

// Starts each waiting reaction whose player is free. A player already in an incidental reaction,
// or in an action with the second flag set, keeps his entry for a later call.
void UpdateIncidentalReactions() {
    std::vector<PaIncidental*>& list = List();
    for (size_t i = 0; i < list.size();) {
        PaIncidental* reaction = list[i];
        Player* player = reaction->GetPlayer();
        const PlayerBehaviour* activity = player ? player->GetActivity() : nullptr;
        const bool busy = activity && (activity->IsA(CLASS_PAINCIDENTAL) ||
                                       (activity->IsA(CLASS_PLAYERACTION) && activity->GetSecondFlag()));
        if (busy || !player) {
            ++i;
            continue;
        }
        // The entry leaves the list before Start, so that clearing the list can no longer delete a
        // running action. The index stays put, because the next entry has moved into this place.
        list.erase(list.begin() + std::ptrdiff_t(i));
        reaction->Start();
    }
}

// ---- The stumble ----

PaStumble::PaStumble(Player* player, const Vector3& direction) : PlayerAction(player), m_direction(direction) {
    if (const ClassRecord* record = Ai::GetClassRecord(CLASS_PASTUMBLE)) SetClassRecord(*record);
    SetFourthFlag(true);
}

PaStumble::~PaStumble() {
    if (m_pPlan) m_pPlan->Release();
}

void PaStumble::Enter() {
    PlayerAction::Enter();
    Player* player = GetPlayer();
    // A stumbling player cannot go on receiving the ball, so his reception is released before the
    // motion is planned.
    GameServices::BallPlay().ReleaseReceiver(player, 0);
    MotionUnit::CServerSidePlan* plan = MotionUnit::CreateServerSidePlan();
    plan->SetParam(MotionUnit::kParamPlanType, kStumblePlan);
    plan->SetCharacterParam(MotionUnit::kParamCharacter, player);
    plan->SetParam(MotionUnit::kParamActionKind, kStumbleMotion);
    FacePoint(*plan, player->GetPosition(), m_direction);
    plan->AddReference();
    if (PlanMotion(*player, *plan)) plan->Submit();
    // The plan is kept even if planning it failed, and its reference is given back in Exit or in
    // the destructor.
    m_pPlan = plan;
    // While this flag is set, UpdateIncidentalReactions treats the player as busy and holds his
    // reaction back.
    SetSecondFlag(true);
}

int32_t PaStumble::OnMotionEnded() {
    Finish();
    return 0;
}

void PaStumble::Exit() {
    PlayerAction::Exit();
    if (m_pPlan) {
        m_pPlan->Release();
        m_pPlan = nullptr;
    }
    // With the stumble over, the role is chosen afresh.
    GetPlayer()->RefreshRole();
}

// ---- Pushed aside ----

PaPushedAside::PaPushedAside(Player* player) : PlayerAction(player) {
    if (const ClassRecord* record = Ai::GetClassRecord(CLASS_PAPUSHEDASIDE)) SetClassRecord(*record);
}

PaPushedAside::~PaPushedAside() {
    if (m_pPlan) m_pPlan->Release();
}

// Must succeed before the action is started, because Enter makes no plan of its own. On failure
// the reference is dropped and m_pPlan stays as it was.
bool PaPushedAside::MakePlan(const Vector3& direction) {
    Player* player = GetPlayer();
    MotionUnit::CServerSidePlan* plan = MotionUnit::CreateServerSidePlan();
    plan->SetParam(MotionUnit::kParamPlanType, kPushPlan);
    plan->SetCharacterParam(MotionUnit::kParamCharacter, player);
    FacePoint(*plan, player->GetPosition(), direction);
    plan->AddReference();
    if (!PlanMotion(*player, *plan) || !plan->Submit()) {
        plan->Release();
        return false;
    }
    m_pPlan = plan;
    return true;
}

void PaPushedAside::Enter() {
    PlayerAction::Enter();
    // Holds back waiting reactions during the push, as in the stumble; Exit clears the flag again.
    SetSecondFlag(true);
    Player* player = GetPlayer();
    player->ClearSprintFlags();
    player->ResetTimer(-1.0f);
}

void PaPushedAside::Exit() {
    platform::Tracef(platform::kTraceReceptions, "AI: push of player %d ends after %.2f s\n", int(GetPlayer()->GetPlayerId()),
                     double(GetAiTime() - GetStartTime()));
    SetSecondFlag(false);
    if (m_pPlan) {
        m_pPlan->Release();
        m_pPlan = nullptr;
    }
    GetPlayer()->SetTimer(-1.0f);
    PlayerAction::Exit();
}

int32_t PaPushedAside::OnMotionEnded() {
    Finish();
    return 1;
}

namespace {
Object* MakePushedAside(void* owner) { return new PaPushedAside(static_cast<Player*>(owner)); }
// This record is what lets PushAside create the action through CreateById.
ClassRecord gPushedAsideRecord(CLASS_PAPUSHEDASIDE, &MakePushedAside);
}  // namespace

// ---- Running into a player ----

int32_t Player::CheckRunIntoPlayer(Player* mover, Player* other) {
    // Tests whether the mover's run bumps into the other player and pushes him aside if it does.
    // The steps go from cheap exclusions, through a contest that may take over, to the geometry of
    // the run. Returns 1 only when a push has started.
    if (!mover || !other || mover == other) return 0;
    // 1.
    const PlayerBehaviour* activity = other->GetActivity();
    // A player already being pushed, tackled or tackling is in a motion that a push must not
    // replace.
    if (activity && (activity->IsA(CLASS_PAPUSHEDASIDE) || activity->IsA(CLASS_PATACKLED) ||
                     activity->IsA(CLASS_PATACKLE)))
        return 0;
    if (other->IsLyingDown() || other->GetDefaultRoleId() == CLASS_PRKEEPER) return 0;
    if (GameServices::TeamPlay().TryStartContest(mover, other)) return 0;
    BallPlayServices& play = GameServices::BallPlay();
    const bool opponents = mover->GetTeamIndex() != other->GetTeamIndex();
    if (opponents && play.IsReceiver(other) && play.TestReceiverPair(mover, other)) return 0;
    // 2.
    Vector3 d = Ground(other->GetPosition() - mover->GetPosition());
    d.w = 0.0f;
    Vector3 v = Ground(mover->GetDirection() * mover->GetSpeed());
    v.w = 0.0f;
    // A mover who is practically standing runs into nobody, and his velocity could not be
    // normalised below.
    if (v.Length() <= 0.00001f) return 0;
    // 3.
    const Vector3 u = v.Normalised();
    // Splits the offset into the distance along the run, t, and the sideways remainder, p. With
    // the run along x and the other player 0.6 m ahead and 0.3 m aside, t is 0.6 and p is 0.3
    // long. The limit 0.49 is 0.7 m squared.
    const float t = d.Dot(u);
    Vector3 p = d - u * t;
    p.w = 0.0f;
    if (p.LengthSquared() > 0.49f) return 0;
    // 5.
    if (t > 0.9f || t < 0.0f) return 0;
    // 4. A receiving team-mate gives way only to a run that reaches him: one
    // far ahead on the line of run, or behind the mover, keeps his entry (his
    // reception was released and remade every frame or two while a team-mate
    // ran along the ball's line).
    if (!opponents && play.IsReceiver(other)) {
        // The reception gives way before the reach test, so a team-mate can lose it here even when
        // no push follows.
        if (Game* game = Game::m_pInstance) game->GetBall().LosePossession(other);
        platform::Tracef(platform::kTraceReceptions, "AI: reception gives way: player %d runs into team-mate %d\n",
                         int(mover->GetPlayerId()), int(other->GetPlayerId()));
        play.ReleaseReceiver(other, 1);
    }
    // 6.
    const float length = d.Length();
    const float closing = length > 0.0f ? std::fmin(d.Dot(v) / length, 5.0f) : 0.0f;
    // The reach grows from 0.5 m to 0.9 m with the closing speed, capped at 5. In the example
    // above the gap is 0.67 m: at speed 4 the closing speed is 3.58 and the reach 0.79, so he is
    // pushed; at speed 1 the reach is 0.57 and he is not.
    const float reach = closing / 5.0f * 0.4f + 0.5f;
    if (reach * reach < length * length) return 0;
    // 7.
    Vector3 direction = p.LengthSquared() <= 0.00001f ? d : p;
    // The push goes sideways out of the run, or straight along the offset when he stands right in
    // its line. Two players on the same spot have no direction, so the x axis is used.
    direction = direction.LengthSquared() > 0.0f ? direction.Normalised() : Vector3(1.0f, 0.0f, 0.0f, 0.0f);
    return PushAside(mover, other, direction);
}

int32_t Player::PushAside(Player* mover, Player* other, const Vector3& direction) {
    if (!other) return 0;
    // 1.
    Object* made = CreateById(CLASS_PAPUSHEDASIDE, other);
    PaPushedAside* push = made && made->IsA(CLASS_PAPUSHEDASIDE) ? static_cast<PaPushedAside*>(made) : nullptr;
    // The plan is made before the other player is touched, so a failure leaves his ball, reception
    // and actions as they were.
    if (!push || !push->MakePlan(direction)) {
        delete made;
        return 0;
    }
    Game* game = Game::m_pInstance;
    BallPlayServices& play = GameServices::BallPlay();
    if (play.IsReceiver(other)) {
        // 2.
        if (game) game->GetBall().LosePossession(other);
        platform::Tracef(platform::kTraceReceptions, "AI: reception gives way: player %d pushed aside by %d\n",
                         int(other->GetPlayerId()), int(mover ? mover->GetPlayerId() : -1));
        // A receiver loses only his claim to the ball; the clearing of actions and role below is
        // for the other players.
        play.ReleaseReceiver(other, 1);
    } else {
        // 3.
        bool handedOver = false;
        while (other->GetCurrentAction()) other->FinishAction();
        // The possessor hands the ball over himself where he can (a dead
        // ball, a cut-scene). In open play he cannot: a dribbler whose last
        // touch still runs ahead of him (its second holder) would keep the
        // ball from everybody once he is no longer its possessor, so it is
        // set loose below like anybody else's.
        PlayerRole* role = other->GetCurrentRole();
        // A non-zero answer means that the possessor has handed the ball over, and the loose-ball
        // step below is then skipped.
        if (role && role->IsA(CLASS_PRPOSSESSOR)) handedOver = role->CanLeaveTeamRole(0, 0.0f) != 0;
        // 4.
        if (game) {
            Ball& ball = game->GetBall();
            // A player who has the ball drops it. One who is merely its holder or second holder
            // sets it loose, so that others can go for it.
            if (other->HasBall()) {
                ball.LosePossession(other);
                ball.Drop(true);
            } else if (!handedOver && (ball.GetHolder() == other || ball.GetSecondHolder() == other)) {
                ball.SetLoose(-1.0f);
            }
        }
        // Comes after the ball has been dealt with, so that the new role is not chosen while he
        // still has it.
        other->RefreshRole();
    }
    // 5.
    if (Team* team = other->GetTeam()) {
        OneTwoTracker& oneTwo = team->GetOneTwoTracker();
        // A one-two cannot go on when its runner is pushed off his run.
        if (oneTwo.IsActive() && oneTwo.GetRunner() == other) oneTwo.Stop(0);
    }
    // Starts last: begun earlier, the push could itself be ended by the loop that finishes his
    // current actions.
    push->Start();
    return 1;
}

}  // namespace Ai
