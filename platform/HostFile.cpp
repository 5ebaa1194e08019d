/*
 * Loads one whole file from below a root directory into memory. The path text is first normalised
 * and checked, then joined to the root, and the result is resolved on disk to see where links
 * lead; only then is the file examined and read. A refusal at any step gives null and leaves the
 * caller's size untouched.
 */
#include "platform/HostFile.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace platform {

namespace {

// Backslashes become '/', a leading separator means the root; "." and ".."
// parts are refused rather than resolved.
bool RelativeDiscPath(const char* path, std::string& out) {
    out.clear();
    std::string part;
    for (const char* p = path;; ++p) {
        char c = (*p == '\\') ? '/' : *p;
        // The end of the string closes the last part just as a slash does. Empty parts vanish, so
        // "\DATA\\A.BIN" becomes "DATA/A.BIN".
        if (c == '/' || c == '\0') {
            if (part == "." || part == "..") return false;
            if (!part.empty()) {
                if (!out.empty()) out += '/';
                out += part;
            }
            part.clear();
            if (c == '\0') break;
        } else {
            part += c;
        }
    }
    return !out.empty();
}

// A symbolic link under the root must not lead out of it.
bool ResolvesInside(const std::string& path, const char* root) {
    char* realRoot = realpath(root, nullptr);
    char* real = realpath(path.c_str(), nullptr);
    bool inside = false;
    if (realRoot != nullptr && real != nullptr) {
        const std::string r = realRoot, p = real;
        // A bare prefix match is not enough: with root /data, /database/x also begins with it, so
        // the next character must be a slash.
        inside = p.compare(0, r.size(), r) == 0 && (r == "/" || p.size() == r.size() || p[r.size()] == '/');
    }
    std::free(realRoot);
    std::free(real);
    return inside;
}

}  // namespace

uint8_t* ReadFileUnder(const char* root, const char* path, size_t* size) {
    std::string rel;
    if (!RelativeDiscPath(path, rel)) return nullptr;
    std::string full = std::string(root) + "/" + rel;
    if (!ResolvesInside(full, root)) return nullptr;
    struct stat info;
    if (stat(full.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size >= (off_t(1) << 32)) return nullptr;
    FILE* f = std::fopen(full.c_str(), "rb");
    if (f == nullptr) return nullptr;
    size_t length = static_cast<size_t>(info.st_size);
    // The caller owns this buffer and frees it with delete[].
    uint8_t* data = new uint8_t[length + 1];
    if (std::fread(data, 1, length, f) != length) {
        delete[] data;
        data = nullptr;
    } else {
        data[length] = 0;
        *size = length;
    }
    std::fclose(f);
    return data;
}

}  // namespace platform
