// libFuzzer target for the readers of untrusted disc data: the pack index
// (raw images, and a valid pack with bytes flipped) and chunk tables.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/ChunkFile.h"
#include "core/Pack.h"
#include "core/PackWriter.h"

namespace {

// The image is built once and shared, so a caller that wants to damage it has to work on a copy.
const std::vector<uint8_t>& ValidPack() {
    static const std::vector<uint8_t> image = [] {
        std::vector<PackSourceFile> files = {
            {"ai/formation.cml", {1, 2, 3}}, {"ai/tuning.cml", {4}},     {"faces/1.pim", {5}},
            {"faces/2.pim", {6}},            {"faces/4.pim", {7}},       {"readme", {8}},
            {"text/english.dat", {9}},       {"a/b/c/d.cml", {10}},      {"zz.bin", {11}}};
        std::vector<uint8_t> out;
        std::string error;
        BuildPack(files, PackWriterOptions(), &out, &error);
        return out;
    }();
    return image;
}

void Probe(const PackIndex& pack, const uint8_t* data, size_t size) {
    // Hits are mixed with near misses: "faces/3.pim" falls in the gap between 2 and 4,
    // "faces/9.pim" lies past the last face, and "ai" is only a folder. "0" sorts before every
    // packed name and "{" after them all.
    static const char* const kPaths[] = {"ai/formation.cml", "ai/tuning.cml", "faces/2.pim", "faces/3.pim",
                                         "faces/9.pim",      "readme",        "a/b/c/d.cml", "zz.bin",
                                         "ai",               "x",             "{",           "0"};
    PackFileInfo info;
    for (const char* p : kPaths) pack.Lookup(p, &info);
    // And a path made of the input's last bytes.
    char path[64] = {};
    // At most 63 bytes are taken, which leaves a zero from the initialiser to end the string. For
    // 100 bytes the copy starts at offset 37.
    size_t n = size < sizeof path - 1 ? size : sizeof path - 1;
    std::memcpy(path, data + size - n, n);
    pack.Lookup(path, &info);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0] % 3;
    ++data;
    --size;
    if (mode == 0) {
        std::vector<uint8_t> image(data, data + size);
        PackIndex pack;
        // Attach returns null when it accepts the image, so lookups run only on an index that
        // passed its checks.
        if (pack.Attach(image.data(), image.size()) == nullptr) Probe(pack, data, size);
    } else if (mode == 1) {
        // Pairs of (offset, value) written over a valid pack.
        std::vector<uint8_t> image = ValidPack();
        for (size_t i = 0; i + 2 < size; i += 3) {
            // The offset is little-endian: bytes 0x34, 0x12 give 4660, and modulo 1200 that is
            // 1060. Offsets beyond the image are dropped, and one or two bytes left at the end of
            // the input are ignored.
            size_t at = (size_t(data[i]) | size_t(data[i + 1]) << 8) % 1200;
            if (at < image.size()) image[at] = data[i + 2];
        }
        PackIndex pack;
        if (pack.Attach(image.data(), image.size()) == nullptr) Probe(pack, data, size);
    } else {
        if (size < 4) return 0;
        // The data size is taken from the input and is independent of the table's length, so a
        // table can claim more or less than the data holds.
        uint32_t dataSize = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
        std::vector<uint8_t> table(data + 4, data + size);
        ChunkTable parsed;
        if (parsed.Parse(table.data(), table.size(), dataSize) == nullptr) {
            uint64_t end = 0;
            for (const ChunkTable::Entry& e : parsed.Entries()) {
                // An accepted table must have its entries back to back from offset 0 and inside
                // dataSize: sizes 16 and 8 need offsets 0 and 16. Breaking that traps, which the
                // fuzzer sees as a crash. Spare bytes after the last entry are allowed.
                if (e.offset != end || e.offset + e.size > dataSize) __builtin_trap();
                end = e.offset + e.size;
            }
        }
    }
    return 0;
}
