/*
 * Renders voices and an optional looping stereo block into frames of integer samples. Start sets
 * up a voice's step and ramp lengths; MixFrame then runs each voice through attack, sustain and
 * release, pulling interpolated samples from NextSample and adding them to a 32-bit sum that is
 * saturated once at the end. A voice that runs out resets itself to idle. There is no locking
 * here, so callers must serialise access.
 */
#include "platform/SoundMixer.h"

#include <algorithm>

#include "platform/ByteOrder.h"

namespace platform {
namespace {

constexpr int32_t kEnvelopeFull = 1 << 15;
constexpr uint32_t kMaxPitch = 0xFFFF;  // the command's pitch is one word
constexpr int kMaxReleaseShift = 12;

int32_t ClampLevel(int level) { return std::clamp(level, 0, kMixLevelMax); }

int16_t Saturate(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767)); }

uint64_t Mix64(uint64_t h, uint64_t v) {
    for (int i = 0; i < 8; ++i) {
        h ^= (v >> (8 * i)) & 0xFF;
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace

// A rate other than 60 is treated as 50, so a frame always fits the accumulator MixFrame sizes for
// 50 Hz.
SoundMixer::SoundMixer(int hz) : m_SamplesPerFrame(MixSamplesPerFrame(hz == 60 ? 60 : 50)) {}

uint64_t SoundMixer::StepFor(uint32_t pitch) const {
    // pitch x 6.15 source samples a second over 48,000 output samples.
    const uint64_t p = std::min(pitch, kMaxPitch);
    // The largest pitch, 65,535, gives 40,304,025 hundredths of a hertz; shifted by 32 that stays
    // below 2^58, and the step comes to about 8.4 source samples.
    return (PitchRateCentiHz(static_cast<uint32_t>(p)) << 32) / (uint64_t{kMixRate} * 100u);
}

bool SoundMixer::Start(int voice, const MixerSound& sound, uint32_t pitch, int left, int right, int attack,
                       int release) {
    if (voice < 0 || voice >= kMixerVoices || sound.data == nullptr || sound.count == 0) return false;
    Voice& v = m_Voices[voice];
    v = Voice();
    v.sound = sound;
    // A loop start at or past the end would make the loop span in NextSample zero or wrapped, and
    // the modulo there needs a positive one.
    if (v.sound.loop && v.sound.loopStart >= v.sound.count) v.sound.loop = false;
    v.step = StepFor(pitch);
    v.left = ClampLevel(left);
    v.right = ClampLevel(right);
    const uint32_t a = static_cast<uint32_t>(std::clamp(attack, 0, 255));
    // a*a/2 ms at 48 samples a millisecond.
    v.rampLength = a * a * (kMixRate / 1000) / 2;
    // Attack 20 gives 20 x 20 x 48 / 2 = 9,600 samples, or 200 ms. Attack 0 skips the attack
    // phase, which divides by the ramp length.
    v.phase = v.rampLength == 0 ? kSustain : kAttack;
    v.envelope = v.rampLength == 0 ? kEnvelopeFull : 0;
    const int r = std::clamp(release, 0, 255);
    // With 960 samples a frame, release 8 lasts 960 << 2 = 3,840 samples and release 3 lasts 960
    // >> 3 = 120.
    if (r >= 6)
        v.releaseLength = static_cast<uint32_t>(m_SamplesPerFrame) << std::min(r - 6, kMaxReleaseShift);
    else
        v.releaseLength = std::max(1, m_SamplesPerFrame >> (6 - r));
    return true;
}

void SoundMixer::SetLevels(int voice, int left, int right) {
    if (voice < 0 || voice >= kMixerVoices) return;
    m_Voices[voice].left = ClampLevel(left);
    m_Voices[voice].right = ClampLevel(right);
}

void SoundMixer::SetPitch(int voice, uint32_t pitch) {
    if (voice < 0 || voice >= kMixerVoices) return;
    m_Voices[voice].step = StepFor(pitch);
}

void SoundMixer::Stop(int voice) {
    if (voice < 0 || voice >= kMixerVoices) return;
    Voice& v = m_Voices[voice];
    // A second Stop must not restart the fall.
    if (v.phase == kIdle || v.phase == kRelease) return;
    v.phase = kRelease;
    // A voice stopped during its attack falls from the level it had reached, so there is no jump
    // to full.
    v.releaseFrom = v.envelope;
    v.rampDone = 0;
}

void SoundMixer::Cut(int voice) {
    if (voice < 0 || voice >= kMixerVoices) return;
    m_Voices[voice] = Voice();
}

bool SoundMixer::Sounding(int voice) const {
    return voice >= 0 && voice < kMixerVoices && m_Voices[voice].phase != kIdle;
}

// The voice's next output sample (16-bit scale, before envelope and levels);
// advances its position and ends a one-shot that ran out.
int32_t SoundMixer::NextSample(Voice& v) {
    const MixerSound& s = v.sound;
    const uint32_t i = static_cast<uint32_t>(v.position >> 32);
    const int32_t frac = static_cast<int32_t>((v.position >> 17) & 0x7FFF);
    const int32_t s0 = s.data[i];
    int32_t s1 = 0;  // a one-shot fades into silence past its last sample
    if (i + 1 < s.count)
        s1 = s.data[i + 1];
    else if (s.loop)
        s1 = s.data[s.loopStart];
    // Halfway between 10 and 20 this gives 2,560 + 1,280 = 3,840. The widest difference, 255 x 256
    // x 32,767 = 2,139,029,760, still fits in 32 bits.
    const int32_t out = s0 * 256 + (((s1 - s0) * 256 * frac) >> 15);
    v.position += v.step;
    const uint64_t end = uint64_t{s.count} << 32;
    if (v.position >= end) {
        if (s.loop) {
            const uint64_t span = uint64_t{s.count - s.loopStart} << 32;
            // The overshoot carries into the loop: with 100 samples looping from 40, position
            // 103.5 becomes 43.5. The modulo covers a step longer than the loop.
            v.position = end - span + (v.position - end) % span;
        } else {
            v.phase = kIdle;
        }
    }
    return out;
}

void SoundMixer::MixFrame(int16_t* out) {
    int32_t acc[2 * MixSamplesPerFrame(50)] = {};
    const int n = m_SamplesPerFrame;
    for (Voice& v : m_Voices) {
        for (int k = 0; k < n && v.phase != kIdle; ++k) {
            switch (v.phase) {
                case kAttack:
                    ++v.rampDone;
                    v.envelope = static_cast<int32_t>(int64_t{kEnvelopeFull} * v.rampDone / v.rampLength);
                    if (v.rampDone >= v.rampLength) v.phase = kSustain;
                    break;
                case kRelease:
                    ++v.rampDone;
                    v.envelope = static_cast<int32_t>(int64_t{v.releaseFrom} * (v.releaseLength - v.rampDone) /
                                                      v.releaseLength);
                    break;
                default:
                    break;
            }
            const int32_t envelope = v.envelope;
            // Decided before NextSample, which may itself set the voice idle at a one-shot's end.
            // In both cases the sample just read is still mixed before the voice is cleared.
            const bool released = v.phase == kRelease && v.rampDone >= v.releaseLength;
            const int32_t sample = static_cast<int32_t>((int64_t{NextSample(v)} * envelope) >> 15);
            acc[2 * k] += (sample * v.left) >> 14;
            acc[2 * k + 1] += (sample * v.right) >> 14;
            if (released) v.phase = kIdle;
            if (v.phase == kIdle) v = Voice();
        }
    }
    if (m_Block != nullptr) {
        for (int k = 0; k < n; ++k) {
            const uint8_t* pair = m_Block + 4 * size_t(m_BlockPosition);
            acc[2 * k] += (int32_t{ReadS16LE(pair)} * m_BlockLevel) >> 14;
            acc[2 * k + 1] += (int32_t{ReadS16LE(pair + 2)} * m_BlockLevel) >> 14;
            if (++m_BlockPosition == m_BlockPairs) m_BlockPosition = 0;
        }
    }
    if (out == nullptr) return;
    for (int k = 0; k < 2 * n; ++k) out[k] = Saturate(acc[k]);
}

void SoundMixer::StartBlock(const uint8_t* pairs, uint32_t count) {
    // A count of zero must mean no block: the wrap test in MixFrame compares after incrementing,
    // so it would not stop at zero pairs.
    m_Block = count ? pairs : nullptr;
    m_BlockPairs = count;
    m_BlockPosition = 0;
}

void SoundMixer::StopBlock() {
    m_Block = nullptr;
    m_BlockPairs = 0;
    m_BlockPosition = 0;
}

void SoundMixer::SetBlockLevel(int level) { m_BlockLevel = std::clamp(level, 0, kMixLevelMax); }

uint64_t SoundMixer::StateDigest() const {
    uint64_t h = 14695981039346656037ull;
    for (const Voice& v : m_Voices) {
        h = Mix64(h, v.phase);
        h = Mix64(h, v.position);
        h = Mix64(h, v.step);
        h = Mix64(h, static_cast<uint32_t>(v.envelope));
        h = Mix64(h, v.rampDone);
        h = Mix64(h, (uint64_t{static_cast<uint32_t>(v.left)} << 32) | static_cast<uint32_t>(v.right));
    }
    h = Mix64(h, m_BlockPosition);
    return h;
}

}  // namespace platform
