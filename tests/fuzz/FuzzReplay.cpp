// The replay driver: a fuzz target linked with this file instead of libFuzzer
// runs as an ordinary test of the normal build. It seeds the corpus as
// libFuzzer would (LLVMFuzzerInitialize), feeds every file of the corpus
// directories to LLVMFuzzerTestOneInput, then a fixed number of inputs made
// from them by deterministic mutations, so every run of the suite tries the
// same inputs. An input that fails is written under the artifact prefix, as
// libFuzzer does, so the real target can reproduce it.
//
//   fuzz_<name> [-runs=N] [-seed=N] [-max_len=N] [-timeout=S]
//               [-artifact_prefix=DIR/] CORPUS_DIR...
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifdef FOOTBALL_SANITIZE
#include <sanitizer/common_interface_defs.h>
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

#ifdef FOOTBALL_SANITIZE
// libFuzzer's -malloc_limit_mb: one allocation past 512 MB is a fault.
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=512"; }
#endif

namespace {

// What the signal and death handlers report: the input being run.
char gArtifactPrefix[512] = "./";
char gInputName[512] = "";
const uint8_t* gInput = nullptr;
size_t gInputSize = 0;

void WriteText(const char* text) { (void)!write(2, text, strlen(text)); }

// Async-signal-safe: open, write and a fixed name.
void SaveInput(const char* why) {
    char path[600];
    const size_t prefix = strnlen(gArtifactPrefix, sizeof gArtifactPrefix);
    if (prefix + 16 >= sizeof path) return;
    memcpy(path, gArtifactPrefix, prefix);
    memcpy(path + prefix, "replay-failed", 14);
    WriteText("\nfuzz replay: ");
    WriteText(why);
    WriteText(" on input ");
    WriteText(gInputName);
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        if (gInput != nullptr && gInputSize > 0) (void)!write(fd, gInput, gInputSize);
        close(fd);
        WriteText("; written to ");
        WriteText(path);
    }
    WriteText("\n");
}

void OnSignal(int signal) {
    SaveInput(signal == SIGALRM ? "an input ran past the time limit" : "the target aborted");
    _exit(1);
}

void OnDeath() { SaveInput("a sanitizer report"); }

// splitmix64: the same sequence on every machine.
struct Random {
    uint64_t state;
    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(Next() % n); }
};

// Words that loaders trip over: zero, ones, signs, sizes at a boundary,
// floats that are not numbers or are far out of range.
constexpr uint32_t kInteresting[] = {0u,          1u,          2u,          0x7Fu,       0x80u,       0xFFu,
                                     0x7FFFu,     0x8000u,     0xFFFFu,     0x10000u,    0x7FFFFFFFu, 0x80000000u,
                                     0xFFFFFFFFu, 0xFFFFFFFEu, 0x7F800000u, 0xFF800000u, 0x7FC00000u, 0x5B000000u,
                                     0x4B800000u, 0x3F800000u, 0xBF800000u, 0x00000001u, 0x501502F9u};

void Mutate(std::vector<uint8_t>& b, const std::vector<std::vector<uint8_t>>& corpus, Random& random,
            size_t maxLen) {
    const int steps = 1 + static_cast<int>(random.Below(4));
    for (int s = 0; s < steps; ++s) {
        switch (b.empty() ? 5 : random.Below(8)) {
            case 0: b[random.Below(b.size())] ^= static_cast<uint8_t>(1u << random.Below(8)); break;
            case 1: b[random.Below(b.size())] = static_cast<uint8_t>(random.Next()); break;
            case 2: {
                const uint32_t w = kInteresting[random.Below(std::size(kInteresting))];
                const size_t at = random.Below(b.size());
                const size_t width = random.Below(2) == 0 ? 2 : 4;
                for (size_t i = 0; i < width && at + i < b.size(); ++i) b[at + i] = static_cast<uint8_t>(w >> (8 * i));
                break;
            }
            case 3: b.resize(random.Below(b.size())); break;
            case 4: {
                const size_t at = random.Below(b.size()), n = 1 + random.Below(std::min<size_t>(b.size() - at, 64));
                b.erase(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
                break;
            }
            case 5: {
                const size_t at = random.Below(b.size() + 1), n = 1 + random.Below(16);
                std::vector<uint8_t> bytes(n);
                for (uint8_t& x : bytes) x = static_cast<uint8_t>(random.Next());
                b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(), bytes.end());
                break;
            }
            case 6: {
                // A copy of a stretch of the input elsewhere in it.
                const size_t from = random.Below(b.size()), n = 1 + random.Below(std::min<size_t>(b.size() - from, 64));
                const std::vector<uint8_t> piece(b.begin() + static_cast<std::ptrdiff_t>(from),
                                                 b.begin() + static_cast<std::ptrdiff_t>(from + n));
                const size_t to = random.Below(b.size() + 1);
                b.insert(b.begin() + static_cast<std::ptrdiff_t>(to), piece.begin(), piece.end());
                break;
            }
            default: {
                // The tail of another input after this one's head.
                const std::vector<uint8_t>& other = corpus[random.Below(corpus.size())];
                if (other.empty()) break;
                b.resize(random.Below(b.size() + 1));
                const size_t from = random.Below(other.size());
                b.insert(b.end(), other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
                break;
            }
        }
    }
    if (b.size() > maxLen) b.resize(maxLen);
}

void RunOne(const std::vector<uint8_t>& input, unsigned timeout) {
    gInput = input.data();
    gInputSize = input.size();
    alarm(timeout);
    // A copy of exactly the input's size, so reading past it is seen.
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(input.empty() ? 1 : input.size()));
    if (!input.empty()) std::memcpy(copy, input.data(), input.size());
    LLVMFuzzerTestOneInput(copy, input.size());
    std::free(copy);
    alarm(0);
}

bool Option(const char* arg, const char* name, unsigned long long& value) {
    const size_t n = strlen(name);
    if (strncmp(arg, name, n) != 0) return false;
    value = std::strtoull(arg + n, nullptr, 10);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned long long runs = 500, seed = 1, maxLen = 1 << 20, timeout = 10;
    std::vector<std::string> directories;
    for (int i = 1; i < argc; ++i) {
        if (Option(argv[i], "-runs=", runs) || Option(argv[i], "-seed=", seed) ||
            Option(argv[i], "-max_len=", maxLen) || Option(argv[i], "-timeout=", timeout))
            continue;
        if (strncmp(argv[i], "-artifact_prefix=", 17) == 0) {
            std::snprintf(gArtifactPrefix, sizeof gArtifactPrefix, "%s", argv[i] + 17);
            continue;
        }
        if (argv[i][0] == '-') {
            std::fprintf(stderr, "%s: unknown option %s\n", argv[0], argv[i]);
            return 2;
        }
        directories.push_back(argv[i]);
    }
    std::error_code error;
    for (const std::string& d : directories) std::filesystem::create_directories(d, error);
    if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);

    signal(SIGALRM, OnSignal);
    signal(SIGABRT, OnSignal);
#ifdef FOOTBALL_SANITIZE
    __sanitizer_set_death_callback(OnDeath);
#else
    (void)OnDeath;
#endif

    std::vector<std::string> files;
    for (const std::string& d : directories)
        for (const auto& entry : std::filesystem::directory_iterator(d, error))
            if (entry.is_regular_file(error)) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    std::vector<std::vector<uint8_t>> corpus;
    for (const std::string& path : files) {
        std::ifstream in(path, std::ios::binary);
        corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (corpus.back().size() > maxLen) corpus.back().resize(maxLen);
        std::snprintf(gInputName, sizeof gInputName, "%s", path.c_str());
        RunOne(corpus.back(), static_cast<unsigned>(timeout));
    }
    if (corpus.empty()) corpus.emplace_back();

    Random random{seed};
    for (unsigned long long r = 0; r < runs; ++r) {
        const size_t base = static_cast<size_t>(r % corpus.size());
        std::vector<uint8_t> input = corpus[base];
        Mutate(input, corpus, random, static_cast<size_t>(maxLen));
        std::snprintf(gInputName, sizeof gInputName, "mutation %llu of %s (seed %llu)", r,
                      base < files.size() ? files[base].c_str() : "the empty input", seed);
        RunOne(input, static_cast<unsigned>(timeout));
    }
    std::printf("fuzz replay: %zu corpus inputs and %llu mutations passed\n", files.size(), runs);
    return 0;
}
