// The stats files: one file of the sample disc's stats set (chosen by the
// first byte) replaced by the rest of the input, then the database loaded as
// the front end loads it and read back. A file that does not hold together
// is refused naming it; a sanitizer report, a hang or running out of memory
// is a fault.
#include <memory>

#include "tests/fuzz/StatsWorld.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::Seeds seeds;
    const std::vector<std::string>& names = fuzz::StatsFileNames();
    for (size_t i = 0; i < names.size() && i < 256; ++i) {
        std::vector<uint8_t> seed = {static_cast<uint8_t>(i)};
        const std::vector<uint8_t> bytes = fuzz::ReadDiscFile(names[i]);
        seed.insert(seed.end(), bytes.begin(), bytes.end());
        seeds.push_back({names[i], seed});
        // Empty files, which the zero-filled tables accept.
        if (names[i].find("headindex") != std::string::npos || names[i].find("Original") != std::string::npos)
            seeds.push_back({names[i] + "-empty", {static_cast<uint8_t>(i)}});
    }
    fuzz::WriteSeeds(*argc, *argv, seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string>& names = fuzz::StatsFileNames();
    if (size < 1 || names.empty()) return 0;
    static MemoryFileSource sample = fuzz::SampleStatsFiles();
    MemoryFileSource source = sample;
    source.files[names[data[0] % names.size()]].assign(data + 1, data + size);
    auto db = std::make_unique<StatsDatabase>();
    fuzz::Run([&] {
        fuzz::LoadStats(*db, source);
        fuzz::ReadBack(*db);
    });
    return 0;
}
