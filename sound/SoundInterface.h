#pragma once
// The sound facade: the one door through which the rest of the game drives
// sound. It broadcasts Sound::Event (and Sound::MenuEvent) to the sound
// modules, which react in their own handlers, and keeps the global sound
// state: the sound-failed flag, the match flags and the output mode. The
// operations are static and use no member state; Instance() only tells
// whether the start-up step created the facade.
//
// While sound has failed (a bank did not match the driver; the program is
// then about to stop) every operation that emits an event or touches
// streaming returns at once, except StopAll (its event still goes out, its
// update does not), NotifyFailure and the score accumulator.
#include <cstdint>

class XmlNode;

namespace Sound {

// Gains of a side: left and right for every player, and two corner gains
// only the effects' positional pan fills and folds into the first two.
struct Pan {
    float left, right, cornerA, cornerB;
};

class Interface {
public:
    // Null until the start-up step created it.
    static Interface* Instance();
    static void Create();

    // Emits code 13: the frame's sound work and the driver send.
    static void Update();
    static void StartMatchSound();
    static void EndMatchSound();
    static void LoadMatchBanks();
    static void StopAll();
    static void PauseSound();
    static void ResumeSound();
    static void NotifyFailure();
    static void PlayMenuSound(int32_t cue);
    static void MusicPlay();
    static void MusicStop();

    // The disc reads' bracket: no stream holds the disc while a read runs.
    static bool IsStreamingPaused();
    static void PauseStreaming();
    static void ResumeStreaming();
    static int32_t GetUsableStreamChannels() { return ms_usableStreamChannels; }

    // The sound driver's score accumulator. Each of the three commands
    // clears the kept result first; the driver's answer to a request comes
    // with a later reply.
    static void AddToCodeOnIop(int32_t value, int32_t count);
    static void ResetCodeOnIop();
    static void RequestCodeFromIop();
    static bool IsCodeFromIopReady();
    // The value, clearing it and the ready flag.
    static uint32_t GetCodeFromIop();

    static bool HasFailed() { return ms_failed != 0; }
    // Set on the fatal bank-mismatch paths only, never cleared.
    static void SetFailed() { ms_failed = 1; }
    static bool IsMatchSoundActive() { return ms_matchSoundActive != 0; }
    static bool IsPaused() { return ms_paused != 0; }
    static int32_t GetOutputMode() { return ms_outputMode; }

    // Side pans (written by SetOutputMode), the crowd pan and the full-level pan.
    static const Pan& HomePan() { return ms_homePan; }
    static const Pan& AwayPan() { return ms_awayPan; }
    static const Pan& CrowdPan() { return ms_crowdPan; }
    static const Pan& FullPan() { return ms_fullPan; }

    // Tests: the state before start-up (no instance, output mode 1, nothing failed).
    static void ResetForTests();

private:
    friend void SetOutputMode(int32_t mode);
    static void Emit(int32_t code);
    // Swaps the bank sets (to the match's or back to the front end's): 11
    // before the old set is freed, 12 once the new one is loaded.
    static void SwitchBankSet(bool toMatch);

    static inline Interface* ms_instance = nullptr;
    static inline uint8_t ms_failed = 0;
    static inline int32_t ms_matchSoundActive = 0;
    static inline int32_t ms_paused = 0;
    static inline int32_t ms_outputMode = 1;
    static inline int32_t ms_usableStreamChannels = 9;
    static inline Pan ms_homePan = {0.9f, 0.1f, 0.0f, 0.0f};
    static inline Pan ms_awayPan = {0.1f, 0.9f, 0.0f, 0.0f};
    static inline const Pan ms_crowdPan = {0.7f, 0.7f, 0.7f, 0.7f};
    static inline const Pan ms_fullPan = {1.0f, 1.0f, 1.0f, 1.0f};
};

// A crowd reaction (trigger 0..25) of one side (0 home, 1 away, 2 the
// neutral stands), asked for by the crowd's mood.
void PlayCrowdReaction(int side, int trigger);

// The audio output mode: 0 none (streams and music stop, resident sounds are
// not played), 1 every stream centred, 2 stereo.
void SetOutputMode(int32_t mode);

// The named volume faders of the rack document. A fader scales whoever uses
// it; the front end sets fader 0, "COMMENTARY" and "MENUMUSIC" from the
// user's volumes.
class FaderSet {
public:
    static constexpr int kNameBytes = 32;
    static constexpr int kMaxFaders = 255;

    // The system's one set.
    static FaderSet& Instance();

    // Reads the FADER children of `node`. A name over 31 characters (or more
    // than 255 faders) stops the program naming `fileName`.
    void Read(const XmlNode* node, const char* fileName);
    void Clear() { m_Count = 0; }
    // The first fader with exactly this name (case counts), or -1.
    int Find(const char* name) const;
    // Stores the level and emits code 10. An index outside the set stores
    // nothing; the event still goes out.
    void SetLevel(int index, float level);
    // The level, 0 outside the set.
    float GetLevel(int index) const;
    const char* GetName(int index) const;
    int GetCount() const { return m_Count; }

private:
    float m_Levels[kMaxFaders] = {};
    char m_Names[kMaxFaders][kNameBytes] = {};
    uint8_t m_Count = 0;
};

}  // namespace Sound
