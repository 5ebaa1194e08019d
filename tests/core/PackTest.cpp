/*
 * Tests the pack, an image of 2048-byte sectors with a header, arrays for numbered files and a
 * sorted index whose names share prefixes. One pack is written by hand to hold the reader to the
 * format on its own; others come from BuildPack and are read back, which checks writer and reader
 * together. Attach validates an image and returns null or the text of the fault, and Lookup then
 * takes a path in loose spelling and answers sector and size. The last tests mount a pack through
 * a disc fixture, where a bad pack ends the program.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <string>
#include <vector>

#include "DiscFixture.h"
#include "core/CrashScreen.h"
#include "core/Device.h"
#include "core/Pack.h"
#include "core/PackFormat.h"
#include "core/PackWriter.h"
#include "platform/ByteOrder.h"

namespace {

using platform::WriteU16LE;
using platform::WriteU32LE;

// A pack written byte by byte from the format's tables: short entries (11
// bytes), root prefixes "zelhome\" and "data\", codes 1 "cml" and 2 "txt",
// one group faces\10..12.pim with a gap at 11, and the index
//   @0  "1.bin"               sector 8
//   @16 "ai"                  directory, skip to @69
//   @29 "ai\formation" 1      sector 5, shares 2
//   @51 "ai\tuning" 1         sector 6, shares 3
//   @69 "faces\13.pim"        sector 9 (the group answers for it)
//   @92 "readme"              sector 7
std::vector<uint8_t> HandWrittenPack() {
    std::vector<uint8_t> p(10 * 2048, 0);
    p[6] = 'P';
    p[7] = 'S';
    // The last entry starts at 92 and takes 11 bytes and the six letters of readme: 92 + 17 = 109.
    const uint32_t indexSize = 109;
    WriteU32LE(&p[28], indexSize);
    std::memcpy(&p[36], "ZELHOME\\", 8);  // lower-cased at mount
    std::memcpy(&p[100], "data\\", 5);
    // Slot 0 is for names that sort before a, slots 1 to 26 are for a to z, and slot 27 is the
    // end. Each holds the offset of the first entry at or after its letter: r is slot 18 with 92,
    // and slot 19 gives 109, the end of its range. Letters without names repeat the next offset.
    const uint32_t buckets[28] = {0, 16, 69, 69, 69, 69, 69, 92, 92, 92, 92, 92, 92, 92,
                                  92, 92, 92, 92, 92, 109, 109, 109, 109, 109, 109, 109, 109, 109};
    for (int b = 0; b < 28; ++b) WriteU32LE(&p[164 + 4 * b], buckets[b]);
    std::memcpy(&p[276], "cml", 3);
    std::memcpy(&p[280], "txt", 3);
    WriteU32LE(&p[400], 1);   // groups
    WriteU32LE(&p[404], 24);  // three entries of 8 bytes
    uint8_t* g = &p[408];
    std::memcpy(g, "pim", 3);
    std::memcpy(g + 4, "faces", 5);
    // Numbers 10 to 12 need three entries of 8 bytes, from offset 0 of the arrays. Each is a
    // sector, then a size; the one for 11 stays all zero and so counts as absent.
    WriteU32LE(g + 104, 10);
    WriteU32LE(g + 108, 12);
    WriteU32LE(g + 112, 0);
    // The arrays start at 408 + 116 = 524, and the index follows them at 524 + 24 = 548.
    uint8_t* arrays = &p[524];
    WriteU32LE(arrays + 0, 3);
    WriteU32LE(arrays + 4, 100);
    WriteU32LE(arrays + 16, 4);
    WriteU32LE(arrays + 20, 200);

    uint8_t* index = &p[548];
    // The fourth byte is 0x80 for a directory, otherwise the number of characters taken over from
    // the name before. For a directory, skip leads past everything below it: 16 + 53 = 69 passes
    // over both files under ai.
    auto entry = [&](uint32_t at, uint32_t sector, uint8_t flags, const std::string& stored, uint16_t skip, uint32_t size) {
        uint8_t* e = index + at;
        e[0] = uint8_t(sector);
        e[1] = uint8_t(sector >> 8);
        e[2] = uint8_t(sector >> 16);
        e[3] = flags;
        e[4] = uint8_t(stored.size());
        WriteU16LE(e + 5, skip);
        WriteU32LE(e + 7, size);
        std::memcpy(e + 11, stored.data(), stored.size());
    };
    entry(0, 8, 0, "1.bin", 16, 20);
    entry(16, 0, 0x80, "ai", 53, 0);
    // Two characters shared with ai give ai\formation, and the closing byte 1 is the code for cml;
    // the next entry shares three, ai\, and stores only tuning.
    entry(29, 5, 2, std::string("\\formation\x01"), 22, 300);
    entry(51, 6, 3, std::string("tuning\x01"), 18, 50);
    entry(69, 9, 0, "faces\\13.pim", 23, 30);
    entry(92, 7, 0, "readme", 0, 10);
    return p;
}

TEST(PackNormaliseTest, Cases) {
    struct Case {
        const char* in;
        const char* prefix1;
        const char* out;
    } cases[] = {
        {"CDROM0:\\Data/Sub//File.CML", nullptr, "data\\sub\\file.cml"},
        {"CDROM0:\\Data/Sub//File.CML", "data\\", "sub\\file.cml"},
        {"host:\\\\A\\b\\\\", nullptr, "a\\b"},
        {"cdrom:x", nullptr, "x"},
        {"host0:/Zelhome/Ai/Formation.xml", "zelhome\\", "ai\\formation.xml"},
        {"\\", nullptr, ""},
    };
    // The device name up to the colon goes, slashes of either kind become single backslashes,
    // letters turn lower-case and a trailing separator is dropped. A root prefix comes off when
    // one is passed and the path starts with it.
    for (const Case& c : cases) {
        char out[kPackPathBytes];
        EXPECT_TRUE(PackNormalisePath(c.in, out, sizeof out, c.prefix1, nullptr)) << c.in;
        EXPECT_STREQ(out, c.out) << c.in;
    }
    std::string longPath(300, 'a');
    char out[kPackPathBytes];
    // A path too long for the buffer is refused whole, and out is left empty rather than cut
    // short.
    EXPECT_FALSE(PackNormalisePath(longPath.c_str(), out, sizeof out));
    EXPECT_STREQ(out, "");
}

TEST(PackIndexTest, HandWrittenPackAnswersItsTable) {
    std::vector<uint8_t> image = HandWrittenPack();
    PackIndex pack;
    ASSERT_EQ(pack.Attach(image.data(), image.size()), nullptr);
    EXPECT_EQ(pack.Kind(), 'P');
    EXPECT_FALSE(pack.LongEntries());
    EXPECT_STREQ(pack.RootPrefix(0), "zelhome\\");

    // Sector 0 marks a path that must not be found; it holds the header, so no file can start
    // there.
    struct Case {
        const char* path;
        uint32_t sector;
        uint32_t size;
    } cases[] = {
        {"cdrom0:\\ZELHOME\\Ai\\Formation.CML", 5, 300},
        {"data\\ai/tuning.cml", 6, 50},
        {"1.bin", 8, 20},
        {"readme", 7, 10},
        {"faces\\10.pim", 3, 100},
        {"faces\\11.pim", 0, 0},   // a gap in the group
        {"faces\\12.pim", 4, 200},
        {"faces\\9.pim", 0, 0},    // below the range
        {"faces\\13.pim", 0, 0},   // above the range, though the index has the name
        {"ai", 0, 0},              // a directory is not a file
        {"ai\\formation.txt", 0, 0},
        {"ai\\formation", 0, 0},
        {"ai\\formationx.cml", 0, 0},
        {"ai\\a.cml", 0, 0},
        {"0.bin", 0, 0},
        {"zzz", 0, 0},
        {"readmf", 0, 0},
    };
    for (const Case& c : cases) {
        PackFileInfo info;
        bool found = pack.Lookup(c.path, &info);
        EXPECT_EQ(found, c.sector != 0) << c.path;
        if (found) {
            EXPECT_EQ(info.sector, c.sector) << c.path;
            EXPECT_EQ(info.size, c.size) << c.path;
            EXPECT_TRUE(info.isFile);
        }
    }
    PackFileInfo info;
    pack.Lookup("ai", &info);
    EXPECT_FALSE(info.isFile);
}

TEST(PackIndexTest, CorruptImagesAreRefusedWithTheirFault) {
    const std::vector<uint8_t> good = HandWrittenPack();
    // Traced through the good pack: a group end of 40 asks for 31 entries where the arrays have
    // room for 3; a name length of 60 runs to 163, past 109; a skip of 50 from 16 lands at 66,
    // inside the entry that starts at 51; a bucket of 17 falls between the entries at 16 and 29.
    struct Case {
        const char* what;
        void (*spoil)(std::vector<uint8_t>&);
        const char* fault;
    } cases[] = {
        {"cut header", [](std::vector<uint8_t>& p) { p.resize(300); }, "shorter than its header"},
        {"index past end", [](std::vector<uint8_t>& p) { WriteU32LE(&p[28], 100000); }, "index runs past the end of the pack"},
        {"group past arrays", [](std::vector<uint8_t>& p) { WriteU32LE(&p[408 + 108], 40); }, "numbered-file group runs past its entry arrays"},
        {"group backwards", [](std::vector<uint8_t>& p) { WriteU32LE(&p[408 + 108], 2); }, "numbered-file group ends before it starts"},
        {"name cut", [](std::vector<uint8_t>& p) { p[548 + 92 + 4] = 60; }, "index entry name cut off"},
        {"shares too much", [](std::vector<uint8_t>& p) { p[548 + 69 + 3] = 40; }, "index entry shares more than its predecessor"},
        {"skip inside", [](std::vector<uint8_t>& p) { WriteU16LE(&p[548 + 16 + 5], 50); }, "index skip offset inside an entry"},
        {"skip past end", [](std::vector<uint8_t>& p) { WriteU16LE(&p[548 + 92 + 5], 40); }, "index skip offset past the end"},
        {"bucket inside", [](std::vector<uint8_t>& p) { WriteU32LE(&p[168], 17); }, "index bucket offset inside an entry or past the end"},
        {"prefix", [](std::vector<uint8_t>& p) { std::memset(&p[36], 'a', 64); }, "root prefix not terminated"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image = good;
        c.spoil(image);
        PackIndex pack;
        const char* fault = pack.Attach(image.data(), image.size());
        ASSERT_NE(fault, nullptr) << c.what;
        EXPECT_STREQ(fault, c.fault) << c.what;
        EXPECT_FALSE(pack.IsAttached());
    }
}

TEST(PackWriterTest, RoundTripFindsEveryFileAndNothingElse) {
    std::vector<PackSourceFile> files;
    // Mixed case and forward slashes check that names are normalised on both sides. 007.bin must
    // not answer to 7.bin, so leading zeros are part of a name.
    const char* names[] = {"Ai/Formation.cml", "ai/Tuning.cml",   "config/stadiums.cml", "readme",
                           "faces/10.pim",     "faces/12.pim",    "faces/007.bin",      "faces/8.bin",
                           "text/english.dat", "a.b.c",           "deep/er/still/x.cml", "keyboard/American.kbdt"};
    // Each file has its own length and seed, so an answer that belongs to another file shows up.
    for (size_t i = 0; i < std::size(names); ++i) files.push_back({names[i], PatternBytes(100 + 37 * i, uint32_t(i))});
    for (bool longEntries : {true, false}) {
        PackWriterOptions options;
        options.longEntries = longEntries;
        std::vector<uint8_t> image;
        std::string error;
        ASSERT_TRUE(BuildPack(files, options, &image, &error)) << error;
        PackIndex pack;
        ASSERT_EQ(pack.Attach(image.data(), image.size()), nullptr);
        EXPECT_EQ(pack.LongEntries(), longEntries);
        for (const PackSourceFile& f : files) {
            PackFileInfo info;
            ASSERT_TRUE(pack.Lookup(("\\ZELHOME\\" + f.name).c_str(), &info)) << f.name;
            EXPECT_EQ(info.size, f.data.size());
            // Stops the test before memcmp could read past the image.
            ASSERT_LE(size_t(info.sector) * 2048 + info.size, image.size());
            EXPECT_EQ(0, std::memcmp(&image[size_t(info.sector) * 2048], f.data.data(), f.data.size())) << f.name;
        }
        for (const char* missing : {"faces/11.pim", "faces/13.pim", "faces/7.bin", "ai", "deep/er", "x.cml", "Ai/Formation.cm"}) {
            PackFileInfo info;
            EXPECT_FALSE(pack.Lookup(missing, &info)) << missing;
        }
    }
}

TEST(PackWriterTest, ManyNamesInOneDirectoryKeepSkipsInReach) {
    // A directory entry whose extensions span far more than 64 KiB of index.
    std::vector<PackSourceFile> files;
    // A skip in the short form has 16 bits, at most 65535, while 6000 entries of at least 11 bytes
    // already make 66000.
    for (int i = 0; i < 6000; ++i) files.push_back({"big/file_" + std::to_string(i) + ".cml", {uint8_t(i)}});
    // This name and the next sort after everything in big, so a search must get past that
    // directory to reach them.
    files.push_back({"bin/after.cml", {1, 2}});
    files.push_back({"biz.cml", {3}});
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(BuildPack(files, {}, &image, &error)) << error;
    PackIndex pack;
    ASSERT_EQ(pack.Attach(image.data(), image.size()), nullptr);
    PackFileInfo info;
    ASSERT_TRUE(pack.Lookup("bin/after.cml", &info));
    EXPECT_EQ(info.size, 2u);
    ASSERT_TRUE(pack.Lookup("biz.cml", &info));
    ASSERT_TRUE(pack.Lookup("big/file_5999.cml", &info));
    // The byte kept is 5999 - 23 * 256 = 111.
    EXPECT_EQ(image[size_t(info.sector) * 2048], uint8_t(5999));
    EXPECT_FALSE(pack.Lookup("big/file_6000.cml", &info));
}

TEST(PackWriterTest, IdenticalFilesShareTheirSectorsAndTheEndIsKnown) {
    const std::vector<uint8_t> world = PatternBytes(5000, 7);
    std::vector<PackSourceFile> files = {{"stats/teams_eng.dat", world},
                                         {"stats/teams_fre.dat", world},
                                         {"stats/teams_ger.dat", PatternBytes(5000, 8)},
                                         {"faces/3.pim", world},
                                         {"empty.bin", {}}};
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(BuildPack(files, {}, &image, &error)) << error;
    PackIndex pack;
    ASSERT_EQ(pack.Attach(image.data(), image.size()), nullptr);
    PackFileInfo eng, fre, ger, face;
    ASSERT_TRUE(pack.Lookup("stats/teams_eng.dat", &eng));
    ASSERT_TRUE(pack.Lookup("stats/teams_fre.dat", &fre));
    ASSERT_TRUE(pack.Lookup("stats/teams_ger.dat", &ger));
    ASSERT_TRUE(pack.Lookup("faces/3.pim", &face));
    EXPECT_EQ(eng.sector, fre.sector);
    EXPECT_EQ(eng.sector, face.sector);
    EXPECT_NE(eng.sector, ger.sector);
    EXPECT_EQ(0, std::memcmp(&image[size_t(ger.sector) * 2048], files[2].data.data(), 5000));
    // Two files' worth of data sectors after the index, plus the empty file's own.
    uint64_t furthest = std::max(uint64_t(eng.sector), uint64_t(ger.sector)) * 2048 + 5000;
    // The two distinct contents may lie in either order, hence the max. The end is exact in bytes,
    // 5000 past the start of the later one, not rounded up to a sector.
    EXPECT_EQ(pack.FilesEnd(), furthest);
    EXPECT_LE(pack.FilesEnd(), image.size());
}

TEST(PackDeathTest, CorruptOrTruncatedPackStopsNamingIt) {
    // The index starts at 548 and is 109 bytes long, so 657 are needed and 500 are there. In the
    // pattern four backslashes stand for one: the literal halves them and the regular expression
    // halves them again.
    EXPECT_EXIT(
        {
            DiscFixture disc;
            std::vector<uint8_t> image = HandWrittenPack();
            image.resize(500);  // header whole, index cut
            disc.Write("ZELHOME/pack_ee.pak", image);
            disc.Mount();
        },
        testing::ExitedWithCode(1), "MountPack: \\\\ZELHOME\\\\pack_ee.pak is truncated: its index needs 657 bytes");
    EXPECT_EXIT(
        {
            DiscFixture disc;
            std::vector<uint8_t> image = HandWrittenPack();
            WriteU32LE(&image[168], 17);
            disc.Write("ZELHOME/pack_ee.pak", image);
            disc.Mount();
        },
        testing::ExitedWithCode(1), "MountPack: \\\\ZELHOME\\\\pack_ee.pak is corrupt: index bucket offset inside an entry");
    EXPECT_EXIT(
        {
            DiscFixture disc;
            disc.Mount();
        },
        testing::ExitedWithCode(1), "MountPack: cannot read the header of \\\\ZELHOME\\\\pack_ee.pak");
}

TEST(PackLookupTest, MountedPackAnswersFourWays) {
    DiscFixture disc;
    disc.WritePack({{"ai/formation.cml", PatternBytes(1000, 1)}, {"ai/x.bin", PatternBytes(5, 2)}});
    disc.Mount();
    uint32_t sector = PackLookup("Ai\\Formation.cml", PackQuery::Locate);
    // Locate also leaves the size and device path behind for the two PackLast calls, which are
    // therefore made before the next lookup.
    EXPECT_NE(sector, 0u);
    EXPECT_EQ(PackLastSize(), 1000u);
    EXPECT_STREQ(PackLastDevicePath(), "cdrom0:\\zelhome\\ai\\formation.cml");
    EXPECT_EQ(PackLookup("ai/formation.cml", PackQuery::Sector), sector);
    // 1000 rounds up to 16 * 64 = 1024, and a step of 0 gives the exact size.
    EXPECT_EQ(PackLookup("ai/formation.cml", PackQuery::RoundedSize, 64), 1024u);
    EXPECT_EQ(PackLookup("ai/formation.cml", PackQuery::RoundedSize, 0), 1000u);
    EXPECT_EQ(PackLookup("ai/formation.cml", PackQuery::IsFile), 1u);
    EXPECT_EQ(PackLookup("ai", PackQuery::IsFile), 0u);
    EXPECT_EQ(PackLookup("ai/none.cml", PackQuery::Locate), 0u);
}

}  // namespace
