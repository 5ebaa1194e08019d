#pragma once
// Sound through the host's speakers (--sound): every frame the mixer makes
// (platform/SoundHost.h) is queued on an audio device at the mixer's rate,
// 48 kHz, 16-bit stereo. The queue is kept short: a frame that would put more
// than a fifth of a second ahead of the speakers is dropped (the game then
// runs ahead of real time), and a late frame leaves a gap that is counted.
// The mix itself is the same with or without it.
#include <cstdint>
#include <string>

namespace platform {

// False with a message when no audio device opens.
bool OpenHostAudio(std::string* error);
void CloseHostAudio();
bool HostAudioIsOpen();

// Frames queued, frames dropped for a full queue, and the times the device
// found the queue empty since the first frame (underruns).
struct HostAudioCounts {
    uint64_t queued = 0;
    uint64_t dropped = 0;
    uint64_t underruns = 0;
};
HostAudioCounts GetHostAudioCounts();

}  // namespace platform
