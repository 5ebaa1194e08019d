/*
 * Turns the stadium document into records kept in document order, and answers questions about them
 * by list index. Create fills the shared instance once; unlocking and locking then change only a
 * record's available flag, while a restricting season looks at the random-selectable flag instead.
 * SavePickedStadium ends the path: it settles a random or invalid index, resolves the time of day
 * and copies the stadium into one static record. Many lookups answer index 0 when nothing matches,
 * so 0 can mean either the first stadium or no match.
 */
#include "data/Stadiums.h"

#include <cstdio>
#include <cstring>

#include "core/MathUtil.h"
#include "core/Xml.h"
#include "platform/CycleCounter.h"
#include "platform/Print.h"

Stadiums* Stadiums::m_instance = nullptr;
// Static and filled by copying, so the last pick outlives Destroy and a reload of the list.
PickedStadium Stadiums::m_PickedStadium;

std::u16string StandInText(int id) {
    char text[24];
    std::snprintf(text, sizeof text, "Text %d", id);
    return std::u16string(text, text + std::strlen(text));
}

namespace {

const XmlNode* Child(const XmlNode* element, const char* name) { return element->SelectSingleNode(name); }

const char* ChildText(const XmlNode* element, const char* name) {
    const XmlNode* node = Child(element, name);
    return node ? node->NodeValue() : nullptr;
}

int ChildInt(const XmlNode* element, const char* name, int fallback) {
    const XmlNode* node = Child(element, name);
    return node ? node->NodeIntValue() : fallback;
}

// A missing text becomes an empty string, and one too long is cut to size - 1 characters.
void CopyText(char* out, size_t size, const char* text) { std::snprintf(out, size, "%s", text ? text : ""); }

// One of the names, by its index in the list; `fallback` when absent or unknown.
int Choice(const char* text, std::initializer_list<const char*> names, int fallback) {
    if (text == nullptr) return fallback;
    int i = 0;
    // The position in the list is the stored value, so reordering a caller's names changes what
    // its records mean.
    for (const char* name : names) {
        if (std::strcmp(text, name) == 0) return i;
        ++i;
    }
    return fallback;
}

std::u16string WithNumber(const std::u16string& text, int n) {
    char digits[16];
    std::snprintf(digits, sizeof digits, " %d", n);
    return text + std::u16string(digits, digits + std::strlen(digits));
}

}  // namespace

Stadium Stadium::FromElement(const XmlNode* e, TextLookupFn text) {
    Stadium s;
    s.id = ChildInt(e, "ID", 0);
    CopyText(s.path, sizeof s.path, ChildText(e, "PATH"));
    CopyText(s.dayImage, sizeof s.dayImage, ChildText(e, "DAY_PIM"));
    CopyText(s.nightImage, sizeof s.nightImage, ChildText(e, "NIGHT_PIM"));
    CopyText(s.overcastImage, sizeof s.overcastImage, ChildText(e, "OVERCAST_PIM"));
    const char* night = ChildText(e, "HASNIGHT");
    // "1" means night scenery exists as well; "2" sets both this flag and nightOnly.
    s.hasNight = night && (std::strcmp(night, "1") == 0 || std::strcmp(night, "2") == 0);
    s.nightOnly = night && std::strcmp(night, "2") == 0;
    const char* weather = ChildText(e, "HASMULTIPLEWEATHER");
    s.hasMultipleWeather = weather && std::strcmp(weather, "1") == 0;
    const char* random = ChildText(e, "ISRANDOMSELECTABLE");
    s.randomSelectable = random && std::strcmp(random, "1") == 0;
    // Only the starting value: UnlockStadium and LockStadium change it later and leave
    // randomSelectable as read.
    s.available = s.randomSelectable;
    s.floodLighting = Choice(ChildText(e, "FLOOD_LIGHTING_TYPE"), {"SURROUND", "CORNERS", "SIDE", "END"}, 0);
    s.sunDirection = Choice(ChildText(e, "SUN_DIRECTION_TYPE"), {"NXNZ", "PXNZ"}, 0);
    // The empty first name holds place 0, so that BLUE is 1 and RED is 2.
    s.crowdSeat = Choice(ChildText(e, "CROWD_SEAT"), {"", "BLUE", "RED"}, 0);
    s.cutSceneId = ChildInt(e, "CUTSCENEID", 0);
    s.tunnelPosition = Choice(ChildText(e, "TUNNEL_POSITION"), {"CORNER", "NEAR", "FAR"}, -1);
    s.benchPosition = Choice(ChildText(e, "BENCH_POSITION"), {"NEAR", "FAR"}, -1);
    s.benchType = ChildInt(e, "BENCH_TYPE", 0);
    static const struct {
        const char* name;
        int region;
        bool numbered;
    } kRegions[] = {{"ASIA", 3, false},   {"EUROPE", 4, true}, {"AMERICAS", 5, false}, {"SOUTHAMERICAS", 6, true},
                    {"OCEANIA", 7, false}, {"SCHOOL", 0, true}, {"AMATEUR", 1, true},   {"JUNGLE", 2, false}};
    // The first region in table order that has an element wins. With none, region stays -1 and the
    // switch below sets no label.
    for (const auto& r : kRegions)
        if (const XmlNode* node = Child(e, r.name)) {
            s.region = r.region;
            if (r.numbered) s.regionNumber = node->NodeIntValue();
            break;
        }
    s.municipal = Child(e, "MUNICIPAL") != nullptr;
    s.joke = Child(e, "JOKE") != nullptr;
    s.pitchWearType = ChildInt(e, "PITCH_WEAR_TYPE", 1);

    const char* longName = ChildText(e, "LONGNAME");
    if (longName) s.longName = std::u16string(longName, longName + std::strlen(longName));
    const int n = s.regionNumber;
    // Regions 3 to 7 get a label only beside a LONGNAME, regions 0 and 2 only without one, and
    // region 1 in both cases.
    switch (s.region) {
    case 0:
        if (!longName) {
            s.categoryLabel = WithNumber(text(888), n);
            // School number 1 has a text of its own; the other numbers share one.
            s.longName = text(n == 1 ? 924 : 923);
        }
        break;
    case 1:
        s.categoryLabel = WithNumber(text(886), n);
        if (!longName) s.longName = text(s.municipal ? 922 : 921);
        break;
    case 2:
        if (!longName) s.categoryLabel = s.longName = text(887);
        break;
    case 3:
        if (longName) s.categoryLabel = text(882);
        break;
    case 4:
        if (longName) s.categoryLabel = WithNumber(text(883), n);
        break;
    case 5:
        if (longName) s.categoryLabel = text(885);
        break;
    case 6:
        if (longName) s.categoryLabel = WithNumber(text(884), n);
        break;
    case 7:
        if (longName) s.categoryLabel = text(291);
        break;
    default:
        break;
    }
    return s;
}

std::u16string Stadium::GetLongName(TextLookupFn text) const {
    static const struct {
        int id, text;
    } kFixed[] = {{9, 1320}, {10, 1319}, {12, 1317}, {14, 1318}, {15, 1322}, {19, 1321}, {22, 1372}};
    // Only the low byte of the id counts, so 265 matches 9.
    for (const auto& f : kFixed)
        if (static_cast<uint8_t>(id) == f.id) return text(f.text);
    return longName;
}

void Stadiums::Create() {
    if (m_instance != nullptr) return;
    m_instance = new Stadiums();
    // The document lives only until this function returns, so the records must hold copies of its
    // texts, as FromElement makes them.
    XmlFile file(kFileName);
    m_instance->LoadFromDocument(file.RootNode());
}

void Stadiums::Destroy() {
    delete m_instance;
    // Cleared so that a later Create builds a new instance instead of returning early.
    m_instance = nullptr;
}

void Stadiums::LoadFromDocument(const XmlNode* root, TextLookupFn text) {
    // Emptied before the root is checked, so a null document leaves no stadiums. Pointers handed
    // out by GetNextStadium end here.
    m_stadiums.clear();
    m_cursor = 0;
    if (root == nullptr) return;
    XmlNodeList list;
    root->SelectNodes("STADIUM", list);
    while (const XmlNode* e = list.NextNode()) m_stadiums.push_back(Stadium::FromElement(e, text));
}

const Stadium* Stadiums::GetNextStadium() {
    // The cursor stays at the end, and further calls give null until ResetList or a reload.
    if (m_cursor >= Count()) return nullptr;
    return &m_stadiums[m_cursor++];
}

int Stadiums::GetStadiumIndexFromId(int id) const {
    for (int i = 0; i < Count(); ++i)
        if (static_cast<uint8_t>(m_stadiums[i].id) == static_cast<uint8_t>(id)) return i;
    return 0;
}

void Stadiums::UnlockStadium(int id) {
    // The count is checked first because the lookup answers 0 even for an empty list.
    if (Count() > 0) m_stadiums[GetStadiumIndexFromId(id)].available = 1;
}

void Stadiums::LockStadium(int id) {
    if (Count() > 0) m_stadiums[GetStadiumIndexFromId(id)].available = 0;
}

int Stadiums::GetIsStadiumHasNight(int index) const {
    // The random index equals the count, so Valid gives null for it and the answer is 0, as in the
    // other getters.
    const Stadium* s = Valid(index);
    return s ? s->hasNight : 0;
}

int Stadiums::GetIsStadiumHasMultipleWeather(int index) const {
    const Stadium* s = Valid(index);
    return s ? s->hasMultipleWeather : 0;
}

int Stadiums::GetIsBasicRandomSelectable(int index) const {
    const Stadium* s = Valid(index);
    return s ? s->randomSelectable : 0;
}

int Stadiums::GetIsSchool(int index) const {
    const Stadium* s = Valid(index);
    return s && s->region == 0;
}

int Stadiums::GetIsSemiPro(int index) const {
    const Stadium* s = Valid(index);
    return s && s->region == 1;
}

bool Stadiums::SeasonRestricts() const {
    // Without a mode function the season counts as mode 0 and restricts nothing.
    const int mode = m_seasonMode ? m_seasonMode() : 0;
    return mode != 0 && mode != 6;
}

int Stadiums::GetIsStadiumAvailable(int index) const {
    const Stadium* s = Valid(index);
    if (s == nullptr) return 0;
    // In a restricting season unlocked stadiums gain nothing: only the document's flag counts.
    return SeasonRestricts() ? s->randomSelectable : s->available;
}

int Stadiums::CountRegion(int region) const {
    int n = 0;
    for (const Stadium& s : m_stadiums) n += s.region == region;
    return n;
}

int Stadiums::GetNumberOfBasicRandomStadiums() const {
    int n = 0;
    for (const Stadium& s : m_stadiums) n += s.randomSelectable != 0;
    return n;
}

int Stadiums::OtherOfRegion(int region, int index) const {
    for (int i = 0; i < Count(); ++i)
        if (m_stadiums[i].region == region && i != index) return i;
    return 0;
}

int Stadiums::TeamToStadiumId(const XmlNode* mapRoot, int team) {
    int id = 0;
    if (mapRoot == nullptr) return id;
    for (const XmlNode* e = mapRoot->FirstChild(); e != nullptr; e = e->NextSibling()) {
        const XmlNode* teamNode = e->SelectSingleNode("TeamId");
        const XmlNode* stadiumNode = e->SelectSingleNode("StadiumId");
        if (teamNode && stadiumNode && teamNode->NodeIntValue() == team) id = stadiumNode->NodeIntValue();
    }
    return id;
}

int Stadiums::GetTeamsStadium(int team) const {
    XmlFile map(kTeamMapFileName);
    return GetTeamsStadium(team, map.RootNode());
}

int Stadiums::GetTeamsStadium(int team, const XmlNode* mapRoot) const {
    const int mapped = TeamToStadiumId(mapRoot, team);
    // Since 0 stands for unmapped, a map entry with stadium id 0 also falls through to the count
    // below.
    if (mapped != 0) return GetStadiumIndexFromId(mapped);
    const int b = GetNumberOfBasicRandomStadiums();
    // Without random-selectable stadiums (or for a negative team) there is
    // nothing to count into: the first stadium.
    if (b == 0 || team < 0) return 0;
    // With team 13 and b = 5, k is 3 and the fourth selectable stadium is returned. k drops only
    // on selectable ones, because && stops before it otherwise.
    int k = team % b;
    for (int i = 0; i < Count(); ++i)
        if (m_stadiums[i].randomSelectable && k-- == 0) return i;
    return 0;
}

int Stadiums::RandomPick() const {
    // This overwrites the generator state shared with other code, so a sequence that must repeat
    // has to be seeded again afterwards.
    MathUtil::SeedIntFastRand(platform::ReadCycleCounter());
    MathUtil::gLastSeed = MathUtil::NextSeed(MathUtil::gLastSeed);
    return PickWith(MathUtil::gLastSeed);
}

int Stadiums::PickWith(uint32_t x) const {
    const bool restricted = SeasonRestricts();
    int eligible = 0;
    // Must test the same flag as the loop below, or k could run past the last eligible stadium.
    for (const Stadium& s : m_stadiums) eligible += restricted ? s.randomSelectable != 0 : s.available != 0;
    if (eligible == 0) {
        platform::Printf("stadiums: no %s stadium to pick from; the first is used\n",
                         restricted ? "random-selectable" : "available");
        return 0;
    }
    // With x = 17 and five eligible stadiums, k is 2 and the third eligible one is taken.
    uint32_t k = x % static_cast<uint32_t>(eligible);
    for (int i = 0; i < Count(); ++i) {
        const bool ok = restricted ? m_stadiums[i].randomSelectable != 0 : m_stadiums[i].available != 0;
        if (ok && k-- == 0) return i;
    }
    return 0;
}

void Stadiums::SavePickedStadium(int index, MatchSettings::TimeOfDayType& timeOfDay) {
    // With an empty list the former pick and the time of day stay untouched.
    if (Count() == 0) return;
    // The random index has to be settled before the validity check, which would otherwise turn it
    // into the first stadium.
    if (IsRandom(index)) index = RandomPick();
    if (Valid(index) == nullptr) index = 0;
    const Stadium& s = m_stadiums[index];
    PickedStadium& p = m_PickedStadium;
    // Resolved before `current` is read below; the caller's object is changed.
    timeOfDay.ResolveTimeOfDay();
    // A night-only stadium takes the "_d_c" name even at night. With both kinds, path "a/b" at
    // night gives "a/b_n_c".
    const bool night = !s.nightOnly && s.hasNight && timeOfDay.current == MatchSettings::TimeOfDayType::kNight;
    const std::string name = std::string(s.path) + (night ? "_n_c" : "_d_c");
    if (name.size() >= sizeof p.resourceName)
        platform::Printf("stadiums: resource name %s is longer than %zu characters and is cut\n", name.c_str(),
                         sizeof p.resourceName - 1);
    std::snprintf(p.resourceName, sizeof p.resourceName, "%s", name.c_str());
    const char* slash = std::strrchr(p.resourceName, '/');
    // Points into this record's own buffer, so a copy of the record would still point at the
    // original's text.
    p.baseName = slash ? slash + 1 : p.resourceName;
    p.id = s.id;
    p.floodLighting = s.floodLighting;
    p.sunDirection = s.sunDirection;
    p.cutSceneId = s.cutSceneId;
    p.hasNight = s.hasNight;
    p.hasMultipleWeather = s.hasMultipleWeather;
    p.nightOnly = s.nightOnly;
    p.region = s.region;
    p.tunnelPosition = s.tunnelPosition;
    p.benchPosition = s.benchPosition;
    p.benchType = s.benchType;
    p.crowdSeat = s.crowdSeat;
    p.municipal = s.municipal;
    p.pitchWearType = s.pitchWearType;
}
