/*
 * Carries the match from phase to phase: opening presentation, normal play, breaks between
 * periods, goals and the final hand-over to the menus. Several states prepare what follows by
 * attaching a next state, such as a kick-off or a replay, and announce their phase through
 * referee::SendPhase. The team roles made by normal play drive formation, support and marking,
 * while the player roles walk or place the players during the presentations. Both kinds of role
 * read the pitch ends, the period code or the ball, so the order in which states change these
 * matters.
 */
#include "ai/framework/MatchBallStats.h"
#include "ai/framework/MatchFlowStates.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiController.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiInterface.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/InputConfig.h"
#include "ai/framework/InputTrigger.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerRole.h"
#include "ai/framework/RefereeSupport.h"
#include "ai/framework/Team.h"
#include "ai/framework/TeamRole.h"
#include "ai/setpieces/GsSetPiece.h"
#include "ai/setpieces/KeeperData.h"
#include "ai/teamplay/TeamFormation.h"
#include "anim/motion/PlanManager.h"
#include "camera/CutsceneManager.h"
#include "camera/MatchPresentation.h"
#include "data/MatchData.h"
#include "platform/Print.h"

namespace Ai {

namespace {

template <class Role>
Object* MakePlayerRole(void* owner) {
    // The void pointer must have come from a Player*, since static_cast checks nothing at run
    // time. The caller receives the new object as a plain pointer.
    return new Role(static_cast<Player*>(owner));
}

Object* MakeTrNormalPlayAtt(void* owner) { return new TrNormalPlayAtt(static_cast<Team*>(owner)); }
Object* MakeTrNormalPlayDef(void* owner) { return new TrNormalPlayDef(static_cast<Team*>(owner)); }

// These records are built during static initialisation, each tying a class id to the function that
// makes the object. The constructors below hand the same record to the new state or role, so class
// tests work whether it was made by id or with new.
ClassRecord gNormalPlayRecord(CLASS_GSNORMALPLAY, &MakeGameState<GsNormalPlay>);
ClassRecord gStartOfMatchRecord(CLASS_GSSTARTOFMATCH, &MakeGameState<GsStartOfMatch>);
ClassRecord gStartOfPeriodRecord(CLASS_GSSTARTOFPERIOD, &MakeGameState<GsStartOfPeriod>);
ClassRecord gEndOfPeriodRecord(CLASS_GSENDOFPERIOD, &MakeGameState<GsEndOfPeriod>);
ClassRecord gGoalScoredRecord(CLASS_GSGOALSCORED, &MakeGameState<GsGoalScored>);
ClassRecord gEndOfMatchRecord(CLASS_GSENDOFMATCH, &MakeGameState<GsEndOfMatch>);
// The shared base is abstract.
ClassRecord gTrNormalPlayRecord(CLASS_TRNORMALPLAY, nullptr);
ClassRecord gTrNormalPlayAttRecord(CLASS_TRNORMALPLAYATT, &MakeTrNormalPlayAtt);
ClassRecord gTrNormalPlayDefRecord(CLASS_TRNORMALPLAYDEF, &MakeTrNormalPlayDef);
ClassRecord gPrEndOfPeriodRecord(CLASS_PRENDOFPERIOD, &MakePlayerRole<PrEndOfPeriod>);
ClassRecord gPrStartOfPeriodRecord(CLASS_PRSTARTOFPERIOD, &MakePlayerRole<PrStartOfPeriod>);
ClassRecord gPrEndOfMatchRecord(CLASS_PRENDOFMATCH, &MakePlayerRole<PrEndOfMatch>);
ClassRecord gPrGoalScoredRecord(CLASS_PRGOALSCORED, &MakePlayerRole<PrGoalScored>);

// Ability 37 ranks who takes a shoot-out's deciding kick.
constexpr int32_t kShootoutAbility = 37;
// Attribute 18 decides how briskly a player walks in the presentations.
constexpr int32_t kWalkAttribute = 18;
// Cut-scene actor types the states cast themselves.
constexpr int32_t kActorKeyPlayer = 14;
constexpr int32_t kActorAssist = 17;
constexpr int32_t kActorLastFree = 91;
// 51 and 52 are cast in GsEndOfPeriod::SelectActor, from opposite teams.
constexpr int32_t kActorShootoutTaker = 51;
constexpr int32_t kActorOtherKeeper = 52;
// The goal follow-ups.
constexpr float kGoalLateMinute = 80.0f;

Random& Floats() { return Random::FloatGenerator(); }
Random& Ints() { return Random::IntGenerator(); }

int32_t PeriodCode() { return GameServices::Management().GetPeriodFacts().periodCode; }

// The fallback of 105 by 68 keeps the geometry below usable without a pitch: the goal lines then
// lie at x = -52.5 and 52.5, the touchlines at z = -34 and 34.
float PitchLength() { return Pitch::m_pInstance ? Pitch::m_pInstance->GetLength() : 105.0f; }
float PitchWidth() { return Pitch::m_pInstance ? Pitch::m_pInstance->GetWidth() : 68.0f; }

// A missing team counts as not human, so one empty side is enough for false; AnySideHuman just
// passes over it.
bool BothSidesHuman(Game* game) {
    if (!game) return false;
    for (int32_t side = 0; side < 2; ++side)
        if (!game->GetTeam(side) || !game->GetTeam(side)->HasHumanControllers()) return false;
    return true;
}

bool AnySideHuman(Game* game) {
    if (!game) return false;
    for (int32_t side = 0; side < 2; ++side)
        if (game->GetTeam(side) && game->GetTeam(side)->HasHumanControllers()) return true;
    return false;
}

// A kick-off by the team, attached as the state's next state.
void AttachKickOff(GameState& state, Team* team) {
    // Made by id, and when nothing comes back the state is left without a next state. The cast
    // below holds only as long as the class registered for CLASS_GSKICKOFF derives from
    // GsSetPiece. The team is set before attaching, so the kick-off knows its side by the time it
    // is entered.
    Object* made = CreateById(CLASS_GSKICKOFF, state.GetOwner());
    if (!made) return;
    GsSetPiece* kickOff = static_cast<GsSetPiece*>(made);
    kickOff->SetIncident(team);
    state.AttachNextState(kickOff);
}

// Falls back in two steps: a player without a formation position gets the place where he stands,
// and no player at all gives the centre of the pitch. Callers can use the result without a test.
Vector3 FormationTarget(const Player* player) {
    const FormationPosition* position = player ? player->GetFormationPos() : nullptr;
    return position ? position->GetTarget() : (player ? player->GetPosition() : Vector3(0.0f, 0.0f, 0.0f, 1.0f));
}

// -1 means no formation position, and the callers treat it differently: PrEndOfPeriod raises it to
// 0, PrStartOfPeriod lets it fall into its default depth of 0.
int32_t DefaultThird(const Player* player) {
    const FormationPosition* position = player ? player->GetFormationPos() : nullptr;
    return position ? FormationPosition::GetDefaultThird(*position) : -1;
}

// Height is left out, so a ball or player in the air counts as being at the spot below.
float GroundDistance(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

float GroundSpeed(const Player* player) { return player ? player->GetSpeed() : 0.0f; }

// The lines belong to the pitch: with the fallback size x = 52.5 is still on it, 52.6 is not.
bool OnPitch(const Vector3& point) {
    return std::fabs(point.x) <= 0.5f * PitchLength() && std::fabs(point.z) <= 0.5f * PitchWidth();
}

// +1 for a team defending end 0 (the negative-x goal), -1 for end 1.
float EndSign(const Team* team) { return team && team->GetPitchEnd() == 1 ? -1.0f : 1.0f; }

Vector3 BallPosition(Game* game) {
    if (!game) return Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    const BallVec p = game->GetBall().GetPhysics().GetPosition();
    // The fourth component is 1 for points; the facing directions built further down carry 0.
    return Vector3(p.x, p.y, p.z, 1.0f);
}

}  // namespace

// ---- Normal play ------------------------------------------------------------

GsNormalPlay::GsNormalPlay(Game* owner) : GameState(owner) { SetStateClass(gNormalPlayRecord); }

// Arms two one-time drops of waiting motion plans. The released flag is used up by Update once the
// ball is clear of the goal areas, the release-all flag by the first uncontested touch in
// OnBallTouched.
void GsNormalPlay::Enter() {
    GameState::Enter();
    if (Game* game = GetOwner()) {
        game->SetRestartPending(false);
        game->SetRestartReleased(true);
        game->SetReleaseAllPending(true);
    }
}

void GsNormalPlay::Update() {
    GameState::Update();
    Game* game = GetOwner();
    if (!game || !game->IsRestartReleased()) return;
    // Clear of both goal areas along the pitch: a goal kick's ball has left
    // its area, a corner's has not yet come back.
    const Pitch* pitch = Pitch::m_pInstance;
    const float margin = pitch ? pitch->GetGoalArea(0).GetDepth() : 0.0f;
    // With a length of 105 and a goal area 5.5 deep the limit is 52.5 - 5.5 = 47: a ball at x = 50
    // keeps the flag waiting, one at 46 goes on. Without a pitch the margin is 0 and only the goal
    // line counts.
    if (std::fabs(BallPosition(game).x) >= 0.5f * PitchLength() - margin) return;
    // Cleared first, so the drop happens once per entry into normal play. The holder is spared,
    // since he may already be playing the ball with a plan of his own.
    game->SetRestartReleased(false);
    DropPendingMotion(*game, game->GetBall().GetHolder());
}

void GsNormalPlay::OnBallTouched(const BallTouch& touch) {
    GameState::OnBallTouched(touch);
    // A contested control returns before the release-all flag is looked at, so the flag stays
    // armed for the next touch.
    if (GameServices::BallPlay().IsContestedControl(touch.action)) {
        GameServices::BallPlay().ResetReceiverCore();
        return;
    }
    // The tackle record and the reception hear of the touch from the ball
    // itself.
    Game* game = GetOwner();
    if (!game || !game->IsReleaseAllPending()) return;
    game->SetReleaseAllPending(false);
    // Nobody is spared here, unlike in Update: the touch has just changed the situation the
    // waiting plans were made for.
    DropPendingMotion(*game, nullptr);
}

// Goes through the players of both teams and returns the sum of the plans dropped. A null spared
// pointer excludes nobody, because empty player slots are passed over on their own account. The
// line is printed only when something was dropped and step logging is on.
int32_t GsNormalPlay::DropPendingMotion(Game& game, const Character* spared) {
    int32_t dropped = 0;
    for (int32_t side = 0; side < 2; ++side)
        if (const Team* team = game.GetTeam(side))
            for (int32_t i = 0; i < team->GetPlayerCount(); ++i)
                if (Player* player = team->GetPlayer(i); player && player != spared)
                    dropped += MotionUnit::DropPendingPlansOf(player);
    if (dropped > 0 && GameServices::Program().IsLoggingSteps())
        platform::Printf("AI: restart released: %d waiting motion plans dropped\n", int(dropped));
    return dropped;
}

// The role is returned as a new object, and a null result means there is none to put in place. The
// choice follows the team's possession state, not the ball's holder.
TeamRole* GsNormalPlay::CreateTeamRole(Team* team) {
    if (!team) return nullptr;
    switch (team->GetPossessionState()) {
        case Team::kDefending: return new TrNormalPlayDef(team);
        case Team::kInPossession: return new TrNormalPlayAtt(team);
        // A contested ball yields the opposite of the front role: an attacking team gets a
        // defending role and the reverse. With any other front role, such as a set-piece one, or
        // with none, the answer is null.
        case Team::kContested: {
            const TeamRole* current = team->GetFrontRole();
            if (current && current->IsA(CLASS_TRNORMALPLAYATT)) return new TrNormalPlayDef(team);
            if (current && current->IsA(CLASS_TRNORMALPLAYDEF)) return new TrNormalPlayAtt(team);
            return nullptr;
        }
        default: {
            // Nobody has had the ball since the restart: the side that last
            // controlled it (the kick-off's side) attacks.
            Game* game = GetOwner();
            const bool attacking = game && game->GetLastControllingSide() == team->GetIndex();
            if (attacking) return new TrNormalPlayAtt(team);
            return new TrNormalPlayDef(team);
        }
    }
}

Player* GsNormalPlay::GetKeyPlayer() {
    Game* game = GetOwner();
    if (!game) return nullptr;
    Character* holder = game->GetBall().GetHolder();
    // While a pass is under way there is no holder, so the last one stays the key player. The
    // class test guards the cast, as a holder need not be a Player.
    if (!holder) holder = game->GetBall().GetLastHolder();
    return holder && holder->IsA(CLASS_PLAYER) ? static_cast<Player*>(holder) : nullptr;
}

void TrNormalPlay::Enter() {
    TeamRole::Enter();
    // The formation is set up for this role on entry, and Update below then keeps it current. A
    // team or formation that is missing is simply passed over.
    if (TeamFormation* formation = GetTeam() ? GetTeam()->GetFormation() : nullptr)
        GameServices::TeamPlay().SetUpFormationForTeamRole(formation, this);
}

void TrNormalPlay::Update() {
    TeamRole::Update();
    if (TeamFormation* formation = GetTeam() ? GetTeam()->GetFormation() : nullptr)
        GameServices::TeamPlay().UpdateFormation(formation);
    // Comes after the formation update. TrNormalPlayDef::Update runs this whole method before its
    // marking, so each frame goes formation, support, marking.
    if (Team* team = GetTeam()) team->UpdateSupport(this, true);
}

// The keeper is picked out before the default applies, so neither the attacking nor the defending
// default can put him among the outfield roles. A null player gets the default.
int32_t TrNormalPlay::SelectPlayerRole(Player* player) {
    if (player && player->IsKeeper()) return CLASS_PRKEEPER;
    return GetDefaultPlayerRoleId();
}

// Also false without a team, which is why TrNormalPlayDef::Update may use GetTeam() unchecked
// after asking.
bool TrNormalPlay::IsCurrentRole() const { return GetTeam() && GetTeam()->GetFrontRole() == this; }

TrNormalPlayAtt::TrNormalPlayAtt(Team* team) : TrNormalPlay(team) { SetClassRecord(gTrNormalPlayAttRecord); }

TrNormalPlayDef::TrNormalPlayDef(Team* team) : TrNormalPlay(team) { SetClassRecord(gTrNormalPlayDefRecord); }

void TrNormalPlayDef::Enter() {
    TrNormalPlay::Enter();
    // The assister starts idle: a pad calls him in.
    m_words[0] = 0;
    m_pAssisted = nullptr;
    if (TeamMarking* marking = GetTeam() ? GetTeam()->GetMarking() : nullptr) marking->Start(false);
}

void TrNormalPlayDef::Exit() {
    m_words[0] = 0;
    m_pAssisted = nullptr;
    // A set-piece, dead-ball or presentation role in front has started the
    // marking for itself.
    const TeamRole* front = GetTeam() ? GetTeam()->GetFrontRole() : nullptr;
    // The front role may already be the successor when this runs. If it is one of the three listed
    // kinds, stopping would end the marking it has just started; if it is this role itself or,
    // say, the attacking one, the marking stops.
    const bool kept = front && front != this &&
                      (front->IsA(CLASS_TRSETPIECE) || front->IsA(CLASS_TRDEADBALL) || front->IsA(CLASS_TRCUTSCENE));
    if (TeamMarking* marking = GetTeam() ? GetTeam()->GetMarking() : nullptr)
        if (!kept) marking->Stop();
    TrNormalPlay::Exit();
}

void TrNormalPlayDef::Update() {
    TrNormalPlay::Update();
    // Only the front role drives the marking, so a role covered by another still updates the
    // formation but does not update the marking beside its successor.
    if (!IsCurrentRole()) return;
    if (TeamMarking* marking = GetTeam()->GetMarking()) marking->Update();
}

void TrNormalPlayDef::RegisterInputHandlers(InputSet& set) {
    TeamRole::RegisterInputHandlers(set);
    set.Bind("DEFENSIVEASSIST", this, &TrNormalPlayDef::OnDefensiveAssistInput);
    set.Bind("KEEPERPANIC", this, &TrNormalPlayDef::OnKeeperPanicInput);
}

// Only the on and off stages matter; the ones between return without effect. On with a player
// stores him and requests the assist, off clears him and withdraws it. On without a player leaves
// the stored one as he was but still asks the marking for no assist. The word and the pointer are
// meant to be read together, so change both at once.
int32_t TrNormalPlayDef::OnDefensiveAssistInput(InputTrigger* trigger) {
    if (!trigger) return 0;
    const int32_t stage = trigger->GetCurrentStage();
    if (stage != kStageOn && stage != kStageOff) return 0;
    Controller* controller = trigger->GetController();
    Player* player = controller ? controller->GetPlayer() : nullptr;
    if (stage == kStageOn && player) {
        m_words[0] = 1;
        m_pAssisted = player;
    } else if (stage == kStageOff) {
        m_words[0] = 0;
        m_pAssisted = nullptr;
    }
    if (TeamMarking* marking = GetTeam() ? GetTeam()->GetMarking() : nullptr)
        marking->RequestDefensiveAssist(stage == kStageOn && player);
    return 0;
}

int32_t TrNormalPlayDef::OnKeeperPanicInput(InputTrigger* trigger) {
    if (!trigger || !GetTeam()) return 0;
    Player* keeper = GetTeam()->GetKeeper();
    if (!keeper) return 0;
    const int32_t role = keeper->GetCurrentRoleId();
    // A keeper busy with another role, for instance in a set piece, gets no request.
    if (role != CLASS_PRKEEPER && role != CLASS_PRKEEPERRCV) return 0;
    // Held: come out; released: stay.
    if (KeeperData* data = keeper->GetKeeperData())
        data->PostRequest(trigger->GetCurrentStage() != kStageOff ? KeeperData::kRequestComeOut
                                                                  : KeeperData::kRequestStay);
    return 0;
}

// ---- Start of match ---------------------------------------------------------

GsStartOfMatch::GsStartOfMatch(Game* owner) : GsCutscene(owner) { SetStateClass(gStartOfMatchRecord); }

void GsStartOfMatch::Enter() {
    if (Game* game = GetOwner()) {
        // Any value but 1 means side 0, so the index handed to GetTeam stays in range. The
        // kick-off is attached before the base class enters the cut-scene.
        const int32_t starter = game->GetStartingSide() == 1 ? 1 : 0;
        AttachKickOff(*this, game->GetTeam(starter));
    }
    GsCutscene::Enter();
}

void GsStartOfMatch::Exit() {
    GsCutscene::Exit();
    // Phase 0 reports that the presentation is over, so it goes out after the cut-scene has been
    // left.
    referee::SendPhase(0);
}

// The first matching rule wins: setting 0 beats both overrides, and the first override beats the
// second. After that the type depends on whether a team is shown, the game type and the kind of
// match. A competition match of a game type other than 1 gives 8 with a team shown and 5 without;
// outside competitions both cases give 4.
int32_t GsStartOfMatch::GetCutsceneType() {
    const MatchPresentation presentation = GetMatchPresentation();
    if (presentation.setting == 0) return 0;
    if (presentation.firstOverride) return 2;
    if (presentation.setting == 1 || presentation.secondOverride) return 1;
    ManagementServices& management = GameServices::Management();
    const bool shown = presentation.homeTeamShown || presentation.awayTeamShown;
    const int32_t gameType = management.GetGameType();
    if (shown) {
        if (gameType == 1) return 6;
        return management.IsCompetitionMatch() ? 8 : 4;
    }
    if (gameType == 1) return 3;
    return management.IsCompetitionMatch() ? 5 : 4;
}

// ---- Start of period ----------------------------------------------------------

GsStartOfPeriod::GsStartOfPeriod(Game* owner) : GsCutscene(owner) { SetStateClass(gStartOfPeriodRecord); }

void GsStartOfPeriod::Enter() {
    Game* game = GetOwner();
    // The shoot-out skips this block: its ends are not swapped here and no kick-off is attached.
    if (game && PeriodCode() != kShootoutPeriod) {
        // PrStartOfPeriod::Enter places players by their team's pitch end, so the ends have to be
        // swapped before those roles are entered.
        for (int32_t side = 0; side < 2; ++side)
            if (Team* team = game->GetTeam(side)) team->TogglePitchEnd();
        // The side that did not start the match kicks the period off.
        const int32_t starter = game->GetStartingSide() == 1 ? 0 : 1;
        AttachKickOff(*this, game->GetTeam(starter));
    }
    GsCutscene::Enter();
    // Held while a person may skip: START then reaches the skip instead of
    // opening the pause menu, whether or not a cut-scene plays.
    if (AnySideHuman(game)) SetHeld(true);
    if (game) game->ResetPlay();
    referee::SendPhase(10);
}

void GsStartOfPeriod::Update() {
    GsCutscene::Update();
    const float elapsed = GetElapsedTime(GetAiTime());
    // Before kSkipAfter neither a skip nor the time limit can finish the state. After it a skip
    // ends it at once; otherwise the wait is the human or the computer one, depending on whether
    // at least one side has a human controller.
    if (elapsed > kSkipAfter) {
        if (IsSkipRequested())
            Finish();
        else if (elapsed > (AnySideHuman(GetOwner()) ? kHumanSidesWait : kComputerSidesWait))
            Finish();
    }
    // Cleared after every update, so a skip asked for too early is lost instead of taking effect
    // later.
    SetSkipRequested(false);
}

void GsStartOfPeriod::Exit() {
    GsCutscene::Exit();
    referee::SendPhase(11);
    // Phase 11 ends the presentation, then the period's own opening phase follows: code 2 sends 2,
    // codes 3, 4 and 6 send 4, codes 5 and 7 send 6. Other codes, the shoot-out among them if it
    // has none of these, send nothing more.
    switch (PeriodCode()) {
        case 2: referee::SendPhase(2); break;
        case 5:
        case 7: referee::SendPhase(6); break;
        case 3:
        case 4:
        case 6: referee::SendPhase(4); break;
        default: break;
    }
}

// ---- End of period -------------------------------------------------------------

GsEndOfPeriod::GsEndOfPeriod(Game* owner) : GsCutscene(owner) { SetStateClass(gEndOfPeriodRecord); }

int32_t GsEndOfPeriod::GetCutsceneType() {
    // Groups the period codes as GsStartOfPeriod::Exit does, with 9 in addition; a code moved in
    // one switch probably needs moving in the other. A code without a case gives -1.
    switch (PeriodCode()) {
        case 2: return 9;
        case 3:
        case 4:
        case 6: return 14;
        case 5:
        case 7: return 15;
        case 9: return 16;
        default: return -1;
    }
}

Player* GsEndOfPeriod::SelectActor(int32_t actorType) {
    Game* game = GetOwner();
    if (!game || (actorType != kActorShootoutTaker && actorType != kActorOtherKeeper))
        return GsCutscene::SelectActor(actorType);
    // The two actors come from opposite teams: when side 0 kicks next, the taker is from team 0
    // and the keeper from team 1. Any answer but 1 is read as side 0.
    const int32_t kicking = GameServices::Management().PeekNextShootoutKick() == 1 ? 1 : 0;
    Team* team = game->GetTeam(actorType == kActorShootoutTaker ? kicking : 1 - kicking);
    if (!team) return nullptr;
    Player* chosen = nullptr;
    if (actorType == kActorOtherKeeper) {
        chosen = team->GetKeeper();
    } else {
        // Starting below 0 lets a player with an ability of 0 still be chosen. Hurt players and
        // those without abilities are passed over, and on equal values the earlier one stays, as
        // only a greater value replaces him.
        float best = -1.0f;
        for (int32_t i = 0; i < team->GetPlayerCount(); ++i) {
            Player* player = team->GetPlayer(i);
            if (player->IsHurt() || !player->GetAbilities()) continue;
            const float value = GetAbility(*player->GetAbilities(), kShootoutAbility);
            if (value > best) best = value, chosen = player;
        }
    }
    // These two types bypass the base class's choice, so the player has to be marked as used here.
    // If nobody qualified, null is returned.
    if (chosen) SetActorUsed(chosen);
    return chosen;
}

void GsEndOfPeriod::OnFinished() {
    // A next state attached earlier takes precedence; the start of a period is only the default.
    if (GetNextState()) return;
    AttachNextState(new GsStartOfPeriod(GetOwner()));
}

// ---- Goal scored -----------------------------------------------------------------

GsGoalScored::GsGoalScored(Game* owner) : GsCutscene(owner) { SetStateClass(gGoalScoredRecord); }

void GsGoalScored::Enter() {
    // Counts from 1, matching the cases in CelebrationPoint. It is drawn once on entry and kept,
    // so the players running to the celebration all work from the same number.
    m_celebration = 1 + Ints().GetInt(kCelebrations);
    // The replay is put in line before the cut-scene is entered.
    InsertNextState(new GsAutoReplay(GetOwner()));
    GsCutscene::Enter();
}

int32_t GsGoalScored::GetCutsceneType() {
    // An own goal is settled before anything else, so even a golden goal or a late one gets 36 or
    // 35 when it went in off a defender.
    if (m_ownGoal) return m_pScorer && m_pScorer->IsKeeper() ? 36 : 35;
    ManagementServices& management = GameServices::Management();
    if (management.IsGoldenGoalPeriod()) return 39;
    const Clock* clock = Clock::m_pInstance;
    if (clock && clock->GetMinutesFloat() > kGoalLateMinute) {
        // Past minute 80 the featured team's remaining deficit decides: 1 gives 37, 4 or more
        // gives 38, while 2 and 3 fall through to the ordinary 32. Without a clock the goal counts
        // as an ordinary one.
        const int32_t deficit = management.GetRemainingDeficit(GetFeaturedTeamIndex());
        if (deficit == 1) return 37;
        if (deficit >= 4) return 38;
    }
    return 32;
}

// The side that benefits, not the scorer's: an own goal by a player of side 0 features side 1.
// Without a scorer the calculation starts from side 0.
int32_t GsGoalScored::GetFeaturedTeamIndex() {
    const int32_t side = m_pScorer ? m_pScorer->GetTeamIndex() : 0;
    const int32_t credited = side == 1 ? 1 : 0;
    return m_ownGoal ? 1 - credited : credited;
}

int32_t GsGoalScored::IsFeaturedTeam(int32_t side) {
    // Unless both sides have human controllers, both count as featured; the goal's side is singled
    // out only between two human teams.
    if (!BothSidesHuman(GetOwner())) return 1;
    return side == GetFeaturedTeamIndex() ? 1 : 0;
}

Player* GsGoalScored::SelectActor(int32_t actorType) {
    if (actorType == kActorKeyPlayer) {
        if (m_pScorer) SetActorUsed(m_pScorer);
        return m_pScorer;
    }
    if (actorType != kActorAssist) return GsCutscene::SelectActor(actorType);
    Game* game = GetOwner();
    // Walks the recorded touches in index order and takes the first by a team-mate who is not the
    // scorer. With touches by the scorer, an opponent and then a team-mate, the third is chosen.
    // Players are compared by id, teams by pointer.
    if (game && m_pScorer) {
        const Ball& ball = game->GetBall();
        for (int32_t i = 0; i < ball.GetTouchCount(); ++i) {
            Player* toucher = ball.GetTouch(i).player;
            if (!toucher || toucher->GetTeam() != m_pScorer->GetTeam()) continue;
            if (toucher->GetPlayerId() == m_pScorer->GetPlayerId()) continue;
            SetActorUsed(toucher);
            return toucher;
        }
    }
    // When no team-mate has a recorded touch, the base class fills the part as type 91 instead.
    return GsCutscene::SelectActor(kActorLastFree);
}

// ---- End of match ------------------------------------------------------------------

GsEndOfMatch::GsEndOfMatch(Game* owner) : GsCutscene(owner) { SetStateClass(gEndOfMatchRecord); }

// Succeeds only if the result decides the competition, the game type is neither 1 nor 4, and the
// team concerned is run by a human. Kind 2 looks at the match winner, kind 1 at the league leader,
// who need not be the winner of this match. The trophy fields are written on success and left
// alone on failure.
bool GsEndOfMatch::TestTrophy(bool markHandled) {
    ManagementServices& management = GameServices::Management();
    const int32_t gameType = management.GetGameType();
    if (gameType == 1 || gameType == 4 || !management.DoesResultDecideCompetition()) return false;
    int32_t teamId = -1;
    switch (management.GetCompetitionKind()) {
        case 2: teamId = management.GetWinningTeamId(); break;
        case 1: teamId = management.GetLeagueLeaderTeamId(); break;
        default: return false;
    }
    if (teamId < 0 || !management.IsHumanTeam(teamId)) return false;
    m_trophyTeamId = teamId;
    m_trophy = 1;
    // Enter tests without marking, and GetCutsceneType marks once the scene is really chosen.
    // Marking on the first test could make the second one come out differently.
    if (markHandled) management.SetCompetitionWinHandled();
    return true;
}

void GsEndOfMatch::Enter() {
    // Must run before the base class enters, since IsFeaturedTeam depends on m_trophy while the
    // scene is being set up.
    TestTrophy(false);
    GsCutscene::Enter();
    GameServices::BallPlay().ResetReceiverCore();
    if (Game* game = GetOwner()) {
        game->GetBall().GetPassTally().Print();
        game->GetBall().GetShotTally().Print();
        if (MatchBallStats::m_pInstance)
            MatchBallStats::m_pInstance->Print(game->GetBall().GetPassTally(), game->GetBall().GetShotTally());
    }
    // Update starts out in this phase and runs the base cut-scene until OnFinished moves it on.
    m_phase = kCutscenePhase;
    if (Interface::m_pInstance) Interface::m_pInstance->SetEndOfMatch(1);
}

// More than a query: it may mark the competition win as handled or record an abandonment, so extra
// calls have effects. A trophy comes first, and an abandonment is then not recorded here.
int32_t GsEndOfMatch::GetCutsceneType() {
    if (TestTrophy(true)) return 18;
    if (m_abandonedSide >= 0) {
        GameServices::Management().RecordAbandonment(m_abandonedSide);
        return 17;
    }
    Game* game = GetOwner();
    const int32_t outcome = game ? game->GetMatchOutcome() : -1;
    switch (outcome) {
        case 0:
        case 5: return 10;
        case 1:
        case 2:
        case 6:
        case 7: {
            ManagementServices& management = GameServices::Management();
            const int32_t difference = management.GetGoals(0) - management.GetGoals(1);
            // A margin of three goals or more gives 12: 4-1 differs by 3 and gets 12, 2-0 gets 11.
            // The absolute value makes the rule the same for both sides.
            return std::abs(difference) > 2 ? 12 : 11;
        }
        case 3:
        case 4: return 13;
        default: return -1;
    }
}

int32_t GsEndOfMatch::GetFeaturedTeamId() {
    Game* game = GetOwner();
    const int32_t winner = game ? game->GetWinningSide() : -1;
    // Returns a side index, 0 or 1, and 2 when there is no winning side or no game.
    return winner == 0 || winner == 1 ? winner : 2;
}

int32_t GsEndOfMatch::IsFeaturedTeam(int32_t side) {
    (void)side;
    // Both sides get the same answer. Only the cut-scene phase with a trophy at stake features
    // neither.
    if (m_phase != kCutscenePhase) return 1;
    return m_trophy ? 0 : 1;
}

Player* GsEndOfMatch::SelectActor(int32_t actorType) {
    if (actorType != kActorKeyPlayer) return GsCutscene::SelectActor(actorType);
    if (m_pFeaturedPlayer) SetActorUsed(m_pFeaturedPlayer);
    return m_pFeaturedPlayer;
}

int32_t GsEndOfMatch::GetNamedTeamSide() {
    Game* game = GetOwner();
    if (!m_trophy || !game) return -1;
    // Turns the trophy team's id back into a side by comparing it with the match data; -1 means no
    // trophy, no game or no match between the two.
    for (int32_t side = 0; side < 2; ++side)
        if (const Team* team = game->GetTeam(side); team && gMatchData.Team(side).teamId == m_trophyTeamId)
            return side;
    return -1;
}

void GsEndOfMatch::Skip() {
    SetSkipRequested(true);
    // Two separate signals: the request above is for the base cut-scene, m_skip for the wait phase
    // in Update.
    m_skip = 1;
    FinishTeamActions(GetOwner());
}

// The end of the scene does not end the state. It opens the pause with phase 10, which the
// matching phase 11 in Update closes just before the hand-over.
void GsEndOfMatch::OnFinished() {
    m_phaseTime = GetAiTime();
    referee::SendPhase(10);
    m_phase = kPausePhase;
}

void GsEndOfMatch::Update() {
    const float now = GetAiTime();
    switch (m_phase) {
        case kCutscenePhase: GsCutscene::Update(); break;
        case kPausePhase:
            if (now - m_phaseTime > kPause) {
                // The time restarts here, so the wait is measured from the end of the pause and
                // not on top of it.
                m_phaseTime = now;
                m_phase = kWaitPhase;
            }
            break;
        case kWaitPhase: {
            // Pads still playing for a side keep the result on screen until
            // a skip.
            bool padsOnSides = false;
            for (int32_t pad = 0; pad < MatchData::kNumControllers; ++pad)
                padsOnSides |= gMatchData.GetControllerSide(pad) != MatchData::kSideNotPlaying;
            // START must reach the skip, not the pause menu, also when no
            // cut-scene held the state (a side left short of players).
            if (padsOnSides) SetHeld(true);
            // With pads on a side there is no time limit, only a skip ends the wait. Without them
            // it also ends by itself after kWait.
            if (m_skip || (!padsOnSides && now - m_phaseTime > kWait)) {
                referee::SendPhase(11);
                HandOver();
            }
            break;
        }
        case kHandOverPhase: HandOver(); break;
        default: break;
    }
    // A skip lasts for one update: one pressed during the pause is gone before the wait phase
    // could see it.
    m_skip = 0;
}

void GsEndOfMatch::HandOver() {
    // Set before any request goes out, so that Update falls into its default case from now on and
    // the menus are asked for once.
    m_phase = kDonePhase;
    ++m_handOvers;
    ManagementServices& management = GameServices::Management();
    ProgramServices& program = GameServices::Program();
    const int32_t gameType = management.GetGameType();
    if (gameType == 4) {
        program.RequestMode(kMenuMode);
        // Tests on the game type come before the season test, so a match of type 2 or 3 goes to
        // the plain menus even if it also counts as a season match. The in-game menus are opened
        // after the mode has been requested.
        program.OpenInGameMenus(kChallengeMenus, -1);
    } else if (gameType == 2 || gameType == 3) {
        program.RequestMenus();
    } else if (management.IsSeasonMatch()) {
        program.RequestMode(kMenuMode);
        program.OpenInGameMenus(kSeasonMenus, -1);
    } else {
        program.RequestMenus();
    }
}

// ---- Player roles ----------------------------------------------------------------

PrEndOfPeriod::PrEndOfPeriod(Player* player) : PrCutscene(player) { SetClassRecord(gPrEndOfPeriodRecord); }

void PrEndOfPeriod::PositionPlayer() {
    Player* player = GetPlayer();
    if (!player) return;
    SetPace(kSlowPace);
    const int32_t period = PeriodCode();
    const int32_t previous = GameServices::Management().GetPreviousPeriodCode();
    // These two cases send the player off the pitch to the exit point; the cases below keep him on
    // it.
    if (previous == 1 || period == 8) {
        SetWalkTarget(GsCutscene::GetExitPoint());
        SetPace(DrawPace(player, 50.0f));
        return;
    }
    if (period == GsStartOfPeriod::kShootoutPeriod) {
        // Subtracting 10 from a draw of up to 20 scatters the players over a square reaching 10 to
        // each side of the centre. They keep the slow pace set above.
        SetWalkTarget(Vector3(Floats().GetFloat(20.0f) - 10.0f, 0.0f, Floats().GetFloat(20.0f) - 10.0f, 1.0f));
        return;
    }
    // Before extra time: to the half the team defends in the coming period
    // (the ends change only when it starts).
    SetPace(DrawPace(player, 50.0f));
    const float s = EndSign(player->GetTeam());
    const float half = 0.5f * PitchLength();
    // The deeper the line, the closer to goal. With half = 52.5, third 0 stands at 52.5, third 1
    // at 26.25 and third 2 at 17.5, all times the sign. Raising a missing third from -1 to 0 also
    // prevents a division by zero.
    const float x = player->IsKeeper() ? s * half : s * half / float(1 + std::max(DefaultThird(player), 0));
    SetWalkTarget(Vector3(x, 0.0f, FormationTarget(player).z, 1.0f));
}

PrStartOfPeriod::PrStartOfPeriod(Player* player) : PrCutscene(player) { SetClassRecord(gPrStartOfPeriodRecord); }

void PrStartOfPeriod::Enter() {
    Player* player = GetPlayer();
    SetUserControlEnabled(false);
    if (!player) return;
    // A little rest between periods, less of it before extra time.
    float rest = 0.2f + Floats().GetFloat(0.2f);
    if (GameServices::Management().GetPreviousPeriodCode() != 1) rest *= 0.33f;
    // Energy is handed back unchanged; only tiredness shrinks. A rest of 0.3 takes 0.5 down to
    // 0.35, while the reduced rest of 0.099 leaves about 0.45.
    player->SetFatigue(player->GetEnergy(), player->GetTiredness() * (1.0f - rest));
    // By now the ends have been swapped, so this points into the half the team defends: an end-0
    // keeper is placed at x = -45, a player of third 0 at -30. Players without a third stand on
    // the halfway line.
    const float s = player->GetTeam() && player->GetTeam()->GetPitchEnd() == 1 ? 1.0f : -1.0f;
    float depth;
    if (player->IsKeeper()) {
        depth = 45.0f;
    } else {
        switch (DefaultThird(player)) {
            case 0: depth = 30.0f; break;
            case 1: depth = 20.0f; break;
            case 2: depth = 10.0f; break;
            default: depth = 0.0f; break;
        }
    }
    const Vector3 spot(s * depth, 0.0f, FormationTarget(player).z, 1.0f);
    const Vector3 ball = BallPosition(Game::m_pInstance);
    Vector3 facing(ball.x - spot.x, 0.0f, ball.z - spot.z, 0.0f);
    // A player standing on the ball would have no direction to face, so anything closer than about
    // 3 cm faces along +x instead.
    if (facing.x * facing.x + facing.z * facing.z < 0.001f) facing = Vector3(1.0f, 0.0f, 0.0f, 0.0f);
    player->PlaceWithMotion(spot, facing, kPlaceMotion);
    // The target is the very spot he was placed on, so he has no way left to walk.
    player->SetTargetPosition(spot, kTargetThreshold);
    SetStartDelay(kNever);
}

PrEndOfMatch::PrEndOfMatch(Player* player) : PrCutscene(player) { SetClassRecord(gPrEndOfMatchRecord); }

void PrEndOfMatch::PositionPlayer() {
    SetWalkTarget(GsCutscene::GetExitPoint());
    SetPace(DrawPace(GetPlayer(), 40.0f));
}

void PrEndOfMatch::Update() {
    Game* game = Game::m_pInstance;
    const int32_t managerState = CutsceneManager::Instance().GetState();
    // Applies only in the end-of-match state while the cut-scene manager is idle or playing. At
    // other times the ordinary cut-scene role carries on.
    const bool offNow = game && game->GetStateId() == CLASS_GSENDOFMATCH &&
                        (managerState == CutsceneManager::kIdle || managerState == CutsceneManager::kPlaying);
    if (!offNow) {
        PrCutscene::Update();
        return;
    }
    Player* player = GetPlayer();
    // The spots start at x = 100, so a player beyond 80 has already been moved and is not placed
    // again each frame.
    if (!player || player->GetPosition().x >= 80.0f) return;
    // Out of the cameras' way while the closing scenes play.
    const Vector3 spot(100.0f + float(player->GetId()), 0.0f, 100.0f + float(player->GetTeamIndex()), 1.0f);
    player->PlaceWithMotion(spot, Vector3(-spot.x, 0.0f, -spot.z, 0.0f), kStandMotion);
    SetUserControlEnabled(false);
    SetFocusPoint(BallPosition(game));
    SetPace(kSlowPace);
    SetStartDelay(kNever);
}

PrGoalScored::PrGoalScored(Player* player) : PrCutscene(player) { SetClassRecord(gPrGoalScoredRecord); }

// Spaces the players 2 apart by their id, along a touchline for 1, 2, 4 and 5 and across the
// halfway line otherwise. With s = 1, id 3 and the fallback pitch, celebration 1 gives (46.5,
// -34), 2 gives (6, -34) and the default (0, -4). A negative s mirrors the touchline cases through
// the centre.
Vector3 PrGoalScored::CelebrationPoint(int32_t celebration, int32_t characterId, float s) {
    const float k = float(characterId);
    const float halfLength = 0.5f * PitchLength(), halfWidth = 0.5f * PitchWidth();
    switch (celebration) {
        case 1: return Vector3(s * (halfLength - 2.0f * k), 0.0f, -s * halfWidth, 1.0f);
        case 2: return Vector3(s * 2.0f * k, 0.0f, -s * halfWidth, 1.0f);
        case 4: return Vector3(s * 2.0f * k, 0.0f, s * halfWidth, 1.0f);
        case 5: return Vector3(s * (halfLength - 2.0f * k), 0.0f, s * halfWidth, 1.0f);
        default: return Vector3(0.0f, 0.0f, 2.0f * (k - 5.0f), 1.0f);
    }
}

// Sorts the player into one of four groups: the credited player, his team-mates, opponents after
// an own goal, and the conceding team. A branch that picks a target sets targetSet; whoever is
// left without one walks to his formation place at the end.
void PrGoalScored::PositionPlayer() {
    Game* game = Game::m_pInstance;
    Player* player = GetPlayer();
    GameState* state = game ? game->GetCurrentState() : nullptr;
    if (!player || !state || !state->IsA(CLASS_GSGOALSCORED)) return;
    GsGoalScored* goal = static_cast<GsGoalScored*>(state);
    Player* credited = goal->GetKeyPlayer();
    if (!credited) {
        SetWalkTarget(FormationTarget(player));
        SetPace(kSlowPace);
        return;
    }
    Team* creditedTeam = credited->GetTeam();
    const Vector3 ball = BallPosition(game);
    // Own goal: the ball lies in the credited player's own half.
    const bool ownGoal = creditedTeam && ((creditedTeam->GetPitchEnd() == 0 && ball.x < 0.0f) ||
                                          (creditedTeam->GetPitchEnd() == 1 && ball.x > 0.0f));
    const Vector3 position = player->GetPosition();
    const float s = EndSign(player->GetTeam());
    const Vector3 celebration = CelebrationPoint(goal->GetCelebration(), player->GetId(), s);
    // A player beyond the lines, perhaps in the goal, is first sent to the halfway line at his own
    // z, not straight to the celebration.
    const Vector3 runTo = OnPitch(position) ? celebration : Vector3(0.0f, 0.0f, position.z, 1.0f);
    // A higher bar means a change of style less often: at 30 a draw of 45 changes it, at 60 it
    // does not.
    auto styleAfter = [this](float bar) {
        if (Floats().GetFloat(100.0f) > bar) SetStyle(Ints().GetInt(2) == 1 ? 2 : 1);
    };
    bool targetSet = false;
    if (player == credited) {
        if (ownGoal) {
            SetFollowUp(CLASS_PAINCGOALCONC, 0.15f, 0);
            SetPace(0.0f);
            SetWalkTarget(OnPitch(position) ? position : Vector3(0.0f, 0.0f, position.z, 1.0f));
        } else {
            SetPace(1.0f);
            // A scorer still moving faster than 2 gets different follow-up values from one who has
            // nearly stopped.
            if (GroundSpeed(player) > 2.0f)
                SetFollowUp(CLASS_PAINCGOALCELEB, 1.0f, 3);
            else
                SetFollowUp(CLASS_PAINCGOALCELEB, 0.0f, 0);
            SetWalkTarget(runTo);
            styleAfter(30.0f);
        }
        SetStartDelay(0.0f);
        ArmNow();
        targetSet = true;
    } else if (player->GetTeam() == creditedTeam) {
        // After an own goal his team-mates do nothing of their own.
        if (ownGoal) {
        } else if (GroundDistance(position, credited->GetPosition()) < 20.0f) {
            // One draw serves all three bands, so at most one follow-up is set: 85 takes the
            // first, 65 the second, 45 the third. At 40 or below he runs along without one.
            const float r = Floats().GetFloat(100.0f);
            if (r > 80.0f)
                SetFollowUp(CLASS_PAINCGOALCELEB, 1.0f, GetCountdown());
            else if (r > 60.0f)
                SetFollowUp(CLASS_PAINCGOALCELEB, 0.15f, GetCountdown());
            else if (r > 40.0f)
                SetFollowUp(CLASS_PAINCGOALCELEB, 0.15f, 0);
            SetPace(kBriskPace);
            SetWalkTarget(runTo);
            styleAfter(60.0f);
            targetSet = true;
        } else if (Floats().GetFloat(100.0f) > 70.0f) {
            SetFollowUp(CLASS_PAINCGOALCELEB, 0.15f, 0);
            SetPace(0.0f);
            SetStartDelay(0.0f);
            SetWalkTarget(position);
            targetSet = true;
        }
    } else if (ownGoal) {
        // The other team scored through the credited player's own goal.
        bool touched = false;
        for (int32_t i = 0; i < game->GetBall().GetTouchCount() && !touched; ++i) {
            const Player* toucher = game->GetBall().GetTouch(i).player;
            touched = toucher && toucher->GetTeam() == player->GetTeam();
        }
        // Only a team that touched the ball celebrates this way, and of its players only those
        // within 10 of the ball along the pitch; distance across it does not count.
        if (touched && std::fabs(position.x - ball.x) < 10.0f) {
            SetPace(1.0f);
            if (Floats().GetFloat(100.0f) > 50.0f)
                SetFollowUp(CLASS_PAINCGOALCELEB, 1.0f, 3);
            else
                SetFollowUp(CLASS_PAINCGOALCELEB, 0.0f, 0);
            SetWalkTarget(runTo);
            styleAfter(60.0f);
            targetSet = true;
        }
    } else {
        // The conceding team: a player running on turns away in dismay.
        const Vector3 facing = player->GetOrientation();
        const Vector3 travel = player->GetDirection();
        // The product of both lengths in one square root. If either vector is zero the cosine
        // becomes 1, so a standing player counts as facing where he goes.
        const float lengths = std::sqrt((facing.x * facing.x + facing.z * facing.z) *
                                        (travel.x * travel.x + travel.z * travel.z));
        const float cosine = lengths > 0.0f ? (facing.x * travel.x + facing.z * travel.z) / lengths : 1.0f;
        // Rounding can push the cosine slightly past 1, for which acos gives no number and the
        // test below would fail. The clamp prevents that.
        const float angle = std::acos(std::clamp(cosine, -1.0f, 1.0f));
        // 0.7853982 is 45 degrees. Facing (1, 0) and travelling (2, 1) gives a cosine of about
        // 0.894 and an angle near 27 degrees, which passes; the draw must also exceed 60.
        if (Floats().GetFloat(100.0f) > 60.0f && angle < 0.7853982f) {
            SetFollowUp(CLASS_PAINCGOALCONC, GroundSpeed(player) > 5.0f ? 1.0f : 0.15f, 0);
            SetPace(0.0f);
            SetWalkTarget(FormationTarget(player));
            ArmNow();
            // A random delay of up to 0.25 keeps the conceding players from reacting in step.
            SetStartDelay(Floats().GetFloat(0.25f));
            targetSet = true;
        }
    }
    // Catches team-mates after an own goal, draws that failed and opponents who were too far away.
    if (!targetSet) {
        SetWalkTarget(FormationTarget(player));
        SetPace(kSlowPace);
    }
}

// Does nothing when run. A reference to it from another object file makes the linker take this one
// out of a static library, and the class records above come with it.
void LinkMatchFlowStates() {}

}  // namespace Ai
