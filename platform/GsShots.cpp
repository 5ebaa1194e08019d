/*
 * Turns vertical blanks into PNG files through an observer that counts its calls, reads the
 * display when one is due and stores the picture if it differs from the last one stored. All the
 * functions work on one shared state object, which SetFrameShots clears before it installs or
 * removes the observer.
 */
#include "platform/GsShots.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/Gs.h"
#include "platform/Png.h"
#include "platform/Print.h"
#include "platform/VBlank.h"

namespace platform {
namespace {

struct Shots {
    std::string dir;
    uint32_t every = 0;
    uint64_t frames = 0;
    uint32_t written = 0;
    bool failed = false;
    // The last picture written and its blank count: a shot that shows the
    // same picture is not written again (a headless match draws nothing yet,
    // so its shots would all be one picture).
    RgbaImage last;
    uint64_t lastBlank = 0;
};

Shots& State() {
    static Shots s;
    return s;
}

}  // namespace

// "a:b:60" gives the directory "a:b" and 60. Both outputs are set only after every check has
// passed, so a false return leaves them as they were.
bool ParseFrameShots(const char* text, std::string& dir, uint32_t& every) {
    const std::string s = text ? text : "";
    const size_t colon = s.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == s.size()) return false;
    uint64_t n = 0;
    for (size_t i = colon + 1; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        n = n * 10 + uint64_t(s[i] - '0');
        // Checked at each digit, so n never exceeds 32 bits before the next multiplication and the
        // 64-bit sum cannot wrap.
        if (n > 0xFFFFFFFFu) return false;
    }
    if (n == 0) return false;
    dir = s.substr(0, colon);
    every = static_cast<uint32_t>(n);
    return true;
}

bool SetFrameShots(const std::string& dir, uint32_t every) {
    Shots& s = State();
    // Also forgets the last picture and the failure flag, so the first due shot is written
    // whatever came before.
    s = Shots{};
    if (every == 0) {
        SetVBlankObserver(nullptr);
        return true;
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir, ec)) {
        HostError("shots: cannot make the directory %s\n", dir.c_str());
        return false;
    }
    s.dir = dir;
    s.every = every;
    SetVBlankObserver(FrameShotStep);
    return true;
}

void FrameShotStep() {
    Shots& s = State();
    // After a failed SetFrameShots an earlier observer may still be installed; the cleared
    // interval makes its calls do nothing.
    if (s.every == 0) return;
    // With every at 3, calls 3, 6 and 9 are due, not the first.
    if (++s.frames % s.every != 0) return;
    RgbaImage frame;
    Gs().ReadDisplay(frame);
    if (s.written > 0 && frame.width == s.last.width && frame.height == s.last.height &&
        frame.pixels == s.last.pixels) {
        Printf("shot frame %llu: unchanged since frame %llu\n", static_cast<unsigned long long>(VBlankCount()),
               static_cast<unsigned long long>(s.lastBlank));
        return;
    }
    // Six digits is a minimum width; even a 20-digit count fits in the 40 bytes.
    char name[40];
    std::snprintf(name, sizeof name, "/frame_%06llu.png", static_cast<unsigned long long>(VBlankCount()));
    const std::string path = s.dir + name;
    // Written beside its final name and renamed, so an interrupted run never
    // leaves a cut-off picture under that name.
    const std::string temporary = path + ".tmp";
    std::string error;
    bool ok = WritePngRgba(temporary.c_str(), frame.pixels.data(), frame.width, frame.height, &error);
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = path + ": cannot rename from " + temporary + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        std::remove(temporary.c_str());
        if (!s.failed) HostError("shots: %s\n", error.c_str());
        // Later shots are still tried, but only the first failure is reported until the next
        // SetFrameShots.
        s.failed = true;
        return;
    }
    ++s.written;
    s.last = std::move(frame);
    s.lastBlank = VBlankCount();
    Printf("shot %s\n", path.c_str());
}

uint32_t FrameShotsWritten() { return State().written; }

bool FrameShotsActive() { return State().every != 0; }

}  // namespace platform
