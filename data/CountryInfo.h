#pragma once
// The climate and match times of the countries, the weather of the
// competitions, and the draws of a match's weather from them.
#include <cstdint>

class StatsFileSource;

// One month's weather: percentages of each sky and the temperature
// (0 cold, 1 warm, 2 cold at night and warm by day).
struct MonthWeather {
    int32_t clear = 100;
    int32_t overcast = 0;
    int32_t rain = 0;
    int32_t snow = 0;
    int32_t temperature = 1;
};

namespace WeatherBehaviour {
enum Weather { kClear = 0, kOvercast = 1, kRain = 2, kSnow = 3 };
// Fills the weather of a competition from "Countries/CompetitionWeather.xml".
// A competition the file does not list gets clear skies every time and
// temperature 1.
void GetWeatherForCompetition(MonthWeather& out, int competition, StatsFileSource* files = nullptr);
// A weather 0-3 drawn with the shared generator (MathUtil::gLastSeed).
int GetWeatherForMatch(const MonthWeather& month);
// The weather of a draw 0-99.
int WeatherForDraw(const MonthWeather& month, uint32_t draw);
}  // namespace WeatherBehaviour

class CountryInfo {
public:
    MonthWeather weather[12];
    int32_t weekdayTime[12] = {};
    int32_t weekendTime[12] = {};

    // Fills the record of an area from "stats/Countries.xml" and
    // "Countries/CountryInfo.xml"; an area without its own entry gets the
    // default area's. `files` null: the file layer.
    static void GetCountryInfo(CountryInfo& out, int areaId, StatsFileSource* files = nullptr);
    // The default area: the first AREA labelled "France", else 35.
    static int DefaultArea(StatsFileSource* files = nullptr);

    // Month 0-11 (others count as 0).
    int GetWeatherForMatch(int month) const;
    int GetTimeOfDay(int month, bool weekend) const;
};
