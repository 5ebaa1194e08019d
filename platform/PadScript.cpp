// The pad script reader. The format is described in platform/PADS.md.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <sstream>

#include "platform/Pad.h"
#include "platform/UsbKeyboard.h"

namespace platform {

namespace {

// Checks the words of one script line and words the error messages. It keeps the name and the
// error string as bare pointers, so both must outlive it and the error string must not be null.
// Its checks answer false after setting the error, which lets callers pass the failure straight
// up.
class LineParser {
public:
    LineParser(const char* name, int line, std::string* error) : m_name(name), m_line(line), m_error(error) {}

    // The false result is there so that a caller can report and leave in one statement, as in
    // return p.Fail(...).
    bool Fail(const std::string& what) {
        *m_error = std::string(m_name) + ":" + std::to_string(m_line) + ": " + what;
        return false;
    }

    // A whole decimal number in [lo, hi].
    bool Number(const std::string& word, const char* what, unsigned long lo, unsigned long hi,
                unsigned long* out) {
        // Digits only, because strtoul would also take leading blanks and signs, and would turn
        // "-1" into a huge value.
        if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos) {
            return Fail(std::string("bad ") + what + " '" + word + "'");
        }
        // strtoul reports overflow through errno but never clears it, so an old error would
        // otherwise reject a good number.
        errno = 0;
        unsigned long v = std::strtoul(word.c_str(), nullptr, 10);
        if (errno != 0 || v < lo || v > hi) {
            return Fail(std::string(what) + " '" + word + "' out of range " + std::to_string(lo) + ".." +
                        std::to_string(hi));
        }
        *out = v;
        return true;
    }

    bool Button(const std::string& word, uint16_t* bit) {
        *bit = PadButtonBit(word.c_str());
        if (*bit == 0) return Fail("unknown button '" + word + "'");
        return true;
    }

private:
    const char* m_name;
    int m_line;
    std::string* m_error;
};

// The USB keyboard's lines: "keyboard plug|unplug", "type TEXT" (the rest of
// the line), "key NAME [shift] [altgr]".
bool ParseKeyboardLine(const std::vector<std::string>& w, const std::string& line, LineParser& p,
                       PadScriptEvent* e) {
    // The caller has already seen that w[1] is one of the three keyboard commands, so anything
    // that is neither "keyboard" nor "type" is "key".
    const std::string& cmd = w[1];
    if (cmd == "keyboard") {
        if (w.size() != 3 || (w[2] != "plug" && w[2] != "unplug")) return p.Fail("keyboard wants 'plug' or 'unplug'");
        e->op = w[2] == "plug" ? PadScriptEvent::KeyboardPlug : PadScriptEvent::KeyboardUnplug;
        return true;
    }
    if (cmd == "type") {
        if (w.size() < 3) return p.Fail("type wants text");
        // The text starts after the one blank that follows the command word.
        size_t at = line.find(cmd, line.find(w[0]) + w[0].size()) + cmd.size();
        // The text is cut from the raw line, not joined from the words, so blanks inside it
        // survive: "10 type  Hi  there" types "Hi  there". The third word checked above guarantees
        // that there is text to find.
        at = line.find_first_not_of(" \t", at);
        // Drops trailing blanks and the carriage return of a CRLF line.
        size_t end = line.find_last_not_of(" \t\r");
        e->op = PadScriptEvent::KeyType;
        e->text = line.substr(at, end + 1 - at);
        return true;
    }
    // key
    if (w.size() < 3) return p.Fail("key wants a key name");
    e->op = PadScriptEvent::KeyPress;
    e->usage = KeyboardUsageByName(w[2].c_str());
    // Usage 0 is taken as an unknown name.
    if (e->usage == 0) return p.Fail("unknown key '" + w[2] + "'");
    // Modifiers may come in either order, and repeating one changes nothing.
    for (size_t i = 3; i < w.size(); ++i) {
        if (w[i] == "shift") {
            e->modifiers |= kKeyShift;
        } else if (w[i] == "altgr") {
            e->modifiers |= kKeyAltGraph;
        } else {
            return p.Fail("unknown key modifier '" + w[i] + "'");
        }
    }
    return true;
}

// Fills one event from a line's words, of which there must be at least one. The frame is read
// first because all commands share it, and lastFrame moves on only when the whole line is
// accepted.
bool ParseLine(const std::vector<std::string>& w, const std::string& line, uint32_t* lastFrame, LineParser& p,
               PadScriptEvent* e) {
    unsigned long v = 0;
    // Frame: absolute, or +N after the previous line's frame.
    if (w[0][0] == '+') {
        // After a line at frame 100, "+5" means 105. The upper limit keeps the sum within 32 bits:
        // after frame 0xFFFFFFF0 the offset may be at most 15. A lone "+" leaves an empty word,
        // which Number refuses.
        if (!p.Number(w[0].substr(1), "frame offset", 0, 0xFFFFFFFFul - *lastFrame, &v)) return false;
        e->frame = *lastFrame + static_cast<uint32_t>(v);
    } else {
        if (!p.Number(w[0], "frame", 0, 0xFFFFFFFFul, &v)) return false;
        e->frame = static_cast<uint32_t>(v);
    }
    // Keyboard lines carry no pad number, so they must branch off before the third word is read as
    // a target.
    if (w.size() >= 2 && (w[1] == "keyboard" || w[1] == "type" || w[1] == "key")) {
        if (!ParseKeyboardLine(w, line, p, e)) return false;
        *lastFrame = e->frame;
        return true;
    }
    if (w.size() < 3) return p.Fail("expected a command and its target after the frame");
    const std::string& cmd = w[1];
    // Cannot wrap below zero, as at least three words are present here.
    size_t args = w.size() - 3;  // words after the target

    // Handled ahead of the pad commands because its target is a port, 0 or 1, not a pad.
    if (cmd == "multitap") {
        if (!p.Number(w[2], "port", 0, kPadPorts - 1, &v)) return false;
        e->op = PadScriptEvent::Multitap;
        e->target = static_cast<uint8_t>(v);
        if (args != 1 || (w[3] != "on" && w[3] != "off")) return p.Fail("multitap wants 'on' or 'off'");
        e->on = w[3] == "on";
        *lastFrame = e->frame;
        return true;
    }

    // Pads are numbered across both ports: pad 5 is port 1, slot 1. PadHost uses this number as an
    // array index, so the range check matters.
    if (!p.Number(w[2], "pad", 0, kPadPorts * kPadSlotsPerPort - 1, &v)) return false;
    e->target = static_cast<uint8_t>(v);
    if (cmd == "plug") {
        e->op = PadScriptEvent::Plug;
        if (args != 1) return p.Fail("plug wants a pad kind: digital, analogue or pressure");
        if (w[3] == "digital") {
            e->kind = HostPadKind::Digital;
        } else if (w[3] == "analogue") {
            e->kind = HostPadKind::Analogue;
        } else if (w[3] == "pressure") {
            e->kind = HostPadKind::Pressure;
        } else {
            return p.Fail("unknown pad kind '" + w[3] + "'");
        }
    } else if (cmd == "unplug") {
        e->op = PadScriptEvent::Unplug;
        if (args != 0) return p.Fail("unplug takes no more words");
    } else if (cmd == "press" || cmd == "release") {
        e->op = cmd == "press" ? PadScriptEvent::Press : PadScriptEvent::Release;
        if (args == 0) return p.Fail(cmd + " wants at least one button");
        e->buttons = 0;
        for (size_t i = 3; i < w.size(); ++i) {
            // "all" sets the whole mask and works only for release; after press it is refused as
            // an unknown button. Words after it are still checked.
            if (e->op == PadScriptEvent::Release && w[i] == "all") {
                e->buttons = 0xFFFF;
                continue;
            }
            uint16_t bit = 0;
            if (!p.Button(w[i], &bit)) return false;
            e->buttons |= bit;
        }
    } else if (cmd == "stick") {
        e->op = PadScriptEvent::Stick;
        if (args != 3 || (w[3] != "left" && w[3] != "right")) {
            return p.Fail("stick wants 'left' or 'right' and two bytes X Y");
        }
        // The numbering follows the wire order, where the right stick's bytes come first.
        e->stick = w[3] == "left" ? 1 : 0;
        if (!p.Number(w[4], "stick X", 0, 255, &v)) return false;
        e->x = static_cast<uint8_t>(v);
        if (!p.Number(w[5], "stick Y", 0, 255, &v)) return false;
        e->y = static_cast<uint8_t>(v);
    } else if (cmd == "pressure") {
        e->op = PadScriptEvent::PressureSet;
        if (args != 2) return p.Fail("pressure wants a button and a byte");
        if (!p.Button(w[3], &e->buttons)) return false;
        // PadHost::Apply uses this index without a check, so buttons such as START have to be
        // turned away here.
        if (PadPressureIndex(e->buttons) < 0) return p.Fail("button '" + w[3] + "' has no pressure");
        if (!p.Number(w[4], "pressure", 0, 255, &v)) return false;
        e->value = static_cast<uint8_t>(v);
    } else {
        return p.Fail("unknown command '" + cmd + "'");
    }
    *lastFrame = e->frame;
    return true;
}

}  // namespace

// Builds the script in a local and moves it to out only at the end, so a bad line leaves the
// caller's script as it was. Parsing stops at the first error.
bool ParsePadScript(const char* text, const char* name, PadScript* out, std::string* error) {
    PadScript script;
    uint32_t lastFrame = 0;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so messages give the line number an editor shows.
        ++number;
        // The cut comes before the line is split, so '#' starts a comment anywhere, even within
        // the text of a type command.
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        LineParser parser(name, number, error);
        PadScriptEvent e;
        // Relative frames refer to the previous line in the file, so they have to be resolved
        // here, before the sort below changes the order.
        if (!ParseLine(w, line, &lastFrame, parser, &e)) return false;
        script.events.push_back(e);
    }
    // Lines may be grouped by pad rather than by time; events of one frame
    // keep their order in the file.
    std::stable_sort(script.events.begin(), script.events.end(),
                     [](const PadScriptEvent& a, const PadScriptEvent& b) { return a.frame < b.frame; });
    *out = std::move(script);
    return true;
}

namespace {
// Upper limit for a script file, 16 MiB; a file of exactly this size is still accepted.
constexpr off_t kMaxPadScriptBytes = off_t(16) << 20;
}  // namespace

bool LoadPadScriptFile(const char* path, PadScript* out, std::string* error) {
    // Only a regular file: a directory would read as empty, a device or a
    // FIFO as endless or never.
    struct stat info;
    // stat follows symbolic links, so a link to a regular file is accepted.
    if (stat(path, &info) != 0) {
        *error = std::string(path) + ": cannot open pad script: " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *error = std::string(path) + ": pad script is not a regular file";
        return false;
    }
    // Checked before reading, since the whole file is then held in memory.
    if (info.st_size > kMaxPadScriptBytes) {
        *error = std::string(path) + ": pad script is larger than " + std::to_string(kMaxPadScriptBytes >> 20) +
                 " MiB: not a pad script";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *error = std::string(path) + ": cannot open pad script: " + std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    // Copying an empty file sets the fail bit on text, not on file, so an empty file passes and
    // gives a script without events.
    text << file.rdbuf();
    if (file.bad()) {
        *error = std::string(path) + ": cannot read pad script";
        return false;
    }
    std::string bytes = text.str();
    // The parser takes a C string, so a NUL would end the script there and silently drop the rest.
    if (bytes.find('\0') != std::string::npos) {
        *error = std::string(path) + ": pad script holds a NUL byte: not a text file";
        return false;
    }
    // The path doubles as the script's name, so parse errors read "path:line: what".
    return ParsePadScript(bytes.c_str(), path, out, error);
}

}  // namespace platform
