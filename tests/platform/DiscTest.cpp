/*
 * Maps device paths of the game disc onto a temporary directory tree and reads files through it.
 * The fixture builds a small tree for each test, with one file beside it as a target for paths
 * that try to leave, and makes it the disc directory. The tests then check path mapping, the file
 * calls, symbolic links and the messages for missing files. The disc directory is a process-wide
 * setting, so it has to be set before any lookup.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/Disc.h"

namespace {

class DiscTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test runs that go on side by side out of each other's tree.
        m_root = std::filesystem::path(testing::TempDir()) / ("disc-map-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "ZELHOME" / "Data");
        std::ofstream(m_root / "ZELHOME" / "Data" / "File.Bin") << "0123456789";
        std::ofstream(m_root / "SKU.TXT") << "12345";
        std::ofstream(m_root.parent_path() / "outside.txt") << "secret";
        platform::SetDiscDirectory(m_root.c_str());
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }
    std::filesystem::path m_root;
};

TEST_F(DiscTest, DevicePathsMapIntoTheDirectory) {
    // A mapped path takes the spelling found on the host, whatever case was asked for; the device
    // prefix and the ;1 are dropped and doubled slashes count as one. Any . or .. is refused, as
    // are an empty path, a bare device and a second colon.
    struct Case {
        const char* device;
        const char* host;  // relative to the root; null: refused
    } cases[] = {
        {"cdrom0:\\ZELHOME\\DATA\\FILE.BIN;1", "ZELHOME/Data/File.Bin"},
        {"host0:zelhome/data//file.bin", "ZELHOME/Data/File.Bin"},
        {"\\SKU.TXT", "SKU.TXT"},
        {"cdrom0:\\sku.txt;1", "SKU.TXT"},
        {"cdrom0:\\..\\outside.txt", nullptr},
        {"zelhome\\..\\..\\outside.txt", nullptr},
        {"zelhome\\.\\data\\file.bin", nullptr},
        {"cdrom0:\\NOT\\THERE.BIN", nullptr},
        {"cdrom0:\\", nullptr},
        {"", nullptr},
        {"c:d:\\sku.txt", nullptr},
    };
    for (const Case& c : cases) {
        std::string host;
        bool mapped = platform::MapDiscPath(c.device, &host);
        EXPECT_EQ(mapped, c.host != nullptr) << c.device;
        if (mapped && c.host) {
            EXPECT_EQ(host, (m_root / c.host).string()) << c.device;
        }
    }
    std::string longPath(2000, 'a');
    std::string host;
    EXPECT_FALSE(platform::MapDiscPath(longPath.c_str(), &host));
    // With false as the last argument the file itself may be missing: the directories still take
    // their host spelling, while the new name stays as given.
    EXPECT_TRUE(platform::MapDiscPath("zelhome\\data\\new.bin", &host, false));
    EXPECT_EQ(host, (m_root / "ZELHOME/Data/new.bin").string());
}

TEST_F(DiscTest, FileCallsReadFromTheDisc) {
    int fd = qobOpen("cdrom0:\\SKU.TXT;1", platform::QOB_RDONLY);
    ASSERT_GE(fd, 0);
    char text[32] = {};
    EXPECT_EQ(qobLseek(fd, 0, platform::QOB_SEEK_END), 5);
    EXPECT_EQ(qobLseek(fd, 1, platform::QOB_SEEK_SET), 1);
    // Only four of the 32 bytes asked for are left after offset 1. The zeroed buffer terminates
    // the text.
    EXPECT_EQ(qobRead(fd, text, 32), 4);
    EXPECT_STREQ(text, "2345");
    EXPECT_EQ(qobClose(fd), 0);
    EXPECT_EQ(qobOpen("cdrom0:\\..\\outside.txt", platform::QOB_RDONLY), -1);
    EXPECT_EQ(qobOpen("cdrom0:\\ZELHOME", platform::QOB_RDONLY), -1) << "a directory";
    EXPECT_EQ(qobOpen("cdrom0:\\SKU.TXT", 2), -1) << "read-only disc";
}

TEST_F(DiscTest, SymbolicLinksMustNotLeadOutOfTheDisc) {
    namespace fs = std::filesystem;
    const fs::path outside = m_root.parent_path() / "outside.txt";
    fs::create_symlink(outside, m_root / "LINK.TXT");
    // The link is a directory in the middle of the path, so checking the last name alone would not
    // catch it.
    fs::create_directory_symlink(m_root.parent_path(), m_root / "UP");
    fs::create_symlink(m_root / "SKU.TXT", m_root / "ZELHOME" / "SKU2.TXT");
    std::string host;
    EXPECT_FALSE(platform::MapDiscPath("cdrom0:\\LINK.TXT;1", &host));
    EXPECT_FALSE(platform::MapDiscPath("cdrom0:\\UP\\outside.txt", &host));
    EXPECT_FALSE(platform::MapDiscPath("cdrom0:\\UP\\new.bin", &host, false));
    // The link's target does not exist, so this must be refused for where it points, even when a
    // missing file is allowed.
    fs::create_symlink(m_root.parent_path() / "nowhere.bin", m_root / "DANGLING.BIN");
    EXPECT_FALSE(platform::MapDiscPath("cdrom0:\\DANGLING.BIN", &host, false));
    EXPECT_EQ(qobOpen("cdrom0:\\LINK.TXT;1", platform::QOB_RDONLY), -1);
    // A link that stays on the disc is followed.
    int fd = qobOpen("cdrom0:\\ZELHOME\\SKU2.TXT;1", platform::QOB_RDONLY);
    EXPECT_GE(fd, 0);
    if (fd >= 0) qobClose(fd);
}

TEST_F(DiscTest, AMissingFileIsDescribedWithTheDirectory) {
    const std::string root = m_root.string();
    // An empty text means that nothing is wrong with the file.
    EXPECT_EQ(platform::DescribeMissingDiscFile("\\SKU.TXT"), "");
    EXPECT_EQ(platform::DescribeMissingDiscFile("\\ZELHOME\\pack_ee.pak"),
              "there is no ZELHOME/pack_ee.pak in the disc directory " + root);
    // The message drops the device and version but keeps the case asked for, DATA, though the
    // directory is called Data.
    EXPECT_EQ(platform::DescribeMissingDiscFile("cdrom0:\\ZELHOME\\DATA;1"),
              "ZELHOME/DATA in the disc directory " + root + " is not a regular file");
    platform::SetDiscDirectory((root + "/nothing").c_str());
    EXPECT_EQ(platform::DescribeMissingDiscFile("\\ZELHOME\\pack_ee.pak"),
              "there is no disc directory " + root + "/nothing (give --disc DIR or set FOOTBALL_DISC)");
    platform::SetDiscDirectory(root.c_str());
}

}  // namespace
