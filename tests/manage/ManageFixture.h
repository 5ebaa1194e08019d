#pragma once
// Shared pieces of the management tests: compiled documents from source
// text, and a clean season with its fixture pool emptied.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/MemPool.h"
#include "core/Xml.h"
#include "data/StatsDatabase.h"
#include "data/StatsRatings.h"
#include "manage/competitions/Match.h"
#include "manage/season/SeasonAdmin.h"
#include "menu/text/TextTable.h"
#include "tests/common/SampleDisc.h"
#include "tests/common/CompiledDocument.h"
#include "tools/xmlc/XmlCompiler.h"

namespace test {

// Every test starts from an empty fixture pool and a fresh 2004 season
// (calendar kind 1, no competitions, no human teams).
class SeasonTest : public ::testing::Test {
protected:
    void SetUp() override {
        gSeason.RemoveAllCompetitions();
        gSeason.Clear();
        gSeason.SetCalendarKind(1);
        gSeason.SetYear(2004);
        gSeason.SetHumanTeams({});
        SeedSeasonRand(1);
    }
    void TearDown() override {
        gAllMatches.Clear();
        gSeason.RemoveAllCompetitions();
        gSeason.SetHumanTeams({});
    }
};

}  // namespace test

namespace test {

// A league competition document (extra elements first, so that they win
// over the defaults written after them): one round of `teams` slots in `groups`
// groups of `perGroup`, days [start, end], tie-break codes `rules`.
inline std::string LeagueDocument(int compId, int teams, int groups, int perGroup, int start, int end,
                                  const std::string& rules = "", const std::string& extra = "") {
    return "<COMPETITION><COMPID>" + std::to_string(compId) +
           "</COMPID><COMPNAMEID>1</COMPNAMEID>" + extra +
           "<COMPETITIONTYPE>1</COMPETITIONTYPE><NUMPOINTSFORBAN>3</NUMPOINTSFORBAN>" +
           "<ROUND><ROUNDTYPE>1</ROUNDTYPE><ROUNDID>0</ROUNDID><PRIORITY>1</PRIORITY><STARTDAYNUM>" + std::to_string(start) +
           "</STARTDAYNUM><ENDDAYNUM>" + std::to_string(end) + "</ENDDAYNUM><NUMTEAMS>" + std::to_string(teams) +
           "</NUMTEAMS><LEAGUE><NUMGROUPS>" + std::to_string(groups) + "</NUMGROUPS><TEAMSPERGROUP>" +
           std::to_string(perGroup) + "</TEAMSPERGROUP>" + rules + "</LEAGUE></ROUND></COMPETITION>";
}

}  // namespace test

#include "data/StatsFiles.h"

namespace test {

// The stats database's own source, for tests that lend it another.
inline FileLayerSource& FileLayer() {
    static FileLayerSource source;
    return source;
}

// The sample disc mounted and its world loaded as the front end loads it
// (weightings, ageing curves, data set 0), for tests of the sample season.
inline void LoadSampleWorld() {
    SampleDisc::Mount();
    gStatsDatabase.SetFileSource(&FileLayer());
    StatsWeightings::Load();
    AgeingStats::Unload();
    gStatsDatabase.SelectDataSet(0, 1);
    gStatsDatabase.LoadAgeingStats();
    gStatsDatabase.LoadDataForOutgame();
    TextTable::LoadFile("text/english.dat");
}

}  // namespace test
