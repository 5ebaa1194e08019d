// The game's start-up and way-out pictures as the display shows them: a
// headless run with frame shots, whose PNG files must hold each intro slice,
// the loading picture and the features picture at full brightness.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

#include "app/FrontEndScreens.h"
#include "platform/Png.h"
#include "tests/common/TestPaths.h"
#include "tools/mkmovie/MkMovie.h"

namespace {

namespace fs = std::filesystem;

// Frame-loop passes of the demo until a few seconds into its match (its
// build starts about 950 blanks in), and the blanks between shots.
constexpr int kMatchShotFrames = 700;
constexpr int kMatchShotEvery = 200;

struct Image {
    std::vector<uint8_t> rgba;
    uint32_t width = 0;
    uint32_t height = 0;
};

Image Read(const std::string& path) {
    Image image;
    std::string error;
    EXPECT_TRUE(platform::ReadPngRgba(path.c_str(), image.rgba, image.width, image.height, &error)) << error;
    return image;
}

// Mean absolute difference per colour channel between `rows` rows of the
// source from row `sourceRow` and of the shot from row `shotRow`, across the
// source's width.
double MeanDifference(const Image& source, uint32_t sourceRow, const Image& shot, uint32_t shotRow, uint32_t rows) {
    if (shot.width < source.width || shotRow + rows > shot.height || sourceRow + rows > source.height) return 1e9;
    double sum = 0;
    for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t x = 0; x < source.width; ++x)
            for (int c = 0; c < 3; ++c)
                sum += std::abs(int(source.rgba[((sourceRow + y) * source.width + x) * 4 + c]) -
                                int(shot.rgba[((shotRow + y) * shot.width + x) * 4 + c]));
    return sum / (double(rows) * source.width * 3);
}

// As MeanDifference over the whole source from the top left, with the source
// first faded by the level that fits the shot best (the loading picture
// fades in over a near-black background); the level goes to *level.
double FadedDifference(const Image& source, const Image& shot, double* level) {
    if (shot.width < source.width || shot.height < source.height) return 1e9;
    double st = 0, ss = 0;
    for (uint32_t y = 0; y < source.height; ++y)
        for (uint32_t x = 0; x < source.width; ++x)
            for (int c = 0; c < 3; ++c) {
                const double a = source.rgba[(y * source.width + x) * 4 + c];
                st += a * shot.rgba[(y * shot.width + x) * 4 + c];
                ss += a * a;
            }
    *level = ss > 0 ? st / ss : 0;
    double sum = 0;
    for (uint32_t y = 0; y < source.height; ++y)
        for (uint32_t x = 0; x < source.width; ++x)
            for (int c = 0; c < 3; ++c)
                sum += std::abs(*level * source.rgba[(y * source.width + x) * 4 + c] -
                                shot.rgba[(y * shot.width + x) * 4 + c]);
    return sum / (double(source.height) * source.width * 3);
}

// The intro movie (content/movies/intro.pss.movie: 320 x 192, 50 pictures
// of the "ball" pattern) in a shot: centred on the 720-wide picture area of
// which the middle 640 show, each field line twice. The picture it shows
// best and how well (mean difference per channel), or -1.
int IntroMoviePicture(const Image& shot, const std::vector<std::vector<uint8_t>>& pictures, double* best) {
    constexpr uint32_t kW = 320, kH = 192, kX = (720 - kW) / 2 - 40, kY = (512 - kH) / 2;
    *best = 1e9;
    int which = -1;
    if (shot.width != 640 || shot.height < kY + kH) return -1;
    for (size_t f = 0; f < pictures.size(); ++f) {
        double sum = 0;
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < kW; ++x)
                for (int c = 0; c < 3; ++c)
                    sum += std::abs(int(pictures[f][(y * kW + x) * 4 + c]) -
                                    int(shot.rgba[((kY + y) * shot.width + kX + x) * 4 + c]));
        const double mean = sum / (double(kW) * kH * 3);
        if (mean < *best) *best = mean, which = int(f);
    }
    return which;
}

TEST(ScreenShots, IntroSlicesLoadingAndFeaturesAtFullBrightness) {
    const fs::path dir = fs::temp_directory_path() / ("football-shots-" + std::to_string(getpid()));
    fs::remove_all(dir);
    // An idle time-out of 0 leaves on the first front-end frame: intro,
    // loading, then the features screen on the way out.
    const std::string command = test::BuildDir() + "/football --disc " + test::DiscDir() +
                                " --clock 2026-01-01T12:00:00 --match demo --shots " + dir.string() +
                                ":10 -- 0 0 0 0 0 > " + (dir.string() + ".log") + " 2>&1";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 5);

    const fs::path art = fs::path(test::BuildDir()) / "art";
    const Image intro = Read((art / "intro_english.png").string());
    const Image loading = Read((art / "loading_english.png").string());
    const Image features = Read((art / "features.png").string());
    ASSERT_EQ(intro.width, 640u);

    // The best match of each picture among the shots, one shot in memory at
    // a time: the full-screen ones at the top left, each intro slice centred
    // on the 512-line screen.
    constexpr double kTolerance = 4.0;
    double best[kIntroSlices + 2] = {1e9, 1e9, 1e9, 1e9, 1e9};
    int count = 0;
    // The intro movie plays first: each of its shots shows one of its
    // pictures, later shots later pictures, the ball crossing the pitch.
    std::vector<std::vector<uint8_t>> moviePictures;
    for (int f = 0; f < 50; ++f) moviePictures.push_back(PatternPicture("ball", 320, 192, f, 50));
    std::vector<std::pair<unsigned long, int>> movieShots;
    // The loading picture reaches full brightness one blank before the
    // front end replaces it (its loads take no time headless), so shots ten
    // frames apart see it within the last ten steps of its ramp, five levels
    // a step: at 80% or more of full.
    double loadingLevel = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        const Image shot = Read(e.path().string());
        ++count;
        unsigned long frame = 0;
        if (std::sscanf(e.path().filename().c_str(), "frame_%lu.png", &frame) == 1 && frame <= 120) {
            double how = 0;
            const int picture = IntroMoviePicture(shot, moviePictures, &how);
            if (how < kTolerance) movieShots.push_back({frame, picture});
        }
        uint32_t sourceRow = 0;
        for (int k = 0; k < kIntroSlices; ++k) {
            const IntroSlice& slice = kIntroSliceTable[k];
            best[k] = std::min(best[k], MeanDifference(intro, sourceRow, shot, uint32_t(256 - slice.halfHeight),
                                                       uint32_t(slice.height)));
            sourceRow += uint32_t(slice.height);
        }
        // The brightest shot showing the loading picture.
        double level = 0;
        const double faded = FadedDifference(loading, shot, &level);
        if (faded < kTolerance && level > loadingLevel) best[kIntroSlices] = faded, loadingLevel = level;
        best[kIntroSlices + 1] = std::min(best[kIntroSlices + 1], MeanDifference(features, 0, shot, 0, features.height));
    }
    // A shot showing the picture of the last one written is not written
    // again: the log names the frame written with that picture.
    std::ifstream log(dir.string() + ".log");
    int unchanged = 0;
    for (std::string line; std::getline(log, line);) {
        unsigned long frame = 0, since = 0;
        if (std::sscanf(line.c_str(), "shot frame %lu: unchanged since frame %lu", &frame, &since) != 2) continue;
        ++unchanged;
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06lu.png", since);
        EXPECT_TRUE(fs::exists(dir / name)) << line;
        EXPECT_LT(since, frame) << line;
    }
    EXPECT_GT(count + unchanged, 50);
    std::sort(movieShots.begin(), movieShots.end());
    ASSERT_GE(movieShots.size(), 8u);
    for (size_t i = 1; i < movieShots.size(); ++i)
        EXPECT_GT(movieShots[i].second, movieShots[i - 1].second) << "frame " << movieShots[i].first;
    EXPECT_GE(loadingLevel, 0.8);
    EXPECT_LE(loadingLevel, 1.01);
    const char* names[] = {"intro slice 0", "intro slice 1", "intro slice 2", "loading", "features"};
    for (int i = 0; i < kIntroSlices + 2; ++i) EXPECT_LT(best[i], kTolerance) << names[i];
    fs::remove_all(dir);
    fs::remove(dir.string() + ".log");
}

// The front end's movie, centred on the screen: in the shots of the first
// front-end frames its rectangle holds a moving picture of many colours,
// and the frame around it does not change with it; the front end's looks
// are drawn over it.
TEST(ScreenShots, TheFrontEndPlaysItsMovie) {
    const fs::path dir = fs::temp_directory_path() / ("football-movie-shots-" + std::to_string(getpid()));
    fs::remove_all(dir);
    const std::string log = dir.string() + ".log";
    const std::string command = test::BuildDir() + "/football --disc " + test::DiscDir() +
                                " --clock 2026-01-01T12:00:00 --match demo --frames 12 --shots " + dir.string() + ":1 > " + log +
                                " 2>&1";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("menus: movie movies/menu.ipm, 256 x 128, 64 pictures"), std::string::npos) << text;

    std::vector<fs::path> shots;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) shots.push_back(e.path());
    std::sort(shots.begin(), shots.end());
    ASSERT_GE(shots.size(), 4u);
    const Image a = Read(shots[shots.size() - 3].string());
    const Image b = Read(shots.back().string());
    ASSERT_EQ(a.width, 640u);
    // The movie: 256 x 128 centred on 640 x 512.
    auto region = [](const Image& img, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h, double* spread) {
        double sum[3] = {}, sq[3] = {};
        for (uint32_t y = y0; y < y0 + h; ++y)
            for (uint32_t x = x0; x < x0 + w; ++x)
                for (int c = 0; c < 3; ++c) {
                    const double v = img.rgba[(size_t(y) * img.width + x) * 4 + size_t(c)];
                    sum[c] += v;
                    sq[c] += v * v;
                }
        const double n = double(w) * h;
        *spread = 0;
        for (int c = 0; c < 3; ++c) *spread += std::sqrt(sq[c] / n - (sum[c] / n) * (sum[c] / n));
    };
    double spread = 0;
    region(b, 192, 192, 256, 128, &spread);
    EXPECT_GT(spread, 15.0);
    double moved = 0;
    for (uint32_t y = 192; y < 320; ++y)
        for (uint32_t x = 192; x < 448; ++x)
            for (int c = 0; c < 3; ++c)
                moved += std::abs(int(a.rgba[(size_t(y) * 640 + x) * 4 + size_t(c)]) -
                                  int(b.rgba[(size_t(y) * 640 + x) * 4 + size_t(c)]));
    EXPECT_GT(moved / (256.0 * 128 * 3), 1.0);
    // The front end's looks over it: the arrows either side of the movie,
    // the rule under the title band, the corner bracket and the title's
    // square (a symbol, at its last frame), all in their gold, as far as the
    // screen has faded in; the cross of the first button legend in its blue.
    EXPECT_NE(text.find("ogmenus: looks menus/frontend/FrontEnd.xml, 10 graphics, 3 symbols"), std::string::npos)
        << text;
    const uint8_t* first = &b.rgba[(size_t(256) * 640 + 140) * 4];
    const double fade = first[0] / 240.0;
    EXPECT_GT(fade, 0.2);
    for (const auto& [x, y] : {std::pair<uint32_t, uint32_t>{140, 256}, {500, 256}, {320, 87}, {589, 348}, {51, 47}}) {
        const uint8_t* p = &b.rgba[(size_t(y) * 640 + x) * 4];
        EXPECT_EQ(std::vector<int>(p, p + 3), std::vector<int>(first, first + 3)) << x << "," << y;
        EXPECT_NEAR(p[1], 200 * fade, 3.0) << x << "," << y;
        EXPECT_NEAR(p[2], 40 * fade, 3.0) << x << "," << y;
    }
    const uint8_t* cross = &b.rgba[(size_t(479) * 640 + 46) * 4];
    EXPECT_NEAR(cross[0], 110 * fade, 3.0);
    EXPECT_NEAR(cross[1], 160 * fade, 3.0);
    EXPECT_NEAR(cross[2], 240 * fade, 3.0);
    fs::remove_all(dir);
    fs::remove(log);
}

// The flag over the far stand in a match shot: its red and yellow pixels
// above the pitch (the advertising boards, in the same colours, stand on
// its far edge), within 40 pixels of their median, as offsets from their
// top left corner. Empty when the shot shows no pitch.
struct FlagShape {
    std::vector<std::pair<int, int>> pixels;
};

FlagShape FindFlag(const Image& shot) {
    FlagShape flag;
    auto at = [&](uint32_t x, uint32_t y) { return &shot.rgba[(size_t(y) * shot.width + x) * 4]; };
    uint32_t pitchTop = 0;
    for (uint32_t y = 0; y < shot.height && pitchTop == 0; ++y) {
        uint32_t grass = 0;
        for (uint32_t x = 0; x < shot.width; ++x) grass += at(x, y)[1] > at(x, y)[0] + 30 && at(x, y)[1] > at(x, y)[2] + 30;
        if (grass >= shot.width / 2) pitchTop = y;
    }
    if (pitchTop < 40) return flag;
    std::vector<std::pair<int, int>> found;
    for (uint32_t y = 0; y < pitchTop - 20; ++y)
        for (uint32_t x = 0; x < shot.width; ++x) {
            const int r = at(x, y)[0], g = at(x, y)[1], b = at(x, y)[2];
            if ((r > 150 && g < 90 && b < 90) || (r > 180 && g > 150 && b < 120)) found.emplace_back(int(x), int(y));
        }
    if (found.empty()) return flag;
    std::vector<int> xs, ys;
    for (const auto& p : found) xs.push_back(p.first), ys.push_back(p.second);
    std::nth_element(xs.begin(), xs.begin() + xs.size() / 2, xs.end());
    std::nth_element(ys.begin(), ys.begin() + ys.size() / 2, ys.end());
    const int mx = xs[xs.size() / 2], my = ys[ys.size() / 2];
    int left = 1 << 20, top = 1 << 20;
    for (const auto& p : found)
        if (std::abs(p.first - mx) <= 40 && std::abs(p.second - my) <= 40) {
            flag.pixels.push_back(p);
            left = std::min(left, p.first), top = std::min(top, p.second);
        }
    for (auto& p : flag.pixels) p.first -= left, p.second -= top;
    return flag;
}

// What `--trace scene` says a drawn match frame holds: the ball's centre
// and radius and each dressed character's root and chest, pixels of the
// picture.
struct TracedFrame {
    bool hasBall = false;
    float ballX = 0, ballY = 0, ballRadius = 0;
    struct Character {
        int look;
        float rootX, rootY, chestX, chestY;
    };
    std::vector<Character> characters;
};

// The frames traced before the run's "shot PATH" line, in order, the
// last frame drawn before the shot last.
std::vector<TracedFrame> FramesBeforeShot(const std::string& output, const std::string& path) {
    std::vector<TracedFrame> frames;
    unsigned long long current = ~0ull;
    size_t at = 0;
    while (at < output.size()) {
        size_t end = output.find('\n', at);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(at, end - at);
        at = end + 1;
        if (line == "shot " + path) return frames;
        unsigned long long frame = 0;
        TracedFrame::Character c{};
        float x = 0, y = 0, r = 0;
        if (std::sscanf(line.c_str(), "scene: frame %llu ball %f %f radius %f", &frame, &x, &y, &r) == 4) {
            if (frame != current) frames.emplace_back(), current = frame;
            frames.back().hasBall = true, frames.back().ballX = x, frames.back().ballY = y, frames.back().ballRadius = r;
        } else if (std::sscanf(line.c_str(), "scene: frame %llu character look %d root %f %f chest %f %f", &frame,
                               &c.look, &c.rootX, &c.rootY, &c.chestX, &c.chestY) == 6) {
            if (frame != current) frames.emplace_back(), current = frame;
            frames.back().characters.push_back(c);
        }
    }
    return {};
}

// Pixels of a kind within `radius` of (x, y).
template <typename Kind>
int CountNear(const Image& shot, float x, float y, float radius, Kind kind) {
    int n = 0;
    for (int py = int(y - radius); py <= int(y + radius + 1); ++py)
        for (int px = int(x - radius); px <= int(x + radius + 1); ++px) {
            if (px < 0 || py < 0 || px >= int(shot.width) || py >= int(shot.height)) continue;
            if (std::hypot(float(px) + 0.5f - x, float(py) + 0.5f - y) > radius) continue;
            const uint8_t* p = &shot.rgba[(size_t(py) * shot.width + px) * 4];
            n += kind(int(p[0]), int(p[1]), int(p[2])) ? 1 : 0;
        }
    return n;
}


// The demo's match from the broadcast camera, drawn with the stadium's
// meshes: in its last shot the banded grass fills the lower part of the
// picture with white markings on it, the stands' blue seats rise above the
// pitch and the dressed players stand on it with their shadows; no texture
// went without room in video memory. In live play the pitch is its mown
// texture (the grass layers' blades are drawn only while a cut-scene
// plays): neighbouring pixels' greens differ by about 1.5 on average, where
// a flat fill would not differ at all. The flag over the far stand is in every match shot, and
// waves between them: its wave takes three seconds and the shots come
// every four, so each shot catches it in another shape.
//
// Drawing is deterministic as well: a second run with the same clock,
// side by side with the first, writes the same pictures byte for byte (the
// first draws on the caller's thread alone, the second on two drawing
// threads beside it), and
// drawing changes nothing in the match: a third run without shots, which
// draws nothing, stops with the same match digest so far.
TEST(ScreenShots, TheMatchShowsTheStadiumAndTheMarkedPitch) {
    const fs::path dir = fs::temp_directory_path() / ("football-match-shots-" + std::to_string(getpid()));
    fs::remove_all(dir);
    // The run whose pictures are read, its twin and the one drawing nothing.
    const fs::path runs[3] = {dir, dir / "twin", dir / "headless"};
    std::string commands;
    for (int i = 0; i < 3; ++i) {
        fs::create_directories(runs[i] / "card");
        const std::string shots = i < 2 ? " --shots " + (runs[i] / "shots").string() + ":" + std::to_string(kMatchShotEvery)
                                         : std::string();
        commands += std::string("(FOOTBALL_DRAW_THREADS=") + (i == 1 ? "2 " : "0 ") + test::BuildDir() + "/football --disc " + test::DiscDir() + " --memcard " +
                    (runs[i] / "card").string() + " --clock 2026-01-01T12:00:00 --match demo --trace scene --frames " +
                    std::to_string(kMatchShotFrames) + shots + " > " + runs[i].string() + ".log 2>&1; echo $? > " +
                    runs[i].string() + ".status) & ";
    }
    std::system((commands + "wait").c_str());
    auto readWhole = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    for (const fs::path& run : runs) EXPECT_EQ(readWhole(run.string() + ".status"), "0\n") << run;
    const std::string log = dir.string() + ".log";
    const std::string text = readWhole(log);
    EXPECT_NE(text.find("Phase 3 (match)"), std::string::npos) << text;
    // Every texture finds its place. (The wipes' screen grab does not yet:
    // the sample's screen leaves it no memory, and it says so apart.)
    EXPECT_EQ(text.find("no room in video memory ("), std::string::npos) << text;

    std::vector<fs::path> shots;
    for (const fs::directory_entry& e : fs::directory_iterator(dir / "shots")) shots.push_back(e.path());
    std::sort(shots.begin(), shots.end());
    ASSERT_FALSE(shots.empty());
    const Image shot = Read(shots.back().string());
    ASSERT_EQ(shot.width, 640u);
    // Pixels of each kind in a band of rows.
    auto count = [&](uint32_t y0, uint32_t y1, auto kind) {
        int n = 0;
        for (uint32_t y = y0; y < y1 && y < shot.height; ++y)
            for (uint32_t x = 0; x < shot.width; ++x) {
                const uint8_t* p = &shot.rgba[(size_t(y) * shot.width + x) * 4];
                n += kind(int(p[0]), int(p[1]), int(p[2])) ? 1 : 0;
            }
        return n;
    };
    auto grass = [](int r, int g, int b) { return g > r + 30 && g > b + 30; };
    auto white = [](int r, int g, int b) { return r > 170 && g > 170 && b > 170; };
    auto seats = [](int r, int g, int b) { return b > r + 40 && b > g + 20 && b < 220; };
    const int lower = count(320, 440, grass);
    EXPECT_GT(lower, 640 * 120 * 7 / 10) << shots.back();
    EXPECT_GT(count(120, 440, white), 200) << shots.back();
    EXPECT_GT(count(0, 240, seats), 2000) << shots.back();
    double contrast = 0;
    for (uint32_t y = 320; y < 440; ++y)
        for (uint32_t x = 0; x + 1 < shot.width; ++x)
            contrast += std::abs(int(shot.rgba[(size_t(y) * shot.width + x) * 4 + 1]) -
                                 int(shot.rgba[(size_t(y) * shot.width + x + 1) * 4 + 1]));
    EXPECT_GT(contrast / (120.0 * (shot.width - 1)), 0.8) << shots.back();

    std::vector<FlagShape> flags;
    for (const fs::path& path : shots) {
        FlagShape flag = FindFlag(Read(path.string()));
        if (flag.pixels.size() >= 150) flags.push_back(std::move(flag));
    }
    ASSERT_GE(flags.size(), 2u);
    for (size_t i = 1; i < flags.size(); ++i) {
        const FlagShape &a = flags[i - 1], &b = flags[i];
        size_t differ = 0;
        for (const auto& p : a.pixels) differ += std::find(b.pixels.begin(), b.pixels.end(), p) == b.pixels.end();
        for (const auto& p : b.pixels) differ += std::find(a.pixels.begin(), a.pixels.end(), p) == a.pixels.end();
        EXPECT_GT(double(differ), 0.35 * double(std::max(a.pixels.size(), b.pixels.size()))) << i;
    }
    // The players on the pitch in their composed kits, each with his shadow:
    // the pitch darkened (the grass itself is never this dark). The log names
    // every kit slot's shirt colour; the sides' differ, and the away side's
    // (a slate blue in the demo, unlike the pitch, its lines and the stands
    // below row 180) is on the pitch, shaded by the cloth and the light.
    uint32_t shirts[5] = {};
    for (int slot = 0; slot < 5; ++slot) {
        const std::string key = "Match: kit " + std::to_string(slot) + " shirt ";
        const size_t at = text.find(key);
        ASSERT_NE(at, std::string::npos) << key;
        shirts[slot] = uint32_t(std::stoul(text.substr(at + key.size(), 6), nullptr, 16));
    }
    auto channel = [](uint32_t c, int k) { return int((c >> (16 - 8 * k)) & 0xFF); };
    int apart = 0;
    for (int k = 0; k < 3; ++k) apart += std::abs(channel(shirts[0], k) - channel(shirts[2], k));
    EXPECT_GT(apart, 60) << std::hex << shirts[0] << " " << shirts[2];
    // A pixel of a slot's shirt colour, shaded by the cloth and the light.
    auto shirtOf = [&](int slot) {
        return [&, slot](int r, int g, int b) {
            const double c[3] = {double(channel(shirts[slot], 0)), double(channel(shirts[slot], 1)),
                                 double(channel(shirts[slot], 2))};
            const double s = (r * c[0] + g * c[1] + b * c[2]) / (c[0] * c[0] + c[1] * c[1] + c[2] * c[2] + 1);
            return s > 0.3 && s < 1.3 && std::abs(r - s * c[0]) <= 16 && std::abs(g - s * c[1]) <= 16 &&
                   std::abs(b - s * c[2]) <= 16 && !(g > r + 30 && g > b + 30);
        };
    };
    auto awayShirt = shirtOf(2);
    // The officials wear the disc's kit pictures of their colour, named in
    // the log with their shirt colour.
    EXPECT_NE(text.find("Match: kit 4 shirt "), std::string::npos);
    EXPECT_NE(text.find("/REF_SHIRT_SHORTS_"), std::string::npos) << "the officials' kit is not the disc's";
    auto shadow = [](int r, int g, int b) { return g > r + 8 && g > b + 8 && g < 90; };
    EXPECT_GT(count(180, 512, awayShirt), 10) << shots.back();
    EXPECT_GT(count(180, 512, shadow), 200) << shots.back();

    // The score bar along the top left: its dark blue strip (the sample's
    // "score_bar", translucent over the stands) with the names, score and
    // clock in light text over it.
    auto bar = [](int r, int g, int b) { return b > r + 40 && b > g + 30 && r < 70 && b < 150; };
    auto barText = [](int r, int g, int b) { return r > 150 && g > 150 && b > 150; };
    const uint32_t barTop = shot.height * 5 / 100, barBottom = barTop + 20;
    int barPixels = 0, textPixels = 0;
    for (uint32_t y = barTop + 2; y < barBottom; ++y)
        for (uint32_t x = 50; x < 300; ++x) {
            const uint8_t* p = &shot.rgba[(size_t(y) * shot.width + x) * 4];
            barPixels += bar(p[0], p[1], p[2]) ? 1 : 0;
            textPixels += barText(p[0], p[1], p[2]) ? 1 : 0;
        }
    EXPECT_GT(barPixels, 250 * 18 / 2) << shots.back();
    EXPECT_GT(textPixels, 25) << shots.back();

    // Against the frame's own state. The pitch covers at least 40 % of the
    // picture.
    EXPECT_GE(count(0, shot.height, grass), int(shot.width * shot.height * 2 / 5)) << shots.back();
    // The picture shown is the one drawn the frame before the shot's.
    const std::vector<TracedFrame> traced = FramesBeforeShot(text, shots.back().string());
    ASSERT_GE(traced.size(), 2u) << shots.back();
    const TracedFrame& shown = traced[traced.size() - 2];
    // The ball where the camera projects it: its white panels within 3
    // pixels of its outline.
    ASSERT_TRUE(shown.hasBall);
    auto ball = [](int r, int g, int b) { return r > 170 && g > 170 && b > 170; };
    EXPECT_GT(CountNear(shot, shown.ballX, shown.ballY, shown.ballRadius + 3.0f, ball), 0)
        << shown.ballX << " " << shown.ballY << " " << shots.back();
    // Every character standing on screen is drawn there: within 6 pixels of
    // his chest the picture is not the pitch (whatever his kit's colours).
    int onScreen = 0;
    for (const TracedFrame::Character& c : shown.characters) {
        if (c.chestX < 8 || c.chestY < 8 || c.rootX > float(shot.width) - 8 || c.rootY > float(shot.height) - 8 ||
            c.chestX > float(shot.width) - 8 || c.rootX < 8)
            continue;
        ++onScreen;
        EXPECT_GT(CountNear(shot, c.chestX, c.chestY, 6.0f, [&](int r, int g, int b) { return !grass(r, g, b); }), 5)
            << "look " << c.look << " at " << c.chestX << " " << c.chestY << " " << shots.back();
    }
    EXPECT_GE(onScreen, 5);
    // An official on screen shows his kit's colour about his chest.
    int officials = 0, officialKit = 0;
    for (const TracedFrame::Character& c : shown.characters) {
        if (c.look != 4 || c.chestX < 8 || c.chestY < 8 || c.chestX > float(shot.width) - 8 ||
            c.chestY > float(shot.height) - 8)
            continue;
        ++officials;
        officialKit += CountNear(shot, c.chestX, c.chestY, 6.0f, shirtOf(4));
    }
    if (officials > 0) {
        EXPECT_GT(officialKit, 2) << std::hex << shirts[4] << " " << shots.back();
    }

    // One clock, the same pictures and the same match with or without them.
    const size_t at = text.find("Match digest so far: ");
    ASSERT_NE(at, std::string::npos) << text;
    const std::string digest = text.substr(at, text.find('\n', at) - at);
    EXPECT_GE(std::atol(digest.c_str() + digest.find(" (") + 2), 5) << digest;
    EXPECT_NE(readWhole(runs[1].string() + ".log").find(digest), std::string::npos) << digest;
    EXPECT_NE(readWhole(runs[2].string() + ".log").find(digest), std::string::npos) << digest;
    ASSERT_GE(shots.size(), 3u);
    for (const fs::path& path : shots) {
        const fs::path twin = runs[1] / "shots" / path.filename();
        ASSERT_TRUE(fs::exists(twin)) << path;
        EXPECT_TRUE(readWhole(path) == readWhole(twin)) << path;
    }
    fs::remove_all(dir);
    for (const fs::path& run : runs) {
        fs::remove(run.string() + ".log");
        fs::remove(run.string() + ".status");
    }
}

}  // namespace
