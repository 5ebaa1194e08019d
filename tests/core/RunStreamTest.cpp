#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/RunStream.h"

namespace {

std::vector<uint8_t> Decode(const std::vector<uint8_t>& stream, bool* ok) {
    std::vector<uint8_t> out(RunStreamSize(stream.data()), 0xAA);
    *ok = RunStreamDecode(stream.data(), stream.size(), out.data());
    return out;
}

TEST(RunStream, HandMadeStreams) {
    bool ok = false;
    // Size 0x000020 (32), an unread byte, then a control word with all 30
    // flags 0 and split 0: 30 literals. The second group (split 3) holds one
    // literal and a back-reference v = 0x0800: (0x800 >> 11) + 3 = 4 bytes
    // from 1 byte back, cut to the one byte still missing.
    std::vector<uint8_t> s = {0x20, 0x00, 0x00, 0x99, 0x00, 0x00, 0x00, 0x00};
    for (int i = 0; i < 30; ++i) s.push_back(static_cast<uint8_t>('a' + i % 26));
    std::vector<uint8_t> more = {0x40, 0x00, 0x00, 0x03, 'Z', 0x08, 0x00};
    s.insert(s.end(), more.begin(), more.end());
    std::vector<uint8_t> out = Decode(s, &ok);
    ASSERT_TRUE(ok);
    std::string text(out.begin(), out.end());
    EXPECT_EQ(text, "abcdefghijklmnopqrstuvwxyzabcdZZ");

    // Overlapping run: "ab" then a split-0 reference of 6 bytes from 2 back.
    // v = (6 - 3) << 14 | (2 - 1) = 0xC001.
    std::vector<uint8_t> overlap = {8, 0, 0, 0, 0x20, 0x00, 0x00, 0x00, 'a', 'b', 0xC0, 0x01};
    out = Decode(overlap, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(std::string(out.begin(), out.end()), "abababab");

    // Split 1: length (v >> 13) + 3, distance (v & 0x1FFF) + 1; 10 bytes of
    // the last 3: v = 7 << 13 | 2 = 0xE002.
    std::vector<uint8_t> split1 = {13, 0, 0, 0, 0x10, 0x00, 0x00, 0x01, 'x', 'y', 'z', 0xE0, 0x02};
    out = Decode(split1, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(std::string(out.begin(), out.end()), "xyzxyzxyzxyzx");

    // An empty output needs no group at all.
    out = Decode({0, 0, 0, 0}, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(out.empty());
}

TEST(RunStream, CorruptStreamsAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> stream;
    };
    const Case cases[] = {
        {"shorter than the header", {5, 0, 0}},
        {"no control word", {5, 0, 0, 0, 0x00, 0x00}},
        {"literals run out", {5, 0, 0, 0, 0x00, 0x00, 0x00, 0x00, 'a', 'b'}},
        {"reference before the output start", {5, 0, 0, 0, 0x40, 0, 0, 0, 'a', 0x00, 0x01}},
        {"reference cut short", {5, 0, 0, 0, 0x40, 0, 0, 0, 'a', 0x00}},
        {"reference at the start", {5, 0, 0, 0, 0x80, 0, 0, 0, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out(64);
        EXPECT_FALSE(RunStreamDecode(c.stream.data(), c.stream.size(), out.data())) << c.what;
    }
}

TEST(RunStream, EncoderRoundTrips) {
    std::vector<std::vector<uint8_t>> inputs;
    inputs.push_back({});
    inputs.push_back({42});
    inputs.push_back(std::vector<uint8_t>(100000, 7));  // long runs: overlapping references
    std::vector<uint8_t> mixed;
    uint32_t seed = 1;
    for (int i = 0; i < 200000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // Text-like data with repeats near and far, and some noise.
        if (i % 1000 < 700) mixed.push_back(static_cast<uint8_t>("<PLAYER><NAME>Ann</NAME></PLAYER>"[i % 33]));
        else mixed.push_back(static_cast<uint8_t>(seed >> 24));
    }
    inputs.push_back(mixed);
    for (const std::vector<uint8_t>& in : inputs) {
        std::vector<uint8_t> stream;
        ASSERT_TRUE(RunStreamEncode(in.data(), in.size(), stream));
        ASSERT_EQ(RunStreamSize(stream.data()), in.size());
        std::vector<uint8_t> out(in.size() + 1, 0xAA);
        ASSERT_TRUE(RunStreamDecode(stream.data(), stream.size(), out.data())) << in.size();
        out.pop_back();
        EXPECT_EQ(out, in);
        if (in.size() == 100000) {
            EXPECT_LT(stream.size(), in.size() / 10);
        }
    }
    std::vector<uint8_t> tooBig(kRunStreamMaxSize + 1), stream;
    EXPECT_FALSE(RunStreamEncode(tooBig.data(), tooBig.size(), stream));
}

}  // namespace
