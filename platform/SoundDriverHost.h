#pragma once
// The sound driver of the I/O processor, as a host service: the server that
// the sound command layer binds (kSoundServerId) and calls (function 0) with
// one 2,048-byte buffer of commands, answered by a 2,048-byte reply. It plays
// on the host mixer (platform/SoundHost.h).
//
// Calls complete before IopCall returns, whatever the caller's mode, so the
// caller's completion routine runs on its own thread: no lock on its side.
//
// What it keeps:
// - slots 0..65535: a bank read by name from the I/O processor's own pack
//   (our bank format, platform/SoundBank.h), a sample defined in sound memory,
//   and for a bank slot the stream source set on it;
// - 2 MiB of sound memory; uploads and sample definitions are checked
//   against it and refused (logged) when they do not fit;
// - the stream-voice count and the score accumulator, a running digest of the
//   value-count pairs it receives.
// Its memory (sound memory, banks, what voices play) is the I/O processor's:
// host allocations, never the game's main heap. Only a bank's check on
// loading and a stream's block read pass through the main heap briefly.
//
// Commands (words after code and count):
//   0  play resident: slot, voice, left, right, pitch, attack + 256 x release
//   1  play stream: source slot, channel + 256 x voice, left, right, pitch,
//      mode (127 uploads the source to the upload address), attack + 256 x release
//   2  levels: voice, left, right    3  pitch: voice, pitch
//   4  stop voice    5  stop stream voice    7  reset everything
//   9  end of frame: event id, 0     12  stream set-up: 3 words, kept
//   13 stream buffer: voice, address(32), size(32)    14 upload address(32)
//   16 stream-voice count    28 define sample: slot, address(32)
//   31 load bank: slot, kind, word(32), file name    32 free bank: slot
//   40 free sample: slot    41 stream source: slot, offset(32), size(32)
//   60 begin upload    86 accumulate: value, count    87 ask for the digest
//   88 reset the accumulator
// Anything else, or a command whose words run past the buffer, is skipped
// (a trace line says which).
//
// Reply: the voice reports of every voice that sounds, release tail
// included (so stops complete), a sequence word that changes with every
// call, event id -1 (the driver raises none), group states 1 for sounding
// voices, the bank status (S+204 the last loaded bank's size, 0 when it
// could not be read), and the accumulator's digest once after command 87.
// The stream-voice count is in S+8.
#include <cstdint>

namespace platform {

constexpr int kSoundServerId = 0x12345;
constexpr int kSoundCallBytes = 2048;
constexpr uint32_t kSoundMemoryBytes = 2u << 20;

// One call of the server; answers 0, or -1 for a function other than 0.
int SoundDriverCall(int function, const void* send, int sendSize, void* receive, int receiveSize);
// The call-status query: whether the previous call still runs. Calls finish
// before they return, so it answers false unless a test forced busy answers.
bool SoundDriverBusy();
// Tests: the next `answers` status queries answer busy.
void ForceSoundDriverBusy(int answers);

// The voices started by play commands since the last reset: their count and
// a running digest of each start's voice, slot, pitch and levels.
struct SoundVoiceStarts {
    uint32_t count = 0;
    uint32_t digest = 2166136261u;
};
SoundVoiceStarts SoundDriverVoiceStarts();

// What the driver keeps, for tests and the trace.
int SoundDriverStreamVoices();
// The challenge value: the commands' running digest folded into 20 bits.
uint32_t SoundDriverDigest();
uint32_t SoundDriverSequence();
// A slot's bank size in bytes (0 none) and whether a sample is defined there.
uint32_t SoundDriverBankSize(int slot);
bool SoundDriverHasSample(int slot);
// Tests: a bank slot filled from bytes instead of the pack (false, with the
// reason in the log, when the bytes are not a bank).
bool SoundDriverLoadBankBytes(int slot, const uint8_t* bytes, uint32_t size, const char* name);

// Tests: every slot, voice and count back to the state before the first call.
void ResetSoundDriver();

}  // namespace platform
