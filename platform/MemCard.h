#pragma once
// The memory card: a host directory. Saves are whole files written to a
// temporary file, flushed to disk and renamed over the old save, so a crash
// or a full disk never leaves half a save behind.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The largest file a card holds (the card's own capacity).
constexpr size_t kMemCardMaxFileBytes = size_t(8) << 20;

// $XDG_DATA_HOME/football/memcard, else $HOME/.local/share/football/memcard,
// else "memcard" in the working directory.
std::string DefaultMemCardDirectory();

class MemCard {
public:
    enum class ReadResult { Ok, Missing, Error };

    // The directory need not exist yet; the first save makes it.
    explicit MemCard(std::string directory) : m_directory(std::move(directory)) {}
    const std::string& Directory() const { return m_directory; }

    // File names are relative: words joined by '/', none of them empty, "."
    // or "..". Anything else is refused, so a save stays inside the card.
    static bool ValidName(const char* name);

    // Reads a whole file. Missing when there is none; Error (with `error`
    // naming the file) when it cannot be read or exceeds the card's capacity.
    ReadResult Read(const char* name, std::vector<uint8_t>* out, std::string* error) const;
    // Replaces the file atomically. On failure the old file is untouched, no
    // temporary file is left, and `error` names the file.
    bool Write(const char* name, const uint8_t* data, size_t size, std::string* error) const;
    bool Remove(const char* name, std::string* error) const;
    // Moves `name` to `aside`, replacing an older `aside`. True when `name`
    // is gone (moved, or there was none).
    bool KeepAside(const char* name, const char* aside, std::string* error) const;
    // Removes what an interrupted Write of `name` left behind (regular files
    // "NAME.tmp.XXXXXX" beside it); answers how many went.
    int RemoveLeftovers(const char* name) const;

    // The host path of a valid name.
    std::string PathOf(const char* name) const;

private:
    std::string m_directory;
};

}  // namespace platform
