/*
 * Builds a throwaway disc directory, fills it with repeatable bytes and starts the device layer on
 * it. A test writes its files or pack first and calls Mount afterwards; the destructor removes the
 * directory and resets the shared transfer step.
 */
#pragma once
// A disc directory of its own for a test: loose files, a pack built from
// files in memory, and the device layer pointed at it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/Device.h"
#include "core/FileSystem.h"
#include "core/PackWriter.h"
#include "platform/Disc.h"
#include "platform/IopPackModule.h"

// The same size and seed give the same bytes on each run. The arithmetic wraps at 32 bits, and
// bits 16 to 23 are taken because the lowest bits of such a generator repeat quickly. Seed 0
// starts with x = 1, which becomes 1103527590 and gives 0xC6 as the first byte.
inline std::vector<uint8_t> PatternBytes(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    uint32_t x = seed * 2654435761u + 1;
    for (uint8_t& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = uint8_t(x >> 16);
    }
    return bytes;
}

class DiscFixture {
public:
    DiscFixture() {
        static int counter = 0;
        // The process id keeps test processes running side by side apart, and the counter does so
        // for fixtures within one process. Anything left under the same name by an earlier process
        // is removed first.
        m_root = std::filesystem::path(testing::TempDir()) /
                 ("disc-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
    }
    ~DiscFixture() {
        // The step is global and some tests lower it to 64, so it is set to 1 MB here for whatever
        // runs next.
        platform::IopSetTransferStep(1u << 20);
        // With the error code, a failed removal does not throw out of the destructor, which would
        // end the program.
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    const std::filesystem::path& Root() const { return m_root; }

    void Write(const std::string& relative, const std::vector<uint8_t>& bytes) {
        std::filesystem::path p = m_root / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    void WritePack(const std::vector<PackSourceFile>& files, const PackWriterOptions& options = {}) {
        std::vector<uint8_t> image;
        std::string error;
        // A fatal assertion leaves only this function, which must therefore return void; no pack
        // is written in that case.
        ASSERT_TRUE(BuildPack(files, options, &image, &error)) << error;
        Write("ZELHOME/pack_ee.pak", image);
    }

    // Points the devices at this disc and mounts its pack.
    void Mount() {
        // The directory has to be set before the devices start, since they look for the pack in
        // it.
        platform::SetDiscDirectory(m_root.c_str());
        DeviceStartUpParams params;
        params.iopPack = nullptr;
        DeviceStartUp(params);
        FileSystem::InitRequestList();
    }

private:
    std::filesystem::path m_root;
};
