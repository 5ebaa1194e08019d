#pragma once
// The host's sound output: the one mixer that the sound driver's voices play
// on, mixed one frame at every vertical blank (platform/VBlank.h), and the
// WAV file of "--wav FILE" that keeps what it mixes. Without the file the
// frames are mixed all the same and dropped, so every voice advances exactly
// as when writing: nothing in a run depends on the option.
//
// Headless, blanks and sound calls all come from the main thread; the lock
// is there for the real-time blank thread.
#include <cstdint>
#include <string>

#include "platform/SoundMixer.h"

namespace platform {

// Runs `work` on the host mixer under the sound lock.
template <typename Work>
void WithHostMixer(Work&& work);

SoundMixer& HostMixerUnlocked();
void LockHostSound();
void UnlockHostSound();

// Starts keeping the sound in a WAV file (replacing one being written).
// False, with a message naming the file, when it cannot be written.
bool StartWavOutput(const std::string& path, std::string* error);
// Completes the file's header and closes it; nothing when none is open.
void FinishWavOutput();
bool WavOutputActive();
// Data bytes written to the current (or last finished) file.
uint64_t WavOutputBytes();

// A listener that hears every mixed frame (the window's sound output): the
// frame's interleaved stereo samples and their count of pairs. Called under
// the sound lock, where the blank runs. Null removes it.
using SoundFrameListener = void (*)(const int16_t* samples, size_t pairs);
void SetSoundFrameListener(SoundFrameListener listener);

// One frame: mixes every voice and keeps the frame when a file is open. The
// vertical-blank source calls it at each blank; tests may call it directly.
void MixHostSoundFrame();
// Frames mixed since start (or since the last reset).
uint64_t HostSoundFrames();

// Tests: every voice silenced, the file finished, the frame count at 0.
void ResetHostSound();

template <typename Work>
void WithHostMixer(Work&& work) {
    LockHostSound();
    work(HostMixerUnlocked());
    UnlockHostSound();
}

}  // namespace platform
