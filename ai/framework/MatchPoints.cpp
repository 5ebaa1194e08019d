/*
 * Turns match events into player and side statistics held by the management services and, for
 * match type 4, into weighted counters that yield a single score for side 1. The constructor
 * connects the handlers to the event manager, and each handler maps the event's outcome, kind or
 * cause to a statistic and, where counters exist, to a row and a pitch zone. The per-frame update
 * adds possession and territory during normal play. Strikes, kicks and tackles share one recorded
 * player with his starting position, from which the length of a run is measured. The score is
 * computed on request from the counters and the stored statistics.
 */
#include "ai/framework/MatchPoints.h"

#include <cmath>

#include "ai/ballplay/BallPlayEvents.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/Character.h"
#include "ai/framework/Player.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/MatchEvents.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/TackleEvent.h"
#include "core/EventManager.h"
#include "data/MatchData.h"
#include "sound/SoundInterface.h"

namespace Ai {

namespace {

// The statistics by stat type (the packed record's fields).
enum : int32_t {
    // These numbers are passed straight to the statistics calls as the field to read or write, so
    // they cannot be renumbered here alone. Type 0 has no name in the list, but OnSubstitution
    // writes a minute to it.
    kGoals = 1, kAssists = 2, kSecondBookingOffs = 3, kSendingOffs = 4, kCautions = 5, kShotsOnTarget = 6,
    kShotsOffTarget = 7, kPassesCompleted = 8, kPassesLost = 9, kCrossesCompleted = 10, kCrossesLost = 11,
    kRunsEndedByKick = 12, kRunsEndedByTackle = 13, kTacklesWon = 14, kTacklesLost = 15, kFouls = 16,
    kOffsides = 17, kInjury = 18, kGoalsConceded = 19, kSaves = 20, kKeeperPassesCompleted = 22,
    kKeeperPassesLost = 23,
};
// The caution count stops here: 126 becomes 127, and further cautions leave it at 127.
constexpr int32_t kMaxCautions = 127;
// A run must be longer than this to count; a distance of exactly 4.0 does not.
constexpr float kRunLength = 4.0f;

ManagementServices& Admin() { return GameServices::Management(); }

// Adds 1 within the field's width; a player without a record is not
// counted.
void Bump(int32_t side, int16_t id, int32_t type) {
    // A negative value stands for "no record", so nothing is written back for such a player.
    const int32_t value = Admin().GetPlayerStat(side, id, type);
    if (value < 0) return;
    Admin().SetPlayerStat(side, id, type, value + 1);
}

// Any value but 1 gives 1, so -1 also answers 1; callers should pass a real side.
int32_t OtherSide(int32_t side) { return side == 1 ? 0 : 1; }

// Answers null without a game or for a side other than 0 and 1, so callers have to test the
// result.
Team* TeamOfSide(int32_t side) {
    Game* game = Game::m_pInstance;
    return game && (side == 0 || side == 1) ? game->GetTeam(side) : nullptr;
}

// The keeper of a team is the first player in its list.
int16_t KeeperId(int32_t side) {
    // Gives -1 when the team or its first player is missing.
    const Team* team = TeamOfSide(side);
    const Player* keeper = team ? team->GetPlayer(0) : nullptr;
    return keeper ? keeper->GetPlayerId() : int16_t(-1);
}

// The match minute: a substitution or a sending-off in the second half or
// extra time counts the minutes actually played.
int32_t ShownMinute() { return Clock::m_pInstance ? Clock::m_pInstance->GetMinutes() : 0; }

}  // namespace

// --- Score counters ------------------------------------------------------------

const int32_t MatchScoreCounters::kWeights[kRows][kZones] = {
    {2, 3, 6, 6, 4},          {1, 2, 4, 7, 9},         {1, 3, 4, 7, 8},      {1, 3, 4, 6, 8},
    {1, 4, 5, 8, 9},          {1, 3, 4, 6, 8},         {1, 3, 4, 8, 9},      {8, 5, 5, 4, 3},
    {10, 6, 6, 4, 3},         {10, 5, 6, 4, 2},        {-2, -2, -2, -2, -2}, {-7, -5, -3, -3, -2},
    {-7, -5, -5, -3, -3},     {9, 8, 5, 4, 6},         {-12, -10, -10, -7, -7},
    {-20, -18, -18, -12, -12}, {-6, -3, -3, -1, -3},   {5, 7, 8, 9, 12},
};

void MatchScoreCounters::Clear() {
    for (uint16_t& counter : m_counters) counter = 0;
}

// Seen along x with team 1's end normalised: 0 is the central strip at the negative end, 1 the
// flanks of the negative half, 3 the flanks of the positive half, 4 the central strip at the
// positive end and 2 the rest. With the default limits a ball at x 30, z 2 is in zone 4 for pitch
// end 0; for pitch end 1 its x becomes -30 and the zone is 0.
int32_t MatchScoreCounters::GetZone(const Vector3& ball, int32_t team1PitchEnd) {
    const float x = team1PitchEnd != 0 ? -ball.x : ball.x;
    // These limits serve only when there is no pitch. Otherwise the depth is 0.6 of the goal
    // area's front line distance from the centre, and the half width is that of the goal area.
    float X = 27.84111f, Z = 9.3301f;
    if (const Pitch* pitch = Pitch::m_pInstance) {
        X = 0.6f * std::fabs(pitch->GetGoalArea(1).GetFrontLineX());
        Z = 0.5f * std::fabs(pitch->GetGoalArea(1).GetWidth());
    }
    const float z = std::fabs(ball.z);
    // The comparisons are strict, so a ball exactly on a limit, or out wide with x exactly 0,
    // falls through to zone 2.
    if (x < -X && z < Z) return 0;
    if (x < 0.0f && z > Z) return 1;
    if (x > 0.0f && z > Z) return 3;
    if (x > X && z < Z) return 4;
    return 2;
}

// Although const, this has an outside effect: each call feeds the terms to the sound interface
// again, in the order they are added. Reordering the sums leaves the total alone but changes that
// sequence.
int32_t MatchScoreCounters::ComputeScore() const {
    ManagementServices& admin = Admin();
    int32_t total = 0;
    // Terms with a zero count add nothing and are not handed on to the sound interface.
    auto term = [&](int32_t weight, int32_t count) {
        total += weight * count;
        if (count) Sound::Interface::AddToCodeOnIop(weight, count);
    };
    // Weights by scalar index. Indices 8 and 10 weigh 0 and are skipped, so counting there never
    // moves the score. Two goals counted in scalar 3 give 2 * 25 = 50.
    static const int32_t kScalarWeights[kScalars] = {30, 20, 25, 25, 30, 35, 30, 20, 0, 8, 0, 8};
    for (int32_t i = 0; i < kScalars; ++i)
        if (kScalarWeights[i]) term(kScalarWeights[i], m_counters[i]);
    // Side 1's attacking figures mostly add points, while each goal of side 0 takes 30 away.
    term(6, admin.GetTeamStatTotal(1, kShotsOnTarget));
    term(8, admin.GetTeamStatTotal(1, kCrossesCompleted));
    term(12, admin.GetTeamStatTotal(1, kOffsides));
    term(-4, admin.GetTeamStatTotal(0, kOffsides));
    term(-30, admin.GetGoals(0));
    // A corner counts against the side that put the ball out: side 0's
    // counter holds side 1's corners.
    term(6, admin.GetCornerCount(0));
    term(-6, admin.GetCornerCount(1));
    for (int32_t row = 0; row < kRows; ++row) {
        // Rows 14 and 15, the bookings and sendings-off, are left to the loop below because an
        // empty row earns points there.
        if (row == 14 || row == 15) continue;
        for (int32_t zone = 0; zone < kZones; ++zone)
            term(kWeights[row][zone], m_counters[kScalars + kZones * row + zone]);
    }
    // No booking and no sending-off earn a bonus each.
    for (int32_t row : {14, 15}) {
        // The weights of both rows are all negative and the counters unsigned, so the sum is 0
        // only when nothing was counted. A clean row 14 gives +8, while a single booking in zone 2
        // gives -10 instead.
        int32_t sum = 0;
        for (int32_t zone = 0; zone < kZones; ++zone)
            sum += kWeights[row][zone] * m_counters[kScalars + kZones * row + zone];
        if (sum == 0) {
            term(row == 14 ? 8 : 5, 1);
        } else {
            for (int32_t zone = 0; zone < kZones; ++zone)
                term(kWeights[row][zone], m_counters[kScalars + kZones * row + zone]);
        }
    }
    // A pair of zeros goes out between the last term and the possession figure; term() never sends
    // such a pair, since it drops zero counts.
    Sound::Interface::AddToCodeOnIop(0, 0);
    const float framesPerSecond = 1.0f / GameServices::Program().GetSecondsPerFrame();
    // Possession is in quarter seconds, rounded down: at 50 frames a second, 3020 frames are 60.4
    // seconds, times 4 is 241.6, giving 241.
    const int32_t possession = int32_t(std::trunc(float(admin.GetPossessionFrames(1)) / framesPerSecond * 4.0f));
    Sound::Interface::AddToCodeOnIop(possession, 1);
    // A total of 12 with possession 241 gives 1441. A total of -5 gives -500 + 241 = -259, which
    // is raised to 0.
    const int32_t result = total * 100 + possession;
    return result < 0 ? 0 : result;
}

// --- Match points --------------------------------------------------------------

MatchPoints* MatchPoints::m_pInstance = nullptr;

// An instance left from before is destroyed first, which disconnects its handlers; otherwise two
// objects would count the same events.
void MatchPoints::Create() {
    Destroy();
    m_pInstance = new MatchPoints;
}

void MatchPoints::Destroy() {
    delete m_pInstance;
    m_pInstance = nullptr;
}

MatchPoints::MatchPoints() {
    // Reset tests the counter pointer, so it has to be null before this body runs.
    Reset();
    // For other match types the pointer stays null, and the code that counts or scores tests it
    // before use.
    if (gMatchData.matchType == 4) {
        m_pScoreCounters = new MatchScoreCounters;
        m_pScoreCounters->Clear();
    }
    EventManager& events = EventManager::ms_instance;
    events.Connect(this, &MatchPoints::OnTackle);
    events.Connect(this, &MatchPoints::OnBallKicked);
    events.Connect(this, &MatchPoints::OnRefereeIncident);
    events.Connect(this, &MatchPoints::OnPlayerStrike);
    events.Connect(this, &MatchPoints::OnShot);
    events.Connect(this, &MatchPoints::OnSpecialMove);
    events.Connect(this, &MatchPoints::OnSubstitution);
    events.Connect(this, &MatchPoints::OnMatchPhase);
}

MatchPoints::~MatchPoints() {
    // The handlers are disconnected before the counters are deleted, so no event can reach a
    // half-destroyed object. A handler added to the constructor needs its counterpart here.
    EventManager& events = EventManager::ms_instance;
    events.Disconnect(this, &MatchPoints::OnTackle);
    events.Disconnect(this, &MatchPoints::OnBallKicked);
    events.Disconnect(this, &MatchPoints::OnRefereeIncident);
    events.Disconnect(this, &MatchPoints::OnPlayerStrike);
    events.Disconnect(this, &MatchPoints::OnShot);
    events.Disconnect(this, &MatchPoints::OnSpecialMove);
    events.Disconnect(this, &MatchPoints::OnSubstitution);
    events.Disconnect(this, &MatchPoints::OnMatchPhase);
    delete m_pScoreCounters;
}

void MatchPoints::Reset() {
    if (m_pScoreCounters) m_pScoreCounters->Clear();
    for (auto& side : m_tackleCounters)
        for (uint16_t& counter : side) counter = 0;
    m_pRecordedPlayer = nullptr;
    // -1 means no special move has been seen yet; SpecialMoveRow ignores it.
    m_lastSpecialMove = -1;
}

void MatchPoints::Update() {
    ++m_updates;
    Game* game = Game::m_pInstance;
    // Outside normal play neither possession nor territory grows, so cut-scenes and other states
    // do not distort the shares.
    if (!game || game->GetStateId() != CLASS_GSNORMALPLAY) return;
    const int32_t side = game->GetLastControllingSide();
    // When neither side has controlled the ball no possession is added, though territory is still
    // counted below.
    if (side == 0 || side == 1) Admin().AddPossessionFrame(side);
    // Territory: the third of the ball, seen from the home side's end (its
    // attacking third is the home side's share).
    if (const Pitch* pitch = Pitch::m_pInstance) {
        const Team* home = game->GetTeam(0);
        const BallVec p = game->GetBall().GetPhysics().GetPosition();
        // Passing the home team's pitch end keeps the shares with the right side after the teams
        // change ends.
        const int32_t third = pitch->GetThird(Vector3(p.x, p.y, p.z, 1.0f), home ? home->GetPitchEnd() : 0);
        Admin().AddTerritoryFrame(third == 2 ? 0 : third == 0 ? 1 : 2);
    }
}

int32_t MatchPoints::GetPoints() const { return m_pScoreCounters ? m_pScoreCounters->ComputeScore() : 0; }

// Without a game the answer is the middle zone, 2. Without team 1 its pitch end is taken as 1,
// which mirrors x.
int32_t MatchPoints::CurrentZone() const {
    Game* game = Game::m_pInstance;
    if (!game) return 2;
    const BallVec p = game->GetBall().GetPhysics().GetPosition();
    const Team* team1 = game->GetTeam(1);
    return MatchScoreCounters::GetZone(Vector3(p.x, p.y, p.z, 1.0f), team1 ? team1->GetPitchEnd() : 1);
}

void MatchPoints::Record(Character* player) {
    // A null player leaves the present record standing, and recording the same player again keeps
    // his first position. If he is recorded at x 0, again at x 3 and kicks at x 5, the run is 5
    // long and counts; restarting at x 3 would make it 2.
    if (!player || player == m_pRecordedPlayer) return;
    m_pRecordedPlayer = player;
    m_recordedPosition = player->GetPosition();
}

void MatchPoints::SpecialMoveRow(int32_t kind, int32_t zone) {
    // Special move kinds 0 to 4 map to rows 5, 2, 4, 6 and 3; other kinds count nothing.
    static const int32_t kRowOfKind[5] = {5, 2, 4, 6, 3};
    if (m_pScoreCounters && kind >= 0 && kind < 5) m_pScoreCounters->Count(kRowOfKind[kind], zone);
}

// Settles the strike before this one: its player is credited with a completed or lost ball
// according to previousKind. It then picks the player whose run is to be measured, which
// OnBallKicked or OnTackle ends.
void MatchPoints::OnPlayerStrike(const PlayerStrikeEvent& e) {
    Game* game = Game::m_pInstance;
    bool keeperPass = false;
    if (game) {
        const Ball& ball = game->GetBall();
        // The first ball user whose action is a pass decides whether it was a keeper's pass; users
        // with other actions are passed over.
        for (int32_t i = 0; i < ball.GetBallUserCount(); ++i) {
            const PlayerAction* use = ball.GetBallUser(i);
            if (!use || !use->IsA(CLASS_PAPASS)) continue;
            keeperPass = use->IsA(CLASS_PAKEEPERGROUNDPASS) || use->IsA(CLASS_PAKEEPERAIRPASS);
            break;
        }
    }
    const int32_t zone = CurrentZone();
    const int32_t side = e.previousSide;
    Character* lastHolder = game ? game->GetBall().GetLastHolder() : nullptr;
    Character* toRecord = nullptr;
    // Looks for the striker in the previous striker's team. If he is not found the result is null,
    // and Record then changes nothing.
    auto striker = [&]() -> Character* {
        const Team* team = TeamOfSide(side);
        return team ? team->FindPlayerById(e.strikerId, 0) : nullptr;
    };
    switch (e.previousKind) {
        case 0:
        case 2:
            Bump(side, e.previousPlayerId, kPassesCompleted);
            // Kind 0 counts in row 1 and kind 2 in row 0, for side 1 only.
            if (m_pScoreCounters && side == 1) m_pScoreCounters->Count(e.previousKind == 0 ? 1 : 0, zone);
            if (keeperPass) Bump(side, e.previousPlayerId, kKeeperPassesCompleted);
            toRecord = striker();
            break;
        case 1:
        case 3:
            Bump(side, e.previousPlayerId, kPassesLost);
            if (m_pScoreCounters) {
                if (side == 1) {
                    // A ball lost by side 1 costs points through row 16, whose weights are
                    // negative. One lost by the other side earns row 13 when the new strike is of
                    // kind 1, for instance 9 points in zone 0.
                    m_pScoreCounters->Count(16, zone);
                } else if (e.strikeKind == 1) {
                    m_pScoreCounters->Count(13, zone);
                    toRecord = lastHolder;
                }
            }
            if (keeperPass) Bump(side, e.previousPlayerId, kKeeperPassesLost);
            break;
        case 4:
            Bump(side, e.previousPlayerId, kCrossesCompleted);
            toRecord = striker();
            break;
        case 5:
            Bump(side, e.previousPlayerId, kCrossesLost);
            if (m_pScoreCounters) {
                if (side == 1) {
                    m_pScoreCounters->Count(16, zone);
                } else if (e.strikeKind == 1) {
                    m_pScoreCounters->Count(13, zone);
                    toRecord = lastHolder;
                }
            }
            break;
        case 6:
            // Uses the kind OnSpecialMove stored last.
            if (m_pScoreCounters && side == 1) SpecialMoveRow(m_lastSpecialMove, zone);
            toRecord = lastHolder;
            break;
        default:
            toRecord = lastHolder;
            break;
    }
    Record(toRecord);
}

void MatchPoints::OnBallKicked(const BallKickedEvent& e) {
    (void)e;
    // The run is the straight line between its start and end, not the path taken: 3 along x and 3
    // along z make about 4.24, just enough to count.
    if (m_pRecordedPlayer) {
        const Vector3 p = m_pRecordedPlayer->GetPosition();
        const float dx = p.x - m_recordedPosition.x, dy = p.y - m_recordedPosition.y, dz = p.z - m_recordedPosition.z;
        if (std::sqrt(dx * dx + dy * dy + dz * dz) > kRunLength)
            Bump(m_pRecordedPlayer->GetTeamIndex(), m_pRecordedPlayer->GetPlayerId(), kRunsEndedByKick);
    }
    // Cleared even when the run was too short, so the next one starts from a fresh position.
    m_pRecordedPlayer = nullptr;
}

// Without this, a player moved about by a cut-scene could be credited with a run he never made in
// play.
void MatchPoints::OnCutscene() { m_pRecordedPlayer = nullptr; }

// The recorded player is dereferenced by later kicks and tackles, so this has to be called before
// a player object goes away.
void MatchPoints::ForgetPlayer(const Player* player) {
    if (player && static_cast<const Character*>(player) == m_pRecordedPlayer) m_pRecordedPlayer = nullptr;
}

void MatchPoints::OnTackle(const TackleEvent& e) {
    const int32_t zone = CurrentZone();
    // Outcome 2 is a tackle won; every other outcome is counted as lost at the end.
    if (e.outcome == 2) {
        Bump(e.side, e.playerId, kTacklesWon);
        if (m_pScoreCounters) {
            if (e.side == 1) {
                // Kinds 1, 2 and 3 count in rows 8, 9 and 7. A tackle won by side 0 goes to row 11
                // instead, where the weights are negative for side 1.
                if (e.kind >= 1 && e.kind <= 3) m_pScoreCounters->Count(e.kind == 1 ? 8 : e.kind == 2 ? 9 : 7, zone);
            } else if (e.side == 0) {
                m_pScoreCounters->Count(11, zone);
            }
        }
        if (m_pRecordedPlayer) {
            const Team* victims = TeamOfSide(OtherSide(e.side));
            const Player* victim = victims ? victims->FindPlayerById(e.victimId, 0) : nullptr;
            // The run is credited only if the tackled player is the recorded one, but a won tackle
            // drops the record in either case. A lost tackle leaves it running.
            if (victim && static_cast<const Character*>(victim) == m_pRecordedPlayer) {
                const Vector3 p = victim->GetPosition();
                const float dx = p.x - m_recordedPosition.x, dy = p.y - m_recordedPosition.y,
                            dz = p.z - m_recordedPosition.z;
                if (std::sqrt(dx * dx + dy * dy + dz * dz) > kRunLength)
                    Bump(victim->GetTeamIndex(), victim->GetPlayerId(), kRunsEndedByTackle);
            }
            m_pRecordedPlayer = nullptr;
        }
        return;
    }
    // Row 10 weighs -2 in each zone, so a lost tackle costs side 1 the same anywhere.
    if (m_pScoreCounters && e.side == 1) m_pScoreCounters->Count(10, zone);
    Bump(e.side, e.playerId, kTacklesLost);
}

// Adds up the players now in the team's list; negative values, meaning no record, are left out so
// they do not lower the sum.
int32_t MatchPoints::GetTacklesWon(int32_t side) const {
    const Team* team = TeamOfSide(side);
    if (!team) return 0;
    int32_t won = 0;
    for (int32_t i = 0; i < team->GetPlayerCount(); ++i)
        if (const Player* player = team->GetPlayer(i)) {
            const int32_t value = Admin().GetPlayerStat(side, player->GetPlayerId(), kTacklesWon);
            if (value > 0) won += value;
        }
    return won;
}

// Outcome and cause are handled one after the other, so one incident can count twice: cause 4 with
// outcome 3 adds a caution and a foul, and for side 1 also counts in rows 14 and 12.
void MatchPoints::OnRefereeIncident(const RefereeIncidentEvent& e) {
    const int32_t zone = CurrentZone();
    // Cause 7, or a player without a record, keeps the player's own caution, foul, offside and
    // sending-off figures untouched; the side's counters still move.
    const bool record = e.cause != 7 && Admin().GetPlayerStat(e.side, e.mainPlayer, kCautions) >= 0;
    auto caution = [&]() {
        if (!record) return;
        const int32_t cautions = Admin().GetPlayerStat(e.side, e.mainPlayer, kCautions);
        if (cautions < kMaxCautions) Admin().SetPlayerStat(e.side, e.mainPlayer, kCautions, cautions + 1);
    };
    bool sendingOff = false;
    switch (e.outcome) {
        case 3:
            caution();
            if (m_pScoreCounters && e.side == 1) m_pScoreCounters->Count(14, zone);
            break;
        case 4:
            caution();
            // A second booking also adds a caution but not a kSendingOffs, which belongs to
            // outcomes 5 and 9.
            if (record) Bump(e.side, e.mainPlayer, kSecondBookingOffs);
            sendingOff = true;
            break;
        case 5:
        case 9:
            if (record) Bump(e.side, e.mainPlayer, kSendingOffs);
            sendingOff = true;
            break;
        case 6: Admin().AddCorner(e.side); break;
        default: break;
    }
    if (sendingOff) {
        if (m_pScoreCounters && e.side == 1) m_pScoreCounters->Count(15, zone);
        // The minutes played are fixed at the moment the player leaves.
        Admin().SetMinutesPlayed(e.side, e.mainPlayer, ShownMinute());
        Admin().OnSendingOff(SendingOff{e.mainPlayer, e.side, e.outcome});
        // Pads on a side with too few players left: the controllers come
        // with the controller manager, which gives the sent-off player's pad
        // back.
    }
    switch (e.cause) {
        case 1:
            if (record) Bump(e.side, e.mainPlayer, kOffsides);
            break;
        case 2:
        case 3:
            if (record) Bump(e.side, e.mainPlayer, kFouls);
            break;
        case 4:
        case 5:
        case 8:
            // The referee also announces a challenge he judged no foul
            // (outcome 0); counted, every fair challenge that met a body was
            // a foul in the player's record and the side's figures.
            if (e.outcome == 0) break;
            if (record) Bump(e.side, e.mainPlayer, kFouls);
            if (m_pScoreCounters && e.side == 1) m_pScoreCounters->Count(12, zone);
            break;
        case 6: Admin().AddBallTouchOffence(e.side); break;
        default: break;
    }
    // Offences by side 0 earn side 1 points: a set flag counts in scalar 11, worth 8, whatever the
    // cause, while causes 1, 2, 3 and 6 without it count in row 17, worth 5 in zone 0 and 12 in
    // zone 4.
    if (m_pScoreCounters && e.side == 0) {
        const bool offence = e.cause == 1 || e.cause == 2 || e.cause == 3 || e.cause == 6;
        if (offence && e.flag == 0) m_pScoreCounters->Count(17, zone);
        if (e.flag != 0) ++m_pScoreCounters->Scalar(11);
    }
}

void MatchPoints::OnShot(const ShotEvent& e) {
    Game* game = Game::m_pInstance;
    // Shots in the penalty shoot-out leave the statistics and the counters alone.
    if (game && game->GetStateId() == CLASS_GSPENALTYSHOOTOUT) return;
    const int32_t side = e.side;
    switch (e.outcome) {
        case 1:
            // Here e.side is the side that concedes, unlike the goals below, where it is the side
            // that scores. No player is credited with the goal.
            Bump(side, KeeperId(side), kGoalsConceded);
            if (m_pScoreCounters && side != 1) ++m_pScoreCounters->Scalar(0);
            break;
        case 2:
        case 8:
        case 9: {
            Bump(side, e.playerId, kGoals);
            // A goal is also a shot on target, and the other side's keeper concedes it.
            Bump(side, e.playerId, kShotsOnTarget);
            Bump(OtherSide(side), KeeperId(OtherSide(side)), kGoalsConceded);
            if (e.flag == 0 && game) {
                const Ball& ball = game->GetBall();
                // Finds the assist. Leading touches by others are skipped up to the scoring side's
                // first; from there the first touch by a team-mate of the scorer earns it, and an
                // opponent's or empty touch ends the search. With scorer 9, the touches opponent,
                // 9, 9, 7 credit 7, while 9, opponent, 7 credit nobody.
                int32_t i = 0;
                while (i < ball.GetTouchCount() &&
                       !(ball.GetTouch(i).player && ball.GetTouch(i).player->GetTeamIndex() == side))
                    ++i;
                for (; i < ball.GetTouchCount(); ++i) {
                    const Player* toucher = ball.GetTouch(i).player;
                    if (!toucher || toucher->GetTeamIndex() != side) break;
                    if (toucher->GetPlayerId() != e.playerId) {
                        Bump(side, toucher->GetPlayerId(), kAssists);
                        break;
                    }
                }
            }
            if (m_pScoreCounters && side == 1) {
                // Kinds 1 and 2 with the flag share scalar 1, worth 20; without it only kind 2
                // counts, in scalar 2, worth 25. Kinds 3 to 8 use their own number as the index,
                // so kind 5 is worth 35.
                if (e.shotKind == 1 || e.shotKind == 2) {
                    if (e.flag)
                        ++m_pScoreCounters->Scalar(1);
                    else if (e.shotKind == 2)
                        ++m_pScoreCounters->Scalar(2);
                } else if (e.shotKind >= 3 && e.shotKind <= 8) {
                    ++m_pScoreCounters->Scalar(e.shotKind);
                }
            }
            break;
        }
        case 3:
        case 10: Bump(side, e.playerId, kShotsOffTarget); break;
        case 4:
            Bump(side, e.playerId, kShotsOnTarget);
            // The save goes to the keeper of the side facing the shot. With the flag set, a save
            // by side 1 also counts in scalar 9, worth 8.
            Bump(OtherSide(side), KeeperId(OtherSide(side)), kSaves);
            if (m_pScoreCounters && e.flag && side == 0) ++m_pScoreCounters->Scalar(9);
            break;
        default: break;
    }
}

void MatchPoints::OnSpecialMove(const SpecialMoveEvent& e) {
    // Kept for either side, since OnPlayerStrike reads it later; only side 1's moves count here.
    m_lastSpecialMove = e.kind;
    if (e.side == 1) SpecialMoveRow(e.kind, CurrentZone());
}

void MatchPoints::OnSubstitution(const SubstitutionEvent& e) {
    (void)e;
    // The recorded player may be the one going off, so his run is given up.
    m_pRecordedPlayer = nullptr;
    const int32_t minute = ShownMinute();
    for (int32_t side = 0; side < 2; ++side) {
        SubstitutionSlot slots[ManagementServices::kMaxSubstitutionSlots];
        const int32_t count = Admin().GetRequestedSubstitutions(side, slots);
        for (int32_t i = 0; i < count; ++i) {
            // A request not yet carried out has no minute to store.
            if (!slots[i].carriedOut) continue;
            Admin().SetPlayerStat(side, slots[i].playerOn, 0, minute);
            Admin().SetMinutesPlayed(side, slots[i].playerOff, minute);
        }
    }
}

void MatchPoints::OnMatchPhase(const MatchPhaseEvent& e) {
    // Only phase kind 14 brings the full-time figures up to date; other phases pass without
    // effect.
    if (e.kind == 14) Admin().UpdateFullTimeStats();
}

void MatchPoints::RecordInjury(Player* player, int32_t tackleClassId) {
    if (!player) return;
    const ClassRecord* tackle = GetClassRecord(tackleClassId);
    // The missing record is tested first because the later tests dereference it. An unknown class,
    // or a tackle of none of the three classes, gets code 2.
    const int32_t code = !tackle                                ? 2
                         : tackle->IsA(CLASS_PABLOCKTACKLE)     ? 1
                         : tackle->IsA(CLASS_PASLIDETACKLE)     ? 3
                         : tackle->IsA(CLASS_PADELIBERATEFOUL) ? 4
                                                                : 2;
    Admin().SetPlayerStat(player->GetTeamIndex(), player->GetPlayerId(), kInjury, code);
}

void MatchPoints::MarkInjuryShown(Player* player) {
    if (!player) return;
    const int32_t value = Admin().GetPlayerStat(player->GetTeamIndex(), player->GetPlayerId(), kInjury);
    if (value < 0) return;
    // Moves RecordInjury's codes 1 to 4 to 5 to 8, so a slide tackle's 3 becomes 7 and the cause
    // can still be told from the value.
    Admin().SetPlayerStat(player->GetTeamIndex(), player->GetPlayerId(), kInjury, (value & 0xF) + 4);
}

}  // namespace Ai
