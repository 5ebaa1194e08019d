#pragma once
// Match events raised by the AI's teams, players and referee.
#include <cstdint>

// A player hurt in a challenge (flag 1) or swapped by the team manager (flag 0).
struct SquadChangeEvent {
    int16_t playerId;
    int32_t side;
    uint8_t flag;
};

// A player strikes a ball that another action played to him.
struct PlayerStrikeEvent {
    int16_t previousPlayerId;
    int32_t previousSide;
    int32_t previousKind;  // 0..8: how the ball came to the striker
    int32_t strikeKind;    // 1 control; 3..6 ball collisions; 0 anything else
    int32_t ballSpeed;     // metres per second, truncated
    int16_t strikerId;
    int32_t strikerSide;
};

// A phase of the match: 0 the start-of-match presentation ends; 1, 3, 5, 7
// a half or an extra-time period is over; 2, 4, 6 one begins; 8 the
// shoot-out begins, 9 it is over; 10 and 11 the start-of-period presentation
// begins and ends; 12 the period's playing time has run out; 14 the match is
// over.
struct MatchPhaseEvent {
    int32_t kind;
};

// A kick-off is being set up: every kick-off and every kick of a penalty
// shoot-out. It carries nothing.
struct KickOffEvent {};

// What the referee decided. Cause: 0 ball out of play, 1 offside, 2 foul
// after a dive that fooled the referee, 3 dive, 4 tackle foul, 5 deliberate
// foul, 6 ball-touch offence, 7 goal, 8 goalkeeper-distribution offence.
// Outcome: 0 no foul, 1 play on, 2 free kick or penalty without a card,
// 3 booking, 4 sent off for a second booking, 5 sent off, 6 corner,
// 7 throw-in, 8 goal kick, 9 match abandoned, 10 goal. Flag: for fouls 1 in
// the offending team's own penalty area (a penalty); for a goal 1 from a
// penalty or in the shoot-out.
struct RefereeIncidentEvent {
    int16_t mainPlayer;  // database id: offender, scorer, offside player or last toucher
    int32_t side;        // that player's side; for a goal the scoring side
    int32_t cause;
    int32_t outcome;
    int32_t flag;
    int16_t secondPlayer;  // the victim, 0 when none
};

// A player made a special move (kind 0 shimmy, 1 spin feint, 3 step-over,
// 4 knock-ahead); the stumble flag is set when a spin feint ends in a
// stumble.
struct SpecialMoveEvent {
    int32_t reserved;
    int16_t playerId;
    int32_t side;
    int32_t kind;
    uint8_t stumble;
};

// Substitutions were carried out; the match manager's slots say which.
struct SubstitutionEvent {
    int32_t side;
};

// The game moved from one state to another (class ids; 0 before the first).
struct GameStateChangedEvent {
    int32_t previousId;
    int32_t newId;
};

// A team's power bar started (kind 2) or stopped (kind 3); the side of the
// player who started it. Each of a team's two bars has its own event type.
struct PowerBarEvent {
    int32_t kind;
    int32_t side;
};
struct SecondPowerBarEvent {
    int32_t kind;
    int32_t side;
};
