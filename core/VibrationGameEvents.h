#pragma once
// GameEventVibration: turns match events into vibration patterns on the pads
// of the human players concerned. A pattern only starts on a pad whose
// vibration is enabled.
#include <cstdint>

#include "core/Vibration.h"

class EventManager;
struct BallControlEvent;
struct BallKickedEvent;
struct TackleEvent;
struct SquadChangeEvent;
struct PlayerStrikeEvent;
struct ShotEvent;
namespace Sound {
struct Event;
}

class GameEventVibration {
public:
    // Where the pads of players and the sides of controllers come from. The
    // game gives the AI's facade and the match data (start-up); without a
    // side lookup every controller counts as not playing.
    using PadLookup = int (*)(int16_t playerId, int team);
    using SideLookup = int (*)(int controller);

    GameEventVibration();
    GameEventVibration(PadLookup pad, SideLookup side);

    // Connects the handlers, in this order: ball control, ball kicked, tackle,
    // squad change, player strike, shot, sound.
    void Connect(EventManager& events);
    void Disconnect(EventManager& events);

    // Switches a controller's vibration; switching on plays the confirm pattern.
    static void SetPadVibrationState(int controller, bool on);
    // Plays the direct pattern on a controller fed by a pad.
    static void PlayPattern(int controller);

    void OnBallControl(const BallControlEvent& e);
    void OnBallKicked(const BallKickedEvent& e);
    void OnTackle(const TackleEvent& e);
    void OnSquadChange(const SquadChangeEvent& e);
    void OnPlayerStrike(const PlayerStrikeEvent& e);
    void OnShot(const ShotEvent& e);
    void OnSoundEvent(const Sound::Event& e);

private:
    // Starts a pattern on pad 0..7 when its vibration is enabled.
    static void PlayOn(int pad, VibrationPatternId id);
    void PlayOnSide(int sideCode, VibrationPatternId id);

    PadLookup m_padOf;
    SideLookup m_sideOf;
};
