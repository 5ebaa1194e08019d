/*
 * Checks a streaming MD5 context against known digests, fed in one call and in pieces, and looks
 * inside it at the chaining word A, the bit counter and the finalised flag. The order is Init,
 * then Update as often as needed, then Final, after which digest can be read; DigestOfText takes a
 * C string through all of it. The table of texts and digests serves later tests too, which pick
 * rows from it by index.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/Md5.h"

namespace {

// Sixteen bytes give 32 digits; digit holds two of them and the terminator snprintf adds.
std::string Hex(const uint8_t* bytes) {
    std::string text;
    char digit[3];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(digit, sizeof digit, "%02x", bytes[i]);
        text += digit;
    }
    return text;
}

struct SuiteCase {
    const char* text;
    const char* digest;
};

const SuiteCase kSuite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5DigestTest, DigestOfTextGivesThePublishedSuite) {
    for (const SuiteCase& c : kSuite) {
        Md5Digest context;
        EXPECT_EQ(Md5Digest::DigestOfText(&context, c.text), &context);
        EXPECT_EQ(Hex(context.digest), c.digest) << '"' << c.text << '"';
        EXPECT_EQ(context.finalised, 1);
    }
}

TEST(Md5DigestTest, UpdatesInPiecesAgreeWithOneUpdate) {
    // The 80-byte text crosses a block boundary; every split point exercises
    // the carry of buffered bytes into the next block.
    const char* text = kSuite[6].text;
    const uint32_t length = static_cast<uint32_t>(std::strlen(text));
    for (uint32_t split = 0; split <= length; ++split) {
        Md5Digest context;
        context.Init();
        context.Update(text, split);
        context.Update(text + split, length - split);
        context.Final();
        EXPECT_EQ(Hex(context.digest), kSuite[6].digest) << "split at " << split;
    }
}

TEST(Md5DigestTest, CompressesOnlyWholeBlocks) {
    const uint8_t zeros[64] = {};
    Md5Digest partial;
    partial.Init();
    partial.Update(zeros, 63);
    EXPECT_EQ(partial.A, 0x67452301u);  // nothing compressed yet
    EXPECT_EQ(partial.bitCount[0], 63u * 8);

    Md5Digest whole;
    whole.Init();
    whole.Update(zeros, 64);
    EXPECT_NE(whole.A, 0x67452301u);
    // bitCount >> 3 counts bytes and & 63 keeps the place within a block: 512 bits are 64 bytes,
    // and 64 & 63 is 0.
    EXPECT_EQ((whole.bitCount[0] >> 3) & 63, 0u);  // buffer empty again
    const uint32_t afterOneBlock = whole.A;
    whole.Update(zeros, 1);
    EXPECT_EQ(whole.A, afterOneBlock);
}

TEST(Md5DigestTest, BitCountCarriesIntoTheHighWord) {
    Md5Digest context;
    context.Init();
    context.bitCount[0] = 0xFFFFFFF8u;  // one byte short of 2^32 bits
    // Two bytes add 16 bits: 0xFFFFFFF8 + 16 is 2^32 + 8, so 8 stays in the low word and 1
    // carries.
    context.Update("ab", 2);
    EXPECT_EQ(context.bitCount[0], 8u);
    EXPECT_EQ(context.bitCount[1], 1u);
}

TEST(Md5DigestTest, SecondFinalKeepsTheDigestAndCopyIsIndependent) {
    Md5Digest context;
    Md5Digest::DigestOfText(&context, "abc");
    context.Final();
    EXPECT_EQ(Hex(context.digest), kSuite[2].digest);

    // The caller owns the returned array and frees it with delete[]; starting the context afresh
    // must not reach it.
    uint8_t* copy = Md5Digest::CopyDigest(&context);
    context.Init();
    EXPECT_EQ(Hex(copy), kSuite[2].digest);
    delete[] copy;
}

}  // namespace
