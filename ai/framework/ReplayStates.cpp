/*
 * Runs the match state that shows a replay between a stoppage and its restart, and the roles that
 * hold both teams still around it. On entry the state just left, the judged decisions and the
 * ball's touches settle a replay kind and a featured side; the kind goes to the director, and the
 * replay mode is requested from the match program. The next update moves on, and leaving undoes
 * the wipe and the cutscene request before the line-ups change. Team and player roles are paired
 * by class id, and a player keeps his role only under the matching team role.
 */
#include "ai/framework/ReplayStates.h"

#include "ai/framework/AiGame.h"
#include "ai/framework/CutsceneStates.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/RefereeDecision.h"
#include "ai/framework/Team.h"
#include "camera/replay/ReplayDirector.h"
#include "data/MatchData.h"
#include "data/UserProfile.h"
#include "screens/ScreenWipe.h"

namespace Ai {

namespace {

// The owner arrives untyped and the cast is unchecked, so the two team-role factories must be
// given a Team and the two player-role factories a Player.
Object* MakeTrAutoReplay(void* owner) { return new TrAutoReplay(static_cast<Team*>(owner)); }
Object* MakeTrPlayerSwap(void* owner) { return new TrPlayerSwap(static_cast<Team*>(owner)); }
Object* MakePrAutoReplay(void* owner) { return new PrAutoReplay(static_cast<Player*>(owner)); }
Object* MakePrPlayerSwap(void* owner) { return new PrPlayerSwap(static_cast<Player*>(owner)); }

// The two states are made directly by their makers.
ClassRecord gAutoReplayRecord(CLASS_GSAUTOREPLAY, nullptr);
ClassRecord gPlayerSwapRecord(CLASS_GSPLAYERSWAP, nullptr);
ClassRecord gTrAutoReplayRecord(CLASS_TRAUTOREPLAY, &MakeTrAutoReplay);
ClassRecord gTrPlayerSwapRecord(CLASS_TRPLAYERSWAP, &MakeTrPlayerSwap);
ClassRecord gPrAutoReplayRecord(CLASS_PRAUTOREPLAY, &MakePrAutoReplay);
ClassRecord gPrPlayerSwapRecord(CLASS_PRPLAYERSWAP, &MakePrPlayerSwap);

// The wipe over the cut to the replay and back.
constexpr int32_t kReplayWipeState = 4;
constexpr int32_t kReplayWipe = 6;
constexpr int32_t kAfterReplayWipeState = 5;

// Any side other than 0 or 1 gives -1, the same value that means no featured side.
int32_t OtherSide(int32_t side) { return side == 0 ? 1 : side == 1 ? 0 : -1; }

}  // namespace

GsAutoReplay::GsAutoReplay(Game* owner) : GameState(owner) { SetStateClass(gAutoReplayRecord); }

void GsAutoReplay::Enter() {
    Game* game = GetOwner();
    GsCutscene::CheckCaptains(game);
    GameState::Enter();
    // The referee's own signal would run on through the replay; the
    // officials' actions come with the officials.
    GsCutscene::SetCutsceneRequested(true);
    ScreenWipe::Instance().SetState(kReplayWipeState);
    ScreenWipe::Instance().Arm(kReplayWipe);
    // Cleared before the early return below, so a state entered with replays switched off features
    // no side.
    m_featuredSide = -1;
    // The wipe and the cutscene request are already set here; Exit takes both back whether or not
    // a replay was asked for.
    if (!gUserProfile.autoReplays || !game) return;
    ChooseReplay(game->GetPreviousStateId());
    if (ReplayDirector* director = ReplayDirector::Get()) director->SetReplayKind(m_kind);
    // Requested last, after the director has been given its kind; without a director the mode is
    // still requested.
    GameServices::Program().RequestMode(kReplayMode);
}

void GsAutoReplay::ChooseReplay(int32_t previousStateId) {
    Game* game = GetOwner();
    const DecisionList* decisions = DecisionList::m_pInstance;
    const DecisionList::JudgedRecord* judged = decisions ? decisions->Find(0) : nullptr;
    RefereeDecision* decision = judged ? judged->decision : nullptr;
    switch (previousStateId) {
        case CLASS_GSBOOKING: {
            m_kind = kOtherReplay;
            // The fouled side: the other side than the offender's.
            const int32_t kind = decision ? decision->GetKind() : RefereeDecision::kAny;
            // The range 1 to 5 without 3 holds just the kinds whose classes derive from
            // IncidentDecision. An offside derives from RefereeDecision directly, so letting it
            // through would make the cast below invalid.
            if (kind >= RefereeDecision::kDive && kind <= RefereeDecision::kKeeperDistributionOffence &&
                kind != RefereeDecision::kOffside)
                if (Player* offender = static_cast<IncidentDecision*>(decision)->GetOffender())
                    m_featuredSide = OtherSide(offender->GetTeamIndex());
            break;
        }
        case CLASS_GSGOALSCORED: {
            m_kind = kGoalReplay;
            // Looked up by kind and not taken from the newest record, because another decision may
            // have been judged since the goal.
            const DecisionList::JudgedRecord* goal = decisions ? decisions->Find(RefereeDecision::kGoal) : nullptr;
            if (goal && goal->decision)
                m_featuredSide = static_cast<const GoalDecision*>(goal->decision)->GetScoringSide();
            break;
        }
        case CLASS_GSDEADBALL: {
            m_kind = kDeadBallReplay;
            const Ball& ball = game->GetBall();
            // The first touch in list order that is a tackle, a deliberate dive or a shot decides.
            // A tackle by side 0 features side 1, while a shot by side 0 features side 0. If none
            // matches, the side stays -1.
            for (int32_t i = 0; i < ball.GetTouchCount(); ++i) {
                const Ball::TouchRecord& touch = ball.GetTouch(i);
                if (!touch.action || !touch.player) continue;
                if (touch.action->IsA(CLASS_PATACKLE) || touch.action->IsA(CLASS_PADELIBERATEDIVE)) {
                    m_featuredSide = OtherSide(touch.player->GetTeamIndex());
                    break;
                }
                if (touch.action->IsA(CLASS_PASHOT)) {
                    m_featuredSide = touch.player->GetTeamIndex();
                    break;
                }
            }
            break;
        }
        default: m_kind = kOtherReplay; break;
    }
}

void GsAutoReplay::Update() {
    GameState::Update();
    // The match program does not run the AI during the replay: this is the
    // first frame after it (at once without replays).
    MoveOn();
}

void GsAutoReplay::Exit() {
    GameState::Exit();
    GsCutscene::SetCutsceneRequested(false);
    ScreenWipe::Instance().Disarm();
    ScreenWipe::Instance().SetState(kAfterReplayWipeState);
    Game* game = GetOwner();
    if (!game) return;
    if (Player* featured = m_pFeaturedPlayer) {
        // Cleared before the removal, so a later exit cannot take the same player off again.
        m_pFeaturedPlayer = nullptr;
        if (Team* team = featured->GetTeam()) team->TakeOffPlayer(featured);
    }
    for (int32_t side = 0; side < 2; ++side)
        if (Team* team = game->GetTeam(side)) {
            // Dismissed players go first, and the injured player above before them, so that the
            // line-up is refreshed after the removals.
            team->RemoveDismissedPlayers();
            team->RefreshLineUp();
        }
    game->GetBall().Reset();
}

TeamRole* GsAutoReplay::CreateTeamRole(Team* team) { return new TrAutoReplay(team); }

// Only a match with human controllers on both teams and a known featured side can answer 0. There
// a pad set to the away side gets 0 when side 0 is featured, and a pad index out of range gets 0
// as well.
int32_t GsAutoReplay::IsSideFeatured(int32_t padIndex) const {
    Game* game = GetOwner();
    if (!game) return 1;
    for (int32_t side = 0; side < 2; ++side) {
        const Team* team = game->GetTeam(side);
        if (!team || !team->HasHumanControllers()) return 1;
    }
    if (m_featuredSide < 0) return 1;
    const int32_t setting =
        padIndex >= 0 && padIndex < MatchData::kNumControllers ? gMatchData.GetControllerSide(padIndex)
                                                               : MatchData::kSideNotPlaying;
    if (setting == MatchData::kSideHome && m_featuredSide == 0) return 1;
    if (setting == MatchData::kSideAway && m_featuredSide == 1) return 1;
    return 0;
}

GsPlayerSwap::GsPlayerSwap(Game* owner) : GameState(owner) { SetStateClass(gPlayerSwapRecord); }

TeamRole* GsPlayerSwap::CreateTeamRole(Team* team) { return new TrPlayerSwap(team); }

TrStandStill::TrStandStill(Team* team, int32_t classId, int32_t playerRoleId)
    : TeamRole(team), m_playerRoleId(playerRoleId) {
    // This class is what PrStandStill::OnTeamRoleChange tests with IsA, so the id must be the one
    // the matching player role was given.
    if (const ClassRecord* record = Ai::GetClassRecord(classId)) SetClassRecord(*record);
}

Player* TrStandStill::SelectPlayerToControl(Controller* controller, int32_t preference, float directionX,
                                            float directionZ) {
    (void)controller, (void)preference, (void)directionX, (void)directionZ;
    return nullptr;
}

TrAutoReplay::TrAutoReplay(Team* team) : TrStandStill(team, CLASS_TRAUTOREPLAY, CLASS_PRAUTOREPLAY) {}
TrPlayerSwap::TrPlayerSwap(Team* team) : TrStandStill(team, CLASS_TRPLAYERSWAP, CLASS_PRPLAYERSWAP) {}

PrStandStill::PrStandStill(Player* player, int32_t classId, int32_t teamRoleId)
    : PlayerRole(player), m_teamRoleId(teamRoleId) {
    if (const ClassRecord* record = Ai::GetClassRecord(classId)) SetClassRecord(*record);
}

void PrStandStill::Enter() {
    PlayerRole::Enter();
    SetUserControlEnabled(false);
    if (Player* player = GetPlayer()) player->PlaceWithMotion(player->GetPosition(), player->GetOrientation(), 0);
}

// Answers 1 to keep the role and 0 to give it up; a null team role gives 0. PrAutoReplay stays
// under TrAutoReplay but not under TrPlayerSwap.
int32_t PrStandStill::OnTeamRoleChange(TeamRole* teamRole) {
    return teamRole && teamRole->IsA(m_teamRoleId) ? 1 : 0;
}

PrAutoReplay::PrAutoReplay(Player* player) : PrStandStill(player, CLASS_PRAUTOREPLAY, CLASS_TRAUTOREPLAY) {}
PrPlayerSwap::PrPlayerSwap(Player* player) : PrStandStill(player, CLASS_PRPLAYERSWAP, CLASS_TRPLAYERSWAP) {}

// The body is empty, but a reference to it makes a linker take this object out of a static
// library, and with it the class records above.
void LinkReplayStates() {}

}  // namespace Ai
