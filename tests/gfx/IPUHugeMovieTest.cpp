// Huge movies from a disc of their own: pictures decoded at 30 a second
// whatever the display's rate, short files held whole, long ones streamed
// through the shared loader, loops, ends, and the files that cannot play.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/Device.h"
#include "core/MemPool.h"
#include "gfx/IPUHugeMovie.h"
#include "gfx/IPUHugeMovieFile.h"
#include "gfx/Texture.h"
#include "platform/ByteOrder.h"
#include "render/IPUManager.h"
#include "tests/core/DiscFixture.h"
#include "tools/mkmovie/MkMovie.h"

namespace {

using platform::ipu::EncodeIntraStream;

// Invented pictures: slow colour waves (smooth), or noise (large pictures,
// so a short movie fills more than ten chunks).
std::vector<uint8_t> Frame(int w, int h, int f, bool noise) {
    std::vector<uint8_t> p(size_t(w) * h * 4);
    // The seed changes with the picture number, so no two noise pictures of the movies here start
    // alike, and a wrong or repeated picture shows up in a byte comparison. The arithmetic wraps
    // at 32 bits by design.
    uint32_t x = uint32_t(f) * 2654435761u + 7;
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w; ++i) {
            uint8_t* q = &p[(size_t(y) * w + i) * 4];
            if (noise) {
                for (int c = 0; c < 3; ++c) {
                    x = x * 1103515245u + 12345u;
                    // Takes the top byte, because the low bits of a power-of-two congruential
                    // generator repeat after a few steps and would leave a pattern that compresses
                    // well.
                    q[c] = uint8_t(x >> 24);
                }
            } else {
                // The waves stay between 28 and 228, so the cast cannot wrap. Blue climbs by 8 a
                // picture and reaches 84 in the four-picture movie; it would first wrap at picture
                // 25, where 60 + 200 = 260.
                q[0] = uint8_t(128 + 100 * std::sin((i + f * 4) * 0.1));
                q[1] = uint8_t(128 + 100 * std::sin((y + f * 3) * 0.12));
                q[2] = uint8_t(60 + 8 * f);
            }
            q[3] = 0x80;
        }
    return p;
}

struct Movie {
    int w, h;
    std::vector<std::vector<uint8_t>> frames;
    std::vector<uint8_t> file;
    // What the unit makes of each picture on its own, decoded before any
    // movie plays (a decode between two movie pictures would read on in
    // the movie's stream).
    std::vector<std::vector<uint8_t>> decoded;
};

// Leaves decoded empty: SetUp fills it later, once the unit is initialised. The pointers are
// gathered in a second loop, after frames has stopped growing, and they stay valid for the writer
// because m owns the pixels.
Movie MakeMovie(int w, int h, int count, bool noise) {
    Movie m{w, h, {}, {}, {}};
    std::vector<const uint8_t*> ptrs;
    for (int f = 0; f < count; ++f) m.frames.push_back(Frame(w, h, f, noise));
    for (auto& f : m.frames) ptrs.push_back(f.data());
    m.file = MakeHugeMovieFile(w, h, ptrs);
    return m;
}

// Encodes one picture as a stream of its own and runs it through the same unit the movies use. The
// coding loses detail, so the tests compare a movie with this result and not with the source
// pixels.
std::vector<uint8_t> DecodeAlone(const Movie& m, int f) {
    const std::vector<uint8_t> one = EncodeIntraStream({m.frames[size_t(f)].data()}, m.w, m.h, {});
    // The allocation is rounded up to whole 16-byte quadwords: a stream of 100 bytes gets (100 +
    // 15) & ~15 = 112. The decode is still told the true length.
    auto* in = static_cast<uint8_t*>(MallocAligned(128, (one.size() + 15) & ~size_t(15)));
    std::memcpy(in, one.data(), one.size());
    auto image = std::make_unique<IPURGBBlockImage>(m.w, m.h, 0);
    IPUManager::DecodeImage(in, uint32_t(one.size()), *image, nullptr, nullptr, "picture");
    // DecodeImage hands over a job that reads the input, so the wait has to come before Free and
    // before the pixels are copied out.
    IPUManager::Synchronise();
    Free(in);
    return std::vector<uint8_t>(image->m_pixels, image->m_pixels + image->DataBytes());
}

// A one-picture movie written byte by byte: the header, then one
// macroblock whose luminance DC is +16 on the reset value 128 (so Y 144)
// and whose chrominance stays at 128, then the picture's and the stream's
// end codes.
std::vector<uint8_t> FixtureFile() {
    // In the MPEG luminance table 1110 announces five DC bits, and 10000 with its top bit set
    // means +16. The closing 10 ends the block. 100 (luminance) and 00 (chrominance) announce no
    // DC bits, which repeats the predicted value.
    return {'I', 'P', 'U', 'M', 'O', 'V', 'I', 'E',  // not read
            16, 0, 16, 0,                            // 16 x 16 pixels
            1, 0, 0, 0,                              // one picture
            0x00,                                    // control byte: 8-bit DC, zigzag, table zero
            // 1 (increment), 1 (intra), Y0: 1110 10000 10, Y1..Y3: 100 10 each,
            // Cb, Cr: 00 10 each; zeros to the byte.
            0xFA, 0x14, 0xA5, 0x22, 0x20,
            0x00, 0x00, 0x01, 0xB0, 0x00, 0x00, 0x01, 0xB1};
}

class IPUHugeMovieTest : public testing::Test {
protected:
    // The order matters: the disc is written and mounted first, then the unit is set up, then
    // every picture is decoded alone, all before a test opens a movie.
    void SetUp() override {
        m_short = MakeMovie(32, 32, 4, false);
        // Noise hardly compresses, which is what takes this file past the 327,680 bytes of ten
        // chunks that the streaming test requires.
        m_long = MakeMovie(96, 64, 48, true);
        std::vector<uint8_t> bad = m_short.file;
        bad.resize(16 + 40);  // the first picture cut
        std::vector<uint8_t> wide = m_short.file;
        // Bytes 8 and 9 hold the width. 17 is not a multiple of the 16-pixel macroblock, while the
        // rest of the file stays intact, so the width alone causes the refusal.
        platform::WriteU16LE(&wide[8], 17);
        m_disc.WritePack({{"movies/short.ipm", m_short.file},
                          {"movies/fixture.ipm", FixtureFile()},
                          {"movies/long.ipm", m_long.file},
                          {"movies/cut.ipm", bad},
                          {"movies/wide.ipm", wide},
                          {"movies/tiny.ipm", std::vector<uint8_t>(10, 0)}});
        m_disc.Mount();
        IPUManager::Initialise();
        IPUManager::Reset();
        for (Movie* m : {&m_short, &m_long})
            for (int f = 0; f < int(m->frames.size()); ++f) m->decoded.push_back(DecodeAlone(*m, f));
    }
    void TearDown() override {
        IPUManager::Reset();
        CompleteAsyncReads(false);
    }

    // One display frame: Play, then the frame loop's Synchronise; whether a
    // picture arrived.
    static bool Frame(IPUHugeMovie& movie, int fps, bool* played = nullptr) {
        // Inside the fixture and its tests this name hides the free function that draws pictures.
        // The result of Play and the arrival are reported apart, since a display frame can pass
        // without a new picture.
        const bool p = movie.Play(fps);
        if (played) *played = p;
        IPUManager::Synchronise();
        const bool arrived = movie.m_image->m_ready != 0;
        // Clearing the flag makes each call report its own picture; left set, it would count the
        // previous one again on a frame that decoded nothing.
        movie.m_image->m_ready = 0;
        return arrived;
    }
    // Copies the pixels in the image's own block order. DecodeAlone returns the same order, so the
    // two compare byte for byte with no conversion.
    static std::vector<uint8_t> Shown(const IPUHugeMovie& movie) {
        return std::vector<uint8_t>(movie.m_image->m_pixels, movie.m_image->m_pixels + movie.m_image->DataBytes());
    }

    DiscFixture m_disc;
    Movie m_short, m_long;
};

TEST_F(IPUHugeMovieTest, AShortFileIsReadOnceAndLoopsThroughItsPictures) {
    std::unique_ptr<IPUHugeMovie> movie(IPUHugeMovie::CreateFromFile("movies/short.ipm", 0, 0));
    EXPECT_FALSE(movie->Streams());
    EXPECT_EQ(movie->m_chunkCount, 1);
    EXPECT_EQ(movie->m_strips.size(), 1u);
    EXPECT_EQ(movie->m_strips[0].name, "IpuHugeMovie_00");
    EXPECT_STREQ(movie->m_strips[0].texture->Name(), "IpuHugeMovie_00");
    EXPECT_EQ(movie->m_strips[0].texture->m_texelClass, Texture::kPath3);
    EXPECT_EQ(movie->m_strips[0].texture->m_width, 32);
    // Ten frames over four pictures wrap twice: frame 4 shows picture 0 again and frame 9 shows
    // picture 1.
    for (int f = 0; f < 10; ++f) {
        ASSERT_TRUE(Frame(*movie, 30)) << "frame " << f;
        EXPECT_EQ(Shown(*movie), m_short.decoded[size_t(f % 4)]) << "frame " << f;
    }
    // Still one read after two wraps, so a short movie loops from the memory it already holds.
    EXPECT_EQ(movie->m_partsRead, 1u);
}

TEST_F(IPUHugeMovieTest, TheByteFixturePlaysItsOnePicture) {
    std::unique_ptr<IPUHugeMovie> movie(IPUHugeMovie::CreateFromFile("movies/fixture.ipm", 0, 0));
    EXPECT_EQ(movie->m_width, 16);
    EXPECT_EQ(movie->m_height, 16);
    EXPECT_EQ(movie->m_frameCount, 1u);
    // A movie of one picture has to loop onto itself, so the same picture arrives on each of the
    // three frames.
    for (int f = 0; f < 3; ++f) {
        ASSERT_TRUE(Frame(*movie, 30));
        // The other blocks predict their DC from the first: Y 144 all
        // over, no colour: 1.164 x (Y - 16).
        const uint8_t* p = movie->m_image->m_pixels;
        // A step of 15 in a picture 16 wide walks the diagonal from top right to bottom left, plus
        // the first and last pixel. It therefore lands in all four 8 x 8 luminance blocks. The
        // expected value is 1.164 x 128 = 149.
        for (int i = 0; i < 256; i += 15) {
            EXPECT_NEAR(p[i * 4], 149, 1) << i;
            EXPECT_EQ(p[i * 4], p[i * 4 + 1]);
            EXPECT_EQ(p[i * 4], p[i * 4 + 2]);
        }
    }
}

TEST(MovieDescription, SettingsAndMistakes) {
    MovieDescription d;
    std::string error;
    ASSERT_TRUE(ParseMovieDescription("# a comment\nsize 64 32\npictures 8\npattern waves\nquantiser 4\n", d, error))
        << error;
    EXPECT_EQ(d.width, 64);
    EXPECT_EQ(d.height, 32);
    EXPECT_EQ(d.pictures, 8);
    EXPECT_EQ(d.quantiser, 4);
    // Neither rate nor tone appears in the text above, so 25 pictures a second and no tone are the
    // defaults.
    EXPECT_EQ(d.rate, 25);
    EXPECT_EQ(d.toneHz, 0);
    MovieDescription withSound;
    ASSERT_TRUE(ParseMovieDescription("size 64 32\npictures 8\npattern ball\nrate 30\ntone 440\n", withSound, error))
        << error;
    EXPECT_EQ(withSound.rate, 30);
    EXPECT_EQ(withSound.toneHz, 440);
    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"size 60 32\npictures 1\npattern waves\n", "line 1"},
        {"size 64 32\npictures 0\npattern waves\n", "line 2"},
        {"size 64 32\npictures 2\npattern plaid\n", "line 3"},
        {"size 64 32\npattern waves\n", "no pictures line"},
        {"pictures 2\npattern waves\n", "no size line"},
        {"size 64 32\npictures 2\npattern waves\npng a.png\n", "not both"},
        {"size 64 32\npictures 3\npng a.png\npng b.png\n", "pictures 3 but 2 png lines"},
        {"size 64 32\npictures 2\npattern waves\nrate 61\n", "line 4"},
        {"size 64 32\npictures 2\npattern waves\ntone 19\n", "line 4"},
    };
    // A mistake inside one line is reported by its line number, while a missing or contradictory
    // setting is reported for the description as a whole. Each case parses into a fresh
    // description, so no setting carries over from the case before.
    for (const auto& c : bad) {
        MovieDescription out;
        EXPECT_FALSE(ParseMovieDescription(c.text, out, error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // A pattern loops seamlessly: the picture after the last is the first.
    EXPECT_EQ(PatternPicture("waves", 32, 16, 8, 8), PatternPicture("waves", 32, 16, 0, 8));
    // Guards the check above: a pattern that ignored the picture number would pass it too.
    EXPECT_NE(PatternPicture("waves", 32, 16, 1, 8), PatternPicture("waves", 32, 16, 0, 8));
}

// Play leaves one job queued that refers to the movie's image. Deleting the movie has to take that
// job out; otherwise the Synchronise below would finish it into freed memory. A raw pointer lets
// the test delete at exactly that moment.
TEST_F(IPUHugeMovieTest, AMovieDeletedWithAPictureUnfinishedLeavesNoJobBehind) {
    IPUHugeMovie* movie = IPUHugeMovie::CreateFromFile("movies/short.ipm", 0, 0);
    ASSERT_TRUE(movie->Play(30));
    EXPECT_EQ(IPUManager::Done().Count(), 1);
    delete movie;
    EXPECT_TRUE(IPUManager::Done().Empty());
    IPUManager::Synchronise();
}

TEST_F(IPUHugeMovieTest, FiftyFramesASecondDecodeThreePicturesInFive) {
    std::unique_ptr<IPUHugeMovie> movie(IPUHugeMovie::CreateFromFile("movies/short.ipm", 0, 0));
    std::vector<int> arrived;
    for (int f = 0; f < 10; ++f) arrived.push_back(Frame(*movie, 50));
    // At 30 pictures over 50 frames, picture n is due at frame n x 5/3. Rounded up, that gives
    // frames 0, 2, 4, 5, 7 and 9: six pictures in ten frames, the ones in this list.
    const std::vector<int> expected = {1, 0, 1, 0, 1, 1, 0, 1, 0, 1};
    EXPECT_EQ(arrived, expected);
}

TEST_F(IPUHugeMovieTest, AMovieThatDoesNotLoopStopsAtItsLastPicture) {
    std::unique_ptr<IPUHugeMovie> movie(IPUHugeMovie::CreateFromFile("movies/short.ipm", 0, 0));
    // Looping is on unless cleared, as the earlier tests show, so it is switched off before the
    // first Play.
    movie->m_loop = 0;
    for (int f = 0; f < 4; ++f) ASSERT_TRUE(Frame(*movie, 30));
    bool played = true;
    EXPECT_FALSE(Frame(*movie, 30, &played));
    EXPECT_FALSE(played);
    // The refused fifth frame must leave the image untouched, so the last picture stays on show.
    EXPECT_EQ(Shown(*movie), m_short.decoded[3]);
}

TEST_F(IPUHugeMovieTest, ALongFileStreamsThroughTheLoaderAndStartsOver) {
    // Without more than ten chunks of 32,768 bytes the file would not need streaming, and the
    // checks below would test the wrong path.
    ASSERT_GT(m_long.file.size(), 10u * 32768);
    std::unique_ptr<IPUHugeMovie> movie(IPUHugeMovie::CreateFromFile("movies/long.ipm", 0, 0));
    EXPECT_TRUE(movie->Streams());
    EXPECT_EQ(movie->m_chunkCount, 10);
    // A second movie is opened and destroyed while the long one lives, to show that the count
    // follows both creation and destruction and that the survivor still plays.
    std::unique_ptr<IPUHugeMovie> other(IPUHugeMovie::CreateFromFile("movies/short.ipm", 0, 0));
    EXPECT_EQ(IPUHugeMovie::Instances(), 2);
    other.reset();
    EXPECT_EQ(IPUHugeMovie::Instances(), 1);
    // Twice through: the second pass reads the file's start again.
    int shown = 0;
    // Frames without a picture are tolerated, because the loader may not have delivered the next
    // chunk yet. The cap of 200 turns a stalled stream into a failed count instead of an endless
    // loop.
    for (int frame = 0; shown < 96 && frame < 200; ++frame)
        if (Frame(*movie, 30)) {
            ASSERT_EQ(Shown(*movie), m_long.decoded[size_t(shown % 48)]) << "picture " << shown;
            ++shown;
        }
    EXPECT_EQ(shown, 96);
    // More parts were read than there are chunk buffers, so buffers were refilled during play.
    EXPECT_GT(movie->m_partsRead, 10u);
}

TEST_F(IPUHugeMovieTest, FilesThatCannotPlayStopNamingThemselves) {
    // Each statement runs in a child process, so its exit does not end the test run. The expected
    // text is a regular expression matched against the error output, hence the escaped brackets.
    EXPECT_EXIT(IPUHugeMovie::CreateFromFile("movies/none.ipm", 0, 0), testing::ExitedWithCode(1),
                "movie movies/none.ipm: the file is not on the disc");
    EXPECT_EXIT(IPUHugeMovie::CreateFromFile("movies/tiny.ipm", 0, 0), testing::ExitedWithCode(1),
                "movie movies/tiny.ipm: the file is truncated \\(10 bytes");
    EXPECT_EXIT(IPUHugeMovie::CreateFromFile("movies/wide.ipm", 0, 0), testing::ExitedWithCode(1),
                "movie movies/wide.ipm: its header is impossible \\(17 x 32 pixels, 4 pictures\\)");
    // This file opens, because its header is whole; the damage shows when Play decodes. Its 56
    // bytes are padded to 64, and the decoder runs into those zeros.
    EXPECT_EXIT(
        {
            IPUHugeMovie* m = IPUHugeMovie::CreateFromFile("movies/cut.ipm", 0, 0);
            m->Play(30);
        },
        // The cut picture is followed by zeros up to a whole quadword.
        testing::ExitedWithCode(1), "IPU: cannot decode movies/cut.ipm: bad coefficient code");
}

}  // namespace

#include "gfx/MoviePlayer.h"

namespace {

// On the disc device the path is upper-cased, slashes turn into backslashes and ;1 is added unless
// a version is already there. The device prefix itself keeps its case. A name without a device is
// given host0: and is otherwise left alone.
TEST(MoviePlayerNames, DiscNamesAreUpperCasedWithBackslashesAndAVersion) {
    const struct {
        const char* name;
        const char* path;
        bool disc;
    } cases[] = {
        {"cdrom0:/movies/intro.pss", "cdrom0:\\MOVIES\\INTRO.PSS;1", true},
        {"cdrom0:\\MOVIES\\Intro.pss;2", "cdrom0:\\MOVIES\\INTRO.PSS;2", true},
        {"host0:movies/intro.pss", "host0:movies/intro.pss", false},
        {"movies/intro.pss", "host0:movies/intro.pss", false},
    };
    for (const auto& c : cases) {
        const MovieFileName n = MoviePlayerFileName(c.name);
        EXPECT_EQ(n.path, c.path) << c.name;
        EXPECT_EQ(n.disc, c.disc) << c.name;
    }
}

}  // namespace
