#pragma once
// Writes "pack_ee.pak" images (core/PackFormat.h) for the mkpack tool and
// the tests, and the small pack of the I/O processor's own modules.
#include <cstdint>
#include <string>
#include <vector>

struct PackSourceFile {
    std::string name;  // relative path, either separator, any case
    std::vector<uint8_t> data;
};

struct PackWriterOptions {
    std::string rootPrefix1 = "zelhome\\";
    std::string rootPrefix2;
    bool longEntries = true;  // entry form 'C': a third word per entry
    char kind = 'P';
};

// The pack image of the files; false with the reason when a name cannot be
// stored (too long, a duplicate) or the pack outgrows 24-bit sectors.
bool BuildPack(const std::vector<PackSourceFile>& files, const PackWriterOptions& options,
               std::vector<uint8_t>* image, std::string* error);

// "pack_iop.pak": "IOPK", u32 count, count records of (name[32], u32 offset,
// u32 size), then the files' bytes.
bool BuildIopPack(const std::vector<PackSourceFile>& files, std::vector<uint8_t>* image, std::string* error);
