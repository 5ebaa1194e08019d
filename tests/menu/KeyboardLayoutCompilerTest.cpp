// The keyboard layout compiler: readable maps (with the map they build on)
// to the 10-byte entries the USB keyboard reads, a hand-made file read back,
// the mistakes it names, and the sample disc's layouts.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/UsbKeyboard.h"
#include "tests/common/TestPaths.h"
#include "tools/mkkbd/MkKbd.h"

namespace keyboard_layout_compiler_test {

TEST(KeyboardLayoutCompiler, MapsWriteTenByteEntriesInUsageOrder) {
    mkkbd::Layout layout;
    std::string error;
    ASSERT_TRUE(mkkbd::ParseMap("# comment\n0x1D y Y\n0x08 e E \xE2\x82\xAC -\n0x2C U+0020 U+0020\n", "m.kbdmap",
                                layout, nullptr, error))
        << error;
    const std::vector<uint8_t> bytes = mkkbd::Write(layout);
    const uint8_t expected[] = {
        0x08, 0, 'e', 0, 'E', 0, 0x80, 0, 0, 0,  // the euro sign is code 0x80
        0x1D, 0, 'y', 0, 'Y', 0, 0,    0, 0, 0,  //
        0x2C, 0, ' ', 0, ' ', 0, 0,    0, 0, 0,  //
    };
    ASSERT_EQ(bytes, std::vector<uint8_t>(std::begin(expected), std::end(expected)));
    mkkbd::Layout back;
    ASSERT_TRUE(mkkbd::Read(bytes.data(), bytes.size(), back));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0x08].chars[2], 0x80);
    EXPECT_EQ(mkkbd::Write(back), bytes);
    EXPECT_FALSE(mkkbd::Read(bytes.data(), bytes.size() - 1, back)) << "not whole entries";
}

TEST(KeyboardLayoutCompiler, MistakesNameTheMapAndLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"0x04 a A\nzz a\n", "m.kbdmap:2: bad key usage 'zz'"},
        {"0x104 a\n", "m.kbdmap:1: bad key usage '0x104'"},
        {"0x04\n", "m.kbdmap:1: a key wants one to four characters"},
        {"0x04 ab\n", "m.kbdmap:1: 'ab' is not one character of code page 1252 (write U+XXXX)"},
        {"0x04 U+ZZ\n", "m.kbdmap:1: bad character 'U+ZZ'"},
        {"0x04 a\nbase American\n", "m.kbdmap:2: 'base NAME' may only be the first line"},
    };
    for (const Case& c : cases) {
        mkkbd::Layout layout;
        std::string error;
        EXPECT_FALSE(mkkbd::ParseMap(c.text, "m.kbdmap", layout, nullptr, error)) << c.text;
        EXPECT_EQ(error, c.message);
    }
}

// The sample disc's layouts, compiled from content/keyboard/: German swaps
// Y and Z on top of the American map, Belgian builds on French.
TEST(KeyboardLayoutCompiler, TheSampleLayoutsBuildOnEachOther) {
    const std::string folder = test::SourceDir() + "/content/keyboard/";
    mkkbd::Layout american, german, belgian;
    std::string error;
    ASSERT_TRUE(mkkbd::ReadMapFile(folder + "American.kbdmap", american, error)) << error;
    ASSERT_TRUE(mkkbd::ReadMapFile(folder + "German.kbdmap", german, error)) << error;
    ASSERT_TRUE(mkkbd::ReadMapFile(folder + "Belgian.kbdmap", belgian, error)) << error;
    // The American map is the keyboard library's own default.
    EXPECT_EQ(mkkbd::Write(american), platform::AmericanKeyboardLayout());
    EXPECT_EQ(german[0x1C].chars[0], 'z');
    EXPECT_EQ(german[0x1D].chars[0], 'y');
    EXPECT_EQ(german[0x04].chars[1], 'A') << "from the base";
    EXPECT_EQ(belgian[0x14].chars[0], 'a') << "AZERTY from the French map";
    EXPECT_EQ(belgian[0x1F].chars[2], '@') << "its own";
    // The disc has every layout the profile can name.
    for (const char* name : {"American", "Belgian", "Danish", "Dutch", "British", "Finnish", "French", "German",
                             "Italian", "Italian142", "Norwegian", "Portuguese", "Spanish", "Swedish"}) {
        std::ifstream in(test::BuildDir() + "/disc-stage/keyboard/" + name + ".kbdt", std::ios::binary);
        EXPECT_TRUE(in.good()) << name;
    }
}

}  // namespace keyboard_layout_compiler_test
