#pragma once
// Pad vibration. Each pad slot has a record that plays a pattern: two sample
// lists, one per motor (a small on/off motor and a large one of strength
// 0..255), stepped once a frame with linear interpolation. A pad vibrates
// only while vibration is enabled for its controller and it is an analogue
// pad whose motors have been set up.
#include <cstdint>

constexpr int kVibrationRecords = 8;
constexpr int kVibrationSetupAttempts = 31;
// Set-up states below 0; 0 and above count the attempts so far.
constexpr int kVibrationReady = -1;
constexpr int kVibrationAbandoned = -2;

struct VibrationRecord {
    int controller = 0;
    int enabled = 0;
    const uint8_t* samples[2] = {};  // small motor, large motor
    int length[2] = {};
    int motor[2] = {};               // the values last computed
    float position = 0.0f;           // in samples
    int setup = 0;
    int idle = 2;                    // frames with nothing to play; above 1 nothing is sent
};

// A pattern is bytes: a length, that many small-motor samples (0 or 1), a
// second length, that many large-motor samples (0..255).
enum class VibrationPatternId {
    Confirm,
    Control,
    KickLight1, KickLight2, KickLight3,
    KickFirm1, KickFirm2, KickFirm3,
    Kick8, Kick11, Kick17, Kick12, Kick13,
    TackleAFirst, TackleASecond, TackleBFirst, TackleBSecond,
    TackleCFirst, TackleCSecond, TackleDFirst, TackleDSecond,
    TackleEFirst, TackleESecond, TackleFFirst, TackleFSecond,
    TackleGFirst, TackleGSecond, TackleHFirst, TackleHSecond,
    HurtPlayer,
    Strike4, Strike5,
    Match,
    Direct,
    Count,
};

const uint8_t* GetVibrationPattern(VibrationPatternId id);

struct VibrationPattern {
    // Starts the pattern on the record from its first sample.
    static void Init(VibrationRecord* record, const uint8_t* pattern);
};

// Every record: its controller, set-up state 0, disabled, motors stopped.
void InitVibration();
// The record of controller 0..7, or null.
VibrationRecord* GetVibrationRecord(int controller);
bool IsPadVibrationEnabled(int controller);
// Enabling restarts the motor set-up; disabling stops the motors. Asking for
// the state already set does nothing.
void SetPadVibrationEnabled(int controller, bool on);
// Starts a pattern on a controller's record.
void PlayVibrationPattern(int controller, VibrationPatternId id);
// Sets the motors of every enabled analogue pad with motors up again, which
// leaves them stopped.
void StopAllVibration();
// Ends every pattern and sends stopped motors to every pad.
void StopAllPatterns();
// While paused, patterns hold their place.
void SetVibrationPaused(bool paused);
// Once a frame: motor set-up of the records, then the pattern steps.
void UpdateVibration();
