/*
 * Checks the keyboard map from its built-in defaults through parsing and merging to loading from
 * disk. ParseKeyMap turns text into bindings, asking a callback whether each key name exists;
 * MergeKeyMaps lays those bindings over the defaults, and LoadKeyMapFile does the parsing for a
 * file on disk. The last test makes real files, a FIFO and a link in a directory of its own.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/HostKeyMap.h"
#include "platform/Pad.h"

namespace host_key_map_test {

using platform::KeyBinding;

// Accepts every key name but one, so the tests decide which line fails for its key.
bool KnownForTest(const std::string& name) { return name != "NoSuchKey"; }

uint16_t Bit(const char* name) { return platform::PadButtonBit(name); }

TEST(HostKeyMap, DefaultsBindEveryButtonOfPadsZeroAndOneToDistinctKeys) {
    const std::vector<KeyBinding> map = platform::DefaultKeyMap();
    std::set<std::string> keys;
    uint16_t buttons[2] = {};
    for (const KeyBinding& b : map) {
        // Fatal, because the pad number indexes the two-element array below.
        ASSERT_LT(b.pad, 2);
        EXPECT_NE(b.button, 0) << b.key;
        EXPECT_TRUE(keys.insert(b.key).second) << b.key << " bound twice";
        buttons[b.pad] |= b.button;
    }
    // L3 and R3 have no key: the sticks' buttons are the controllers'.
    const uint16_t all = static_cast<uint16_t>(0xFFFF & ~(Bit("L3") | Bit("R3")));
    // All 16 bits less L3 and R3 leave 14 buttons for each pad, the number of pad 0 bindings the
    // merge test counts.
    EXPECT_EQ(buttons[0], all);
    EXPECT_EQ(buttons[1], all);
    struct Expect {
        const char* key;
        int pad;
        const char* button;
    };
    for (const Expect& e : {Expect{"Up", 0, "UP"}, Expect{"X", 0, "CROSS"}, Expect{"C", 0, "CIRCLE"},
                            Expect{"Z", 0, "SQUARE"}, Expect{"S", 0, "TRIANGLE"}, Expect{"Q", 0, "L1"},
                            Expect{"W", 0, "L2"}, Expect{"E", 0, "R1"}, Expect{"R", 0, "R2"},
                            Expect{"Return", 0, "START"}, Expect{"Backspace", 0, "SELECT"}, Expect{"N", 1, "CROSS"}}) {
        // Stays false when no binding has the key; the loop above has shown that no key is bound
        // twice, so at most one binding decides it.
        bool found = false;
        for (const KeyBinding& b : map)
            if (b.key == e.key) found = b.pad == e.pad && b.button == Bit(e.button);
        EXPECT_TRUE(found) << e.key;
    }
}

TEST(HostKeyMap, AFileParsesAndReplacesOnlyThePadsItNames) {
    std::vector<KeyBinding> file;
    std::string error;
    // Four lines give two bindings: the comment line and the blank one are skipped, and the key
    // name keeps its inner space but loses the two before the trailing comment.
    ASSERT_TRUE(platform::ParseKeyMap("# pad 1 on the keypad\n\n1 LEFT Keypad 4  # spaces in a name\n1 CROSS Space\n",
                                      "keys.txt", KnownForTest, &file, &error))
        << error;
    ASSERT_EQ(file.size(), 2u);
    EXPECT_EQ(file[0].key, "Keypad 4");
    EXPECT_EQ(file[0].button, Bit("LEFT"));
    const std::vector<KeyBinding> merged = platform::MergeKeyMaps(platform::DefaultKeyMap(), file);
    int pad0 = 0, pad1 = 0;
    // The file names pad 1 alone, so its two bindings take the place of all that pad's defaults,
    // while pad 0 keeps its 14.
    for (const KeyBinding& b : merged) (b.pad == 0 ? pad0 : pad1)++;
    EXPECT_EQ(pad0, 14);
    EXPECT_EQ(pad1, 2);
}

TEST(HostKeyMap, BadLinesNameTheFileAndLineAndKeepTheMap) {
    struct Case {
        const char* text;
        const char* error;
    };
    for (const Case& c : {Case{"0 CROSS X\n8 CROSS Y\n", "keys.txt:2: pad 8 is not 0 to 7"},
                          Case{"0 KICK X\n", "keys.txt:1: unknown button KICK"},
                          Case{"0 CROSS NoSuchKey\n", "keys.txt:1: unknown key NoSuchKey"},
                          Case{"0 CROSS\n", "keys.txt:1: wants <pad> <BUTTON> <key name>"},
                          Case{"cross\n", "keys.txt:1: wants <pad> <BUTTON> <key name>"}}) {
        std::vector<KeyBinding> out{{"kept", 0, 1}};
        std::string error;
        EXPECT_FALSE(platform::ParseKeyMap(c.text, "keys.txt", KnownForTest, &out, &error)) << c.text;
        EXPECT_EQ(error, c.error);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].key, "kept");
    }
}

TEST(HostKeyMap, FilesMissingOrNotRegularAreToldApart) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("keymap_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::vector<KeyBinding> out;
    std::string error;
    // Starts true so that the load has to clear it: a missing file counts as success, with nothing
    // present.
    bool present = true;
    EXPECT_TRUE(platform::LoadKeyMapFile((dir / "none.txt").string(), KnownForTest, &out, &present, &error));
    EXPECT_FALSE(present);

    // A plain open of a FIFO for reading waits for a writer, and none comes here, so a loader that
    // did so would hang.
    const std::string fifo = (dir / "fifo.txt").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(platform::LoadKeyMapFile(fifo, KnownForTest, &out, &present, &error));
    EXPECT_EQ(error, fifo + ": not a regular file");
    // The link's target does not exist. Following the link would report a missing file and
    // succeed, so the refusal shows that the link itself is examined.
    const std::string link = (dir / "link.txt").string();
    std::filesystem::create_symlink(dir / "none.txt", link);
    EXPECT_FALSE(platform::LoadKeyMapFile(link, KnownForTest, &out, &present, &error));
    EXPECT_EQ(error, link + ": not a regular file");

    const std::string good = (dir / "keys.txt").string();
    std::ofstream(good) << "0 CROSS Space\n";
    EXPECT_TRUE(platform::LoadKeyMapFile(good, KnownForTest, &out, &present, &error)) << error;
    EXPECT_TRUE(present);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].key, "Space");
    std::filesystem::remove_all(dir);
}

}  // namespace host_key_map_test
