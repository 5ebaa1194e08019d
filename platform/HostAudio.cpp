#include "platform/HostAudio.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/SoundHost.h"
#include "platform/SoundMixer.h"

namespace platform {
namespace {

constexpr size_t kChannels = 2;
// At most a fifth of a second ahead of the speakers; five frames of silence
// (a tenth) lead at the start, so neither the device's pulls of its own
// block size nor a blank a little late find the queue empty.
constexpr size_t kMostQueued = kMixRate / 5 * kChannels;
constexpr size_t kLead = 5 * MixSamplesPerFrame(50) * kChannels;

// The samples waiting for the device: a ring the blank writes and the
// device's thread reads. Our own callback, not the library's queue: its
// queue thread gets a small stack, smaller than the game's thread-local
// storage, and so cannot start in this program.
struct Audio {
    SDL_AudioDeviceID device = 0;
    std::mutex lock;
    std::vector<int16_t> ring = std::vector<int16_t>(kMostQueued);
    size_t head = 0, count = 0;
    bool started = false;  // a frame of the game's has come
    std::atomic<uint64_t> queued{0}, dropped{0}, underruns{0};
};

Audio* gAudio = nullptr;

void Write(Audio& a, const int16_t* samples, size_t n) {
    for (size_t i = 0; i < n; ++i) a.ring[(a.head + a.count + i) % a.ring.size()] = samples[i];
    a.count += n;
}

// Where the blank mixes, under the sound lock.
void QueueFrame(const int16_t* samples, size_t pairs) {
    Audio* a = gAudio;
    if (a == nullptr) return;
    const size_t n = pairs * kChannels;
    std::lock_guard<std::mutex> g(a->lock);
    if (a->count + n > a->ring.size()) {
        ++a->dropped;
        return;
    }
    Write(*a, samples, n);
    a->started = true;
    ++a->queued;
}

void Pull(void* user, Uint8* stream, int bytes) {
    Audio* a = static_cast<Audio*>(user);
    auto* out = reinterpret_cast<int16_t*>(stream);
    const size_t want = static_cast<size_t>(bytes) / sizeof(int16_t);
    std::lock_guard<std::mutex> g(a->lock);
    const size_t n = std::min(want, a->count);
    for (size_t i = 0; i < n; ++i) out[i] = a->ring[(a->head + i) % a->ring.size()];
    a->head = (a->head + n) % a->ring.size();
    a->count -= n;
    if (n < want) {
        std::memset(out + n, 0, (want - n) * sizeof(int16_t));
        if (a->started) ++a->underruns;
    }
}

}  // namespace

bool OpenHostAudio(std::string* error) {
    if (gAudio != nullptr) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        *error = std::string("sound: cannot start the audio: ") + SDL_GetError();
        return false;
    }
    auto* a = new Audio;
    {
        static const int16_t silence[kLead] = {};
        Write(*a, silence, kLead);
    }
    SDL_AudioSpec want{};
    want.freq = kMixRate;
    want.format = AUDIO_S16LSB;
    want.channels = kChannels;
    want.samples = 1024;
    want.callback = Pull;
    want.userdata = a;
    SDL_AudioSpec have{};
    a->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (a->device == 0) {
        *error = std::string("sound: cannot open an audio device: ") + SDL_GetError();
        delete a;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    gAudio = a;
    SetSoundFrameListener(QueueFrame);
    SDL_PauseAudioDevice(a->device, 0);
    return true;
}

void CloseHostAudio() {
    if (gAudio == nullptr) return;
    SetSoundFrameListener(nullptr);
    SDL_CloseAudioDevice(gAudio->device);
    delete gAudio;
    gAudio = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool HostAudioIsOpen() { return gAudio != nullptr; }

HostAudioCounts GetHostAudioCounts() {
    HostAudioCounts c;
    if (gAudio != nullptr) {
        c.queued = gAudio->queued.load();
        c.dropped = gAudio->dropped.load();
        c.underruns = gAudio->underruns.load();
    }
    return c;
}

}  // namespace platform
