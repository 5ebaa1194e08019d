/*
 * Decides which match incidents the referee acts on, and when. A decision handed to Make joins the
 * pending ring of the single DecisionList, which owns it from then on; Process takes it through
 * Admit, Watch and IsWaiting, then moves it to the judged ring and calls Judge. Admit weighs a
 * newcomer against decisions that are already ready, so one incident can cancel another or be
 * dropped. Cards held while play goes on are shown when normal play ends, and that change of state
 * also empties the pending ring. DecisionList::Create has to run before Make, which otherwise
 * deletes what it is given.
 */
#include "ai/framework/RefereeDecision.h"

#include <cmath>

#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/BookingStates.h"
#include "ai/framework/Character.h"
#include "ai/framework/Player.h"
#include "ai/framework/GameState.h"
#include "ai/framework/MatchEvents.h"
#include "ai/framework/MemMngr.h"
#include "ai/framework/OfficialGroup.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/RefereeSupport.h"
#include "ai/framework/Team.h"
#include "core/EventManager.h"
#include "data/MatchData.h"
#include "platform/Print.h"

namespace Ai {

int32_t gForceCards = 0;

RefereeOptions RefereeOptions::FromMatchData() {
    const MatchSettings& s = gMatchData.settings;
    RefereeOptions options;
    options.fouls = s.fouls != 0;
    options.offside = s.offside != 0;
    options.bookings = s.bookings != 0;
    // Clamps the level to 0..2: a setting of -1 gives 0 and a setting of 5 gives 2.
    options.level = s.refereeLevel < 0 ? 0 : s.refereeLevel > 2 ? 2 : s.refereeLevel;
    return options;
}

namespace referee {

Game* TheGame() { return Game::m_pInstance; }
int32_t StateId() { return Game::m_pInstance ? Game::m_pInstance->GetStateId() : CLASS_NULL_ID; }
// IsA also accepts states derived from normal play, while the shootout test below compares the
// exact id.
bool InNormalPlay() { return Game::m_pInstance && Game::m_pInstance->GetStateInfo().IsA(CLASS_GSNORMALPLAY); }
bool InShootout() { return StateId() == CLASS_GSPENALTYSHOOTOUT; }
float Now() { return GetAiTime(); }

// Without a game or its officials the signal is silently skipped, so callers need no check of
// their own. The linesman's version does the same.
void RefereeSignal(int32_t code, int32_t subCode, const Vector3& position, int32_t end) {
    if (Game::m_pInstance && Game::m_pInstance->GetOfficials())
        Game::m_pInstance->GetOfficials()->RefereeSignal(code, subCode, position, end);
}

void LinesmanSignal(int32_t code, const Vector3& position, int32_t end) {
    if (Game::m_pInstance && Game::m_pInstance->GetOfficials())
        Game::m_pInstance->GetOfficials()->LinesmanSignal(code, position, end);
}

// These four accept null: no team gives end -1, and no player gives a null team, side 0 and id 0.
// ShowHeldCards relies on this when a card has no victim.
int32_t EndOf(const Team* team) { return team ? team->GetPitchEnd() : -1; }
Team* TeamOf(const Player* player) { return player ? player->GetTeam() : nullptr; }
int32_t SideOf(const Player* player) { return player ? player->GetTeamIndex() : 0; }
int16_t IdOf(const Player* player) { return player ? player->GetPlayerId() : 0; }

bool InOwnPenaltyArea(const Team* team, const Vector3& point) {
    if (!team || !Pitch::m_pInstance) return false;
    // Any non-zero pitch end selects area 1, so the index stays within 0..1. With no team or no
    // pitch the answer is false.
    return Pitch::m_pInstance->GetPenaltyArea(team->GetPitchEnd() ? 1 : 0).Contains(point, 0.0f, true);
}

const char* IncidentCauseName(int32_t cause) {
    // The cause code is the index, so the order here must follow the codes. Codes 0 to 8 have
    // names; -1 or 9 gives "unknown".
    static const char* const kNames[] = {"ball out of play", "offside",   "foul after a dive", "dive",
                                         "tackle foul",      "deliberate foul", "ball-touch offence", "goal",
                                         "keeper's distribution offence"};
    return cause >= 0 && cause < int32_t(sizeof kNames / sizeof kNames[0]) ? kNames[cause] : "unknown";
}

const char* IncidentOutcomeName(int32_t outcome, int32_t flag) {
    static const char* const kNames[] = {"no foul",  "play on", "free kick",  "booking",
                                         "second booking, sent off", "sent off", "corner", "throw-in",
                                         "goal kick", "match abandoned", "goal"};
    // A penalty shares outcome 2 with the free kick and differs by the flag: (2, 0) reads "free
    // kick", (2, 1) reads "penalty". Other outcomes ignore the flag.
    if (outcome == 2 && flag == 1) return "penalty";
    return outcome >= 0 && outcome < int32_t(sizeof kNames / sizeof kNames[0]) ? kNames[outcome] : "unknown";
}

void SendIncident(int16_t mainPlayer, int32_t side, int32_t cause, int32_t outcome, int32_t flag,
                  int16_t secondPlayer) {
    platform::Printf("AI: incident %s (%d), outcome %s (%d), side %d\n", IncidentCauseName(cause), cause,
                     IncidentOutcomeName(outcome, flag), outcome, side);
    EventManager::ms_instance.Emit(RefereeIncidentEvent{mainPlayer, side, cause, outcome, flag, secondPlayer});
}

void SendPhase(int32_t kind) {
    platform::Printf("AI: match phase %d\n", kind);
    EventManager::ms_instance.Emit(MatchPhaseEvent{kind});
}

GameState* MakeState(int32_t id) {
    // The id must name a GameState class, because the result is cast below without a check. An id
    // that cannot be created is logged and gives null, which callers have to test.
    Object* made = CreateById(id, Game::m_pInstance);
    if (!made) {
        const ClassRecord* record = GetClassRecord(id);
        platform::Printf("AI: no factory for the state %s\n", record && record->GetName() ? record->GetName() : "?");
        return nullptr;
    }
    return static_cast<GameState*>(made);
}

float Draw(float scale) { return Random::FloatGenerator().GetFloat(scale); }

float HorizontalDistance(const Vector3& a, const Vector3& b) {
    // Height is left out: from (0, 5, 0) to (3, 0, 4) the distance is 5.
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

}  // namespace referee

using namespace referee;

// --- The base ---------------------------------------------------------------

void* RefereeDecision::operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
// Pairs with the operator new above: memory taken from the AI heap has to go back to it.
void RefereeDecision::operator delete(void* p) { FreeOnAiHeap(p); }

// Records where the ball is at the moment the decision is made, since the ball may have moved on
// by the time it is judged. With no game the position keeps its initial value.
RefereeDecision::RefereeDecision(int32_t kind) : m_kind(kind) {
    if (Game::m_pInstance) {
        const BallVec p = Game::m_pInstance->GetBall().GetPhysics().GetPosition();
        m_position = Vector3(p.x, p.y, p.z, p.w);
    }
}

// Takes ownership in every case. The returned pointer is borrowed: the list deletes the decision
// when it is dropped, cancelled or cleared, so callers should not keep it for long.
RefereeDecision* RefereeDecision::Make(RefereeDecision* decision) {
    if (!decision) return nullptr;
    if (!DecisionList::m_pInstance) {
        delete decision;
        return nullptr;
    }
    DecisionList::m_pInstance->Add(decision);
    return decision;
}

int32_t RefereeDecision::IsWaiting() {
    // -1 marks a decision not yet admitted, which counts as waiting. Otherwise it waits until the
    // delay has fully passed: ready at 10.0 with a delay of 2.0, it gives 1 at 11.5 and 0 at 12.0.
    // Process also understands an answer of 2, which drops the decision.
    if (m_readyTime == -1.0f) return 1;
    return GetDelay() > Now() - m_readyTime ? 1 : 0;
}

namespace {

// A judged decision is the goal it scored, a tackle the team it fouled.
bool IsStillWaiting(RefereeDecision* d) { return d->IsWaiting() == 1; }

// The cast is unchecked, so pass only decisions that are IncidentDecisions; Admit uses it for a
// ready tackle.
Team* OffenderTeam(RefereeDecision* d) {
    return static_cast<IncidentDecision*>(d)->GetOffendingTeam();
}

}  // namespace

// The common admission rules: one incident at a time, with the few
// combinations a referee allows (a foul cancelling a flag, the fouled side
// scoring, the ball going out while advantage is played).
int32_t RefereeDecision::Admit() {
    // Incidents count only in normal play or a shootout; in other states a newcomer is dropped at
    // once.
    if (!(InNormalPlay() || InShootout())) return kDrop;
    DecisionList* list = DecisionList::m_pInstance;
    if (!list) return kGoOn;
    const int32_t kind = GetKind();

    // The checks run in a fixed order: offside, goal, tackle, ball-touch offence, then anything
    // else that is ready. The first match settles the answer, so moving a block changes which
    // incident wins.
    if (RefereeDecision* offside = list->FindReady(kOffside)) {
        // The flag gives way only while its delay is still running. The tackle that replaces it is
        // denied advantage.
        if (kind == kTackle && IsStillWaiting(offside)) {
            list->CancelReady(kOffside);
            static_cast<IncidentDecision*>(this)->SetNoAdvantage();
            return kGoOn;
        }
        if (kind == kGoal && IsStillWaiting(offside)) {
            list->CancelReady(kOffside);
            return kGoOn;
        }
        return kDrop;
    }
    if (RefereeDecision* goal = list->FindReady(kGoal)) {
        // Only a foul by the scoring side cancels a waiting goal. A foul by the side that conceded
        // is dropped and the goal stands.
        if (kind == kTackle && IsStillWaiting(goal) &&
            TeamOf(static_cast<IncidentDecision*>(this)->GetOffender()) ==
                static_cast<GoalDecision*>(goal)->GetScoringTeam()) {
            list->CancelReady(kGoal);
            static_cast<IncidentDecision*>(this)->SetNoAdvantage();
            return kGoOn;
        }
        return kDrop;
    }
    if (RefereeDecision* tackle = list->FindReady(kTackle)) {
        IncidentDecision* foul = static_cast<IncidentDecision*>(tackle);
        // The fouled side scored, or the ball went out while advantage
        // could be played: the goal or the restart stands, and the foul's
        // card follows at the stoppage. A foul denied advantage is not
        // ended by the ball going out.
        if (kind == kGoal && IsStillWaiting(tackle) &&
            static_cast<GoalDecision*>(this)->GetScoringTeam() != OffenderTeam(tackle)) {
            // Must come before CancelReady, which deletes the foul.
            foul->KeepCardWhilePlayGoesOn();
            list->CancelReady(kTackle);
            return kGoOn;
        }
        if (kind == kOutOfPlay && IsStillWaiting(tackle) && !foul->IsNoAdvantage() && foul->PlayAdvantage() == 1) {
            foul->KeepCardWhilePlayGoesOn();
            list->CancelReady(kTackle);
            return kGoOn;
        }
        // The newcomer is dropped, but it ends the chance of advantage for the foul that is
        // already ready.
        foul->SetNoAdvantage();
        return kDrop;
    }
    if (RefereeDecision* touch = list->FindReady(kBallTouchOffence)) {
        IncidentDecision* offence = static_cast<IncidentDecision*>(touch);
        // The goal stands only if the player credited with it is not on the offender's team;
        // otherwise it is dropped and the offence loses its advantage.
        if (kind == kGoal && IsStillWaiting(touch) &&
            TeamOf(static_cast<GoalDecision*>(this)->GetCreditedPlayer()) != TeamOf(offence->GetOffender())) {
            list->CancelReady(kBallTouchOffence);
            return kGoOn;
        }
        if (kind == kTackle && IsStillWaiting(touch)) {
            list->CancelReady(kBallTouchOffence);
            static_cast<IncidentDecision*>(this)->SetNoAdvantage();
            return kGoOn;
        }
        offence->SetNoAdvantage();
        return kDrop;
    }
    // Catches the ready kinds not handled above. The newcomer loses to them, and a ready dive is
    // denied advantage as well.
    if (RefereeDecision* other = list->FindReady(kAny)) {
        if (other->GetKind() == kDive) static_cast<IncidentDecision*>(other)->SetNoAdvantage();
        return kDrop;
    }
    return kGoOn;
}

// --- The list ---------------------------------------------------------------

DecisionList* DecisionList::m_pInstance = nullptr;

void* DecisionList::operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
void DecisionList::operator delete(void* p) { FreeOnAiHeap(p); }
void* DecisionList::Node::operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
void DecisionList::Node::operator delete(void* p) { FreeOnAiHeap(p); }

void DecisionList::Create() {
    // Frees an earlier list with its decisions and held cards, so calling Create again starts
    // empty.
    Destroy();
    m_pInstance = new DecisionList;
}

void DecisionList::Destroy() {
    delete m_pInstance;
    m_pInstance = nullptr;
}

DecisionList::~DecisionList() { Reset(); }

// Appends at the tail of a circular ring: the head's previous is the tail, so no walk is needed. A
// lone node points to itself both ways, which Unlink uses to recognise the last one.
void DecisionList::Add(RefereeDecision* decision) {
    if (!decision) return;
    Node* node = new Node{nullptr, nullptr, decision, {}};
    if (!m_pPending) {
        node->next = node->previous = node;
        m_pPending = node;
        return;
    }
    Node* tail = m_pPending->previous;
    node->previous = tail;
    node->next = m_pPending;
    tail->next = node;
    m_pPending->previous = node;
}

// Works for either ring, through the head passed by reference. If the head itself goes, the next
// node becomes head. The node's links are cleared, so a caller that walks on must read next
// beforehand.
void DecisionList::Unlink(Node*& head, Node* node) {
    if (node->next == node) {
        head = nullptr;
    } else {
        node->previous->next = node->next;
        node->next->previous = node->previous;
        if (head == node) head = node->next;
    }
    node->next = node->previous = nullptr;
}

// Deletes the decisions without calling Announce, unlike a drop in Process. Each node is unlinked
// first, so the ring is consistent while the decision's destructor runs.
void DecisionList::DeletePending() {
    while (Node* node = m_pPending) {
        Unlink(m_pPending, node);
        delete node->decision;
        delete node;
    }
}

void DecisionList::Reset() {
    // Cards still held are discarded without being shown.
    m_heldCards = 0;
    while (Node* node = m_pJudged) {
        Unlink(m_pJudged, node);
        delete node->record.decision;
        delete node;
    }
    DeletePending();
}

// Ownership passes from node->decision to node->record, and the same node is reused. Reset frees
// judged nodes through the record, so the old pointer is set to null.
void DecisionList::MoveToJudged(Node* node) {
    Unlink(m_pPending, node);
    // One record per kind: an earlier judgement of the kind goes.
    if (Node* judged = m_pJudged) {
        Node* it = judged;
        do {
            if (it->record.decision->GetKind() == node->decision->GetKind()) {
                Unlink(m_pJudged, it);
                delete it->record.decision;
                delete it;
                // The walk must stop here because the node is deleted. One match is enough, since
                // each kind has at most one record.
                break;
            }
            it = it->next;
        } while (m_pJudged && it != m_pJudged);
    }
    node->record = JudgedRecord{node->decision, Now()};
    node->decision = nullptr;
    // Newest first.
    if (!m_pJudged) {
        node->next = node->previous = node;
    } else {
        Node* tail = m_pJudged->previous;
        node->previous = tail;
        node->next = m_pJudged;
        tail->next = node;
        m_pJudged->previous = node;
    }
    // Inserting before the old head is the same as appending to the ring; moving the head onto the
    // node makes it first. Find with kind 0 therefore returns the latest judgement.
    m_pJudged = node;
}

void DecisionList::Process() {
    // Skips one call after each pass, so the work is done on every second call.
    if (m_passCounter++ < 1) return;
    m_passCounter = 0;
    // While this is set, OnStateChanged only requests a clear. Deleting the pending ring at once
    // would free nodes this walk still uses.
    m_processing = 1;
    bool judged = false;
    Node* node = m_pPending;
    while (node && !judged && !m_clearRequested) {
        RefereeDecision* d = node->decision;
        // The next node is taken late: a decision made during this walk is
        // appended at the tail and is reached in the same pass.
        auto drop = [&]() {
            // Read before Unlink clears the links. Reaching the head again means the end of the
            // ring, so next becomes null and the loop stops.
            Node* next = node->next == m_pPending || node->next == node ? nullptr : node->next;
            d->Announce(true);
            Unlink(m_pPending, node);
            delete d;
            delete node;
            node = next;
        };
        // The ready time doubles as the stage: -1 is not admitted, 0 is admitted and being
        // watched, above 0 is the time it became ready. The three tests follow each other, so one
        // decision can pass through all stages in a single pass.
        if (d->GetReadyTime() == -1.0f) {
            if (d->Admit() == RefereeDecision::kDrop) {
                drop();
                continue;
            }
            d->SetReadyTime(0.0f);
        }
        if (d->GetReadyTime() == 0.0f) {
            const int32_t answer = d->Watch();
            if (answer == RefereeDecision::kDrop) {
                drop();
                continue;
            }
            // A clock reading of 0 would look like the watching stage, so 1.0e-6 is stored
            // instead.
            if (answer == RefereeDecision::kGoOn) d->SetReadyTime(Now() > 0.0f ? Now() : 1.0e-6f);
        }
        if (d->GetReadyTime() > 0.0f) {
            const int32_t waiting = d->IsWaiting();
            if (waiting == 2) {
                drop();
                continue;
            }
            if (waiting == 0) {
                // Moved before Judge so that the decision is out of the pending ring: if judging
                // changes the match state, the clear that follows does not delete it.
                MoveToJudged(node);
                d->Judge();
                d->Announce(false);
                // At most one decision is judged in a pass; the rest wait for a later one, unless
                // a state change clears them.
                judged = true;
                break;
            }
        }
        node = node->next == m_pPending ? nullptr : node->next;
    }
    m_processing = 0;
    if (m_clearRequested) {
        m_clearRequested = 0;
        DeletePending();
    }
}

void DecisionList::HoldCard(const HeldCard& card) {
    // Once kMaxHeldCards are held, further cards are not stored.
    if (m_heldCards < kMaxHeldCards) m_held[m_heldCards++] = card;
}

void DecisionList::ShowHeldCards() {
    Game* game = TheGame();
    GameState* state = game ? game->GetCurrentState() : nullptr;
    // The booking goes in front of the restart the stoppage leads to.
    GameState* beforeRestart = state;
    // Stops at the last state before a set piece, or at the end of the chain if none follows. For
    // current, X, set piece it stops at X, and bookings go in after X.
    while (beforeRestart && beforeRestart->GetNextState() && !beforeRestart->GetNextState()->IsA(CLASS_GSSETPIECE))
        beforeRestart = beforeRestart->GetNextState();
    const bool restartFollows = beforeRestart && beforeRestart->GetNextState();
    // Inserted from the last, so the first card given is shown first.
    for (int32_t i = m_heldCards - 1; i >= 0; --i) {
        const HeldCard& card = m_held[i];
        // A later card of the same player's (a second booking) was shown in
        // its own right.
        if (!card.offender || card.offender->GetDisciplineStatus() != card.verdict) continue;
        // These are the outcome codes named in IncidentOutcomeName: 3 booking, 4 second booking, 5
        // sent off.
        const int32_t outcome = card.verdict == IncidentDecision::kBooked          ? 3
                                : card.verdict == IncidentDecision::kSecondBooking ? 4
                                                                                   : 5;
        // Sent even when no set piece follows; in that case the card is reported but gets no
        // booking state.
        referee::SendIncident(IdOf(card.offender), SideOf(card.offender), card.cause, outcome, 0, IdOf(card.victim));
        if (!restartFollows) continue;
        if (GameState* booking = MakeState(CLASS_GSBOOKING)) {
            static_cast<GsBooking*>(booking)->SetBooking(card.offender, card.victim, card.kind, card.fromDive != 0);
            beforeRestart->InsertNextState(booking);
        }
    }
    m_heldCards = 0;
}

void DecisionList::OnStateChanged(int32_t previousId, int32_t newId) {
    (void)newId;
    const ClassRecord* left = GetClassRecord(previousId);
    // Leaving other states, or one with no class record, changes nothing here. The judged ring is
    // kept in every case, so Find still answers after the stoppage.
    if (!left || !(left->IsA(CLASS_GSNORMALPLAY) || previousId == CLASS_GSPENALTYSHOOTOUT)) return;
    // Held cards are shown on leaving normal play; leaving a shootout does not show them.
    if (m_heldCards > 0 && left->IsA(CLASS_GSNORMALPLAY)) ShowHeldCards();
    if (m_processing)
        m_clearRequested = 1;
    else
        DeletePending();
}

RefereeDecision* DecisionList::FindReady(int32_t kind) const {
    Node* node = m_pPending;
    if (!node) return nullptr;
    do {
        // Returns the oldest match in order of arrival, and kind 0 matches every kind. The list
        // keeps ownership.
        if (node->decision->IsReady() && (kind == 0 || node->decision->GetKind() == kind)) return node->decision;
        node = node->next;
    } while (node != m_pPending);
    return nullptr;
}

void DecisionList::CancelReady(int32_t kind) {
    Node* node = m_pPending;
    if (!node) return;
    do {
        if (node->decision->IsReady() && (kind == 0 || node->decision->GetKind() == kind)) {
            // Removes just the first match, the one FindReady returns for the same kind, so a
            // pointer obtained from it is invalid afterwards. Announce is not called.
            Unlink(m_pPending, node);
            delete node->decision;
            delete node;
            return;
        }
        node = node->next;
    } while (node != m_pPending);
}

// The record belongs to the list and is freed by Reset or when a newer decision of its kind is
// judged, so read it at once.
const DecisionList::JudgedRecord* DecisionList::Find(int32_t kind) const {
    Node* node = m_pJudged;
    if (!node) return nullptr;
    do {
        if (kind == 0 || node->record.decision->GetKind() == kind) return &node->record;
        node = node->next;
    } while (node != m_pJudged);
    return nullptr;
}

int32_t DecisionList::GetCount() const {
    int32_t count = 0;
    Node* node = m_pPending;
    if (!node) return 0;
    do {
        ++count;
        node = node->next;
    } while (node != m_pPending);
    return count;
}

// Unlike FindReady, this also counts decisions that are not ready yet.
bool DecisionList::HasPending(int32_t kind) const {
    Node* node = m_pPending;
    if (!node) return false;
    do {
        if (kind == 0 || node->decision->GetKind() == kind) return true;
        node = node->next;
    } while (node != m_pPending);
    return false;
}

}  // namespace Ai
