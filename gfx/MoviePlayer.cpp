#include "gfx/MoviePlayer.h"

MovieFileName MoviePlayerFileName(const std::string& name) {
    const size_t colon = name.find(':');
    if (colon == std::string::npos) return {"host0:" + name, false};
    const std::string device = name.substr(0, colon);
    std::string path = name.substr(colon + 1);
    if (device != "cdrom0") return {device + ":" + path, false};
    for (char& c : path) {
        if (c == '/') c = '\\';
        else if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    if (path.find(';') == std::string::npos) path += ";1";
    return {device + ":" + path, true};
}
