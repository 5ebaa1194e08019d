/*
 * Loads chunk files, a table of entries beside one block of data, from a pack written for the test
 * and checks which loader gets which bytes, and when. The loaders registered in SetUp append what
 * they receive to gDispatched; Load builds the pack, mounts it and runs the chunk loader, after
 * which a test compares the record with its source bytes. The table parser and the builder are
 * also tested directly, on faulty tables and refused entries.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DiscFixture.h"
#include "core/ChunkFile.h"
#include "core/ChunkFileWriter.h"
#include "core/MemPool.h"
#include "platform/ByteOrder.h"
#include "platform/IopPackModule.h"

namespace {

struct Dispatch {
    std::string loader;
    std::string name;
    int size;
    // Bytes of the data file that had arrived when the loader was called; those of the table are
    // taken off.
    uint64_t delivered;
    // A copy, so that the record does not depend on the loaded block, which the tests free.
    std::vector<uint8_t> bytes;
};
std::vector<Dispatch> gDispatched;
uint64_t gDeliveredAtStart = 0;

void Remember(const char* loader, void* data, const char* entry, int size) {
    const uint8_t* b = static_cast<const uint8_t*>(data);
    gDispatched.push_back({loader, entry, size, platform::IopBytesDelivered() - gDeliveredAtStart,
                           std::vector<uint8_t>(b, b + size)});
}
void LoaderA(void* data, const char* entry, int size, const FileTypeHandler* h) {
    EXPECT_EQ(h->tag, FileTypeTag("mxml"));
    Remember("A", data, entry, size);
}
void LoaderB(void* data, const char* entry, int size, const FileTypeHandler*) { Remember("B", data, entry, size); }
void LoaderSecond(void* data, const char* entry, int size, const FileTypeHandler*) { Remember("second", data, entry, size); }

// A table written byte by byte: 104-byte records of name, size and tag.
std::vector<uint8_t> TableRecord(const char* name, uint32_t size, const char* tag) {
    // The zero fill also terminates the name, which must stay under 96 characters for that.
    std::vector<uint8_t> r(104, 0);
    std::memcpy(r.data(), name, std::strlen(name));
    platform::WriteU32LE(&r[96], size);
    std::memcpy(&r[100], tag, 4);
    return r;
}

class ChunkFileTest : public testing::Test {
protected:
    void SetUp() override {
        gDispatched.clear();
        // The registry outlives a test and the first loader of a tag wins, so one left behind
        // would take the place of those registered here.
        ClearFileTypeLoaders();
        RegisterFileTypeLoader("mxml", LoaderA);
        RegisterFileTypeLoader(".hsm", LoaderB);
        RegisterFileTypeLoader("mxml", LoaderSecond);  // never called: the first wins
    }
    void TearDown() override { ClearFileTypeLoaders(); }

    void Load(const std::vector<uint8_t>& table, const std::vector<uint8_t>& data, std::vector<PackSourceFile> more = {}) {
        more.push_back({"chunks/screen.cft", table});
        more.push_back({"chunks/screen.cnk", data});
        m_disc.WritePack(more);
        m_disc.Mount();
        // The table is read before the data, so its size is added to the starting count:
        // `delivered` then counts from the first byte of the data file.
        gDeliveredAtStart = platform::IopBytesDelivered() + table.size();
        m_data = ChunkFile::Load("screen");
    }

    DiscFixture m_disc;
    // Belongs to the test that loaded it, which gives it back with Free.
    void* m_data = nullptr;
};

TEST_F(ChunkFileTest, TagsAreLittleEndianWords) {
    EXPECT_EQ(FileTypeTag(".hsm"), 0x6D73682Eu);
    EXPECT_EQ(FindFileTypeHandler(FileTypeTag("mxml"))->loader, &LoaderA);
    EXPECT_EQ(FindFileTypeHandler(FileTypeTag("msym")), nullptr);
}

TEST_F(ChunkFileTest, EntriesAreDispatchedAsTheirBytesArrive) {
    platform::IopSetTransferStep(64);
    std::vector<uint8_t> table;
    for (auto r : {TableRecord("first", 100, "mxml"), TableRecord("second", 300, ".hsm"), TableRecord("third", 50, "mxml"),
                   std::vector<uint8_t>(104, 0)})
        table.insert(table.end(), r.begin(), r.end());
    std::vector<uint8_t> data = PatternBytes(450, 3);
    Load(table, data);
    ASSERT_EQ(gDispatched.size(), 3u);
    // The bounds are data bytes delivered: an entry must have arrived whole, yet be dispatched
    // before the next one has. In steps of 64, "first" (bytes 0-99) can go at 128 and "second"
    // (100-399) at 448, two bytes before the end. A loader that waited for the whole file would
    // show 450 for both and fail.
    struct Expect {
        const char* loader;
        const char* name;
        int size;
        size_t offset;
        uint64_t arrivedAtLeast;
        uint64_t arrivedBelow;
    } expected[] = {{"A", "first", 100, 0, 100, 400}, {"B", "second", 300, 100, 400, 450}, {"A", "third", 50, 400, 450, 451}};
    for (size_t i = 0; i < 3; ++i) {
        const Dispatch& d = gDispatched[i];
        EXPECT_EQ(d.loader, expected[i].loader);
        EXPECT_EQ(d.name, expected[i].name);
        EXPECT_EQ(d.size, expected[i].size);
        EXPECT_GE(d.delivered, expected[i].arrivedAtLeast) << d.name;
        EXPECT_LT(d.delivered, expected[i].arrivedBelow) << d.name << " was dispatched late";
        EXPECT_EQ(0, std::memcmp(d.bytes.data(), data.data() + expected[i].offset, size_t(d.size)));
    }
    EXPECT_EQ(0, std::memcmp(m_data, data.data(), 450));
    Free(m_data);
}

TEST_F(ChunkFileTest, UnknownTagIsSkippedAndLaterEntriesKeepTheirPlace) {
    std::vector<uint8_t> table;
    for (auto r : {TableRecord("odd", 10, "zzzz"), TableRecord("mesh", 20, ".hsm")}) table.insert(table.end(), r.begin(), r.end());
    std::vector<uint8_t> data = PatternBytes(30, 4);
    Load(table, data);  // no end record: the table ends with the file
    ASSERT_EQ(gDispatched.size(), 1u);
    EXPECT_EQ(gDispatched[0].name, "mesh");
    // The skipped entry still takes up its 10 bytes, so the mesh begins at offset 10.
    EXPECT_EQ(0, std::memcmp(gDispatched[0].bytes.data(), data.data() + 10, 20));
    Free(m_data);
}

// An empty name ends the table even if its record has a size and a tag: no loader is called, but
// the 70 bytes are loaded all the same.
TEST_F(ChunkFileTest, EmptyTableStillGivesTheData) {
    std::vector<uint8_t> data = PatternBytes(70, 5);
    Load(TableRecord("", 70, "mxml"), data);
    EXPECT_TRUE(gDispatched.empty());
    ASSERT_NE(m_data, nullptr);
    EXPECT_EQ(0, std::memcmp(m_data, data.data(), 70));
    Free(m_data);
}

TEST_F(ChunkFileTest, WriterRoundTrip) {
    std::vector<ChunkSourceEntry> entries = {{"menus/main.cml", "mxml", PatternBytes(1000, 6)},
                                             {"meshes/ball.hsm2", ".hsm", PatternBytes(3, 7)},
                                             {"empty", "mxml", {}}};
    std::vector<uint8_t> table, data;
    std::string error;
    ASSERT_TRUE(BuildChunkFile(entries, &table, &data, &error)) << error;
    // Three entries and the record that ends the table.
    EXPECT_EQ(table.size(), 4u * 104);
    Load(table, data);
    ASSERT_EQ(gDispatched.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(gDispatched[i].name, entries[i].name);
        EXPECT_EQ(gDispatched[i].bytes, entries[i].data);
    }
    Free(m_data);
    // A 96-character name would leave no room for its terminator, and a tag has four bytes, so the
    // builder refuses both.
    EXPECT_FALSE(BuildChunkFile({{std::string(96, 'n'), "mxml", {}}}, &table, &data, &error));
    EXPECT_FALSE(BuildChunkFile({{"x", "toolong", {}}}, &table, &data, &error));
}

TEST(ChunkTableTest, FaultsAreFound) {
    std::vector<uint8_t> good = TableRecord("a", 10, "mxml");
    struct Case {
        const char* what;
        std::vector<uint8_t> table;
        uint64_t dataSize;
        const char* fault;
    } cases[] = {
        {"whole", good, 10, nullptr},
        {"past the data", good, 9, "entries run past the end of the data file"},
        {"cut record", std::vector<uint8_t>(good.begin(), good.begin() + 50), 10, "table cut off inside a record"},
        {"unterminated name", std::vector<uint8_t>(104, 'x'), 1u << 30, "entry name not terminated"},
    };
    // The unterminated record's size word reads 0x78787878, which is also more than its 1 << 30
    // data bytes, so that case shows too that the name is judged before the size.
    for (const Case& c : cases) {
        ChunkTable table;
        const char* fault = table.Parse(c.table.data(), c.table.size(), c.dataSize);
        if (c.fault == nullptr)
            EXPECT_EQ(fault, nullptr) << c.what;
        else
            EXPECT_STREQ(fault, c.fault) << c.what;
    }
}

// Both cases end the process with code 1 and so run in a child. With neither chunk file in the
// pack, the message names the .cft, the first of the two to be looked for.
TEST_F(ChunkFileTest, CorruptOrMissingChunkStops) {
    EXPECT_EXIT(Load(TableRecord("big", 1000, "mxml"), PatternBytes(10, 1)), testing::ExitedWithCode(1),
                "ChunkFile::Load: chunks/screen.cft is corrupt: entries run past the end of the data file");
    EXPECT_EXIT(
        {
            m_disc.WritePack({{"x.bin", {1}}});
            m_disc.Mount();
            ChunkFile::Load("screen");
        },
        testing::ExitedWithCode(1), "LoadFile_func: file not found: chunks/screen.cft");
}

}  // namespace
