#pragma once
// The MD5 message digest. Words are read and written low byte first on
// every host.
#include <cstdint>

struct Md5Digest {
    uint32_t A, B, C, D;   // chaining values
    uint32_t bitCount[2];  // message length in bits, low word first
    uint8_t buffer[64];    // input not yet compressed
    uint8_t digest[16];
    uint8_t finalised;     // set by Final; a second Final leaves the digest as it is

    void Init();
    void Update(const void* data, uint32_t length);
    void Final();

    // Init, Update with the text's bytes (not its terminating zero), Final.
    static Md5Digest* DigestOfText(Md5Digest* context, const char* text);

    // A new 16-byte block holding the digest, from the main heap (through
    // operator new[]); the caller releases it with delete[].
    static uint8_t* CopyDigest(const Md5Digest* context);
};
