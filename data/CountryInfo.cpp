/*
 * Looks up weather, kick-off times and nationality names in the XML stats documents, and draws the
 * weather of a match. A country is found in two steps: the area id gives a label in the countries
 * document, and the label selects the COUNTRYINFO entry. Each look-up opens its document afresh,
 * from the caller's source or, when that is null, from a local FileLayerSource. An absent document
 * or entry leads to a default, whereas a matching weather or country entry with missing parts
 * stops the program.
 */
#include "data/CountryInfo.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/CrashScreen.h"
#include "core/MathUtil.h"
#include "core/Xml.h"
#include "data/StatsDatabase.h"
#include "data/StatsFiles.h"
#include "menu/text/TextTable.h"

namespace {

// A field given as a child element or, failing that, as an attribute; null
// when neither is there.
const char* Field(const XmlNode* node, const char* name) {
    // A child that is present but has no value yields the empty text and still hides an attribute
    // of the same name. The pointer is good only while the document lives, and a stored number's
    // text lies in the reader's small ring, so use it or copy it at once.
    if (const XmlNode* child = node->SelectSingleNode(name)) return child->NodeValue();
    if (const XmlNode* attribute = node->GetAttribute(name)) return attribute->AttributeValue();
    return nullptr;
}

// On failure the value is left as it was, so callers can preset it. Only leading digits count: "12
// pm" gives 12, while "pm" or an empty text fails. Numbers stored in binary arrive as decimal text
// and take the same path.
bool IntField(const XmlNode* node, const char* name, int32_t& value) {
    const char* text = Field(node, name);
    if (!text) return false;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text) return false;
    value = static_cast<int32_t>(v);
    return true;
}

// Anything but the two exact spellings, a missing field included, gives the middle value 1.
int Temperature(const char* text) {
    if (text && std::strcmp(text, "Cold") == 0) return 0;
    if (text && std::strcmp(text, "ColdNightWarmDay") == 0) return 2;
    return 1;
}

// The two arrays run in parallel, so a name and its field must keep the same position. SNOW has to
// be present even though WeatherForDraw never compares it.
void ReadMonth(const StatsDocument& doc, const XmlNode* node, MonthWeather& out) {
    static const char* const kSkies[4] = {"CLEAR", "OVERCAST", "RAIN", "SNOW"};
    int32_t* fields[4] = {&out.clear, &out.overcast, &out.rain, &out.snow};
    for (int i = 0; i < 4; ++i)
        if (!IntField(node, kSkies[i], *fields[i]))
            FatalErrorf("%s: a MONTH without a whole-number %s", doc.Name(), kSkies[i]);
    out.temperature = Temperature(Field(node, "TEMPERATURE"));
}

// The 12 MONTH children of an element; fewer stops the program.
void Months(const StatsDocument& doc, const XmlNode* parent, const char* what, XmlNodeList& list) {
    // The null test comes first, so callers can pass the result of SelectSingleNode unchecked.
    // Entries beyond the twelfth are accepted and left unread.
    if (!parent || parent->SelectNodes("MONTH", list) < 12)
        FatalErrorf("%s: %s has fewer than 12 MONTH entries", doc.Name(), what);
}

// The fallback belongs to the caller because the returned reference may point to it; it must
// outlive every use of the result.
StatsFileSource& Source(StatsFileSource* files, FileLayerSource& fallback) { return files ? *files : fallback; }

// Gives -1 when the document or the label is absent. An area with the right label but no readable
// ID is passed over and the search goes on.
int AreaByLabel(StatsFileSource& files, const char* label) {
    const StatsDocument areas(files, "stats/Countries.xml");
    if (!areas.Root()) return -1;
    XmlNodeList list;
    areas.Root()->SelectNodes("AREA", list);
    while (const XmlNode* area = list.NextNode()) {
        const char* text = Field(area, "LABEL");
        int32_t id = 0;
        if (text && std::strcmp(text, label) == 0 && IntField(area, "ID", id)) return id;
    }
    return -1;
}

// Returns a copy, since the text belongs to a document that is gone on return. An unknown area and
// one without a label both give an empty string, which ReadCountry turns down.
std::string LabelOfArea(StatsFileSource& files, int areaId) {
    const StatsDocument areas(files, "stats/countries.xml");
    if (!areas.Root()) return {};
    XmlNodeList list;
    areas.Root()->SelectNodes("AREA", list);
    while (const XmlNode* area = list.NextNode()) {
        int32_t id = 0;
        if (IntField(area, "ID", id) && id == areaId) {
            const char* label = Field(area, "LABEL");
            return label ? label : "";
        }
    }
    return {};
}

// False when the file has no entry for the label.
bool ReadCountry(StatsFileSource& files, const std::string& label, CountryInfo& out) {
    if (label.empty()) return false;
    const StatsDocument doc(files, "Countries/CountryInfo.xml");
    if (!doc.Root()) return false;
    XmlNodeList list;
    doc.Root()->SelectNodes("COUNTRYINFO", list);
    while (const XmlNode* country = list.NextNode()) {
        const char* text = Field(country, "LABEL");
        if (!text || label != text) continue;
        // WEATHER and MATCHTIMES need separate lists because SelectNodes appends. A month's index
        // is simply its position in the document, and Months has ensured that items 0 to 11 exist.
        XmlNodeList months;
        Months(doc, country->SelectSingleNode("WEATHER"), label.c_str(), months);
        for (int m = 0; m < 12; ++m) ReadMonth(doc, months.Item(m), out.weather[m]);
        XmlNodeList times;
        Months(doc, country->SelectSingleNode("MATCHTIMES"), label.c_str(), times);
        for (int m = 0; m < 12; ++m) {
            if (!IntField(times.Item(m), "WEEKDAY", out.weekdayTime[m]) ||
                !IntField(times.Item(m), "WEEKEND", out.weekendTime[m]))
                FatalErrorf("%s: %s has a match-time MONTH without WEEKDAY and WEEKEND", doc.Name(), label.c_str());
        }
        return true;
    }
    return false;
}

}  // namespace

namespace WeatherBehaviour {

void GetWeatherForCompetition(MonthWeather& out, int competition, StatsFileSource* files) {
    FileLayerSource fallback;
    const StatsDocument doc(Source(files, fallback), "Countries/CompetitionWeather.xml");
    // An unlisted competition plays in clear weather (all-zero percentages
    // would make every draw snow).
    out = MonthWeather{};
    if (!doc.Root()) return;
    XmlNodeList list;
    doc.Root()->SelectNodes("COMPETITION", list);
    while (const XmlNode* entry = list.NextNode()) {
        XmlNodeList ids;
        entry->SelectNodes("ID", ids);
        // One entry can serve several competitions through repeated ID children; the first entry
        // listing the number wins.
        bool listed = false;
        while (const XmlNode* id = ids.NextNode()) listed = listed || std::atoi(id->NodeValue()) == competition;
        if (!listed) continue;
        const XmlNode* weather = entry->SelectSingleNode("WEATHER");
        if (!weather) FatalErrorf("%s: competition %d has no WEATHER", doc.Name(), competition);
        ReadMonth(doc, weather, out);
        return;
    }
}

// The percentages are stacked in order and snow takes the rest. With clear 50, overcast 30 and
// rain 15, draws 0-49 are clear, 50-79 overcast, 80-94 rain and 95 up snow. The sums are made in
// 64 bits so they can't overflow.
int WeatherForDraw(const MonthWeather& month, uint32_t c) {
    const int64_t draw = c;
    if (draw < month.clear) return kClear;
    if (draw < static_cast<int64_t>(month.clear) + month.overcast) return kOvercast;
    if (draw < static_cast<int64_t>(month.clear) + month.overcast + month.rain) return kRain;
    return kSnow;
}

int GetWeatherForMatch(const MonthWeather& month) {
    // Advances the shared seed, so every call shifts the sequence for whatever else draws from it.
    MathUtil::gLastSeed = MathUtil::NextSeed(MathUtil::gLastSeed);
    // Scales the seed to a whole number from 0 to 99: 2147483648 is half of 2^32 and gives 50. In
    // double the largest 32-bit seed still truncates to 99, where float would round up to 100.
    const uint32_t c = static_cast<uint32_t>(static_cast<double>(MathUtil::gLastSeed) / 4294967296.0 * 100.0);
    return WeatherForDraw(month, c);
}

}  // namespace WeatherBehaviour

int CountryInfo::DefaultArea(StatsFileSource* files) {
    FileLayerSource fallback;
    const int area = AreaByLabel(Source(files, fallback), "France");
    return area >= 0 ? area : 35;
}

// An area without an entry gets the default area's data, read from the same source. If that is
// missing too, the result keeps its initial values.
void CountryInfo::GetCountryInfo(CountryInfo& out, int areaId, StatsFileSource* files) {
    FileLayerSource fallback;
    StatsFileSource& source = Source(files, fallback);
    out = CountryInfo{};
    if (ReadCountry(source, LabelOfArea(source, areaId), out)) return;
    out = CountryInfo{};
    ReadCountry(source, LabelOfArea(source, DefaultArea(&source)), out);
}

// A month outside 0 to 11 is read as month 0, here and in GetTimeOfDay.
int CountryInfo::GetWeatherForMatch(int month) const {
    return WeatherBehaviour::GetWeatherForMatch(weather[month >= 0 && month < 12 ? month : 0]);
}

int CountryInfo::GetTimeOfDay(int month, bool weekend) const {
    const int m = month >= 0 && month < 12 ? month : 0;
    return weekend ? weekendTime[m] : weekdayTime[m];
}

// The name comes from a team: the area's NAMEID is an index into the database's teams, and that
// team's name is the nationality's text. An area that matches but has no usable NAMEID doesn't end
// the search; the unknown-nationality text is used only when no area gives a name.
void StatsDatabase::GetNationalityString(UnicodeString& out, int nationality) const {
    const StatsDocument areas(Files(), "stats/countries.xml");
    if (areas.Root() != nullptr) {
        XmlNodeList list;
        areas.Root()->SelectNodes("AREA", list);
        while (const XmlNode* area = list.NextNode()) {
            int32_t id = 0, nameId = -1;
            if (!IntField(area, "ID", id) || id != nationality) continue;
            if (!IntField(area, "NAMEID", nameId) || nameId == -1) continue;
            // A team the database does not hold names nothing.
            if (nameId < 0 || nameId >= NumTeams()) continue;
            out.BuildFromZelString(GetTeamTeamName(static_cast<int16_t>(nameId)).c_str());
            return;
        }
    }
    out = GetText(kUnknownNationalityText);
}
