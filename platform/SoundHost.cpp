/*
 * Feeds one shared mixer's frames to a listener and a WAV writer, with one mutex around all of
 * that state. Each MixHostSoundFrame call advances the mixer once, then passes the same samples to
 * the listener and after it to the file. Opening or closing the file or changing the listener
 * therefore takes effect between frames.
 */
#include "platform/SoundHost.h"

#include <mutex>
#include <vector>

#include "platform/WavFile.h"

namespace platform {
namespace {

struct Host {
    std::mutex lock;
    SoundMixer mixer{50};
    WavWriter wav;
    uint64_t lastBytes = 0;
    uint64_t frames = 0;
    SoundFrameListener listener = nullptr;
    std::vector<int16_t> frame = std::vector<int16_t>(2 * MixSamplesPerFrame(50));
};

Host& TheHost() {
    static Host* host = new Host;  // never destroyed: blanks may come until _Exit
    return *host;
}

}  // namespace

SoundMixer& HostMixerUnlocked() { return TheHost().mixer; }
// The mutex is not recursive: code that runs while it is held, a listener included, must not call
// the functions below that lock it themselves.
void LockHostSound() { TheHost().lock.lock(); }
void UnlockHostSound() { TheHost().lock.unlock(); }

bool StartWavOutput(const std::string& path, std::string* error) {
    Host& h = TheHost();
    std::lock_guard<std::mutex> g(h.lock);
    h.lastBytes = 0;
    return h.wav.Open(path, error);
}

void FinishWavOutput() {
    Host& h = TheHost();
    std::lock_guard<std::mutex> g(h.lock);
    if (!h.wav.IsOpen()) return;
    h.lastBytes = h.wav.DataBytes();
    h.wav.Close();
}

bool WavOutputActive() {
    Host& h = TheHost();
    std::lock_guard<std::mutex> g(h.lock);
    return h.wav.IsOpen();
}

uint64_t WavOutputBytes() {
    Host& h = TheHost();
    std::lock_guard<std::mutex> g(h.lock);
    return h.wav.IsOpen() ? h.wav.DataBytes() : h.lastBytes;
}

void MixHostSoundFrame() {
    Host& h = TheHost();
    std::lock_guard<std::mutex> g(h.lock);
    ++h.frames;
    if (!h.wav.IsOpen() && h.listener == nullptr) {
        h.mixer.MixFrame(nullptr);
        return;
    }
    h.mixer.MixFrame(h.frame.data());
    const size_t pairs = static_cast<size_t>(h.mixer.SamplesPerFrame());
    if (h.listener != nullptr) h.listener(h.frame.data(), pairs);
    if (!h.wav.IsOpen()) return;
    h.wav.Append(h.frame.data(), pairs);
    // Append may leave the writer closed; its byte count is then kept for WavOutputBytes.
    if (!h.wav.IsOpen()) h.lastBytes = h.wav.DataBytes();
}

void SetSoundFrameListener(SoundFrameListener listener) {
    Host& h = TheHost();
    std::lock_guard<std::mutex> g(h.lock);
    h.listener = listener;
}

uint64_t HostSoundFrames() {
    Host& h = TheHost();
    std::lock_guard<std::mutex> g(h.lock);
    return h.frames;
}

void ResetHostSound() {
    // Called before this function locks, since FinishWavOutput takes the same mutex.
    FinishWavOutput();
    Host& h = TheHost();
    std::lock_guard<std::mutex> g(h.lock);
    for (int v = 0; v < kMixerVoices; ++v) h.mixer.Cut(v);
    h.mixer.StopBlock();
    h.frames = 0;
}

}  // namespace platform
