#pragma once
// The console reporter that also keeps each benchmark's real time per
// iteration, so a benchmark program can print the ratio of ours to a
// reference measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
                m_cpuTimes[run.benchmark_name()] = run.GetAdjustedCPUTime();
            }
        ConsoleReporter::ReportRuns(runs);
    }
    // The time of a benchmark that ran, else 0.
    double Time(const std::string& name) const {
        auto it = m_times.find(name);
        return it == m_times.end() ? 0.0 : it->second;
    }
    // Its processor time, else 0.
    double CpuTime(const std::string& name) const {
        auto it = m_cpuTimes.find(name);
        return it == m_cpuTimes.end() ? 0.0 : it->second;
    }

    // "ratio OURS / THEIRS: R (UNIT a / b)" when both ran.
    void PrintRatio(const char* ours, const char* theirs, const char* unit) const {
        const double a = Time(ours), b = Time(theirs);
        if (a <= 0 || b <= 0) return;
        std::printf("ratio %s / %s: %.2f (%s %.3f / %.3f)\n", ours, theirs, a / b, unit, a, b);
    }

private:
    std::map<std::string, double> m_times;
    std::map<std::string, double> m_cpuTimes;
};

// One ratio a benchmark program prints: ours against a reference.
struct Ratio {
    const char* ours;
    const char* theirs;
    const char* unit;
};

// A benchmark program's main: runs what the command line names, then prints
// each ratio whose two benchmarks ran.
inline int RunWithRatios(int argc, char** argv, std::initializer_list<Ratio> ratios) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const Ratio& r : ratios) reporter.PrintRatio(r.ours, r.theirs, r.unit);
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
