#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/MemPool.h"
#include "core/RunStream.h"
#include "render/RunStreamFile.h"

namespace run_stream_file_test {

// A composite mesh's stream decompresses for "COMP_MESH" only: the buffer is
// aligned and the caller's, its size the stream's 24-bit length; another
// kind leaves both outputs as they were; a cut stream is refused.
TEST(RunStreamFile, DecompressesOnlyForItsOwnKind) {
    std::vector<uint8_t> data(300);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i % 7 == 0 ? i : 'a');
    std::vector<uint8_t> stream;
    ASSERT_TRUE(RunStreamEncode(data.data(), data.size(), stream));

    RunStreamFile mesh("players/head.rsf", 0, stream.data(), uint32_t(stream.size()));
    bool done = false;
    int size = -5;
    EXPECT_EQ(mesh.Decompress("TEXTURE", &done, &size), nullptr);
    EXPECT_FALSE(done);
    EXPECT_EQ(size, -5);

    void* out = mesh.Decompress("COMP_MESH", &done, &size);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(out) % 16, 0u);
    EXPECT_TRUE(done);
    EXPECT_EQ(size, 300);
    EXPECT_EQ(std::memcmp(out, data.data(), data.size()), 0);
    Free(out);

    RunStreamFile other("other.rsf", -1, stream.data(), uint32_t(stream.size()));
    done = false;
    out = other.Decompress("ANYTHING", &done, &size);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(done);
    Free(out);

    RunStreamFile cut("cut.rsf", 0, stream.data(), uint32_t(stream.size() / 2));
    done = false;
    testing::internal::CaptureStderr();
    EXPECT_EQ(cut.Decompress("COMP_MESH", &done, &size), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Run-stream file cut.rsf: the stored data is corrupt\n");
    EXPECT_FALSE(done);
}

}  // namespace run_stream_file_test
