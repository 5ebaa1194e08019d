/*
 * Records match events stamped with the replay world's frame number, so that the director can ask
 * what lies ahead of the playback. The event handlers filter and translate their events into
 * entries, and all of them go through Add, which stamps and stores them. NextEvent, EventNow and
 * NextGameStateIs compare those stamps with the current frame. The entries stay in the order they
 * were added, which the searches and Prune rely on.
 */
#include "camera/replay/ReplayEventLog.h"

#include "ai/ballplay/BallPlayEvents.h"
#include "ai/framework/MatchEvents.h"
#include "ai/teamplay/TackleEvent.h"
#include "camera/replay/ReplayWorld.h"
#include "core/EventManager.h"

namespace {

// The kicks that are shots at goal rather than passes (their kind says so).
bool IsShotLikeKick(int32_t kind) {
    switch (kind) {
        case 11: case 12: case 17: case 18: case 19: case 24: case 25: return true;
        default: return false;
    }
}
constexpr int32_t kNoEntryKick = 14;

// Cuts towards zero: 1.239 metres gives 123 and -1.239 gives -123.
int32_t Centimetres(float metres) { return static_cast<int32_t>(metres * 100.0f); }

// Kinds that also store where their player stood. A game state must stay out, as its side and
// player fields hold state ids.
bool HasPosition(int32_t kind) {
    return kind == ReplayEventLog::kPass || kind == ReplayEventLog::kShotKick || kind == ReplayEventLog::kTackle ||
           kind == ReplayEventLog::kStrike || kind == ReplayEventLog::kSetPieceKick || kind == ReplayEventLog::kShot;
}

}  // namespace

ReplayEventLog::ReplayEventLog() { ms_pInstance = this; }

ReplayEventLog::~ReplayEventLog() {
    // The event manager was given this object's address, so the handlers must be disconnected
    // before it goes.
    DisconnectEvents();
    if (ms_pInstance == this) ms_pInstance = nullptr;
}

// The flag keeps a second call from connecting the handlers twice. A handler added here needs its
// counterpart in DisconnectEvents.
void ReplayEventLog::ConnectEvents() {
    if (m_connected) return;
    EventManager& events = EventManager::ms_instance;
    events.Connect(this, &ReplayEventLog::OnBallKicked);
    events.Connect(this, &ReplayEventLog::OnTackle);
    events.Connect(this, &ReplayEventLog::OnPlayerStrike);
    events.Connect(this, &ReplayEventLog::OnShot);
    events.Connect(this, &ReplayEventLog::OnGameStateChanged);
    events.Connect(this, &ReplayEventLog::OnRefereeIncident);
    m_connected = true;
}

void ReplayEventLog::DisconnectEvents() {
    if (!m_connected) return;
    EventManager& events = EventManager::ms_instance;
    events.Disconnect(this, &ReplayEventLog::OnBallKicked);
    events.Disconnect(this, &ReplayEventLog::OnTackle);
    events.Disconnect(this, &ReplayEventLog::OnPlayerStrike);
    events.Disconnect(this, &ReplayEventLog::OnShot);
    events.Disconnect(this, &ReplayEventLog::OnGameStateChanged);
    events.Disconnect(this, &ReplayEventLog::OnRefereeIncident);
    m_connected = false;
}

void ReplayEventLog::OnBallKicked(const BallKickedEvent& event) {
    Entry entry;
    entry.side = event.team;
    entry.player = event.playerId;
    // Tested before the kick's kind, so a set piece is logged even for a kind that gets no entry
    // otherwise. It carries no point.
    if (ReplayWorld::Get().IsSetPiece()) {
        entry.kind = kSetPieceKick;
    } else if (IsShotLikeKick(event.kickKind)) {
        entry.kind = kShotKick;
        // A shot kick keeps where the ball started; a pass keeps where it is going.
        entry.point[0] = Centimetres(event.start.x);
        entry.point[1] = Centimetres(event.start.y);
        entry.point[2] = Centimetres(event.start.z);
    } else if (event.kickKind == kNoEntryKick) {
        return;
    } else {
        entry.kind = kPass;
        // Kept as 16-bit values, as the pass's target always fits.
        entry.point[0] = int16_t(Centimetres(event.target.x));
        entry.point[1] = int16_t(Centimetres(event.target.y));
        entry.point[2] = int16_t(Centimetres(event.target.z));
    }
    Add(entry);
}

void ReplayEventLog::OnTackle(const TackleEvent& event) {
    Entry entry;
    entry.kind = kTackle;
    entry.side = event.side;
    entry.player = event.playerId;
    Add(entry);
}

void ReplayEventLog::OnPlayerStrike(const PlayerStrikeEvent& event) {
    if (event.strikeKind != 1) return;
    Entry entry;
    entry.kind = kStrike;
    entry.side = event.strikerSide;
    entry.player = event.strikerId;
    Add(entry);
}

void ReplayEventLog::OnShot(const ShotEvent& event) {
    // Only the shots that went in.
    const int32_t outcome = event.outcome;
    if (outcome != 1 && outcome != 2 && outcome != 8 && outcome != 9) return;
    Entry entry;
    entry.kind = kShot;
    entry.side = event.side;
    entry.player = event.playerId;
    // Marks outcome 1 apart from the other three.
    entry.flag = outcome == 1 ? 1 : 0;
    const Vector3 ball = ReplayWorld::Get().AiBallPosition();
    entry.point[0] = Centimetres(ball.x);
    entry.point[1] = Centimetres(ball.y);
    entry.point[2] = Centimetres(ball.z);
    Add(entry);
}

void ReplayEventLog::OnGameStateChanged(const GameStateChangedEvent& event) {
    Entry entry;
    entry.kind = kGameState;
    // The state ids borrow the side and player fields; NextGameStateIs reads the new id back from
    // side.
    entry.side = event.newId;
    entry.player = event.previousId;
    Add(entry);
}

void ReplayEventLog::OnRefereeIncident(const RefereeIncidentEvent& event) {
    // Bookings and sendings-off.
    if (event.outcome < 3 || event.outcome > 5) return;
    Entry entry;
    entry.kind = kIncident;
    entry.side = event.side;
    entry.player = event.mainPlayer;
    // The second player is looked up on the opposing side. The flag set below is what lets the
    // director's target 1 use that player.
    entry.otherSide = event.side == 0 ? 1 : 0;
    entry.secondPlayer = event.secondPlayer;
    entry.flag = 1;
    Add(entry);
}

// Takes a copy so that it can fill in the frame and position. If the player's position is not
// available, the entry is still stored, with its default position.
void ReplayEventLog::Add(Entry entry) {
    ReplayWorld& world = ReplayWorld::Get();
    entry.frame = world.CurrentFrame();
    if (HasPosition(entry.kind)) {
        Vector3 metres(0.0f, 0.0f, 0.0f, 1.0f);
        if (world.PlayerPosition(entry.side, entry.player, &metres))
            entry.position = Vector3(metres.x * 100.0f, metres.y * 100.0f, metres.z * 100.0f, 1.0f);
    }
    m_entries.push_back(entry);
    // A running total that Prune does not lower.
    ++m_added;
}

// Returns the first match in the order of adding. The current frame is excluded and the window's
// end included: at frame 100 with a window of 30, frames 101 to 130 match.
const ReplayEventLog::Entry* ReplayEventLog::NextEvent(int32_t kind, uint32_t window) const {
    const int64_t now = ReplayWorld::Get().CurrentFrame();
    for (const Entry& entry : m_entries) {
        // Signed 64-bit, so an entry behind the playback gives a negative distance and not a huge
        // unsigned one.
        const int64_t ahead = int64_t(entry.frame) - now;
        if (entry.kind == kind && ahead > 0 && ahead <= int64_t(window)) return &entry;
    }
    return nullptr;
}

bool ReplayEventLog::EventNow(int32_t kind) const {
    const uint32_t now = ReplayWorld::Get().CurrentFrame();
    // Needs the exact frame; an event one frame away does not count.
    for (const Entry& entry : m_entries)
        if (entry.kind == kind && entry.frame == now) return true;
    return false;
}

bool ReplayEventLog::NextGameStateIs(int32_t stateId) const {
    // Looks at the next state change alone: if that one leads to another state, the answer is
    // false even when stateId follows later.
    const Entry* next = NextEvent(kGameState, kLookAhead);
    return next != nullptr && next->side == stateId;
}

void ReplayEventLog::Prune() {
    // Signed, so that in the first kKept frames the limit is below zero and nothing is dropped.
    // The loop stops at the first entry that is recent enough.
    const int64_t oldest = int64_t(ReplayWorld::Get().CurrentFrame()) - int64_t(kKept);
    while (!m_entries.empty() && int64_t(m_entries.front().frame) < oldest) m_entries.pop_front();
}
