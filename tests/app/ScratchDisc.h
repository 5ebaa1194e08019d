#pragma once
// A disc of a test's own for documents and root files: each file is written
// loose and into the disc's pack, so a reader finds it whichever way it
// reads, with the devices pointed at it. Going out of scope puts the sample
// disc back.
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Device.h"
#include "core/FileSystem.h"
#include "platform/Disc.h"
#include "tests/common/TestPaths.h"
#include "tests/core/DiscFixture.h"

class ScratchDisc {
public:
    ~ScratchDisc() { MountSampleDisc(); }

    void Add(const std::string& path, const std::vector<uint8_t>& bytes) { m_files.push_back({path, bytes}); }
    void AddText(const std::string& path, const std::string& text) { Add(path, {text.begin(), text.end()}); }

    // Writes the files and mounts the disc.
    void Mount() {
        for (const PackSourceFile& f : m_files) m_disc.Write(f.name, f.data);
        m_disc.WritePack(m_files);
        setenv("FOOTBALL_DISC", m_disc.Root().c_str(), 1);
        m_disc.Mount();
    }

    static void MountSampleDisc() {
        static const std::string directory = test::DiscDir();
        setenv("FOOTBALL_DISC", directory.c_str(), 1);
        platform::SetDiscDirectory(directory.c_str());
        DeviceStartUp(DeviceStartUpParams());
        FileSystem::InitRequestList();
    }

private:
    DiscFixture m_disc;
    std::vector<PackSourceFile> m_files;
};
