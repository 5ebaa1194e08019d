/*
 * Builds a small tree in the test's temporary directory, with one link leading out of the root and
 * one staying inside it, and checks which paths ReadFileUnder reads and which it answers with
 * null.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/HostFile.h"

namespace {

TEST(HostFile, ReadsOnlyInsideTheRoot) {
    const std::string root = ::testing::TempDir() + "hostfile_disc";
    std::system(("mkdir -p " + root + "/SUB").c_str());
    std::ofstream(root + "/SUB/f.txt", std::ios::binary) << "abc";
    std::ofstream(::testing::TempDir() + "outside.txt", std::ios::binary) << "secret";
    std::system(("ln -sf " + ::testing::TempDir() + "outside.txt " + root + "/SUB/link.txt").c_str());
    std::system(("ln -sf f.txt " + root + "/SUB/inside.txt").c_str());

    struct Case {
        const char* path;
        const char* contents;  // null: refused or missing
    };
    // Backslashes count as separators, and a leading or doubled one does no harm. A "." component
    // is refused even though "./SUB/f.txt" would name a file inside the root, and a directory
    // gives null like a missing file.
    const Case cases[] = {
        {"SUB/f.txt", "abc"},     {"\\SUB\\f.txt", "abc"}, {"SUB//f.txt", "abc"},
        {"../outside.txt", nullptr}, {"SUB\\..\\..\\outside.txt", nullptr}, {"./SUB/f.txt", nullptr},
        {"SUB", nullptr},         {"", nullptr},           {"SUB/missing.txt", nullptr},
        {"SUB/link.txt", nullptr}, {"SUB/inside.txt", "abc"},
    };
    for (const Case& c : cases) {
        size_t size = 0;
        uint8_t* data = platform::ReadFileUnder(root.c_str(), c.path, &size);
        if (c.contents == nullptr) {
            EXPECT_EQ(data, nullptr) << c.path;
        } else {
            ASSERT_NE(data, nullptr) << c.path;
            EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), c.contents);
            EXPECT_EQ(data[size], 0);  // a spare NUL after the data
        }
        // The caller owns the buffer; for the refused paths this deletes null, which does nothing.
        delete[] data;
    }
}

}  // namespace
