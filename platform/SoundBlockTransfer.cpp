/*
 * Passes block transfer and volume calls on to the host mixer through WithHostMixer callbacks,
 * turning byte counts into sample pairs and back, and supplies zeroed, 64-byte aligned host memory
 * for the buffer.
 */
#include "platform/SoundBlockTransfer.h"

#include <cstring>
#include <new>

#include "platform/SoundHost.h"

namespace platform {
namespace {

// Touched inside WithHostMixer callbacks alone, so it changes together with the mixer's block
// level.
int gVoiceVolume = 0x3FFF;

}  // namespace

uint8_t* IopAllocate(uint32_t bytes) {
    if (bytes == 0) return nullptr;
    auto* memory = new (std::align_val_t(64)) uint8_t[bytes];
    std::memset(memory, 0, bytes);
    return memory;
}

void IopFree(uint8_t* memory) {
    // The aligned delete has to match the aligned new in IopAllocate, alignment value included.
    if (memory) ::operator delete[](memory, std::align_val_t(64));
}

void SifSendToIop(uint8_t* iopDestination, const void* source, uint32_t bytes) {
    std::memcpy(iopDestination, source, bytes);
}

void SoundSetVoiceVolumes(int volume) {
    WithHostMixer([&](SoundMixer& m) {
        gVoiceVolume = volume < 0 ? 0 : (volume > kMixLevelMax ? kMixLevelMax : volume);
        m.SetBlockLevel(gVoiceVolume);
    });
}

int SoundVoiceVolume() {
    int v = 0;
    WithHostMixer([&](SoundMixer&) { v = gVoiceVolume; });
    return v;
}

void SoundBlockTransferStart(const uint8_t* iopBuffer, uint32_t bytes) {
    // A pair is two 16-bit samples, so 4096 bytes give 1024 pairs; an incomplete last pair is
    // dropped.
    WithHostMixer([&](SoundMixer& m) { m.StartBlock(iopBuffer, bytes / 4); });
}

uint32_t SoundBlockTransferPosition() {
    uint32_t p = 0;
    WithHostMixer([&](SoundMixer& m) { p = m.BlockPosition() * 4; });
    return p;
}

void SoundBlockTransferStop() {
    WithHostMixer([](SoundMixer& m) { m.StopBlock(); });
}

bool SoundBlockTransferRunning() {
    bool running = false;
    WithHostMixer([&](SoundMixer& m) { running = m.BlockPlaying(); });
    return running;
}

}  // namespace platform
