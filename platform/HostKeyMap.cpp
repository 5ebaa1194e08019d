/*
 * Turns key bindings from built-in defaults and from a text file into one list that ties key names
 * to pad buttons. A file is loaded, parsed line by line and checked, and its bindings can then be
 * merged over the defaults pad by pad. Nothing is kept between calls, so the caller passes each
 * result on to the next step.
 */
#include "platform/HostKeyMap.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/Pad.h"

namespace platform {

std::vector<KeyBinding> DefaultKeyMap() {
    struct Row {
        uint8_t pad;
        const char* button;
        const char* key;
    };
    static const Row kRows[] = {
        {0, "UP", "Up"},          {0, "DOWN", "Down"},        {0, "LEFT", "Left"},    {0, "RIGHT", "Right"},
        {0, "CROSS", "X"},        {0, "CIRCLE", "C"},         {0, "SQUARE", "Z"},     {0, "TRIANGLE", "S"},
        {0, "L1", "Q"},           {0, "L2", "W"},             {0, "R1", "E"},         {0, "R2", "R"},
        {0, "START", "Return"},   {0, "SELECT", "Backspace"}, {1, "UP", "I"},         {1, "DOWN", "K"},
        {1, "LEFT", "J"},         {1, "RIGHT", "L"},          {1, "CROSS", "N"},      {1, "CIRCLE", "M"},
        {1, "SQUARE", "B"},       {1, "TRIANGLE", "H"},       {1, "L1", "U"},         {1, "L2", "Y"},
        {1, "R1", "O"},           {1, "R2", "P"},             {1, "START", "Right Shift"},
        {1, "SELECT", "Right Ctrl"},
    };
    std::vector<KeyBinding> map;
    for (const Row& r : kRows) map.push_back({r.key, r.pad, PadButtonBit(r.button)});
    return map;
}

namespace {

// The carriage return counts as blank, so a file with CR LF line ends parses like any other. Text
// that is all blanks gives an empty string.
std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

}  // namespace

bool ParseKeyMap(const char* text, const char* name, bool (*knownKey)(const std::string&),
                 std::vector<KeyBinding>* out, std::string* error) {
    std::vector<KeyBinding> map;
    const std::string all = text ? text : "";
    size_t start = 0;
    int lineNo = 0;
    // The test is <= so that a last line without a newline and an empty text both end cleanly:
    // start becomes size + 1 after the final line.
    while (start <= all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        // The cut comes before the trim, so "0 UP Up # jump" leaves "0 UP Up", and a line holding
        // only a comment counts as blank.
        if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        line = Trim(line);
        if (line.empty()) continue;
        auto fail = [&](const std::string& what) {
            *error = std::string(name) + ":" + std::to_string(lineNo) + ": " + what;
            return false;
        };
        size_t sp1 = line.find_first_of(" \t");
        if (sp1 == std::string::npos) return fail("wants <pad> <BUTTON> <key name>");
        const std::string padWord = line.substr(0, sp1);
        // The line was trimmed, so something always follows the blank; the same holds for the key
        // below, which is never empty.
        std::string rest = Trim(line.substr(sp1));
        size_t sp2 = rest.find_first_of(" \t");
        if (sp2 == std::string::npos) return fail("wants <pad> <BUTTON> <key name>");
        const std::string button = rest.substr(0, sp2);
        const std::string key = Trim(rest.substr(sp2));
        if (padWord.size() != 1 || padWord[0] < '0' || padWord[0] > '7') return fail("pad " + padWord + " is not 0 to 7");
        const uint16_t bit = PadButtonBit(button.c_str());
        if (bit == 0) return fail("unknown button " + button);
        // The key name is checked last, so a bad pad or button on the same line is the one
        // reported.
        if (knownKey != nullptr && !knownKey(key)) return fail("unknown key " + key);
        map.push_back({key, static_cast<uint8_t>(padWord[0] - '0'), bit});
    }
    *out = std::move(map);
    return true;
}

bool LoadKeyMapFile(const std::string& path, bool (*knownKey)(const std::string&), std::vector<KeyBinding>* out,
                    bool* present, std::string* error) {
    std::error_code ec;
    // The link itself is examined, not its target: a symbolic link counts as present and is then
    // refused as no regular file.
    const auto link = std::filesystem::symlink_status(path, ec);
    *present = !ec && std::filesystem::exists(link);
    if (!*present) return true;
    if (!std::filesystem::is_regular_file(link)) {
        *error = path + ": not a regular file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A failed open sets the fail bit without the end bit and is caught here.
    if (!in.good() && !in.eof()) {
        *error = path + ": cannot be read";
        return false;
    }
    return ParseKeyMap(text.str().c_str(), path.c_str(), knownKey, out, error);
}

std::vector<KeyBinding> MergeKeyMaps(const std::vector<KeyBinding>& defaults, const std::vector<KeyBinding>& file) {
    // Indexed by pad number, so each binding's pad must lie below the array's size; the parser
    // admits only 0 to 7.
    bool named[kPadPorts * kPadSlotsPerPort] = {};
    // One line for a pad is enough to drop all its defaults: a file with just "0 CROSS Space"
    // leaves pad 0 with that single button, while pad 1 keeps its own.
    for (const KeyBinding& b : file) named[b.pad] = true;
    std::vector<KeyBinding> map;
    for (const KeyBinding& b : defaults)
        if (!named[b.pad]) map.push_back(b);
    map.insert(map.end(), file.begin(), file.end());
    return map;
}

std::string DefaultKeyMapPath() {
    // A variable set to an empty string is treated as unset and falls through to the next choice.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] != '\0')
        return std::string(xdg) + "/football/keys.txt";
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        return std::string(home) + "/.config/football/keys.txt";
    return {};
}

}  // namespace platform
