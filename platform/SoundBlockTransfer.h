#pragma once
// The sound driver's block transfer, as the full-screen movie player uses it:
// one looping buffer in the I/O processor's memory holding 16-bit stereo PCM
// at 48 kHz, played by the host mixer (platform/SoundMixer.h) from its start,
// one sample pair an output sample, and the two cores' voice volumes that
// scale it. The I/O processor's memory is host memory, never the game's
// heap; the SIF DMA into it is a copy that is complete on return.
#include <cstdint>

namespace platform {

// Zeroed I/O processor memory (null for 0 bytes); IopFree gives it back.
uint8_t* IopAllocate(uint32_t bytes);
void IopFree(uint8_t* memory);
// Copies main-memory bytes into I/O processor memory.
void SifSendToIop(uint8_t* iopDestination, const void* source, uint32_t bytes);

// Both cores' voice volumes, 0..0x3FFF (more is held there).
void SoundSetVoiceVolumes(int volume);
int SoundVoiceVolume();
// Loops over `bytes` of the buffer (whole sample pairs) from its start, from
// the next mixed frame on; a transfer already running is replaced.
void SoundBlockTransferStart(const uint8_t* iopBuffer, uint32_t bytes);
// The byte offset in the buffer that the next frame plays from; 0 when no
// transfer runs.
uint32_t SoundBlockTransferPosition();
void SoundBlockTransferStop();
bool SoundBlockTransferRunning();

}  // namespace platform
