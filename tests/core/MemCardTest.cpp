/*
 * Tests the sealing of memory card images and their way to and from a file. An image opens with an
 * eight-byte header, four bytes of magic and a little-endian checksum, and the checksum covers the
 * bytes after it. Saving seals the caller's buffer and writes it; loading checks size, magic and
 * checksum, and a rejected image leaves the caller's buffer as it was, so defaults placed there
 * beforehand survive.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/MemCard.h"
#include "platform/MemCard.h"

namespace {

// 16 bytes written from the header table: magic, checksum, eight data bytes
// whose signed sum is 1 - 1 - 128 + 127 + 16 + 0 - 2 + 5 = 18.
const uint8_t kFixture[16] = {'P', '3', '0', 'N', 0x12, 0x00, 0x00, 0x00,
                              0x01, 0xFF, 0x80, 0x7F, 0x10, 0x00, 0xFE, 0x05};

TEST(McChecksumFile, ChecksumOfKnownImages) {
    EXPECT_EQ(McChecksumFile::ComputeChecksum(kFixture, sizeof kFixture), 18u);
    const uint8_t ten[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0xFF};
    EXPECT_EQ(McChecksumFile::ComputeChecksum(ten, 10), 0u);
    // With eight bytes nothing follows the header, and with three there is not even a whole
    // header; both must sum to 0, so the length less 8 must not wrap.
    EXPECT_EQ(McChecksumFile::ComputeChecksum(ten, 8), 0u);
    EXPECT_EQ(McChecksumFile::ComputeChecksum(ten, 3), 0u);
    // Each 0x80 counts as -128, not 128: the 41328 bytes after the header sum to -5289984, kept
    // modulo 2^32 as 4289677312.
    std::vector<uint8_t> all80(41336, 0x80);
    EXPECT_EQ(McChecksumFile::ComputeChecksum(all80.data(), all80.size()), static_cast<uint32_t>(-128 * (41336 - 8)));
}

TEST(McChecksumFile, SealWritesTheHeader) {
    McChecksumFile header;
    EXPECT_EQ(std::memcmp(header.Magic(), "P30N", 4), 0);
    EXPECT_EQ(header.Checksum(), 0u);
    uint8_t image[16];
    std::memcpy(image, kFixture, sizeof image);
    // Fouls the header so that the match below can come only from Seal writing both magic and
    // checksum.
    std::memset(image, 0xAA, 8);
    header.Seal(image, sizeof image);
    EXPECT_EQ(std::memcmp(image, kFixture, sizeof image), 0);
    EXPECT_EQ(header.Checksum(), 18u);
    EXPECT_EQ(CheckMcImage(image, sizeof image, sizeof image), McImageCheck::Ok);
}

class McImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so m_dir ends up holding the real name.
        m_dir = ::testing::TempDir() + "mcimage.XXXXXX";
        ASSERT_NE(mkdtemp(m_dir.data()), nullptr);
    }
    // Writes the file without SaveMcImage, so that a damaged image can be stored as it is. The
    // stream is a temporary that closes at the end of the statement, before a load can follow.
    void Put(const std::vector<uint8_t>& bytes) {
        std::ofstream(m_dir + "/profile", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                  static_cast<std::streamsize>(bytes.size()));
    }
    std::string m_dir;
};

TEST_F(McImageTest, SaveAndLoadRoundTrip) {
    platform::MemCard card(m_dir);
    uint8_t image[64];
    for (int i = 0; i < 64; ++i) image[i] = static_cast<uint8_t>(i * 37);
    McChecksumFile header;
    ASSERT_TRUE(SaveMcImage(card, "profile", &header, image, sizeof image));
    uint8_t loaded[64] = {};
    ASSERT_EQ(LoadMcImage(card, "profile", loaded, sizeof loaded), McLoadResult::Loaded);
    // The save has stamped its header over the first eight bytes of image, so the buffers match in
    // full.
    EXPECT_EQ(std::memcmp(loaded, image, sizeof image), 0);
    EXPECT_EQ(LoadMcImage(card, "nothing", loaded, sizeof loaded), McLoadResult::Missing);
}

TEST_F(McImageTest, BadImagesAreRejectedAndNeverUsed) {
    platform::MemCard card(m_dir);
    std::vector<uint8_t> good(kFixture, kFixture + sizeof kFixture);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* report;
    };
    std::vector<Case> cases;
    cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + 12), "wrong size (12 bytes, 16 expected)"});
    cases.push_back({"header only", std::vector<uint8_t>(good.begin(), good.begin() + 3), "wrong size (3 bytes, 16 expected)"});
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    cases.push_back({"too long", longer, "wrong size (17 bytes, 16 expected)"});
    std::vector<uint8_t> magic = good;
    magic[3] = 'M';
    cases.push_back({"magic", magic, "not a saved image (bad magic)"});
    std::vector<uint8_t> flipped = good;
    // Byte 13 goes from 0 to 1, so the sum is 19 while the header still says 18.
    flipped[13] ^= 0x01;
    cases.push_back({"flipped byte", flipped, "checksum mismatch"});
    std::vector<uint8_t> sum = good;
    sum[7] = 0x01;
    cases.push_back({"checksum word", sum, "checksum mismatch"});
    for (const Case& c : cases) {
        Put(c.bytes);
        std::vector<uint8_t> defaults(16, 0x5A);
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadMcImage(card, "profile", defaults.data(), defaults.size()), McLoadResult::Rejected) << c.what;
        std::string out = testing::internal::GetCapturedStderr();
        EXPECT_NE(out.find("memory card file \"" + m_dir + "/profile\" rejected: " + c.report + "; using defaults"),
                  std::string::npos)
            << c.what << ": " << out;
        EXPECT_EQ(defaults, std::vector<uint8_t>(16, 0x5A)) << c.what;
    }
    Put(good);
    std::vector<uint8_t> loaded(16);
    EXPECT_EQ(LoadMcImage(card, "profile", loaded.data(), loaded.size()), McLoadResult::Loaded);
    EXPECT_EQ(loaded, good);
}

}  // namespace
