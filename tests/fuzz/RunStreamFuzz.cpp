// Run streams: any bytes decoded into a buffer of the size they declare (a
// corrupt stream is answered false, never read or written past), and the
// encoder's output decoded back to its input.
#include <cstring>
#include <vector>

#include "core/RunStream.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::Seeds seeds;
    const char* text = "a run stream of a run stream of a run stream, with repeats repeats repeats";
    std::vector<uint8_t> encoded;
    RunStreamEncode(text, std::strlen(text), encoded);
    seeds.push_back({"handmade-text", encoded});
    std::vector<uint8_t> zeros(5000, 0);
    encoded.clear();
    RunStreamEncode(zeros.data(), zeros.size(), encoded);
    seeds.push_back({"handmade-zeros", encoded});
    for (const std::string& path : fuzz::DiscFiles(".pim")) {
        std::vector<uint8_t> bytes = fuzz::ReadDiscFile(path);
        if (bytes.size() > 16384) continue;
        encoded.clear();
        RunStreamEncode(bytes.data(), bytes.size(), encoded);
        seeds.push_back({path, encoded});
    }
    fuzz::SetStopIsFault(true);  // the decoder answers false; it never stops
    fuzz::WriteSeeds(*argc, *argv, seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= 3) {
        // The declared size, up to 16 MB: kept small so that each run is quick.
        const uint32_t declared = RunStreamSize(data);
        if (declared <= (1u << 20)) {
            std::vector<uint8_t> stream(data, data + size);
            std::vector<uint8_t> out(declared);
            RunStreamDecode(stream.data(), stream.size(), out.data());
        }
    }
    // Whatever the bytes, encoding then decoding gives them back.
    std::vector<uint8_t> encoded;
    if (!RunStreamEncode(data, size, encoded)) __builtin_trap();
    if (RunStreamSize(encoded.data()) != size) __builtin_trap();
    std::vector<uint8_t> decoded(size);
    if (!RunStreamDecode(encoded.data(), encoded.size(), decoded.data())) __builtin_trap();
    if (size > 0 && std::memcmp(decoded.data(), data, size) != 0) __builtin_trap();
    return 0;
}
