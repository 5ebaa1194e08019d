#pragma once
// The host sound driver's mixer: 48 voices into one frame of 48 kHz 16-bit
// stereo at each vertical blank (960 sample pairs at 50 Hz, 800 at 60 Hz).
//
// Integers only, so two runs give the same bytes on any host:
// - a voice's position is fixed point (32 fraction bits) stepping
//   pitch x 6.15 / 48,000 source samples per output sample, read with linear
//   interpolation between the two neighbouring source samples;
// - the envelope (Q15) rises linearly over a*a/2 ms for attack a and, once
//   stopped, falls linearly to silence over 2^(r-6) frames for release r
//   (at most 2^12 frames; the chant module's timers count the same way);
// - levels 0..0x3FFF are gains (0x3FFF about unity), given after bus scaling;
//   anything outside is held to that range;
// - the voices' sum saturates to 16 bits.
// A voice started or changed between two frames sounds from the next frame.
// Mixing without an output buffer advances every voice exactly as mixing
// into one does, so nothing depends on whether the sound is kept.
#include <cstdint>

namespace platform {

constexpr int kMixerVoices = 48;
constexpr int kMixRate = 48000;
constexpr int kMixLevelMax = 0x3FFF;

// Sample pairs a frame at a vertical-blank rate (50 or 60).
constexpr int MixSamplesPerFrame(int hz) { return kMixRate / hz; }

// A sample as the mixer plays it: 8-bit signed source data that the caller
// keeps alive while a voice plays it.
struct MixerSound {
    const int8_t* data = nullptr;
    uint32_t count = 0;
    bool loop = false;
    uint32_t loopStart = 0;  // below count when loop
};

// The source sample rate a pitch plays at, in hundredths of a hertz.
constexpr uint64_t PitchRateCentiHz(uint32_t pitch) { return uint64_t{pitch} * 615u; }

class SoundMixer {
public:
    explicit SoundMixer(int hz = 50);

    int SamplesPerFrame() const { return m_SamplesPerFrame; }

    // Starts voice 0..47 on `sound` (any voice playing there is cut).
    // Attack and release as above; levels 0..0x3FFF. False for a voice out of
    // range or an empty sound.
    bool Start(int voice, const MixerSound& sound, uint32_t pitch, int left, int right, int attack, int release);
    void SetLevels(int voice, int left, int right);
    void SetPitch(int voice, uint32_t pitch);
    // Enters the release; the voice sounds until its release has run out.
    void Stop(int voice);
    // Cuts the voice at once (a freed sample may no longer be read).
    void Cut(int voice);
    // Sounding, release tail included.
    bool Sounding(int voice) const;

    // Mixes one frame into out (SamplesPerFrame() pairs, left then right),
    // or only advances the voices when out is null.
    void MixFrame(int16_t* out);

    // A digest of every voice's state (position, envelope, phase): equal
    // after equal histories whether or not frames were kept.
    uint64_t StateDigest() const;

    // The block transfer: a looping buffer of 16-bit little-endian stereo
    // pairs at the mix rate, one pair an output sample, added at the block
    // level (0..0x3FFF, held to that range) from the next frame on. The
    // caller keeps the bytes alive until StopBlock.
    void StartBlock(const uint8_t* pairs, uint32_t count);
    void StopBlock();
    void SetBlockLevel(int level);
    // The pair the next frame starts at (0 when stopped).
    uint32_t BlockPosition() const { return m_BlockPosition; }
    bool BlockPlaying() const { return m_Block != nullptr; }

private:
    enum Phase : uint8_t { kIdle, kAttack, kSustain, kRelease };
    struct Voice {
        MixerSound sound;
        Phase phase = kIdle;
        uint64_t position = 0;  // source samples, 32 fraction bits
        uint64_t step = 0;
        int32_t left = 0, right = 0;
        int32_t envelope = 0;  // Q15, 0..32768
        uint32_t rampDone = 0, rampLength = 0;  // output samples
        int32_t releaseFrom = 0;
        uint32_t releaseLength = 0;
    };
    int32_t NextSample(Voice& v);
    uint64_t StepFor(uint32_t pitch) const;

    Voice m_Voices[kMixerVoices];
    int m_SamplesPerFrame;
    const uint8_t* m_Block = nullptr;
    uint32_t m_BlockPairs = 0;
    uint32_t m_BlockPosition = 0;
    int32_t m_BlockLevel = kMixLevelMax;
};

}  // namespace platform
