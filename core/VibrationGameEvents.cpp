/*
 * Translates match events into vibration patterns and starts them on the pads concerned. Each
 * handler filters its event, picks a pattern from a table or by kind, and finds the pad by player
 * lookup, from the event itself or by side. Event patterns then pass through PlayOn, which drops
 * pads out of range or with vibration off. The two static functions serve direct requests instead
 * and bypass that check. Connect must be matched by Disconnect on the same manager before the
 * object goes away.
 */
#include "core/VibrationGameEvents.h"

#include "ai/ballplay/BallPlayEvents.h"
#include "ai/framework/AiInterface.h"
#include "ai/framework/MatchEvents.h"
#include "ai/teamplay/TackleEvent.h"
#include "core/Controller.h"
#include "core/EventManager.h"
#include "data/MatchData.h"  // the side codes only
#include "sound/SoundEvent.h"

namespace {

// Without the match data every controller is "not playing" (side code 1).
int NotPlaying(int) { return 1; }

using P = VibrationPatternId;

// Kick kinds 0..26: light, firm or a pattern of their own; None plays nothing.
enum KickClass : uint8_t { Light, Firm, Own, None };
struct KickEntry {
    KickClass cls;
    P pattern;  // for Own
};
// Indexed directly by kick kind. P::Count is a filler in the Light, Firm and None rows;
// OnBallKicked reads the pattern for Own rows alone.
constexpr KickEntry kKicks[27] = {
    /* 0 */ {Firm, P::Count},   /* 1 */ {Light, P::Count},  /* 2 */ {Firm, P::Count},
    /* 3 */ {None, P::Count},   /* 4 */ {Firm, P::Count},   /* 5 */ {Firm, P::Count},
    /* 6 */ {Light, P::Count},  /* 7 */ {Firm, P::Count},   /* 8 */ {Own, P::Kick8},
    /* 9 */ {Firm, P::Count},   /* 10 */ {Firm, P::Count},  /* 11 */ {Own, P::Kick11},
    /* 12 */ {Own, P::Kick12},  /* 13 */ {Own, P::Kick13},  /* 14 */ {None, P::Count},
    /* 15 */ {Light, P::Count}, /* 16 */ {Light, P::Count}, /* 17 */ {Own, P::Kick17},
    /* 18 */ {Own, P::Kick17},  /* 19 */ {Own, P::Kick17},  /* 20 */ {Firm, P::Count},
    /* 21 */ {Light, P::Count}, /* 22 */ {Light, P::Count}, /* 23 */ {Light, P::Count},
    /* 24 */ {Own, P::Kick17},  /* 25 */ {Own, P::Kick17},  /* 26 */ {Light, P::Count},
};

// Tackle pairs, first party then second, by outcome 1..4.
struct TacklePair {
    P first, second;
};
constexpr TacklePair kPairA = {P::TackleAFirst, P::TackleASecond}, kPairB = {P::TackleBFirst, P::TackleBSecond},
                     kPairC = {P::TackleCFirst, P::TackleCSecond}, kPairD = {P::TackleDFirst, P::TackleDSecond},
                     kPairE = {P::TackleEFirst, P::TackleESecond}, kPairF = {P::TackleFFirst, P::TackleFSecond},
                     kPairG = {P::TackleGFirst, P::TackleGSecond}, kPairH = {P::TackleHFirst, P::TackleHSecond};
// Indexed by outcome minus 1, so outcome 3 picks kPairB here and kPairA in the table below.
constexpr TacklePair kStandingTackles[4] = {kPairD, kPairF, kPairB, kPairH};  // kinds 0 and 1
constexpr TacklePair kKind2Tackles[4] = {kPairC, kPairE, kPairA, kPairG};

}  // namespace

// With NotPlaying every side lookup gives 1, which matches neither home (0) nor away (2). Shots
// then play nothing, while events that name a player or pad still work.
GameEventVibration::GameEventVibration() : GameEventVibration(&Ai::Interface::GetControllingPad, &NotPlaying) {}

GameEventVibration::GameEventVibration(PadLookup pad, SideLookup side) : m_padOf(pad), m_sideOf(side) {}

void GameEventVibration::Connect(EventManager& events) {
    events.Connect(this, &GameEventVibration::OnBallControl);
    events.Connect(this, &GameEventVibration::OnBallKicked);
    events.Connect(this, &GameEventVibration::OnTackle);
    events.Connect(this, &GameEventVibration::OnSquadChange);
    events.Connect(this, &GameEventVibration::OnPlayerStrike);
    events.Connect(this, &GameEventVibration::OnShot);
    events.Connect(this, &GameEventVibration::OnSoundEvent);
}

void GameEventVibration::Disconnect(EventManager& events) {
    events.Disconnect(this, &GameEventVibration::OnBallControl);
    events.Disconnect(this, &GameEventVibration::OnBallKicked);
    events.Disconnect(this, &GameEventVibration::OnTackle);
    events.Disconnect(this, &GameEventVibration::OnSquadChange);
    events.Disconnect(this, &GameEventVibration::OnPlayerStrike);
    events.Disconnect(this, &GameEventVibration::OnShot);
    events.Disconnect(this, &GameEventVibration::OnSoundEvent);
}

// Vibration is enabled first, which restarts the motor set-up. If it was already on, the set-up is
// left alone but the confirm pattern plays again.
void GameEventVibration::SetPadVibrationState(int controller, bool on) {
    SetPadVibrationEnabled(controller, on);
    if (on) PlayVibrationPattern(controller, P::Confirm);
}

// Does not ask whether vibration is enabled: on a disabled pad the pattern runs through its record
// but no motor values are sent.
void GameEventVibration::PlayPattern(int controller) {
    Controller* c = GetController(controller);
    if (c == nullptr || controller < 0 || c->Device() == nullptr) return;
    PlayVibrationPattern(controller, P::Direct);
}

// Lookup results and event pads arrive here unfiltered, so a number outside 0..7 simply plays
// nothing.
void GameEventVibration::PlayOn(int pad, VibrationPatternId id) {
    if (pad < 0 || pad >= kVibrationRecords || !IsPadVibrationEnabled(pad)) return;
    PlayVibrationPattern(pad, id);
}

// The sides are asked anew on each call, and all pads on the side play, not just the first.
void GameEventVibration::PlayOnSide(int sideCode, VibrationPatternId id) {
    for (int pad = 0; pad < kVibrationRecords; ++pad) {
        if (m_sideOf(pad) == sideCode) PlayOn(pad, id);
    }
}

void GameEventVibration::OnBallControl(const BallControlEvent& e) {
    if (e.controlType >= 0 && e.controlType <= 3) PlayOn(m_padOf(e.playerId, e.team), P::Control);
}

void GameEventVibration::OnBallKicked(const BallKickedEvent& e) {
    if (e.kickKind < 0 || e.kickKind > 26) return;
    const KickEntry& k = kKicks[e.kickKind];
    // A speed of 14.9 gives step 0, 15.0 gives 1 and 27.0 gives 2.
    int step = e.ballSpeed < 15.0f ? 0 : e.ballSpeed < 27.0f ? 1 : 2;
    P id;
    switch (k.cls) {
    case Light:
        // Relies on the three strengths being consecutive in VibrationPatternId, here and for
        // Firm. Kick kind 1 at speed 20 is Light with step 1, hence KickLight2.
        id = static_cast<P>(static_cast<int>(P::KickLight1) + step);
        break;
    case Firm:
        id = static_cast<P>(static_cast<int>(P::KickFirm1) + step);
        break;
    case Own:
        id = k.pattern;
        break;
    default:
        return;
    }
    PlayOn(m_padOf(e.playerId, e.team), id);
}

// The event carries the pads itself, so no lookup is made. Kind 2 with outcome 3 takes
// kKind2Tackles[2], pair A: TackleAFirst on pad and TackleASecond on secondPad.
void GameEventVibration::OnTackle(const TackleEvent& e) {
    if (e.outcome < 1 || e.outcome > 4) return;
    const TacklePair* table;
    if (e.kind == 0 || e.kind == 1) {
        table = kStandingTackles;
    } else if (e.kind == 2) {
        table = kKind2Tackles;
    } else {
        return;
    }
    const TacklePair& pair = table[e.outcome - 1];
    // The two parties are independent: if one has no valid pad, the other still gets its pattern.
    PlayOn(e.pad, pair.first);
    PlayOn(e.secondPad, pair.second);
}

void GameEventVibration::OnSquadChange(const SquadChangeEvent& e) {
    if (e.flag != 0) PlayOn(m_padOf(e.playerId, e.side), P::HurtPlayer);
}

void GameEventVibration::OnPlayerStrike(const PlayerStrikeEvent& e) {
    // Kind 4 has a pattern of its own, 5 and 6 share one, and other kinds are ignored.
    if (e.strikeKind == 4) {
        PlayOn(m_padOf(e.strikerId, e.strikerSide), P::Strike4);
    } else if (e.strikeKind == 5 || e.strikeKind == 6) {
        PlayOn(m_padOf(e.strikerId, e.strikerSide), P::Strike5);
    }
}

void GameEventVibration::OnShot(const ShotEvent& e) {
    // The event's side is 0 home or 1 away (its low byte); the match data's
    // codes are 0 home and 2 away.
    int side = static_cast<uint8_t>(e.side);
    // Any non-zero low byte counts as away.
    int own = side == 0 ? MatchData::kSideHome : MatchData::kSideAway;
    int other = side == 0 ? MatchData::kSideAway : MatchData::kSideHome;
    // Outcome 1 is felt by the opposing side: with side 1 it plays on the home pads. Outcomes 2, 8
    // and 9 are felt by the event's own side, and the rest play nothing.
    if (e.outcome == 1) {
        PlayOnSide(other, P::Match);
    } else if (e.outcome == 2 || e.outcome == 8 || e.outcome == 9) {
        PlayOnSide(own, P::Match);
    }
}

void GameEventVibration::OnSoundEvent(const Sound::Event& e) {
    // Ends the patterns on all pads, including those not started by this class.
    if (e.code == 1) StopAllPatterns();
}
