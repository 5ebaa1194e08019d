#pragma once
#include "data/StatsDatabase.h"
// A disc of a test's own for documents and root files: each file is written
// loose (root files such as "\\SKU.TXT" are read outside the pack) and into
// the disc's pack, with the devices pointed at it. Going out of scope puts
// the sample disc back.
#include <string>
#include <vector>

#include "tests/common/SampleDisc.h"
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
        m_disc.Mount();
    }

    // The sample disc, with the stats data set chosen as start-up does, so
    // the front end can read the database.
    static void MountSampleDisc() {
        test::SampleDisc::Mount();
        gStatsDatabase.SelectDataSet(0, 0);
    }

private:
    DiscFixture m_disc;
    std::vector<PackSourceFile> m_files;
};
