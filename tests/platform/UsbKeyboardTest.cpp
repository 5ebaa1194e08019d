// The host USB keyboard: pad-script lines plug it, type on it and press its
// keys; kbdTranslate hands the strokes over as characters of the layout or
// as key usages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ByteOrder.h"
#include "platform/Pad.h"
#include "platform/UsbKeyboard.h"

namespace usb_keyboard_test {

// Reads the waiting strokes once. The buffer holds a 16-bit count and then 32-bit codes from byte
// 2, without padding. A negative result also gives an empty vector, so tests of a lost handle call
// kbdTranslate directly.
std::vector<uint32_t> Read(int handle) {
    uint8_t buffer[kKbdTranslateBufferBytes] = {};
    const int n = kbdTranslate(handle, buffer);
    std::vector<uint32_t> codes;
    if (n < 0) return codes;
    EXPECT_EQ(platform::ReadU16LE(buffer), n);
    for (int i = 0; i < n; ++i) codes.push_back(platform::ReadU32LE(buffer + 2 + 4 * i));
    return codes;
}

std::vector<uint32_t> Codes(const char* text) {
    std::vector<uint32_t> out;
    // The cast keeps bytes of 0x80 and above from being sign-extended into large codes.
    for (const char* p = text; *p != 0; ++p) out.push_back(uint8_t(*p));
    return out;
}

// The keyboard behind GetHostKeyboard and the layout are shared by the whole program, so both are
// put back after each test; a plugged keyboard or a custom table would otherwise reach the next
// one.
class UsbKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.Reset();
        kbdSetLayout(nullptr, 0);
    }
    void TearDown() override {
        platform::GetHostKeyboard().Reset();
        kbdSetLayout(nullptr, 0);
    }
    platform::PadHost host;
};

TEST_F(UsbKeyboardTest, ScriptTypesTextAndKeysThroughTheLayout) {
    std::string error;
    // Loading plugs and types nothing yet: a line takes effect when StartFrame reaches its frame
    // number.
    ASSERT_TRUE(host.LoadScriptText("0 keyboard plug\n"
                                    "2 type Ada Nyx-2  # the rest of the line, trailing blanks dropped\n"
                                    "3 key Left\n"
                                    "3 key Escape\n"
                                    "3 key Enter\n"
                                    "3 key Backspace\n",
                                    "kbd.pads", &error))
        << error;
    EXPECT_EQ(kbdOpen(), -1) << "nothing plugged before frame 0";
    host.StartFrame(0);
    const int handle = kbdOpen();
    ASSERT_EQ(handle, 0);
    host.StartFrame(2);
    // The text counts nine strokes, including the space; the comment and the blanks before it are
    // not typed.
    EXPECT_EQ(kbdGetKeyCount(handle), 9);
    EXPECT_EQ(Read(handle), Codes("Ada Nyx-2"));
    EXPECT_EQ(kbdGetKeyCount(handle), 0);
    host.StartFrame(3);
    // Left and Escape give no character and arrive as usages marked with kKbdUsageCode. Enter and
    // Backspace do have characters, 10 and 8, and come in script order.
    EXPECT_EQ(Read(handle), (std::vector<uint32_t>{kKbdUsageCode | 0x50, kKbdUsageCode | 0x29, 10, 8}));
    EXPECT_TRUE(Read(handle).empty());
}

TEST_F(UsbKeyboardTest, UnpluggingLosesTheHandleAndWhatWasTyped) {
    platform::HostKeyboard& k = platform::GetHostKeyboard();
    k.PressKey(0x04, 0);
    EXPECT_EQ(k.Pending(), 0u) << "no keyboard, no strokes";
    k.SetPlugged(true);
    const int handle = kbdOpen();
    k.TypeText("ab");
    k.SetPlugged(false);
    EXPECT_EQ(kbdGetKeyCount(handle), -1);
    // A lost handle gives -1 even when the buffer is null.
    EXPECT_EQ(kbdTranslate(handle, nullptr), -1);
    uint8_t buffer[kKbdTranslateBufferBytes];
    EXPECT_EQ(kbdTranslate(handle, buffer), -1);
    EXPECT_EQ(kbdTranslate(7, buffer), -1) << "a handle that was never given";
}

TEST_F(UsbKeyboardTest, ReadsHandOverAtMostSixtyFourKeysAtATime) {
    platform::HostKeyboard& k = platform::GetHostKeyboard();
    k.SetPlugged(true);
    const int handle = kbdOpen();
    // TypeText returns how many characters no key could give, so 0 means that the whole text was
    // queued.
    EXPECT_EQ(k.TypeText(std::string(100, 'x')), 0);
    EXPECT_EQ(Read(handle).size(), size_t(kKbdMaxKeysPerRead));
    // The first read takes 64 of the 100 strokes and leaves the other 36 queued, so nothing is
    // lost.
    EXPECT_EQ(Read(handle).size(), 36u);
}

TEST_F(UsbKeyboardTest, ALayoutTableDecidesWhichKeyGivesWhichCharacter) {
    // A hand-made table: the Y key (0x1C) gives z and the Z key (0x1D) y, as
    // on a German keyboard; the E key gives the euro sign with alt-graph.
    const uint8_t table[] = {
        0x1C, 0, 'z', 0, 'Z', 0, 0,    0, 0, 0,  //
        0x1D, 0, 'y', 0, 'Y', 0, 0,    0, 0, 0,  //
        0x08, 0, 'e', 0, 'E', 0, 0x80, 0, 0, 0,  //
    };
    // The second argument counts rows, not bytes. Each row is ten bytes: five little-endian 16-bit
    // values, with the key usage first and then its plain, shifted and alt-graph characters; the
    // last value is zero in these rows.
    kbdSetLayout(table, 3);
    platform::HostKeyboard& k = platform::GetHostKeyboard();
    k.SetPlugged(true);
    const int handle = kbdOpen();
    k.PressKey(0x1C, 0);
    // The modifier picks the column within the key's row, so usage 0x1D gives Y with shift.
    k.PressKey(0x1D, platform::kKeyShift);
    k.PressKey(0x08, platform::kKeyAltGraph);
    k.PressKey(0x04, 0);  // not in the table: its usage
    EXPECT_EQ(Read(handle), (std::vector<uint32_t>{'z', 'Y', 0x80, kKbdUsageCode | 0x04}));
    // Typing finds the key that gives each character; "€" is UTF-8 text,
    // "q" no key of this table gives.
    EXPECT_EQ(k.TypeText("yZ\xE2\x82\xAC" "q"), 1);
    EXPECT_EQ(Read(handle), (std::vector<uint32_t>{'y', 'Z', 0x80}));
}

TEST_F(UsbKeyboardTest, BadKeyboardLinesNameTheFileAndLine) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"0 keyboard on\n", "kbd.pads:1: keyboard wants 'plug' or 'unplug'"},
        {"0 type\n", "kbd.pads:1: type wants text"},
        {"0 key Hyper\n", "kbd.pads:1: unknown key 'Hyper'"},
        {"0 key Left ctrl\n", "kbd.pads:1: unknown key modifier 'ctrl'"},
    };
    // The whole message is compared, including the file name passed to LoadScriptText and a line
    // number that starts at 1.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(host.LoadScriptText(c.line, "kbd.pads", &error)) << c.line;
        EXPECT_EQ(error, c.message);
    }
}

}  // namespace usb_keyboard_test
