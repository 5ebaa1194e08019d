// The host mixer's frame with all 48 voices playing (looping tones at
// different pitches and levels, pitch stepping, interpolation, envelopes)
// against a plain reference mix that adds 48 pre-resampled 16-bit buffers
// with saturation: microseconds a frame, the multiple of real time at 50 Hz,
// their ratio and the share of a 20 ms frame. Then the crowd's frame of a
// match on the sample disc (the crowd's mood, the walla's and the chants'
// updates, with the mood moved by a trigger every half second) against the
// mixer's frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/RatioReporter.h"
#include "core/Clock.h"
#include "core/EventManager.h"
#include "data/MatchData.h"
#include "platform/SoundMixer.h"
#include "render/View.h"
#include "scene/crowd/CrowdManager.h"
#include "scene/crowd/CrowdAi.h"
#include "sound/SoundDriver.h"
#include "sound/SoundEvent.h"
#include "sound/SoundInterface.h"
#include "sound/SoundModule.h"
#include "sound/modules/ChantModule.h"
#include "sound/modules/WallaModule.h"
#include "tests/common/SampleDisc.h"

namespace {

constexpr int kVoices = platform::kMixerVoices;
constexpr int kPairs = platform::MixSamplesPerFrame(50);

const std::vector<int8_t>& Tone() {
    static const std::vector<int8_t> tone = [] {
        std::vector<int8_t> d(20000);
        for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<int8_t>(std::lround(90 * std::sin(i * 0.21)));
        return d;
    }();
    return tone;
}

void BM_MixFrame48Voices(benchmark::State& state) {
    platform::SoundMixer mixer(50);
    platform::MixerSound s;
    s.data = Tone().data();
    s.count = static_cast<uint32_t>(Tone().size());
    s.loop = true;
    s.loopStart = 1000;
    for (int v = 0; v < kVoices; ++v) mixer.Start(v, s, 2000 + 97 * v, 0x3FFF - 200 * v, 200 * v, v % 16, 8);
    std::vector<int16_t> out(2 * kPairs);
    for (auto _ : state) {
        mixer.MixFrame(out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    int sounding = 0;
    for (int v = 0; v < kVoices; ++v) sounding += mixer.Sounding(v);
    state.counters["voices_sounding"] = sounding;
}
BENCHMARK(BM_MixFrame48Voices);

void BM_ReferenceMix48Buffers(benchmark::State& state) {
    std::vector<std::vector<int16_t>> buffers(kVoices, std::vector<int16_t>(2 * kPairs));
    for (int v = 0; v < kVoices; ++v)
        for (int k = 0; k < 2 * kPairs; ++k) buffers[v][k] = static_cast<int16_t>(Tone()[(k * 3 + v) % 20000] * 200);
    std::vector<int32_t> acc(2 * kPairs);
    std::vector<int16_t> out(2 * kPairs);
    for (auto _ : state) {
        std::fill(acc.begin(), acc.end(), 0);
        for (const std::vector<int16_t>& b : buffers)
            for (int k = 0; k < 2 * kPairs; ++k) acc[k] += b[k];
        for (int k = 0; k < 2 * kPairs; ++k) out[k] = static_cast<int16_t>(std::clamp(acc[k], -32768, 32767));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReferenceMix48Buffers);

void SetName(StaticTeamData& team, const char* name) {
    for (int i = 0; i < StaticTeamData::kNameChars; ++i) {
        team.fullName[i] = static_cast<uint16_t>(static_cast<unsigned char>(*name));
        if (*name != '\0') ++name;
    }
}

// The sound started on the sample disc and a match of the demo's clubs with
// its banks loaded, the crowd's mood read from the disc and the match sound
// on (the walla's rows streaming).
struct CrowdMatch {
    CrowdManager* crowd = nullptr;
    WallaModule* walla = nullptr;
    ChantModule* chants = nullptr;
};

const CrowdMatch& Match() {
    static const CrowdMatch match = [] {
        test::SampleDisc::Mount();
        View::SetFramePacing(false);
        EventManager::ms_instance.Open();
        Sound::InitModules();
        SetName(gMatchData.HomeTeam(), "Mirkmark");
        SetName(gMatchData.AwayTeam(), "Tharnmark");
        EventManager::ms_instance.Emit(Sound::Event{15});
        Sound::Interface::LoadMatchBanks();
        CrowdMatch m;
        m.crowd = new CrowdManager;
        m.chants = ChantModule::Instance();
        SoundModuleList& list = SoundModuleList::Instance();
        for (int i = 0; i < list.GetCount(); ++i)
            if (std::strcmp(list.At(i)->GetName(), WallaModule::kPolicyName) == 0)
                m.walla = static_cast<WallaModule*>(list.At(i));
        Sound::Interface::StartMatchSound();
        return m;
    }();
    return match;
}

// The crowd's frame: every half second a trigger of the mood (passes, a
// corner, a save, a foul, a goal) for one side and one of the chants'
// (passes, pressure, a near miss), so the walla's rows change category and
// the chants' moods climb; then the three updates. The frame's commands go
// to the driver every 64 frames, as its buffer would be sent.
void BM_CrowdFrame(benchmark::State& state) {
    const CrowdMatch& m = Match();
    static constexpr int kMoodTriggers[] = {CrowdAi::kConseqPasses, CrowdAi::kCorner, CrowdAi::kSaved,
                                            CrowdAi::kFoul, CrowdAi::kGoalOneAhead, CrowdAi::kBadPasses};
    static constexpr int kChantTriggers[] = {ChantModule::kPass, ChantModule::kPressure, ChantModule::kNearMiss};
    uint32_t frame = 0;
    int walla = 0;
    for (auto _ : state) {
        Clock::m_Instance.SetFrameCount(++frame);
        if (frame % 25 == 0) {
            const int n = static_cast<int>(frame / 25);
            CrowdAi::m_instance->ApplyTriggerToSide(kMoodTriggers[n % 6], n & 1);
            m.chants->ApplyTrigger(kChantTriggers[n % 3], (n >> 1) & 1);
        }
        m.crowd->Update();
        if (m.walla) m.walla->Update();
        m.chants->Update();
        if (frame % 64 == 0) SoundDriver::Instance().SendCommands(0);
        walla += m.walla && m.walla->GetRow(0).slots[WallaModule::kPlaying].channel != nullptr;
    }
    state.counters["walla_frames"] = walla;
}
BENCHMARK(BM_CrowdFrame);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The reporter's times are nanoseconds per iteration (one frame).
    const double ours = reporter.Time("BM_MixFrame48Voices") / 1000.0;
    const double plain = reporter.Time("BM_ReferenceMix48Buffers") / 1000.0;
    std::printf("48 voices: %.1f us a frame (%.0f times real time at 50 Hz, %.2f %% of a 20 ms frame); "
                "plain mix of 48 buffers %.1f us; ratio %.1f\n",
                ours, ours > 0 ? 20000.0 / ours : 0.0, ours / 200.0, plain, plain > 0 ? ours / plain : 0.0);
    const double crowd = reporter.Time("BM_CrowdFrame") / 1000.0;
    if (crowd > 0 && ours > 0)
        std::printf("crowd (mood, walla, chants): %.2f us a frame, %.3f %% of a 20 ms frame; "
                    "ratio to the mixer's frame %.5f\n",
                    crowd, crowd / 200.0, crowd / ours);
    return 0;
}
