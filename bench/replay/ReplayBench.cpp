// Recording a match-sized frame on the replay tape (about 1,200 words, with
// the share of words a frame of play changes) against a plain copy of the
// same record, and one step back and forward again. A frame's recording
// should stay well under 1 % of a 20 ms frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/RatioReporter.h"
#include "camera/replay/ReplayRecordable.h"
#include "camera/replay/ReplayRecorder.h"
#include "camera/replay/ReplayTape.h"

namespace {

constexpr uint32_t kWords = 1200;

uint32_t NextRandom(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// The match's objects as one: each frame about a third of the words move a
// little (positions, angles), a few jump, the rest stand still.
class MatchState : public ReplayRecordable {
public:
    MatchState() : ReplayRecordable(kWords * 4), words(kWords, 0u) {}
    void Evolve() {
        for (uint32_t& w : words) {
            const uint32_t r = NextRandom(m_random) % 100;
            if (r < 30) w += (NextRandom(m_random) % 200) - 100;
            else if (r < 33) w = NextRandom(m_random);
        }
    }
    void RecordState(uint32_t* record) override { std::memcpy(record, words.data(), kWords * 4); }
    void PlaybackState(const uint32_t*, const uint32_t*, float, float) override {}
    std::vector<uint32_t> words;

private:
    uint32_t m_random = 114;
};

struct Bench {
    Bench() {
        ReplayRecorder::Clear();
        state = std::make_unique<MatchState>();
        tape = std::make_unique<ReplayTape>();
        ReplayRecorder::AllocateBuffers();
        for (int i = 0; i < 500; ++i) Frame();
    }
    void Frame() {
        state->Evolve();
        tape->RecordFrame();
        gReplayLivePosition += ReplayTape::kFrame;
    }
    std::unique_ptr<MatchState> state;
    std::unique_ptr<ReplayTape> tape;
};

Bench& TheBench() {
    static Bench bench;
    return bench;
}

void BM_RecordFrame(benchmark::State& s) {
    Bench& b = TheBench();
    for (auto _ : s) {
        s.PauseTiming();
        b.state->Evolve();
        s.ResumeTiming();
        b.tape->RecordFrame();
        gReplayLivePosition += ReplayTape::kFrame;
    }
}
BENCHMARK(BM_RecordFrame);

void BM_CopyRecord(benchmark::State& s) {
    Bench& b = TheBench();
    std::vector<uint32_t> copy(kWords);
    for (auto _ : s) {
        s.PauseTiming();
        b.state->Evolve();
        s.ResumeTiming();
        std::memcpy(copy.data(), b.state->words.data(), kWords * 4);
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_CopyRecord);

void BM_StepBackAndForward(benchmark::State& s) {
    Bench& b = TheBench();
    b.tape->JumpToEnd();
    // Half a frame behind a frame: a frame's step either way crosses one.
    b.tape->Advance(-static_cast<int32_t>(ReplayTape::kFrame * 3 / 2));
    for (auto _ : s) {
        b.tape->Advance(-static_cast<int32_t>(ReplayTape::kFrame));
        b.tape->Advance(static_cast<int32_t>(ReplayTape::kFrame));
    }
    if (b.tape->GetLiveEnd() - b.tape->GetPlayback() != ReplayTape::kFrame) s.SkipWithError("steps did not move");
    b.tape->JumpToEnd();
}
BENCHMARK(BM_StepBackAndForward);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_RecordFrame", "BM_CopyRecord", "ns");
    const double record = reporter.Time("BM_RecordFrame");
    if (record > 0)
        std::printf("RecordFrame of %u words: %.1f us, %.3f %% of a 20 ms frame\n", kWords, record / 1000.0,
                    record / 20e6 * 100.0);
    return 0;
}
