/*
 * Runs the cut-scene match states for a card and for a substitution, and the roles the players
 * take on meanwhile. A booking works from the players and decision handed to SetBooking, which has
 * to come before Enter, because Enter reads the victim to choose between an injury and a penalty
 * follow-up and then queues a replay. A substitution goes in three steps that share the side bits
 * in m_sides: Enter gathers them, Update carries the changes out once, and OnFinished completes
 * them. The substitution role reads the running state's injury flag to decide whether a leaving
 * player is put beside the pitch.
 */
#include "ai/framework/BookingStates.h"

#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/MatchEvents.h"
#include "ai/framework/MatchPoints.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/RefereeDecision.h"
#include "ai/framework/ReplayStates.h"
#include "ai/framework/Team.h"
#include "camera/CutsceneManager.h"
#include "core/EventManager.h"

namespace Ai {

namespace {

// The class records hold a factory that takes an untyped owner, so the cast back happens here; the
// owner has to be a Player.
template <class Role>
Object* MakePlayerRole(void* owner) {
    return new Role(static_cast<Player*>(owner));
}

ClassRecord gBookingRecord(CLASS_GSBOOKING, &MakeGameState<GsBooking>);
ClassRecord gSubstitutionRecord(CLASS_GSSUBSTITUTION, &MakeGameState<GsSubstitution>);
ClassRecord gPrBookingRecord(CLASS_PRBOOKING, &MakePlayerRole<PrBooking>);
ClassRecord gPrSubstitutionRecord(CLASS_PRSUBSTITUTION, &MakePlayerRole<PrSubstitution>);

// Actor types the booking casts itself.
enum : int32_t {
    // SelectActor answers most of these itself, but 91 and 92 are passed to
    // GsCutscene::SelectActor, so those two have to stay in step with the base. 56 and 58 are
    // turned into 91 and 92 on the way.
    kActorWitness = 51,
    kActorBookedKeeper = 52,
    kActorBooked = 55,
    kActorFeaturedLastFree = 56,
    kActorVictim = 57,
    kActorOtherLastFree = 58,
    kActorInjured = 84,
    kActorLastFree = 91,
    kActorOtherTeamLastFree = 92,
};

// Where a player about to be substituted waits, out of the cameras' way.
const Vector3 kBenchSpot(10.0f, 0.0f, 100.0f, 1.0f);

// Relies on the order of the discipline values: everything from the second booking upwards counts
// as off. A null player counts as still on, so a booking without a booked player allows
// substitutions.
bool IsOffThePitch(const Player* player) { return player && player->GetDisciplineStatus() >= Player::kSentOffSecondBooking; }

}  // namespace

// ---- Booking ------------------------------------------------------------------

GsBooking::GsBooking(Game* owner) : GsCutscene(owner) {
    SetStateClass(gBookingRecord);
    SetHoldsClock(true);
    SetLeadIn(kBookingLeadIn);
}

void GsBooking::Enter() {
    GsCutscene::Enter();
    Game* game = GetOwner();
    ManagementServices& management = GameServices::Management();
    CutsceneManager& cutscenes = CutsceneManager::Instance();
    Player* victim = m_pVictim;
    Team* victimTeam = victim ? victim->GetTeam() : nullptr;
    bool showInjury = false;
    // The conditions are tested before the draw below, so a booking without a hurt victim takes no
    // number from the float generator.
    if (victim && victim->IsHurt() && victimTeam && !victimTeam->GetTakenOffPlayer() &&
        cutscenes.AreCutsceneEntitiesLoaded()) {
        // The draw stays, though any value passes it: the forced-card switch
        // and a team out of substitutions show the injury as well.
        const bool drawn = Random::FloatGenerator().GetFloat(100.0f) > 0.0f;
        showInjury = drawn || gForceCards != 0 || !management.CanMakeSubstitution(victimTeam->GetIndex());
    }
    if (showInjury) {
        victim->SetInjuryShown(true);
        cutscenes.RequestFollowUp(kInjuryFollowUp);
        m_injuryShown = 1;
        MatchPoints::MarkInjuryShown(victim);
    } else if (GetNextState() && GetNextState()->IsA(CLASS_GSPENALTY)) {
        // Reached only when no injury is shown, so at most one follow-up is requested here. A draw
        // of exactly 50 requests nothing.
        if (Random::IntGenerator().GetInt(100) > 50) cutscenes.RequestFollowUp(kPenaltyFollowUp);
    }
    // The follow-up is requested before this test, so without a game just the replay is left out.
    if (!game) return;
    GsAutoReplay* replay = new GsAutoReplay(game);
    if (m_injuryShown) replay->SetFeaturedPlayer(victim);
    // Has to come after the penalty test above, which looks at the state that was queued before
    // the replay.
    InsertNextState(replay);
}

// The tables are indexed by discipline minus one: a tackle with discipline 2 that did not come
// from a dive reads kFoul[1] and gives 21, a dive of the other kind with discipline 1 gives 23.
// Discipline 0 makes the index -1 and yields no cut-scene, as does a third-column entry of -1.
int32_t GsBooking::CardCutscene(int32_t decisionKind, bool fromDive, bool diveKind, int32_t discipline) {
    const int32_t i = discipline - 1;
    if (i < 0 || i > 2) return -1;
    switch (decisionKind) {
        case RefereeDecision::kTackle: {
            static constexpr int32_t kFoul[3] = {20, 21, 19};
            // The last entry is the same 19 as in kFoul, so with discipline 3 it makes no
            // difference whether a dive came before.
            static constexpr int32_t kFoulAfterDive[3] = {27, 28, 19};
            return fromDive ? kFoulAfterDive[i] : kFoul[i];
        }
        case RefereeDecision::kDive: {
            static constexpr int32_t kDive[3] = {22, 24, -1};
            static constexpr int32_t kOtherDive[3] = {23, 25, -1};
            return diveKind ? kOtherDive[i] : kDive[i];
        }
        case RefereeDecision::kBallTouchOffence:
        case RefereeDecision::kKeeperDistributionOffence: {
            static constexpr int32_t kOffence[3] = {29, 30, -1};
            return kOffence[i];
        }
        default: return -1;
    }
}

// SetBooking does not store which kind of dive it was, so it is looked up in the decision list.
// The record's kind is checked before the cast, and without a matching record the dive counts as
// the plain kind.
int32_t GsBooking::GetCutsceneType() {
    bool diveKind = false;
    if (m_decisionKind == RefereeDecision::kDive && DecisionList::m_pInstance) {
        const DecisionList::JudgedRecord* judged = DecisionList::m_pInstance->Find(RefereeDecision::kAny);
        if (judged && judged->decision && judged->decision->GetKind() == RefereeDecision::kDive)
            diveKind = static_cast<const DiveDecision*>(judged->decision)->IsDiveKind();
    }
    // The status is read at the time of the call, so the card has to be entered on the player
    // before this is asked.
    const int32_t discipline = m_pBooked ? m_pBooked->GetDisciplineStatus() : 0;
    return CardCutscene(m_decisionKind, m_fromDive != 0, diveKind, discipline);
}

// The drawn number is dropped, yet the draw moves the shared generator on; taking it out would
// change the numbers that later callers get.
Player* GsBooking::GetKeyPlayer() {
    // With officials an official who is signalling may be shown instead; the
    // officials' bodies come with the officials, so the draw always falls
    // through to the booked player.
    if (Game* game = GetOwner(); game && game->GetOfficials()) Random::IntGenerator().GetInt(7);
    return m_pBooked;
}

// Any index other than 1, and a missing player, give side 0, so the result can be used as a side
// and 1 minus it as the opposite one.
int32_t GsBooking::GetFeaturedTeamIndex() { return m_pBooked && m_pBooked->GetTeamIndex() == 1 ? 1 : 0; }

// Both sides get 1 unless both teams have human controllers. Then the side opposite the booked
// player gets 1: with the card on side 0, side 1 yields 1 and side 0 yields 0.
int32_t GsBooking::IsFeaturedTeam(int32_t side) {
    Game* game = GetOwner();
    if (!game) return 1;
    for (int32_t i = 0; i < 2; ++i)
        if (!game->GetTeam(i) || !game->GetTeam(i)->HasHumanControllers()) return 1;
    return side != GetFeaturedTeamIndex() ? 1 : 0;
}

// A player chosen here is marked as used at the end; picks passed on to the base return directly
// and skip that step.
Player* GsBooking::SelectActor(int32_t actorType) {
    Game* game = GetOwner();
    const int32_t bookedSide = GetFeaturedTeamIndex();
    Player* chosen = nullptr;
    switch (actorType) {
        case kActorWitness: {
            Team* other = game ? game->GetTeam(1 - bookedSide) : nullptr;
            if (!other) return nullptr;
            const int32_t index = GameServices::Management().GetBookingWitnessIndex(other->GetIndex());
            if (index >= 0 && index < other->GetPlayerCount()) chosen = other->GetPlayer(index);
            // An index out of range or a hurt witness starts a search down from the last player.
            // With eleven players and indices 10 and 9 hurt it settles on 8; with everybody hurt
            // the result is null.
            if (!chosen || chosen->IsHurt()) {
                chosen = nullptr;
                for (int32_t i = other->GetPlayerCount() - 1; i >= 0 && !chosen; --i)
                    if (!other->GetPlayer(i)->IsHurt()) chosen = other->GetPlayer(i);
            }
            break;
        }
        case kActorBookedKeeper:
            chosen = m_pBooked && m_pBooked->GetTeam() ? m_pBooked->GetTeam()->GetKeeper() : nullptr;
            break;
        case kActorBooked: chosen = m_pBooked; break;
        case kActorFeaturedLastFree: return GsCutscene::SelectActor(kActorLastFree);
        case kActorVictim:
        case kActorInjured: chosen = m_pVictim; break;
        case kActorOtherLastFree: return GsCutscene::SelectActor(kActorOtherTeamLastFree);
        default: return GsCutscene::SelectActor(actorType);
    }
    if (chosen) SetActorUsed(chosen);
    return chosen;
}

bool GsBooking::AllowsSubstitutions() { return !IsOffThePitch(m_pBooked); }

PrBooking::PrBooking(Player* player) : PrCutscene(player) { SetClassRecord(gPrBookingRecord); }

void PrBooking::PositionPlayer() {
    // Players crowding the booked player or the referee are sent to the
    // referee's side once the officials have bodies; until then everybody
    // stays where he is.
    if (Player* player = GetPlayer()) SetWalkTarget(player->GetPosition());
}

// ---- Substitution -------------------------------------------------------------

GsSubstitution::GsSubstitution(Game* owner) : GsCutscene(owner) { SetStateClass(gSubstitutionRecord); }

void GsSubstitution::Enter() {
    Game* game = GetOwner();
    ManagementServices& management = GameServices::Management();
    m_performed = 0;
    SubstitutionSlot slots[ManagementServices::kMaxSubstitutionSlots];
    // Side 0 is featured when both sides have changes ready. The slots filled here are overwritten
    // in the loop below.
    m_featuredTeam = management.GetReadySubstitutions(0, slots) > 0 ? 0 : 1;
    // A sent-off leaver rules the injury scene out for the whole state.
    constexpr int32_t kNoInjuryScene = -1000000;
    // The huge negative value outlasts later increments: leavers who are hurt, sent off and hurt
    // give 1, -1000000 and -999999, which is not above zero, so no injury scene follows.
    int32_t injuries = 0;
    m_sides = 0;
    for (int32_t side = 0; side < 2 && game; ++side) {
        const int32_t count = management.GetReadySubstitutions(side, slots);
        if (count > 0) m_sides |= 1 << side;
        Team* team = game->GetTeam(side);
        for (int32_t i = 0; i < count && team; ++i) {
            Player* leaving = team->FindPlayerById(slots[i].playerOff, 1);
            if (!leaving) continue;
            if (IsOffThePitch(leaving)) {
                injuries = kNoInjuryScene;
            } else if (leaving->IsHurt()) {
                // The last hurt leaver found wins, so with one on each side it is side 1's.
                m_pFeaturedPlayer = leaving;
                ++injuries;
            }
        }
    }
    // Set before the base's Enter because GetCutsceneType chooses between the two cut-scenes by
    // this flag.
    m_injury = injuries > 0 ? 1 : 0;
    GsCutscene::Enter();
    if (game && game->GetPreviousStateId() == CLASS_GSTHROWIN) {
        // The thrower lets the ball go.
        Ball& ball = game->GetBall();
        if (Character* holder = ball.GetHolder()) holder->DisableAnimEvents();
        ball.Drop(false);
    }
}

// The counter is read before it is raised, so the first update sees 0. A plain substitution is
// performed on the second update, one with an injury on the first update from then on that finds
// the cut-scene manager idle.
void GsSubstitution::Update() {
    const int32_t updates = m_updates++;
    if (!m_performed) {
        const bool idle = CutsceneManager::Instance().GetState() == CutsceneManager::kIdle;
        if ((!m_injury && updates == 1) || (m_injury && updates >= 1 && idle)) Perform();
    }
    GsCutscene::Update();
}

// The slots of both sides are copied before anything is performed, because the ids are needed
// afterwards to restart the timers of the players going off and coming on. The events go out last,
// so a listener to side 0's event finds side 1 changed as well.
void GsSubstitution::Perform() {
    m_performed = 1;
    Game* game = GetOwner();
    ManagementServices& management = GameServices::Management();
    SubstitutionSlot slots[2][ManagementServices::kMaxSubstitutionSlots];
    int32_t counts[2] = {0, 0};
    for (int32_t side = 0; side < 2; ++side) counts[side] = management.GetReadySubstitutions(side, slots[side]);
    for (int32_t side = 0; side < 2; ++side)
        if (m_sides & (1 << side)) management.PerformSubstitutions(side);
    for (int32_t side = 0; side < 2 && game; ++side) {
        Team* team = game->GetTeam(side);
        for (int32_t i = 0; i < counts[side] && team; ++i)
            for (int16_t id : {slots[side][i].playerOff, slots[side][i].playerOn})
                if (Player* player = team->FindPlayerById(id, 1)) player->ResetTimer(-1.0f);
    }
    for (int32_t side = 0; side < 2; ++side)
        if (m_sides & (1 << side)) EventManager::ms_instance.Emit(SubstitutionEvent{side});
}

Player* GsSubstitution::SelectActor(int32_t actorType) {
    if (actorType != kActorInjured) return GsCutscene::SelectActor(actorType);
    if (m_pFeaturedPlayer) SetActorUsed(m_pFeaturedPlayer);
    return m_pFeaturedPlayer;
}

// Works from the side bits taken at Enter, so a side that became ready during the scene is not
// completed here.
void GsSubstitution::OnFinished() {
    m_finished = 1;
    for (int32_t side = 0; side < 2; ++side)
        if (m_sides & (1 << side)) GameServices::Management().CompleteSubstitutions(side);
}

PrSubstitution::PrSubstitution(Player* player) : PrCutscene(player) { SetClassRecord(gPrSubstitutionRecord); }

// Calls PlayerRole::Enter directly, passing over PrCutscene. With an injury scene it returns
// early, leaving the hurt player where the scene is to show him.
void PrSubstitution::Enter() {
    PlayerRole::Enter();
    SetUserControlEnabled(false);
    SetPace(kPace);
    SetStartDelay(kNever);
    Game* game = Game::m_pInstance;
    GameState* state = game ? game->GetCurrentState() : nullptr;
    if (!state || !state->IsA(CLASS_GSSUBSTITUTION) || static_cast<GsSubstitution*>(state)->HasInjury()) return;
    const BallVec b = game->GetBall().GetPhysics().GetPosition();
    Vector3 focus(b.x, b.y, b.z, 1.0f);
    // The ball may lie beyond the lines when play stopped, so the point to look at is pulled back
    // onto the pitch.
    if (Pitch::m_pInstance) Pitch::m_pInstance->PullInside(focus, 0.0f, 0.0f, 0.0f);
    SetFocusPoint(focus);
    Player* player = GetPlayer();
    if (!player) return;
    SubstitutionSlot slots[ManagementServices::kMaxSubstitutionSlots];
    const int32_t count = GameServices::Management().GetRequestedSubstitutions(player->GetTeamIndex(), slots);
    for (int32_t i = 0; i < count; ++i) {
        // The first matching slot is enough. From (10, 0, 100) the direction (-10, 0, -100) points
        // at the origin, the centre of the pitch.
        if (slots[i].playerOff != player->GetPlayerId()) continue;
        // He waits beside the pitch facing its centre.
        player->PlaceWithMotion(kBenchSpot, Vector3(-kBenchSpot.x, 0.0f, -kBenchSpot.z, 0.0f), kStandMotion);
        break;
    }
}

// A call to this empty function makes a linker take this object file from a static library, and
// with it the file-scope class records above.
void LinkBookingStates() {}

}  // namespace Ai
