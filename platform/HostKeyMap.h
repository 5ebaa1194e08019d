#pragma once
// The window's keyboard as pads: which key holds which button of which pad.
// Pad 0 and pad 1 each have a default map; a map file in the user's config
// directory replaces a pad's defaults when it names that pad at all. The map
// knows keys by name only ("Left", "X", "Return", "Keypad 4"), so it reads
// and checks without the window library; the window resolves the names.
//
// A map file is text, one binding a line:
//   <pad> <BUTTON> <key name>
// pad 0 to 7, BUTTON one of the pad-script names (platform/PADS.md), the key
// name the rest of the line (it may hold spaces). '#' starts a comment;
// blank lines are skipped.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct KeyBinding {
    std::string key;   // the key's name
    uint8_t pad = 0;   // 0..7
    uint16_t button = 0;  // one bit of PadHost::Pad::held
};

// Pad 0: arrows the direction pad, X CROSS, C CIRCLE, Z SQUARE, S TRIANGLE,
// Q/W L1/L2, E/R R1/R2, Return START, Backspace SELECT. Pad 1: I/J/K/L the
// direction pad, N CROSS, M CIRCLE, B SQUARE, H TRIANGLE, U/Y L1/L2, O/P
// R1/R2, Right Shift START, Right Ctrl SELECT.
std::vector<KeyBinding> DefaultKeyMap();

// Parses a map file's text into `out`. `knownKey` (may be null) says whether
// a key name exists. On a bad line answers false with "<name>:<line>: <what>"
// in `error`; `out` is then left as it was.
bool ParseKeyMap(const char* text, const char* name, bool (*knownKey)(const std::string&),
                 std::vector<KeyBinding>* out, std::string* error);

// Reads and parses a map file. A file that is not there answers true with
// `*present` false; one that is there but is no regular file, cannot be read
// or has a bad line answers false with the error naming it.
bool LoadKeyMapFile(const std::string& path, bool (*knownKey)(const std::string&), std::vector<KeyBinding>* out,
                    bool* present, std::string* error);

// The defaults with every pad the file names taken from the file instead.
std::vector<KeyBinding> MergeKeyMaps(const std::vector<KeyBinding>& defaults, const std::vector<KeyBinding>& file);

// "$XDG_CONFIG_HOME/football/keys.txt", else "~/.config/football/keys.txt";
// empty when neither variable is set.
std::string DefaultKeyMapPath();

}  // namespace platform
