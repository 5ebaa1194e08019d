// football-soundcheck: a small run's cues and loudness that pass every
// check, each check failed by one change to them, the WAV's faults, and the
// tool itself on files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ByteOrder.h"
#include "platform/WavFile.h"
#include "tests/tools/ToolRun.h"
#include "tools/football-soundcheck/SoundCheck.h"

namespace sound_check_tool_test {

using soundcheck::CheckResult;

// Live play from 100 to 600 and from 700 to 900, an automatic replay
// between; two whistles blown and one swallowed, a kick, a goal for the away
// side.
const char* const kRun =
    "Phase 3 (match)\n"
    "cues: match sound starts at sound frame 100\n"
    "cues: whistle kind 0 at sound frame 120\n"
    "cues: voice 15 slot 29 starts at sound frame 120\n"
    "cues: kick kind 9 at sound frame 130\n"
    "cues: voice 12 slot 7 starts at sound frame 131\n"
    "cues: whistle kind 1 at sound frame 300\n"
    "cues: voice 15 slot 30 starts at sound frame 300\n"
    "cues: whistle kind 0 at sound frame 400, swallowed\n"
    "cues: walla row 1 goal at sound frame 500\n"
    "cues: voice 2 slot 900 starts a stream at sound frame 500\n"
    "cues: goal 1 for side 1 at sound frame 500\n"
    "cues: crowd reaction 2 for side 1 asked at sound frame 510\n"
    "cues: crowd reaction 2 for side 1 starts at sound frame 510\n"
    "cues: phrase 4321 of list 301 at sound frame 560\n"
    "cues: mode 1 -> 4 at sound frame 600\n"
    "cues: automatic replay starts at sound frame 600\n"
    "cues: crowd reaction 5 for side 0 asked at sound frame 650\n"
    "cues: automatic replay ends at sound frame 700, tape at 5000 of 5000\n"
    "cues: mode 4 -> 1 at sound frame 700\n"
    "cues: match sound ends at sound frame 900\n"
    "Sound: 1000 frames mixed, 3840000 bytes\n";

// Must equal the frame count in the last line of kRun, because the "wav" check fails as soon as
// the log says 1001 frames against 1000 loudness values. At 3840 bytes a frame it also gives the
// 3840000 bytes of that line.
constexpr int kFrames = 1000;

// The murmur at 1000 through the match, the whistles' first two frames at
// 3000, silence around the match.
std::vector<double> Loudness() {
    // The index is the sound frame number used in the cue lines, so a level can be matched to a
    // cue directly.
    std::vector<double> rms(kFrames, 0.0);
    for (int f = 100; f < 900; ++f) rms[f] = 1000.0;
    // These are the two whistles that are blown, at 120 and 300. The swallowed one at 400 gets no
    // rise, so the expected count of rising whistles is 2, not 3.
    for (int f : {120, 121, 300, 301}) rms[f] = 3000.0;
    return rms;
}

// Changes the first match only. A `from` that is missing is recorded as a test failure, since a
// case whose edit did nothing would test the good run instead. An empty `to` deletes the text, and
// a whole cue line goes when `from` includes its newline.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Takes a log and its loudness through parsing and checking with the default settings. EXPECT is
// used because gtest's ASSERT macros need a function returning void, so the checks still run after
// a failed parse.
std::vector<CheckResult> CheckRun(const std::string& run, const std::vector<double>& rms) {
    soundcheck::Cues cues;
    std::string error;
    EXPECT_TRUE(soundcheck::ParseCues(run, &cues, &error)) << error;
    return soundcheck::Check(cues, rms, soundcheck::Settings());
}

// Joins the names of the failed checks with commas, in result order, and gives an empty string
// when all pass. Comparing the result with one name therefore also proves that no other check
// failed.
std::string Failed(const std::vector<CheckResult>& results) {
    std::string names;
    for (const CheckResult& r : results)
        if (!r.ok) names += (names.empty() ? "" : ",") + r.name;
    return names;
}

TEST(SoundCheckTool, TheRunPassesEveryCheck) {
    const std::vector<CheckResult> results = CheckRun(kRun, Loudness());
    // Stops here on a wrong count, because results[1] and results[3] are read below.
    ASSERT_EQ(results.size(), 7u);
    for (const CheckResult& r : results) EXPECT_TRUE(r.ok) << r.name << ": " << r.detail;
    EXPECT_EQ(results[1].detail, "2 blown (1 swallowed), 2 started within one frame, 2 rising in the WAV");
    // Live play covers 100 to 600 and 700 to 900, so 500 + 200 = 700 frames count. The 100 replay
    // frames between them are left out.
    EXPECT_EQ(results[3].detail,
              "100.00 % of 700 live-play frames with loudness 250 to 16000 (at least 95 % wanted)");
}

TEST(SoundCheckTool, EachFaultFailsItsCheck) {
    struct Case {
        const char* fault;
        std::string run;
        // Overwrites `count` frames starting at `from`. For example {200, 60, 0.0} silences frames
        // 200 to 259: 640 of the 700 live frames stay in range, about 91.4 %, which is under the
        // 95 % wanted.
        struct Span {
            int from, count;
            double level;
        };
        std::vector<Span> loudness;
        // The whole expected result of Failed(), so each fault has to trip this check and leave
        // the other six passing.
        const char* failed;
    };
    const std::string run = kRun;
    // Several cases sit just past a limit that kRun keeps. The kick at 130 passes with its voice
    // at 131 and fails at 132. The goal's phrase passes 60 frames after the goal at 500 and fails
    // 111 frames after it. A crowd reaction asked for at 650, inside the replay, is accepted, but
    // one that starts there is not.
    const Case cases[] = {
        {"a whistle without its voice", Replace(run, "cues: voice 15 slot 30 starts at sound frame 300\n", ""), {},
         "whistles"},
        {"a whistle two frames late",
         Replace(run, "voice 15 slot 30 starts at sound frame 300", "voice 15 slot 30 starts at sound frame 302"),
         {},
         "whistles"},
        {"a whistle on the kick's voice",
         Replace(run, "voice 15 slot 30 starts at sound frame 300", "voice 12 slot 30 starts at sound frame 300"),
         {},
         "whistles"},
        {"a whistle the WAV does not hear", run, {{300, 2, 1000.0}}, "whistles"},
        {"a kick two frames before its sound",
         Replace(run, "voice 12 slot 7 starts at sound frame 131", "voice 12 slot 7 starts at sound frame 132"),
         {},
         "kicks"},
        {"the walla silent for 60 frames", run, {{200, 60, 0.0}}, "walla"},
        {"the walla clipping for 60 frames", run, {{200, 60, 20000.0}}, "walla"},
        {"the goal walla on the other row",
         Replace(run, "walla row 1 goal at sound frame 500", "walla row 0 goal at sound frame 500"),
         {},
         "goals"},
        {"no crowd reaction asked for the goal",
         Replace(run, "cues: crowd reaction 2 for side 1 asked at sound frame 510\n", ""), {}, "goals"},
        {"the goal's phrase 2.2 s late",
         Replace(run, "phrase 4321 of list 301 at sound frame 560", "phrase 4321 of list 301 at sound frame 611"),
         {},
         "goals"},
        {"a crowd reaction starting in the replay",
         Replace(run, "for side 0 asked at sound frame 650", "for side 0 starts at sound frame 650"), {},
         "replay crowd"},
        {"a replay ending short of the live end", Replace(run, "tape at 5000 of 5000", "tape at 4990 of 5000"), {},
         "replay ends"},
        {"a replay that never ends",
         Replace(run, "cues: automatic replay ends at sound frame 700, tape at 5000 of 5000\n", ""), {},
         "replay ends"},
        {"a WAV short of the frames mixed", Replace(run, "Sound: 1000 frames", "Sound: 1001 frames"), {}, "wav"},
    };
    for (const Case& c : cases) {
        // Built anew for each case so that one case's spans do not leak into the next.
        std::vector<double> rms = Loudness();
        for (const auto& span : c.loudness)
            for (int f = span.from; f < span.from + span.count; ++f) rms[f] = span.level;
        EXPECT_EQ(Failed(CheckRun(c.run, rms)), c.failed) << c.fault;
    }
}

TEST(SoundCheckTool, ALogWithoutCuesOrWithABrokenOneIsRefused) {
    soundcheck::Cues cues;
    std::string error;
    EXPECT_FALSE(soundcheck::ParseCues("Phase 3 (match)\nMatch digest: 0123\n", &cues, &error));
    EXPECT_EQ(error, "no cue lines: run the game with --trace cues");
    EXPECT_FALSE(soundcheck::ParseCues("Phase 3 (match)\ncues: kick kind x at sound frame 1\n", &cues, &error));
    EXPECT_EQ(error, "line 2 is not a cue: cues: kick kind x at sound frame 1");
    // Text after a complete cue is refused too, not ignored.
    EXPECT_FALSE(soundcheck::ParseCues("cues: kick kind 1 at sound frame 1 and more\n", &cues, &error));
}

// A WAV as the game writes it: `frames` frames of a square wave of `level`.
std::string Wav(int frames, int16_t level) {
    // One sound frame is 960 stereo samples of 4 bytes, 3840 bytes in all, so three frames make
    // 11520.
    const uint32_t bytes = uint32_t(frames) * 960 * 4;
    std::string wav(platform::kWavHeaderBytes + bytes, '\0');
    platform::WavHeader(bytes, reinterpret_cast<uint8_t*>(wav.data()));
    // Counts 16-bit samples, left and right in turn. Samples 0 and 1 are +level, 2 and 3 are
    // -level, so both channels flip together, and the root mean square of the wave is exactly
    // `level`.
    for (uint32_t i = 0; i < bytes / 2; ++i)
        platform::WriteU16LE(reinterpret_cast<uint8_t*>(wav.data()) + platform::kWavHeaderBytes + 2 * i,
                             uint16_t(i % 4 < 2 ? level : int16_t(-level)));
    return wav;
}

TEST(SoundCheckTool, ReadsEachFramesLoudnessAndRefusesBadWavs) {
    const std::string path = TempPath("run.wav");
    WriteFile(path, Wav(3, 1200));
    std::vector<double> rms;
    std::string error;
    ASSERT_TRUE(soundcheck::ReadFrameLoudness(path, 960, &rms, &error)) << error;
    ASSERT_EQ(rms.size(), 3u);
    EXPECT_DOUBLE_EQ(rms[2], 1200.0);

    std::string cut = Wav(3, 1200);
    // The header still promises 11520 data bytes while 11519 remain.
    cut.resize(cut.size() - 1);
    std::string mono = Wav(3, 1200);
    // Byte 22 of a standard WAV header holds the channel count, so this turns a stereo file into a
    // mono one.
    platform::WriteU16LE(reinterpret_cast<uint8_t*>(mono.data()) + 22, 1);
    const std::string fifo = TempPath("fifo.wav");
    // Nothing ever writes to this pipe, so a reader that simply opened it would wait forever. The
    // test expects a refusal before that.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string bytes;
        std::string error;
    } bad[] = {
        {TempPath("cut.wav"), cut, "the WAV " + TempPath("cut.wav") + " is cut short: 11520 data bytes in its header, 11519 in the file"},
        {TempPath("mono.wav"), mono, "the WAV " + TempPath("mono.wav") + " is not 16-bit stereo PCM as the game writes it"},
        {TempPath("head.wav"), "RIFF", "the WAV " + TempPath("head.wav") + " is shorter than its header"},
        {fifo, "", "the WAV " + fifo + " is not a regular file"},
        {TempPath("none.wav"), "", "the WAV " + TempPath("none.wav") + " cannot be read"},
    };
    for (const auto& b : bad) {
        // Empty bytes mean the path is left as it is: writing would block on the pipe, which has
        // no reader, and would create the file that must be missing.
        if (!b.bytes.empty()) WriteFile(b.path, b.bytes);
        EXPECT_FALSE(soundcheck::ReadFrameLoudness(b.path, 960, &rms, &error)) << b.path;
        EXPECT_EQ(error, b.error);
    }
}

TEST(SoundCheckTool, TheToolPassesTheRunAndFailsAFault) {
    // Unlike Loudness(), this keeps the murmur before and after the match as well, and the run
    // still passes.
    std::string wav = Wav(kFrames, 1000);
    // The whistles' frames louder, in the file itself.
    for (int f : {120, 121, 300, 301}) {
        const std::string loud = Wav(1, 3000);
        // Frame f starts f * 3840 bytes after the header. The source offset skips the header of
        // the one-frame WAV, and equal lengths keep the file's size in step with its own header.
        wav.replace(platform::kWavHeaderBytes + size_t(f) * 3840, 3840, loud, platform::kWavHeaderBytes, 3840);
    }
    const std::string wavPath = TempPath("tool.wav"), good = TempPath("good.log"), bad = TempPath("bad.log");
    WriteFile(wavPath, wav);
    WriteFile(good, kRun);
    WriteFile(bad, Replace(kRun, "tape at 5000 of 5000", "tape at 4990 of 5000"));
    // Ends in "--log " so that each run below appends its own log path.
    const std::string tool = std::string(FOOTBALL_SOUNDCHECK_PATH) + " --wav " + wavPath + " --log ";
    std::string err;
    const std::string out = TempPath("tool.out");
    EXPECT_EQ(RunTool(tool + good + " >" + out, err), 0) << err << ReadFile(out);
    EXPECT_NE(ReadFile(out).find("football-soundcheck: every check holds"), std::string::npos) << ReadFile(out);
    // A failed check exits with 1, as does a log that cannot be read, while leaving out --wav
    // gives 2. The redirection truncates the output file, so the text searched next comes from
    // this run alone.
    EXPECT_EQ(RunTool(tool + bad + " >" + out, err), 1) << err;
    EXPECT_NE(ReadFile(out).find("replay ends   FAILED: 1 automatic replays, 0 ended at the live end"),
              std::string::npos)
        << ReadFile(out);
    EXPECT_EQ(RunTool(tool + "/nonexistent.log", err), 1);
    EXPECT_NE(err.find("the log /nonexistent.log is not a regular file that can be read"), std::string::npos) << err;
    EXPECT_EQ(RunTool(std::string(FOOTBALL_SOUNDCHECK_PATH) + " --log " + good, err), 2);
}

}  // namespace sound_check_tool_test
