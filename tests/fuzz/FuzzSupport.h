#pragma once
// What every libFuzzer target of tests/fuzz shares: the test-only fatal stop,
// input copies in the main heap, and seeding the corpus from the sample disc
// and from inputs a target makes itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fuzz {

// Thrown by the fuzz build's own definition of platform::FatalStop, so that a
// loader's orderly stop comes back to the target as a refusal (the stack
// unwinds, its owners free what they hold).
struct Refused {};

// Whether a fatal stop is a refusal (disc files: false, the default) or a
// fault (memory-card images and the host's own inputs, which must be reported
// and survived: true). A fault prints the message and aborts, which libFuzzer
// reports as a crash with the input.
void SetStopIsFault(bool fault);

// Runs f; false when it stopped through the fatal path.
template <class F>
bool Run(F&& f) {
    try {
        f();
        return true;
    } catch (const Refused&) {
        return false;
    }
}

// A copy of the input in the main heap, 64-byte aligned, as the game's loaders
// get their files; the heap poisons what lies past it. Freed when it goes.
class HeapCopy {
public:
    HeapCopy(const uint8_t* data, size_t size);
    ~HeapCopy();
    HeapCopy(const HeapCopy&) = delete;
    HeapCopy& operator=(const HeapCopy&) = delete;
    uint8_t* data() const { return m_data; }
    uint32_t size() const { return m_size; }

private:
    uint8_t* m_data;
    uint32_t m_size;
};

// The sample disc's staged files (FOOTBALL_FUZZ_DISC: <build>/disc-stage) and
// the source tree (FOOTBALL_FUZZ_SOURCE). Paths are relative to them; a
// missing file reads empty.
std::vector<uint8_t> ReadDiscFile(const std::string& path);
std::vector<uint8_t> ReadSourceFile(const std::string& path);
// Every staged file whose path ends in the suffix, sorted.
std::vector<std::string> DiscFiles(const std::string& suffix);
std::vector<std::string> SourceFiles(const std::string& folder, const std::string& suffix);

using Seeds = std::vector<std::pair<std::string, std::vector<uint8_t>>>;
// Writes each seed as "seed-<name>" into the first corpus directory named on
// the command line, unless a file of that name is there already. Call from
// LLVMFuzzerInitialize, which runs before libFuzzer reads the corpus. It also
// silences the platform's diagnostic print unless FOOTBALL_FUZZ_VERBOSE is
// set (which also prints each refusal).
void WriteSeeds(int argc, char** argv, const Seeds& seeds);

// Little-endian words for hand-made inputs.
void PutU32(std::vector<uint8_t>& out, uint32_t value);
void PutF32(std::vector<uint8_t>& out, float value);

}  // namespace fuzz
