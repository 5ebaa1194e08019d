/*
 * Checks the two parsers a start of the program relies on: ParseCommandLine, which reads the
 * game's own arguments, and ParseHostOptions, which reads the host's options and hands on what
 * follows "--" as game arguments. Most tests are tables of argument lists with the expected
 * result, and the host tests go through the Parse helper, which supplies the program name and
 * checks success or failure. Others check the trace topic mask against what Tracef really prints,
 * and the clock text against its packed record. The trace test changes print settings shared by
 * the whole process, so it has to put them back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "platform/Print.h"
#include "platform/Trace.h"

namespace {

// One call and its expected results. The arguments include the program name in first place, and a
// language of -1 means that no language was read.
struct GameCase {
    std::vector<const char*> args;
    bool cameraFace;
    int language;
};

TEST(ParseCommandLine, GameTypeAndLanguage) {
    // Option names and the OptiqFace value match in any letter case, as the third row shows. The
    // fourth row reads a language given before the game type, while the fifth never reaches the
    // one given after it.
    const GameCase cases[] = {
        {{"football"}, false, -1},
        {{"football", "-GameType", "OptiqFace"}, true, -1},
        {{"football", "-gametype", "OPTIQFACE", "-LANGUAGE", "3"}, true, 3},
        {{"football", "-Language", "4", "-GameType", "OptiqFace"}, true, 4},
        // The walk stops at a game type that is not the camera face.
        {{"football", "-GameType", "ZEL", "-Language", "3"}, false, -1},
        // Values are tested too: "-Language" as the value of "-Language".
        {{"football", "-Language", "-Language", "6"}, false, 6},
        // An option in last place has no value: nothing past the end is read.
        {{"football", "-Language"}, false, -1},
        {{"football", "-GameType", "OptiqFace", "-GameType"}, true, -1},
    };
    for (const GameCase& c : cases) {
        // No row expects 99, so a row expecting -1 also proves that the parser writes the language
        // when it finds none.
        int language = 99;
        // The vector has no null pointer after its last element, so the count alone tells the
        // parser where to stop.
        EXPECT_EQ(ParseCommandLine(static_cast<int>(c.args.size()), c.args.data(), &language), c.cameraFace)
            << c.args.size() << " arguments";
        EXPECT_EQ(language, c.language);
    }
}

// The option stands at index 297, which an 8-bit index would never reach: it would wrap from 255
// to 0.
TEST(ParseCommandLine, WalksPastTwoHundredAndFiftyFiveArguments) {
    std::vector<const char*> args(300, "x");
    args[297] = "-Language";
    args[298] = "7";
    args[299] = "-GameType";  // last, no value
    int language = 0;
    EXPECT_FALSE(ParseCommandLine(static_cast<int>(args.size()), args.data(), &language));
    EXPECT_EQ(language, 7);
}

// Takes the arguments by value, so putting the program name in front leaves the caller's table as
// it was. A wrong outcome is recorded without ending the test, and the options are returned even
// when the parse was expected to fail.
HostOptions Parse(std::vector<const char*> args, bool expectOk = true, std::string* errorOut = nullptr) {
    args.insert(args.begin(), "football");
    HostOptions options;
    std::string error;
    EXPECT_EQ(ParseHostOptions(static_cast<int>(args.size()), args.data(), &options, &error), expectOk) << error;
    if (errorOut != nullptr) *errorOut = error;
    return options;
}

TEST(HostOptions, ValuesAndGameArguments) {
    // Mixes the two ways to give a value, as the next word and after "=". Behind "--" nothing is
    // taken as a host option: "-Language" arrives unread among the game arguments, with the
    // program name put before them.
    HostOptions o = Parse({"--disc", "d", "--pads=p.pads", "--clock", "2026-01-01T12:00:00", "--frames", "120",
                           "--log", "steps", "--memcard", "cards", "--match", "full", "--wav", "out.wav", "--", "1", "0", "1", "900", "0", "-Language", "2"});
    EXPECT_EQ(o.disc, "d");
    EXPECT_EQ(o.memcard, "cards");
    EXPECT_EQ(o.match, "full");
    EXPECT_EQ(o.wav, "out.wav");
    EXPECT_EQ(o.pads, "p.pads");
    EXPECT_EQ(o.clock, "2026-01-01T12:00:00");
    EXPECT_EQ(o.frames, 120);
    EXPECT_EQ(o.logLevel, kLogSteps);
    EXPECT_EQ(o.gameArguments,
              (std::vector<std::string>{"football", "1", "0", "1", "900", "0", "-Language", "2"}));
}

TEST(HostOptions, WithoutGameArgumentsTheHostSuppliesALauncherVector) {
    // 1092 is the largest whole number of seconds that fits the check below: 1092 * 60 is 65520,
    // while 1093 * 60 is 65580 and passes 65535.
    const std::vector<std::string> expected = {"football", "0", "0", "0", "1092", "0"};
    EXPECT_EQ(Parse({}).gameArguments, expected);
    // A "--" with nothing behind it counts as no game arguments, so the default vector is used
    // here too.
    EXPECT_EQ(Parse({"--"}).gameArguments, expected);
    // 1092 seconds stay inside the 16-bit frame count at 60 frames a second.
    EXPECT_LE(kDefaultIdleTimeoutSeconds * 60, 65535);
    EXPECT_EQ(Parse({"--frames", "3"}).frames, 3);
    // -1 stands for no frame count given. It cannot be confused with a user's value, because
    // "--frames -1" is refused.
    EXPECT_EQ(Parse({}).frames, -1);
    EXPECT_TRUE(Parse({"--help"}).help);
    EXPECT_EQ(Parse({}).wav, "");
    EXPECT_NE(std::string(HostOptionsHelp()).find("  --wav FILE "), std::string::npos);
}

// The window's scale is optional: a next word that is no scale is left for
// what follows.
TEST(HostOptions, WindowScaleIsOptional) {
    // 0 means that no window was asked for; the bare option gives scale 1.
    EXPECT_EQ(Parse({}).windowScale, 0);
    EXPECT_EQ(Parse({"--window"}).windowScale, 1);
    EXPECT_EQ(Parse({"--window", "3"}).windowScale, 3);
    EXPECT_EQ(Parse({"--window=2"}).windowScale, 2);
    // If "--window" swallowed the next word, sound would stay off. The frame count shows that
    // parsing goes on normally afterwards.
    const HostOptions o = Parse({"--window", "--sound", "--frames", "5"});
    EXPECT_EQ(o.windowScale, 1);
    EXPECT_TRUE(o.sound);
    EXPECT_EQ(o.frames, 5);
}

TEST(HostOptions, NoLauncherIsOffUnlessAsked) {
    EXPECT_FALSE(Parse({}).noLauncher);
    EXPECT_FALSE(Parse({"--window"}).noLauncher);  // the program takes a window as no launcher, not the parse
    const HostOptions o = Parse({"--no-launcher", "--frames", "5"});
    EXPECT_TRUE(o.noLauncher);
    EXPECT_EQ(o.frames, 5);
}

// Messages are compared whole, so a new trace topic or a changed wording has to be carried into
// these rows. The 23-digit frame count must be refused, not cut down to the largest number that
// fits.
TEST(HostOptions, MistakesAreReported) {
    const struct {
        std::vector<const char*> args;
        const char* message;
    } cases[] = {
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "-1"}, "--frames wants a count of frames, not -1"},
        {{"--frames", "12x"}, "--frames wants a count of frames, not 12x"},
        {{"--frames", "99999999999999999999999"}, "--frames wants a count of frames, not 99999999999999999999999"},
        {{"--trace", "speech"}, "--trace wants topics separated by commas (chooser, receptions, sound, crowd, commentary, menus, lod, scene, camera, cues, shape), not \"speech\""},
        {{"--trace", "chooser,,receptions"},
         "--trace wants topics separated by commas (chooser, receptions, sound, crowd, commentary, menus, lod, scene, camera, cues, shape), not \"chooser,,receptions\""},
        {{"--trace="}, "--trace wants topics separated by commas (chooser, receptions, sound, crowd, commentary, menus, lod, scene, camera, cues, shape), not \"\""},
        {{"--trace", "Chooser"}, "--trace wants topics separated by commas (chooser, receptions, sound, crowd, commentary, menus, lod, scene, camera, cues, shape), not \"Chooser\""},
        {{"--log", "loud"}, "--log wants quiet, info or steps, not loud"},
        {{"--clock", "2026-13-01T00:00:00"}, "--clock wants YYYY-MM-DDTHH:MM:SS (years 2000 to 2099), not 2026-13-01T00:00:00"},
        {{"--clock", "2026-01-01T00:00:00Z"}, "--clock wants YYYY-MM-DDTHH:MM:SS (years 2000 to 2099), not 2026-01-01T00:00:00Z"},
        {{"1", "0"}, "unknown option 1 (game arguments go after --)"},
        {{"--fast=1"}, "unknown option --fast (game arguments go after --)"},
        {{"--memcard"}, "--memcard needs a value"},
        {{"--memcard="}, "--memcard wants a directory"},
        {{"--wav"}, "--wav needs a value"},
        {{"--wav="}, "--wav wants a file name"},
        // The name becomes part of a disc path: nothing that could leave it.
        {{"--match", "../x"}, "--match wants a name of 1 to 32 letters, digits, - or _, not ../x"},
        {{"--match="}, "--match wants a name of 1 to 32 letters, digits, - or _, not "},
        {{"--match", "a/b"}, "--match wants a name of 1 to 32 letters, digits, - or _, not a/b"},
        {{"--window=9"}, "--window wants a scale of 1 to 4, not 9"},
    };
    for (const auto& c : cases) {
        // Starts empty for each row, so a message left by the row before cannot satisfy this one.
        std::string error;
        Parse(c.args, false, &error);
        EXPECT_EQ(error, c.message);
    }
}

// A topic's number is its bit position in the mask. Naming a topic twice leaves its bit set, and a
// second "--trace" adds to the first instead of replacing it.
TEST(HostOptions, TraceTopicsAddUp) {
    const uint32_t chooser = 1u << uint32_t(platform::kTraceChooser);
    const uint32_t receptions = 1u << uint32_t(platform::kTraceReceptions);
    EXPECT_EQ(Parse({}).traceTopics, 0u);
    EXPECT_EQ(Parse({"--trace", "receptions"}).traceTopics, receptions);
    EXPECT_EQ(Parse({"--trace=chooser,receptions,chooser"}).traceTopics, chooser | receptions);
    EXPECT_EQ(Parse({"--trace", "chooser", "--trace", "receptions"}).traceTopics, chooser | receptions);
    // The shift binds tighter than the "|", so this is the chooser's bit joined with the sound's
    // bit.
    EXPECT_EQ(Parse({"--trace=sound,chooser"}).traceTopics, chooser | 1u << uint32_t(platform::kTraceSound));
    // Every topic has its line in --help.
    const std::string help = HostOptionsHelp();
    // The leading line break and spaces tie the match to the topic's own line in the help, since
    // the bare word also occurs elsewhere in the option's texts.
    EXPECT_NE(help.find("\n                    chooser     the action chooser's"), std::string::npos) << help;
    EXPECT_NE(help.find("\n                    receptions  the reception planning"), std::string::npos) << help;
}

TEST(HostOptions, TracedLinesPrintWhateverTheLogLevel) {
    const uint32_t receptions = 1u << uint32_t(platform::kTraceReceptions);
    // Printing and the topic mask are process-wide. Both are set before the capture starts and put
    // back after it, or later tests in the same process would run with printing off.
    platform::SetPrintEnabled(false);  // as under --log quiet
    platform::SetTraceTopics(receptions);
    testing::internal::CaptureStdout();
    platform::Tracef(platform::kTraceReceptions, "AI: reception %s\n", "stop");
    // This topic is not in the mask, so its line must be missing from the captured text; the exact
    // comparison below would show it.
    platform::Tracef(platform::kTraceChooser, "ac: side %d PopAction\n", 1);
    const std::string out = testing::internal::GetCapturedStdout();
    platform::SetTraceTopics(0);
    platform::SetPrintEnabled(true);
    EXPECT_EQ(out, "AI: reception stop\n");
    EXPECT_FALSE(platform::IsTracing(platform::kTraceReceptions));
}

// Each byte holds two decimal digits, one in each half: 59 seconds are stored as 0x59, not as 59
// (0x3B). Seconds, minutes and hours fill bytes 1 to 3, day, month and two-digit year bytes 5 to
// 7, and bytes 0 and 4 are zero.
TEST(HostOptions, ClockRecordIsBinaryCodedDecimal) {
    unsigned char record[8];
    // Ends the test on failure, because the record has no initial value and the comparison would
    // read it.
    ASSERT_TRUE(ParseClockValue("2026-07-09T23:45:59", record));
    const unsigned char expected[8] = {0, 0x59, 0x45, 0x23, 0, 0x09, 0x07, 0x26};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(record[i], expected[i]) << i;
}

TEST(HostOptions, OnlyRealDatesInTheFullFormAreClockValues) {
    // The accepted rows include 29 February in 2024 and in 2000, a century year that is a leap
    // year because 400 divides it. The refused rows cover days a month lacks, fields one past
    // their range, missing leading zeros, a sign in place of a digit and a trailing space.
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"2024-02-29T00:00:00", true},  {"2000-02-29T12:00:00", true}, {"2099-12-31T23:59:59", true},
        {"2026-02-31T00:00:00", false}, {"2026-02-29T00:00:00", false}, {"2026-04-31T00:00:00", false},
        {"2026-00-10T00:00:00", false}, {"2026-01-00T00:00:00", false}, {"2026-1-01T00:00:00", false},
        {"2026-01-1T00:00:00", false},  {"2026-01-01T1:00:00", false},  {"2026-01-01T01:0:00", false},
        {"2026-01-01T01:00:0", false},  {"2026-01-01 00:00:00", false}, {"2026-01-01T24:00:00", false},
        {"2026-01-01T00:60:00", false}, {"2026-01-01T00:00:60", false}, {"2100-01-01T00:00:00", false},
        {"1999-12-31T23:59:59", false}, {"+026-01-01T00:00:00", false}, {"2026-01-01T00:00:00 ", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // Only a place to write to: this test looks at the returned verdict and never reads the
        // bytes.
        unsigned char record[8];
        EXPECT_EQ(ParseClockValue(c.text, record), c.ok) << c.text;
    }
}

}  // namespace
