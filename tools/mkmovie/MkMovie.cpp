/*
 * Reads a movie's text description and produces its pictures as RGBA buffers, all held in memory
 * at once. LoadMovie is the way in: it reads the file, has the settings parsed and checked as a
 * whole, then has the pictures made, either drawn from a named pattern or loaded from PNG files
 * beside the description. The picture step relies on the checks before it, which make sure there
 * is a size, at least one picture and exactly one source.
 */
#include "tools/mkmovie/MkMovie.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "core/Utils.h"
#include "platform/Png.h"

namespace {

// On failure the target keeps its old value. The limits passed in are small enough for the cast to
// int.
bool Whole(const std::string& text, long long lo, long long hi, int& v) {
    long long x = 0;
    if (!Utils::ParseWholeNumber(text.c_str(), lo, hi, &x)) return false;
    v = int(x);
    return true;
}

}  // namespace

// The settings are written over whatever the description already holds, and png lines are appended
// to its list, so it should be handed in fresh.
bool ParseMovieDescription(const std::string& text, MovieDescription& out, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // A "#" anywhere ends the line, so a PNG name can't contain one, nor a space.
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string key, a, b, extra;
        if (!(words >> key)) continue;
        // Words that aren't there stay empty, so the tests below can spot a missing or surplus
        // argument by that alone.
        words >> a >> b >> extra;
        bool ok = extra.empty();
        // Both sides must be multiples of 16: 640 x 480 passes, 100 x 100 is refused.
        if (key == "size") ok = ok && Whole(a, 16, 1024, out.width) && Whole(b, 16, 1024, out.height) &&
                                out.width % 16 == 0 && out.height % 16 == 0;
        else if (key == "pictures") ok = ok && b.empty() && Whole(a, 1, 4096, out.pictures);
        else if (key == "pattern") ok = ok && b.empty() && (a == "waves" || a == "stripes" || a == "ball") && (out.pattern = a, true);
        else if (key == "png") ok = ok && b.empty() && !a.empty() && (out.pngs.push_back(a), true);
        else if (key == "quantiser") ok = ok && b.empty() && Whole(a, 1, 31, out.quantiser);
        else if (key == "rate") ok = ok && b.empty() && Whole(a, 1, 60, out.rate);
        else if (key == "tone") ok = ok && b.empty() && Whole(a, 20, 20000, out.toneHz);
        else ok = false;
        if (!ok) {
            error = "line " + std::to_string(number) + ": \"" + line + "\" is not a setting (size W H, pictures N, "
                    "pattern waves|stripes|ball, png FILE, quantiser Q, rate N, tone HZ)";
            return false;
        }
    }
    // The comma sets the message and then returns false; the checks below use the same form.
    if (out.width == 0) return error = "no size line", false;
    // Equal answers mean that both sources were given or neither was.
    if (out.pattern.empty() == out.pngs.empty()) return error = "either a pattern or png lines, not both or neither", false;
    if (!out.pngs.empty()) {
        // With png lines the pictures setting is optional, but if given it must agree with their
        // number.
        if (out.pictures != 0 && out.pictures != int(out.pngs.size()))
            return error = "pictures " + std::to_string(out.pictures) + " but " + std::to_string(out.pngs.size()) +
                           " png lines", false;
        out.pictures = int(out.pngs.size());
    }
    if (out.pictures == 0) return error = "no pictures line", false;
    return true;
}

std::vector<uint8_t> PatternPicture(const std::string& pattern, int width, int height, int f, int pictures) {
    std::vector<uint8_t> p(size_t(width) * height * 4);
    // The phase runs from 0 up to just short of a full turn. Picture number "pictures" would equal
    // picture 0, so the waves and stripes repeat without a jump.
    const double t = 2 * M_PI * f / pictures;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* q = &p[(size_t(y) * width + x) * 4];
            double r, g, b;
            if (pattern == "ball") {
                // A ball bouncing once across a striped pitch.
                const double band = ((x * 8 / width) % 2) ? 1.0 : -1.0;
                r = 40 + 6 * band;
                g = 120 + 18 * band;
                b = 40;
                const double s = double(f) / pictures;
                const double bx = width * (0.1 + 0.8 * s);
                // The term 4 * s * (1 - s) is 0 at the start, 1 halfway and falls back towards 0.
                // At a height of 480 the centre rises from row 408 to row 72 and comes down again.
                const double by = height * (0.85 - 0.7 * 4 * s * (1 - s));
                const double radius = height / 14.0;
                const double d = std::hypot(x - bx, y - by);
                // The ball fades from 235 at its centre to about 175 at the rim; the next branch
                // darkens the ground around its lower half as a shadow.
                if (d < radius) r = g = b = 235 - 60 * d / radius;
                else if (d < radius * 1.6 && y > by) r *= 0.8, g *= 0.8, b *= 0.8;
            } else if (pattern == "stripes") {
                // Mown grass: bands drifting across, one period a loop.
                const double band = std::sin(2 * M_PI * x / width * 4 - t);
                r = 40 + 10 * band;
                g = 130 + 30 * band + 20 * std::sin(2 * M_PI * y / height + t);
                b = 40;
            } else {
                r = 128 + 90 * std::sin(x * 0.05 + t);
                g = 128 + 90 * std::sin(y * 0.07 - t);
                // The phase may be multiplied only by whole numbers, as here by 2, or the last
                // picture would no longer lead back to the first.
                b = 128 + 90 * std::sin((x + y) * 0.03 + 2 * t);
            }
            // There is no clamp, so a pattern has to keep its colours from 0 to 255 by itself. The
            // waves span 38 to 218, the green of the stripes 80 to 180, and the ball peaks at 235.
            q[0] = uint8_t(std::lround(r));
            q[1] = uint8_t(std::lround(g));
            q[2] = uint8_t(std::lround(b));
            q[3] = 0x80;
        }
    return p;
}

// On an error the list may already hold the pictures loaded before the bad one.
bool MoviePictures(const MovieDescription& d, const std::string& baseDir, std::vector<std::vector<uint8_t>>& out,
                   std::string& error) {
    out.clear();
    if (!d.pattern.empty()) {
        for (int f = 0; f < d.pictures; ++f) out.push_back(PatternPicture(d.pattern, d.width, d.height, f, d.pictures));
        return true;
    }
    for (const std::string& name : d.pngs) {
        const std::string path = baseDir.empty() ? name : baseDir + "/" + name;
        std::vector<uint8_t> rgba;
        uint32_t w = 0, h = 0;
        std::string why;
        if (!platform::ReadPngRgba(path.c_str(), rgba, w, h, &why)) return error = path + ": " + why, false;
        if (int(w) != d.width || int(h) != d.height)
            return error = path + ": " + std::to_string(w) + " x " + std::to_string(h) + ", not the movie's " +
                           std::to_string(d.width) + " x " + std::to_string(d.height), false;
        // Overwrites the file's own alpha so that loaded pictures carry the same fourth byte as
        // drawn ones.
        for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 0x80;
        out.push_back(std::move(rgba));
    }
    return true;
}

bool LoadMovie(const std::string& path, MovieDescription& d, std::vector<std::vector<uint8_t>>& pictures,
               std::string& error) {
    std::ifstream file(path);
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    const size_t slash = path.find_last_of('/');
    if (!ParseMovieDescription(text.str(), d, error) ||
        !MoviePictures(d, slash == std::string::npos ? "" : path.substr(0, slash), pictures, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}
