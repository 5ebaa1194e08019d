/*
 * Checks the memory card kept as files in a host directory: saves are written, replaced and read
 * back, and names, odd file types and failed writes are refused with an exact message. Each test
 * that touches files works in its own new temporary directory and lists it afterwards to see that
 * no temporary file remains. The last test changes the process environment instead, to see which
 * default directory follows from it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/MemCard.h"

namespace {

using platform::MemCard;

// mkdtemp replaces the six X characters in place, so templ itself holds the final path. The
// directory is not removed afterwards.
std::string MakeTempDir() {
    std::string templ = ::testing::TempDir() + "memcard.XXXXXX";
    const char* made = mkdtemp(templ.data());
    EXPECT_NE(made, nullptr);
    return templ;
}

// A directory that cannot be opened gives an empty list. The order is whatever readdir returns, so
// comparisons with a fixed list suit a single entry.
std::vector<std::string> ListDir(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
    }
    return names;
}

TEST(MemCardDir, WriteMakesDirectoriesAndReadsBack) {
    std::string root = MakeTempDir();
    MemCard card(root + "/deep/card");
    std::string error;
    const uint8_t first[] = {1, 2, 3};
    const uint8_t second[] = {9, 8};
    ASSERT_TRUE(card.Write("SAVE/profile", first, sizeof first, &error)) << error;
    // The second save is shorter than the first, so a byte left over from the old content would
    // show in the read below.
    ASSERT_TRUE(card.Write("SAVE/profile", second, sizeof second, &error)) << error;
    std::vector<uint8_t> back;
    ASSERT_EQ(card.Read("SAVE/profile", &back, &error), MemCard::ReadResult::Ok) << error;
    EXPECT_EQ(back, std::vector<uint8_t>({9, 8}));
    EXPECT_EQ(ListDir(root + "/deep/card/SAVE"), std::vector<std::string>({"profile"}));  // no temporary left
    EXPECT_EQ(card.Read("SAVE/other", &back, &error), MemCard::ReadResult::Missing);
}

TEST(MemCardDir, FailedWriteLeavesNoPartialFile) {
    std::string root = MakeTempDir();
    MemCard card(root);
    std::string error;
    // The save's place is taken by a non-empty directory: the final rename fails.
    ASSERT_EQ(mkdir((root + "/profile").c_str(), 0777), 0);
    std::ofstream(root + "/profile/keep") << "x";
    const uint8_t data[4096] = {7};
    EXPECT_FALSE(card.Write("profile", data, sizeof data, &error));
    EXPECT_NE(error.find("memory card file \"" + root + "/profile\": cannot replace"), std::string::npos) << error;
    // Only the blocking directory is left, so the data written before the failed rename has been
    // removed again.
    EXPECT_EQ(ListDir(root), std::vector<std::string>({"profile"}));
    std::vector<uint8_t> back;
    EXPECT_EQ(card.Read("profile", &back, &error), MemCard::ReadResult::Error);
    EXPECT_EQ(error, "memory card file \"" + root + "/profile\": not a regular file");
}

// A FIFO in a save's place is refused at once: opening it must not wait for
// a writer (which would hang start-up past a stop signal).
TEST(MemCardDir, AFifoInAFilesPlaceIsRefusedWithoutWaiting) {
    std::string root = MakeTempDir();
    const std::string path = root + "/profile.sav";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    MemCard card(root);
    std::string error;
    std::vector<uint8_t> back;
    // Reads on another thread so that this one can limit the wait to five seconds.
    auto read = std::async(std::launch::async, [&] { return card.Read("profile.sav", &back, &error); });
    const bool prompt = read.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!prompt) {
        // Releases a read that waits for a writer, so the test fails rather
        // than hangs.
        const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) close(writer);
    }
    // Does not end the test on failure, so that the read is still collected and its result
    // reported.
    EXPECT_TRUE(prompt);
    EXPECT_EQ(read.get(), MemCard::ReadResult::Error);
    EXPECT_EQ(error, "memory card file \"" + path + "\": not a regular file");
}

// Names are judged by their parts between slashes: an empty part, "." or ".." is refused, but
// "..c" is an ordinary name. Write applies the same rule before it touches the disk.
TEST(MemCardDir, NamesStayInsideTheCard) {
    const struct {
        const char* name;
        bool valid;
    } cases[] = {{"profile", true}, {"SAVE/profile", true}, {"a.b/..c", true}, {"", false},
                 {"/etc/passwd", false}, {"../x", false}, {"a/../b", false}, {"a//b", false},
                 {"a/", false}, {".", false}, {"a/./b", false}};
    for (const auto& c : cases) EXPECT_EQ(MemCard::ValidName(c.name), c.valid) << c.name;
    MemCard card(MakeTempDir());
    std::string error;
    const uint8_t b = 0;
    EXPECT_FALSE(card.Write("../escape", &b, 1, &error));
    EXPECT_EQ(error, "memory card file name \"../escape\" is not allowed");
}

TEST(MemCardDir, DefaultDirectoryFollowsTheDataHome) {
    const char* oldXdg = getenv("XDG_DATA_HOME");
    std::string saved = oldXdg ? oldXdg : "";
    setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(platform::DefaultMemCardDirectory(), "/data/home/football/memcard");
    // The fallback to HOME shows only while XDG_DATA_HOME is unset. The old value is put back at
    // the end if there was one, since the environment is shared by the whole process.
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", getenv("HOME") ? getenv("HOME") : "/root", 1);
    EXPECT_EQ(platform::DefaultMemCardDirectory(), std::string(getenv("HOME")) + "/.local/share/football/memcard");
    if (oldXdg) setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

}  // namespace
