#pragma once
// A small generated world served from memory, and a database loaded from it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/StatsDatabase.h"
#include "tools/mkworld/World.h"

class MemoryFileSource : public StatsFileSource {
public:
    WorldFiles files;
    bool Read(const char* path, std::vector<uint8_t>& out) override {
        std::string p(path);
        for (char& c : p)
            if (c == '\\') c = '/';
        const auto it = files.find(p);
        if (it == files.end()) return false;
        out = it->second;
        return true;
    }
};

// Six clubs (the first described), two national sides and one team of each
// other kind; two nationalities with clubs.
inline const char* kSmallWorld = R"(
seed 5
day 38960
teams club=6 international=2 semipro=1 school=1 timewarp=1 super=1 secret=1 custom=1
club-countries 2
towns | Qar Vyn Zor | ford wick
suffixes | Town | City
style a | Al Bor Cae | an en | Har Mor Ost | berg stad
style b | Ed Fer | io an | Cas Del | ez ado
country 0 a | Aland | ALA | 200,30,40 250,250,250
country 1 b | Belara | BEL | 20,90,170 255,210,0
club 0 0 80 stripes | Test Athletic | TAT | 1,2,3 4,5,6 | sponsor kitmaker
club 1 1 70 plain | Second City | SEC | 7,8,9 10,11,12 | badge
division First | 0-5
)";

inline WorldFiles GenerateSmallWorld() {
    WorldDescription world;
    WorldFiles files;
    std::string error;
    EXPECT_TRUE(ParseWorld(kSmallWorld, world, error)) << error;
    EXPECT_TRUE(GenerateWorld(world, files, error)) << error;
    return files;
}

struct LoadedWorld {
    MemoryFileSource source;
    std::unique_ptr<StatsDatabase> db = std::make_unique<StatsDatabase>();

    explicit LoadedWorld(WorldFiles files) {
        source.files = std::move(files);
        db->SetFileSource(&source);
    }
    LoadedWorld() : LoadedWorld(GenerateSmallWorld()) {}
    StatsDatabase& Load() {
        db->SelectDataSet(0, 1);
        db->LoadDataForOutgame();
        return *db;
    }
};
