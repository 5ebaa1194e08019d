#pragma once
// A small generated world served from memory, and a database loaded from it.
#include <gtest/gtest.h>

#include <strings.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "data/StatsDatabase.h"
#include "data/StatsFiles.h"
#include "data/StatsRatings.h"
#include "tests/common/TestPaths.h"
#include "tools/mkworld/World.h"
#include "tools/xmlc/XmlCompiler.h"


// A document of the sample disc's sources, compiled, under its disc name
// (".cml").
inline void AddContentDocument(WorldFiles& files, const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(xmlc::CompileFile(test::SourceDir() + "/content/" + path, bytes, error)) << error;
    files[path.substr(0, path.size() - 4) + ".cml"] = std::move(bytes);
}

// Compiles document text into the files under a disc name.
inline void AddDocumentText(WorldFiles& files, const std::string& discName, const std::string& text) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(xmlc::CompileText(text, discName, ".", bytes, error)) << error;
    files[discName] = std::move(bytes);
}

// The sample disc's weightings, ageing curves, form rules and climate.
inline void AddTuningDocuments(WorldFiles& files) {
    for (const char* path : {"stats/StatsWeightings.xml", "stats/AgeingStats1.xml", "stats/AgeingStats2.xml",
                             "stats/AgeingStats3.xml", "stats/AgeingStats4.xml", "stats/AgeingStats5.xml",
                             "stats/AgeingStats6.xml", "stats/FormStats.xml", "stats/Countries.xml",
                             "Countries/CountryInfo.xml", "Countries/CompetitionWeather.xml"})
        AddContentDocument(files, path);
}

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

// The small world's stats files with the sample disc's tuning documents.
// The stats files of a described world with the sample disc's tuning
// documents.
inline WorldFiles GenerateWorldFromText(const std::string& text) {
    WorldDescription world;
    WorldFiles files;
    std::string error;
    EXPECT_TRUE(ParseWorld(text, world, error)) << error;
    EXPECT_TRUE(GenerateWorld(world, files, error)) << error;
    AddTuningDocuments(files);
    return files;
}

inline WorldFiles GenerateSmallWorld() { return GenerateWorldFromText(kSmallWorld); }

// The sample disc's own world description.
inline std::string SampleWorldText() {
    std::ifstream in(test::SourceDir() + "/content/stats/world.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Loads the files into the game's database as start-up and the front end do:
// the weightings, the ageing curves, then the full load.
inline void LoadIntoGameDatabase(MemoryFileSource& source) {
    gStatsDatabase.SetFileSource(&source);
    StatsWeightings::Load(source);
    AgeingStats::Unload();
    gStatsDatabase.LoadAgeingStats();
    gStatsDatabase.SelectDataSet(0, 1);
    gStatsDatabase.LoadDataForOutgame();
}

struct LoadedWorld {
    MemoryFileSource source;
    std::unique_ptr<StatsDatabase> db = std::make_unique<StatsDatabase>();

    // The sample disc's tuning documents join the files unless they bring
    // their own.
    explicit LoadedWorld(WorldFiles files) {
        source.files = std::move(files);
        if (!source.files.count("stats/StatsWeightings.cml")) AddTuningDocuments(source.files);
        db->SetFileSource(&source);
    }
    LoadedWorld() : LoadedWorld(GenerateSmallWorld()) {}
    // Start-up's weightings and the front end's ageing curves first, as the
    // game does.
    StatsDatabase& Load() {
        StatsWeightings::Load(source);
        AgeingStats::Unload();
        db->LoadAgeingStats();
        db->SelectDataSet(0, 1);
        db->LoadDataForOutgame();
        return *db;
    }
};
