#pragma once
// Whole-file reading and writing for the disc's generators that keep stamps
// beside their outputs.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace tools {

inline bool ReadWhole(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *out = s.str();
    return !in.bad();
}

// Written beside and renamed into place, so a half-written file never stands.
inline bool WriteWhole(const std::string& path, const void* data, size_t size) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

}  // namespace tools
