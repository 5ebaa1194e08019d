/*
 * Gives the fuzz targets their sample files, seed corpus, input copies and fatal-stop handling.
 * Sample files are found through environment variables, and with those unset the readers return
 * nothing, so a target still runs on handmade seeds. A fatal stop inside a loader becomes a
 * fuzz::Refused exception that ends the current input, unless SetStopIsFault has turned it into an
 * abort. WriteSeeds belongs in a target's initialiser, because it also silences printing before
 * the first input.
 */
#include "tests/fuzz/FuzzSupport.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/MemPool.h"
#include "platform/ByteOrder.h"
#include "platform/Fatal.h"
#include "platform/Print.h"

namespace {
std::atomic<bool> gStopIsFault{false};

// An unset variable, a file that cannot be opened and an empty file all give an empty vector, so
// callers cannot tell them apart.
std::vector<uint8_t> ReadUnder(const char* variable, const std::string& path) {
    const char* root = std::getenv(variable);
    if (root == nullptr) return {};
    std::ifstream in(std::string(root) + "/" + path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> FilesUnder(const char* variable, const std::string& folder, const std::string& suffix) {
    std::vector<std::string> out;
    const char* root = std::getenv(variable);
    if (root == nullptr) return out;
    const std::filesystem::path base = std::filesystem::path(root) / folder;
    std::error_code error;
    if (!std::filesystem::is_directory(base, error)) return out;
    // The error_code forms keep an unreadable folder from throwing; a failed increment ends the
    // walk.
    for (auto it = std::filesystem::recursive_directory_iterator(base, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        // Paths are made relative to the root, not to folder, so they can be passed straight to
        // ReadDiscFile or ReadSourceFile.
        const std::string path = std::filesystem::relative(it->path(), root, error).generic_string();
        // The length is checked first because the subtraction would wrap for a path shorter than
        // the suffix.
        if (it->is_regular_file(error) && path.size() >= suffix.size() &&
            path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.push_back(path);
    }
    // Directory order is unspecified, so sorting keeps the seed order stable.
    std::sort(out.begin(), out.end());
    return out;
}
}  // namespace

// The fuzz build's fatal stop, in place of platform/Fatal.cpp (which the
// targets then never link).
namespace platform {

void SetFatalDisplayHook(FatalDisplayHook) {}

// Control never returns to the caller: this either aborts or throws.
void FatalStop(const char* message) {
    if (gStopIsFault.load()) {
        std::fprintf(stderr, "fatal stop where none may happen: %s\n", message ? message : "(null)");
        std::abort();
    }
    if (std::getenv("FOOTBALL_FUZZ_VERBOSE") != nullptr) std::fprintf(stderr, "refused: %s\n", message);
    throw fuzz::Refused();
}

void FatalStopf(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    // The list is ended before FatalStop, which does not come back. Longer messages are cut to
    // 1023 characters.
    va_end(args);
    FatalStop(text);
}

}  // namespace platform

namespace fuzz {

void SetStopIsFault(bool fault) { gStopIsFault.store(fault); }

// An empty input still gets a one-byte block, while the recorded size stays 0.
HeapCopy::HeapCopy(const uint8_t* data, size_t size)
    : m_data(static_cast<uint8_t*>(MallocAligned(64, static_cast<unsigned>(size == 0 ? 1 : size)))),
      m_size(static_cast<uint32_t>(size)) {
    if (size > 0) std::memcpy(m_data, data, size);
}

HeapCopy::~HeapCopy() { Free(m_data); }

std::vector<uint8_t> ReadDiscFile(const std::string& path) { return ReadUnder("FOOTBALL_FUZZ_DISC", path); }
std::vector<uint8_t> ReadSourceFile(const std::string& path) { return ReadUnder("FOOTBALL_FUZZ_SOURCE", path); }
std::vector<std::string> DiscFiles(const std::string& suffix) { return FilesUnder("FOOTBALL_FUZZ_DISC", "", suffix); }
std::vector<std::string> SourceFiles(const std::string& folder, const std::string& suffix) {
    return FilesUnder("FOOTBALL_FUZZ_SOURCE", folder, suffix);
}

void WriteSeeds(int argc, char** argv, const Seeds& seeds) {
    // Loaders report what they skip; across millions of inputs that is noise.
    if (std::getenv("FOOTBALL_FUZZ_VERBOSE") == nullptr) platform::SetPrintEnabled(false);
    const char* corpus = nullptr;
    // The corpus is the first argument without a leading dash; later directories get no seeds.
    for (int i = 1; i < argc && corpus == nullptr; ++i)
        if (argv[i][0] != '-') corpus = argv[i];
    if (corpus == nullptr || !std::filesystem::is_directory(corpus)) return;
    for (const auto& [name, bytes] : seeds) {
        std::string file = name;
        // Slashes are flattened to keep seeds in one folder: "config/stadiums.cml" is written as
        // "seed-config_stadiums.cml".
        std::replace(file.begin(), file.end(), '/', '_');
        const std::filesystem::path path = std::filesystem::path(corpus) / ("seed-" + file);
        // An existing seed is left alone, so a changed one is written only after the old file is
        // deleted.
        if (std::filesystem::exists(path)) continue;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
}

// Appends in little-endian order: 0x01020304 becomes 04 03 02 01.
void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t b[4];
    platform::WriteU32LE(b, value);
    out.insert(out.end(), b, b + 4);
}

void PutF32(std::vector<uint8_t>& out, float value) {
    uint8_t b[4];
    platform::WriteF32LE(b, value);
    out.insert(out.end(), b, b + 4);
}

}  // namespace fuzz
