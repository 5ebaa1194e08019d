/*
 * Turns a short text description of a football world into the game's statistics files, inventing
 * the clubs, nations, names, players and kits that the description leaves out. ParseWorld collects
 * the lines into a WorldDescription; GenerateWorld then builds names, countries, teams and players
 * in that order and encodes them as records. A single generator, seeded from the description, is
 * passed through these steps, so one draw more or less changes what is drawn after it. Ids are
 * positions in the tables, so records must be written in id order. Checks that need the whole
 * description wait for GenerateWorld, which replaces the caller's files only after its last check.
 */
#include "tools/mkworld/World.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

#include "data/ShirtOptions.h"
#include "data/StatsFiles.h"
#include "data/StatsRecords.h"
#include "manage/season/Date.h"
#include "platform/ByteOrder.h"

namespace {

// ---- Parsing ----

std::string Trim(const std::string& s) {
    // The carriage return is in the set so that sources with Windows line ends parse the same way.
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// An empty field between two separators is kept, but nothing follows a final separator: "a||b"
// gives three fields and "a|" only one.
std::vector<std::string> Split(const std::string& s, char by) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, by)) out.push_back(Trim(part));
    return out;
}

std::vector<std::string> Words(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// The whole string must be a decimal number: "12a" and the empty string fail, and v then keeps its
// old value.
bool ToInt(const std::string& s, int& v) {
    char* end = nullptr;
    const long x = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end) return false;
    v = static_cast<int>(x);
    return true;
}

// The three numbers are joined by commas without spaces, as in "200,0,30", because ToColours
// separates the two colours at white space.
bool ToColour(const std::string& s, WorldColour& c) {
    int r, g, b;
    if (std::sscanf(s.c_str(), "%d,%d,%d", &r, &g, &b) != 3) return false;
    if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) return false;
    c = {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
    return true;
}

bool ToColours(const std::string& s, WorldColour (&c)[2]) {
    const std::vector<std::string> w = Words(s);
    return w.size() == 2 && ToColour(w[0], c[0]) && ToColour(w[1], c[1]);
}

}  // namespace

// Adds to the world it is given without clearing it. Country, club, style and division lines
// accumulate, while a repeated seed, day, towns or suffixes line replaces the earlier one. On
// failure the lines before the bad one have already been applied.
bool ParseWorld(const std::string& text, WorldDescription& world, std::string& error) {
    // The order must match the Kind enum, because a key's index here is its index in world.ranges.
    static const char* const kRangeKeys[8] = {"club",     "international", "semipro", "school",
                                              "timewarp", "super",         "secret",  "custom"};
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // Returns false so that callers can return its result. After the loop the number is that of
    // the last line, which the closing checks then name.
    auto fail = [&](const char* what) {
        error = "line " + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        line = Trim(line);
        if (line.empty()) continue;
        const std::vector<std::string> fields = Split(line, '|');
        const std::vector<std::string> head = Words(fields[0]);
        const std::string& key = head[0];
        int v = 0;
        unsigned year = 0, month = 0, dayOfMonth = 0;
        // Catches text behind a date: "2001-08-12x" converts four items instead of three, falls
        // through to the plain-number branch and is refused there.
        char tail = 0;
        if (key == "day" && head.size() == 2 &&
            std::sscanf(head[1].c_str(), "%u-%u-%u%c", &year, &month, &dayOfMonth, &tail) == 3) {
            // A calendar date in the game's one calendar (manage/season/Date.h).
            if (year < Date::kFirstYear || year > Date::kLastYear || dayOfMonth < 1 ||
                dayOfMonth > Date::DaysInMonth(year, month))
                return fail("expects a date from 1900-01-01 to 2070-12-31");
            world.day = Date(year, month, dayOfMonth);
        } else if (key == "seed" || key == "day" || key == "club-countries") {
            if (head.size() != 2 || !ToInt(head[1], v) || v < 0) return fail("expects one number");
            if (key == "seed") world.seed = static_cast<uint32_t>(v);
            else if (key == "day") world.day = static_cast<uint16_t>(v);
            else world.clubCountries = v;
        } else if (key == "teams") {
            // Kinds that the line does not name keep their counts.
            for (size_t i = 1; i < head.size(); ++i) {
                const size_t eq = head[i].find('=');
                // Without "=" this takes the whole word, and the test below refuses it.
                const std::string name = head[i].substr(0, eq);
                const int* k = nullptr;
                for (int r = 0; r < 8; ++r)
                    if (name == kRangeKeys[r]) k = &world.ranges[r];
                if (!k || eq == std::string::npos || !ToInt(head[i].substr(eq + 1), v) || v < 0)
                    return fail("expects kind=count");
                world.ranges[k - world.ranges] = v;
            }
        } else if (key == "towns") {
            if (fields.size() != 3) return fail("expects towns | first parts | second parts");
            world.townA = Words(fields[1]);
            world.townB = Words(fields[2]);
        } else if (key == "suffixes") {
            // Each suffix is a whole field rather than a word, so it may contain spaces.
            world.clubSuffixes.assign(fields.begin() + 1, fields.end());
        } else if (key == "style") {
            if (head.size() != 2 || fields.size() != 5) return fail("expects style ID | 4 syllable lists");
            WorldStyle s{head[1], Words(fields[1]), Words(fields[2]), Words(fields[3]), Words(fields[4])};
            if (s.firstA.empty() || s.firstB.empty() || s.lastA.empty() || s.lastB.empty())
                return fail("a style needs four non-empty lists");
            // An id and its four lists of syllables; BuildNames joins every first part with every
            // second part.
            world.styles.push_back(std::move(s));
        } else if (key == "country") {
            // Only the form is checked here. Whether the nationality is in range depends on counts
            // that a later line may still set, so GenerateWorld tests it.
            WorldCountry c;
            if (head.size() != 3 || fields.size() != 4 || !ToInt(head[1], c.nationality) ||
                !ToColours(fields[3], c.colours))
                return fail("expects country NAT STYLE | name | short | colour colour");
            c.style = head[2];
            c.name = fields[1];
            c.shortName = fields[2];
            world.countries.push_back(std::move(c));
        } else if (key == "club") {
            WorldClub c;
            if (head.size() != 5 || fields.size() < 4 || !ToInt(head[1], c.team) || !ToInt(head[2], c.nationality) ||
                !ToInt(head[3], c.quality) || !ToColours(fields[3], c.colours))
                return fail("expects club TEAM NAT QUALITY PATTERN | name | short | colour colour [| options]");
            c.pattern = head[4];
            c.name = fields[1];
            c.shortName = fields[2];
            // The options field may be left out. Of several badge and sponsor words the last one
            // counts, while kitmaker is independent of them.
            if (fields.size() > 4)
                for (const std::string& o : Words(fields[4])) {
                    if (o == "badge") c.uniqueKit = "BADGE";
                    else if (o == "sponsor") c.uniqueKit = "SPONSOR";
                    else if (o == "badge-sponsor") c.uniqueKit = "BADGE_AND_SPONSOR";
                    else if (o == "kitmaker") c.kitMaker = true;
                    else return fail("unknown club option");
                }
            world.clubs.push_back(std::move(c));
        } else if (key == "strategy") {
            int team = 0;
            if (head.size() != 3 || fields.size() != 1 || !ToInt(head[1], team) || !ToInt(head[2], v) || v < 0 ||
                v > 3)
                return fail("expects strategy TEAM N, N 0 to 3");
            // A second line for the same team replaces the first.
            world.strategies[team] = v;
        } else if (key == "division") {
            if (fields.size() != 2) return fail("expects division | name | teams");
            WorldDivision d;
            // Cut from the raw field behind the eight letters of "division", so the name may
            // contain spaces. "division First Tier | 0-3 7" gives "First Tier" with teams 0, 1, 2,
            // 3 and 7.
            d.name = Trim(fields[0].substr(8));
            for (const std::string& w : Words(fields[1])) {
                // A negative id such as "-3" counts as a range with an empty start, which ToInt
                // refuses.
                const size_t dash = w.find('-');
                int a, b;
                if (dash == std::string::npos) {
                    if (!ToInt(w, a)) return fail("a team id is not a number");
                    b = a;
                } else if (!ToInt(w.substr(0, dash), a) || !ToInt(w.substr(dash + 1), b) || b < a) {
                    return fail("a team range is not FIRST-LAST");
                }
                for (int t = a; t <= b; ++t) d.teams.push_back(t);
            }
            world.divisions.push_back(std::move(d));
        } else {
            return fail("unknown line");
        }
    }
    // The generator picks from these lists and takes a remainder by the number of styles, so none
    // of them may be empty.
    if (world.styles.empty()) return fail("no name style");
    if (world.townA.empty() || world.townB.empty() || world.clubSuffixes.empty()) return fail("no towns or suffixes");
    return true;
}

namespace {

// ---- Generation ----

// A small generator of the tool's own, so that the world does not depend on
// the game's random numbers.
class Rng {
public:
    // A xorshift generator would stay at zero for ever if its state were zero; adding 1 gives seed
    // 0 the state 1.
    explicit Rng(uint32_t seed) : m_state(seed * 2654435761u + 1u) {}
    uint32_t Next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // A result from 0 to n - 1. For n of 1 or less nothing is drawn, so the sequence does not
    // advance.
    int Below(int n) { return n <= 1 ? 0 : static_cast<int>(Next() % static_cast<uint32_t>(n)); }
    // Both ends are included: Between(22, 26) can give five different values.
    int Between(int a, int b) { return a + Below(b - a + 1); }
    // The list must not be empty, since index 0 is read even then. Picking from a single entry
    // uses up no draw.
    template <typename T>
    const T& Pick(const std::vector<T>& v) { return v[Below(static_cast<int>(v.size()))]; }

private:
    uint32_t m_state;
};

// Team ids are dealt out in this order, and the values index world.ranges and the header's team
// counts.
enum Kind { kClub, kInternational, kSemiPro, kSchool, kTimeWarp, kSuper, kSecret, kCustom };

// One team while the world is being built. GenerateWorld fills it from a club line, from a country
// or by chance, and encodes it at the end.
struct Team {
    Kind kind = kClub;
    int nationality = 0;
    int quality = 50;
    std::string name, shortName, fileName, pattern = "plain", uniqueKit;
    bool kitMaker = false;
    WorldColour colours[2];
    std::vector<int> squad;  // player ids in slot order
};

// Positions run from 0 for the keeper to 5 for the striker, the row order of the ability table in
// MakeAbilities. The team and quality are working values that do not go into the player record.
struct Player {
    int team = -1;
    int position = 0;
    int nationality = 0;
    int quality = 50;
    bool professional = false;
    int age = 25;
    uint16_t firstName = 0, surname = 0;
    AbilityStats ability;
    LikenessStats likeness;
    uint16_t birthDay = 0;
    uint16_t flags = 0;
};

// Slot positions of a squad: the starting eleven in a 4-4-2 (keeper,
// wide and central defenders, wide and central midfielders, strikers), then
// the substitutes, then the reserves.
constexpr int kSlotPositions[26] = {0, 2, 1, 1, 2, 3, 4, 4, 3, 5, 5,
                                    0, 1, 2, 4, 3, 5, 1, 4, 5, 2, 3, 0, 4, 1, 5};

// The two lists become the name files, so an id is an index into them. The maps tell which ids a
// style may use.
struct Names {
    std::vector<std::string> first, last;
    // Per style: the ids of its names in the tables.
    std::map<std::string, std::vector<uint16_t>> firstOf, lastOf;
};

// Changes only a leading a to z; any other first character stays as it is.
std::string Capitalise(std::string s) {
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 32);
    return s;
}

// Forms every combination of a style's syllables, shuffles them and keeps at most 400 first names
// and 800 last names per style. A name belongs to the first style that produces it, so the tables
// hold no duplicates.
void BuildNames(const WorldDescription& world, Rng& rng, Names& names) {
    std::set<std::string> seenFirst, seenLast;
    for (const WorldStyle& style : world.styles) {
        std::vector<std::string> first, last;
        for (const std::string& a : style.firstA)
            for (const std::string& b : style.firstB) first.push_back(Capitalise(a + b));
        for (const std::string& a : style.lastA)
            for (const std::string& b : style.lastB) last.push_back(Capitalise(a + b));
        // A shuffle from the back, swapping each entry with one at or before it. Without it the
        // limit would cut off the combinations of the later syllables: 30 by 20 parts give 600
        // names, of which 400 stay.
        for (size_t i = first.size(); i > 1; --i) std::swap(first[i - 1], first[rng.Below(static_cast<int>(i))]);
        for (size_t i = last.size(); i > 1; --i) std::swap(last[i - 1], last[rng.Below(static_cast<int>(i))]);
        for (const std::string& n : first)
            if (seenFirst.insert(n).second && names.firstOf[style.id].size() < 400) {
                // The id is the table's size before the name is added, so these two statements
                // must stay in this order.
                names.firstOf[style.id].push_back(static_cast<uint16_t>(names.first.size()));
                names.first.push_back(n);
            }
        for (const std::string& n : last)
            if (seenLast.insert(n).second && names.lastOf[style.id].size() < 800) {
                names.lastOf[style.id].push_back(static_cast<uint16_t>(names.last.size()));
                names.last.push_back(n);
            }
    }
}

// Appends one entry of fixed size with 16 bits per character, padded with zeros. Longer text is
// cut so that one zero always remains: a 16-byte entry holds 7 characters.
void PutText(std::vector<uint8_t>& out, const std::string& text, size_t entryBytes) {
    const size_t at = out.size();
    out.resize(at + entryBytes, 0);
    const size_t chars = std::min(text.size(), entryBytes / 2 - 1);
    // The cast to unsigned keeps bytes above 127 from being sign-extended in the 16-bit unit.
    for (size_t i = 0; i < chars; ++i) platform::WriteU16LE(&out[at + 2 * i], static_cast<uint8_t>(text[i]));
}

// Keeps only letters and digits, in capitals, and at most 24 of them. The team id at the end keeps
// equal or emptied names apart: "North End 2" as team 7 gives "NORTHEND2_007".
std::string FileNameOf(const std::string& name, int team) {
    std::string out;
    for (char c : name)
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out += c;
        else if (c >= 'a' && c <= 'z') out += static_cast<char>(c - 32);
    if (out.size() > 24) out.resize(24);
    char id[16];
    std::snprintf(id, sizeof id, "_%03d", team);
    return out + id;
}

RawColour Raw(uint8_t code, const WorldColour& c) { return {code, c.r, c.g, c.b}; }

// The index is both the shirt pattern's layer id and kit option 0. An unknown word counts as
// plain.
int PatternCode(const std::string& pattern) {
    static const char* const kPatterns[] = {"plain", "stripes", "hoops", "halves", "sash", "sleeves", "pinstripes"};
    for (int i = 0; i < 7; ++i)
        if (pattern == kPatterns[i]) return i;
    return 0;
}

SingleKitData MakeKit(const WorldColour& main, const WorldColour& second, int pattern, Rng& rng) {
    // Five groups of eight layers, stored in the group order shirt, sleeves,
    // trim, shorts, socks; layer id 0 is a group's base, other layers with
    // id 0 are not drawn (the kit templates' layer ids are listed in
    // content/resources/global/kits/).
    SingleKitData kit;
    // Gives all 40 layers a colour and id 0 first; the lines below then replace those that matter.
    // A group starts at each multiple of eight.
    for (int i = 0; i < 40; ++i) kit.colours[i] = Raw(0, (i % 3 == 1) ? second : main);
    kit.colours[0] = Raw(0, main);                                // shirt body
    kit.colours[1] = Raw(static_cast<uint8_t>(pattern), second);  // shirt pattern (plain: none)
    kit.colours[8] = Raw(0, main);                                // sleeves
    kit.colours[9] = Raw(1, second);                              // cuffs
    kit.colours[16] = Raw(0, second);                             // collar
    kit.colours[24] = Raw(0, main);                               // shorts
    kit.colours[25] = Raw(1, second);                             // side stripes
    kit.colours[32] = Raw(0, main);                               // socks
    kit.colours[33] = Raw(1, second);                             // sock tops
    // All 13 options are drawn before the fixed ones are written over them, so each kit takes the
    // same number of draws whatever its pattern or colours.
    for (int i = 0; i < 13; ++i) kit.options[i] = static_cast<uint8_t>(rng.Below(4));
    kit.options[0] = static_cast<uint8_t>(pattern);
    // The name and numbers in the kit's second colour when it stands out
    // from the first, else in white on a dark kit and near-black on a light
    // one.
    auto luma = [](const WorldColour& c) { return (c.r * 299 + c.g * 587 + c.b * 114) / 1000; };
    // With a main colour of 200,0,0 (brightness 59) and a second of 0,0,200 (22) the gap is only
    // 37, so the text turns white because 59 is below 128. A second colour of 250,250,250 would be
    // used itself.
    const int apart = luma(main) - luma(second);
    WorldColour text = luma(main) < 128 ? WorldColour{250, 250, 250} : WorldColour{16, 16, 16};
    if (apart > 90 || apart < -90) text = second;
    // Each of these is the first of three neighbouring options, for red, green and blue.
    for (int at : {ShirtOptions::kNameColour, ShirtOptions::kNumberColour, ShirtOptions::kShortsNumberColour}) {
        kit.options[at] = text.r;
        kit.options[at + 1] = text.g;
        kit.options[at + 2] = text.b;
    }
    return kit;
}

WorldColour Darker(const WorldColour& c) {
    return {static_cast<uint8_t>(c.r / 3), static_cast<uint8_t>(c.g / 3), static_cast<uint8_t>(c.b / 3)};
}

// Ability profile of a position: which abilities it lifts.
void MakeAbilities(Player& p, Rng& rng) {
    // Works in two passes, and the second overwrites the six key abilities of the position, so it
    // has to come last. For an outfield player of quality 50 the general abilities land between 28
    // and 48 and the key ones between 44 and 62.
    AbilityStats& a = p.ability;
    a.position = static_cast<uint8_t>(p.position);
    a.age = static_cast<uint8_t>(p.age);
    static const int kKey[6][6] = {
        {22, 23, 24, 25, 20, 12},  // keeper: shot stopping, agility, handling, crosses
        {11, 17, 12, 13, 1, 20},   // central defender
        {11, 17, 2, 3, 7, 0},      // wide defender
        {2, 3, 5, 7, 4, 16},       // wide midfielder
        {7, 8, 4, 14, 18, 0},      // central midfielder
        {10, 9, 16, 6, 4, 2},      // striker
    };
    for (int i = 0; i < kNumAbilities; ++i) {
        int v = p.quality - 12 + rng.Between(-10, 10);
        // Abilities from 22 up are kept low for outfield players, whatever their quality. This
        // takes a second draw, so keepers and outfield players use up different numbers of draws.
        if (p.position != 0 && i >= 22) v = rng.Between(5, 25);
        if (p.position == 0 && i >= 4 && i <= 10) v -= 15;
        a.abilities[i] = static_cast<uint8_t>(std::clamp(v, 1, 99));
    }
    // Only the six key abilities count towards the rating: a sum of 318 gives 5300. The highest
    // possible value, 9900, fits the 16-bit field.
    int sum = 0;
    for (int k : kKey[p.position]) {
        const int v = std::clamp(p.quality + rng.Between(-6, 12), 1, 99);
        a.abilities[k] = static_cast<uint8_t>(v);
        sum += v;
    }
    // The stored rating: the key abilities' mean, in hundredths. The game
    // recomputes every rating from its weightings on each full load.
    a.rating = static_cast<uint16_t>(sum * 100 / 6);
}

}  // namespace

// The order of the stages matters: squads need the teams' nationalities, players need their
// country's name style, and national sides choose from finished club players. A failure returns
// before the files are touched.
bool GenerateWorld(const WorldDescription& world, WorldFiles& files, std::string& error) {
    Rng rng(world.seed);
    int numTeams = 0;
    for (int r : world.ranges) numTeams += r;
    if (numTeams == 0 || numTeams > 935) {
        error = "the team ranges must add up to 1-935 teams";
        return false;
    }
    // Strategies can only be checked now, as the number of teams was not final while the lines
    // were read.
    for (const auto& [team, strategy] : world.strategies)
        if (team < 0 || team >= numTeams) {
            error = "strategy " + std::to_string(strategy) + " is written for team " + std::to_string(team) +
                    ", outside the world's teams";
            return false;
        }
    const int numClubs = world.ranges[kClub];
    // Countries are looked up both by national side and by club nationality, so the list must be
    // long enough for the larger of the two.
    const int numNations = std::max(world.ranges[kInternational], world.clubCountries);
    if (numNations > 176) {
        error = "more than 176 nationalities";
        return false;
    }

    Names names;
    BuildNames(world, rng, names);
    if (names.first.size() > 0x1FFF) {
        error = "more first names than the name pools can index";
        return false;
    }

    // Countries: the described ones, the rest invented from the town parts.
    std::vector<WorldCountry> countries(numNations);
    std::vector<bool> described(numNations, false);
    for (const WorldCountry& c : world.countries) {
        if (c.nationality < 0 || c.nationality >= numNations) {
            error = "country " + c.name + " has a nationality outside the range";
            return false;
        }
        // If a nationality is described twice, the later line wins.
        countries[c.nationality] = c;
        described[c.nationality] = true;
    }
    static const char* const kLandEndings[] = {"ria", "vania", "mark", "dor", "esia", "onia", "avia", "uria"};
    for (int n = 0; n < numNations; ++n) {
        if (described[n]) continue;
        WorldCountry& c = countries[n];
        c.nationality = n;
        // Invented countries take the styles in turn, by nationality.
        c.style = world.styles[n % world.styles.size()].id;
        c.name = Capitalise(rng.Pick(world.townA) + kLandEndings[rng.Below(8)]);
        c.shortName = c.name.substr(0, 3);
        for (char& ch : c.shortName) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
        c.colours[0] = {static_cast<uint8_t>(rng.Below(256)), static_cast<uint8_t>(rng.Below(256)),
                        static_cast<uint8_t>(rng.Below(256))};
        // The complement of the first colour: 200,30,90 gives 55,225,165.
        c.colours[1] = {static_cast<uint8_t>(255 - c.colours[0].r), static_cast<uint8_t>(255 - c.colours[0].g),
                        static_cast<uint8_t>(255 - c.colours[0].b)};
    }
    // Checked for described and invented countries alike, because players and managers draw their
    // names from the country's style and Pick needs a list with entries.
    for (WorldCountry& c : countries)
        if (!names.firstOf.count(c.style)) {
            error = "country " + c.name + " names an unknown style";
            return false;
        }

    // Teams.
    std::vector<Team> teams(numTeams);
    std::vector<bool> handClub(numTeams, false);
    for (const WorldClub& c : world.clubs) {
        // Clubs come first in the id order, so a club's id must lie below the number of clubs.
        if (c.team < 0 || c.team >= numClubs || c.nationality < 0 || c.nationality >= numNations) {
            error = "club " + c.name + " has a team id or nationality outside the ranges";
            return false;
        }
        Team& t = teams[c.team];
        t.kind = kClub;
        t.nationality = c.nationality;
        t.quality = std::clamp(c.quality, 1, 99);
        t.name = c.name;
        t.shortName = c.shortName;
        t.pattern = c.pattern;
        t.colours[0] = c.colours[0];
        t.colours[1] = c.colours[1];
        t.uniqueKit = c.uniqueKit;
        t.kitMaker = c.kitMaker;
        handClub[c.team] = true;
    }
    static const char* const kPatterns[] = {"plain", "stripes", "hoops", "halves", "sash", "sleeves", "pinstripes"};
    static const char* const kKindNames[8] = {"", "", "Amateurs", "Academy", "Classic", "All-Stars", "Select", "Custom"};
    // Filled with the described clubs' names before any are invented, so that the loop below does
    // not give one of them to another club.
    std::set<std::string> usedNames;
    for (const Team& t : teams)
        if (!t.name.empty()) usedNames.insert(t.name);
    // The first id of the current kind. With 10 clubs and 4 national sides, clubs get 0 to 9,
    // national sides 10 to 13, and the next kind starts at 14.
    int first = 0;
    for (int kind = 0; kind < 8; ++kind) {
        for (int t = first; t < first + world.ranges[kind]; ++t) {
            Team& team = teams[t];
            team.kind = static_cast<Kind>(kind);
            // Described clubs keep what their line says and use up no draws here.
            if (handClub[t]) continue;
            if (kind == kInternational) {
                const WorldCountry& c = countries[t - first];
                team.nationality = c.nationality;
                team.name = c.name;
                team.shortName = c.shortName;
                team.colours[0] = c.colours[0];
                team.colours[1] = c.colours[1];
                // Nations with clubs of their own get a fixed 70; the others draw a lower quality.
                team.quality = c.nationality < world.clubCountries ? 70 : rng.Between(35, 60);
                continue;
            }
            // Clubs go round the club countries in turn: with 3 countries, club 7 gets nationality
            // 1. The other kinds draw theirs.
            team.nationality = kind == kClub ? t % world.clubCountries : rng.Below(world.clubCountries);
            team.quality = kind == kClub ? rng.Between(38, 72) : kind == kSuper ? 88 : kind == kSchool ? 35 : 55;
            std::string town;
            int attempts = 0;
            // Tries again until the name is new. The set's insert both tests and records it, and
            // the last town tried also supplies the short name.
            do {
                town = Capitalise(rng.Pick(world.townA) + rng.Pick(world.townB));
                team.name = kind == kClub ? town + " " + rng.Pick(world.clubSuffixes)
                            : kind == kTimeWarp || kind == kSuper ? std::string(kKindNames[kind]) + " " + town
                                                                  : town + " " + kKindNames[kind];
                // A small description may run out of towns: number the rest.
                if (++attempts > 50) team.name += " " + std::to_string(t);
            } while (!usedNames.insert(team.name).second);
            // Replaces the name only after the loop, numbering custom teams from 1 within their
            // kind.
            if (kind == kCustom) team.name = "Custom Team " + std::to_string(t - first + 1);
            team.shortName = town.substr(0, 3);
            for (char& ch : team.shortName) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
            team.pattern = kPatterns[rng.Below(7)];
            team.colours[0] = {static_cast<uint8_t>(rng.Below(256)), static_cast<uint8_t>(rng.Below(256)),
                               static_cast<uint8_t>(rng.Below(256))};
            team.colours[1] = rng.Below(2) ? WorldColour{255, 255, 255} : Darker(team.colours[0]);
        }
        first += world.ranges[kind];
    }

    // Players: the clubs' squads first (the professionals), then everybody
    // else.
    std::vector<Player> players;
    // Appends a player and returns the index. The quality varies by up to 8 either way around the
    // given one and stays within 5 to 99.
    auto makePlayer = [&](int team, int position, int nationality, int quality, bool professional) {
        Player p;
        p.team = team;
        p.position = position;
        p.nationality = nationality;
        p.quality = std::clamp(quality + rng.Between(-8, 8), 5, 99);
        p.professional = professional;
        p.age = rng.Between(17, 36);
        {
            // Born within the year before the age-th birthday that falls on
            // the world's day, so the age holds on that day in the game's
            // calendar.
            unsigned y, m, d;
            Date(world.day).GetYmd(y, m, d);
            // Someone whose age leads back to a year without 29 February gets the 28th instead,
            // since that date would not exist.
            if (m == 2 && d == 29 && !Date::IsLeapYear(y - static_cast<unsigned>(p.age))) d = 28;
            const Date lastBirthday(y - static_cast<unsigned>(p.age), m, d);
            // With the world's day at 2001-08-15 and age 20, the birthday falls between 1980-08-16
            // and 1981-08-15.
            p.birthDay = static_cast<uint16_t>(lastBirthday - rng.Below(365));
        }
        const std::string& style = countries[nationality].style;
        p.firstName = rng.Pick(names.firstOf[style]);
        p.surname = rng.Pick(names.lastOf[style]);
        // The nationality fits a byte because the number of nations was limited to 176 above.
        p.likeness.bytes[0] = static_cast<uint8_t>(nationality);
        for (int i = 1; i < 7; ++i) p.likeness.bytes[i] = static_cast<uint8_t>(rng.Below(256));
        p.likeness.bytes[5] &= 0x3F;
        p.likeness.bytes[6] &= 0x7F;
        // The shifts keep the four drawn values in separate bits: 1 to 4, 6 and 7, 8, and 9 and
        // 10.
        p.flags = static_cast<uint16_t>(rng.Below(9) << 1 | rng.Below(3) << 6 | rng.Below(2) << 8 | rng.Below(3) << 9);
        MakeAbilities(p, rng);
        players.push_back(p);
        return static_cast<int>(players.size() - 1);
    };
    // Holds indices in order of creation. They become final ids only after the sort below, so they
    // must not go into a team's squad directly.
    std::vector<std::vector<int>> protoSquads(numTeams);
    for (int t = 0; t < numClubs; ++t) {
        // At most 26, the number of entries in kSlotPositions.
        const int size = rng.Between(22, 26);
        for (int s = 0; s < size; ++s)
            protoSquads[t].push_back(makePlayer(t, kSlotPositions[s], teams[t].nationality, teams[t].quality, true));
    }
    // Professionals in position order, then by team and slot.
    std::vector<int> order(players.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return players[a].position < players[b].position; });
    // The reverse of order, from old index to new id. For positions 2, 0, 1 the order is 1, 2, 0,
    // so old player 0 gets id 2, player 1 gets 0 and player 2 gets 1.
    std::vector<int> idOf(players.size());
    for (size_t i = 0; i < order.size(); ++i) idOf[order[i]] = static_cast<int>(i);
    std::vector<Player> sorted(players.size());
    for (size_t i = 0; i < order.size(); ++i) sorted[i] = players[order[i]];
    players.swap(sorted);
    for (int t = 0; t < numClubs; ++t)
        for (int proto : protoSquads[t]) teams[t].squad.push_back(idOf[proto]);
    // Taken before other players are added, so the professionals are exactly the ids below this
    // number. Later players are appended, which leaves these ids valid.
    const int numProfessionals = static_cast<int>(players.size());
    // Since the professionals are sorted by position, six counts are enough to locate each
    // position's run of ids.
    int groupCounts[6] = {};
    for (const Player& p : players) ++groupCounts[p.position];

    // National sides: the best club players of the nation, topped up.
    std::vector<bool> capped(numProfessionals, false);
    for (int t = numClubs; t < numClubs + world.ranges[kInternational]; ++t) {
        const int nat = teams[t].nationality;
        const int size = rng.Between(22, 26);
        for (int s = 0; s < size; ++s) {
            int best = -1;
            // Scans all professionals for each slot. Only a strictly higher rating replaces the
            // choice, so among equals the lowest id wins.
            for (int id = 0; id < numProfessionals; ++id)
                if (!capped[id] && players[id].nationality == nat && players[id].position == kSlotPositions[s] &&
                    (best < 0 || players[id].ability.rating > players[best].ability.rating))
                    best = id;
            if (best >= 0) {
                capped[best] = true;
                teams[t].squad.push_back(best);
            } else {
                // No club player is left for this slot, so one is made for the side alone and is
                // not counted as a professional.
                teams[t].squad.push_back(makePlayer(t, kSlotPositions[s], nat, teams[t].quality, false));
            }
        }
    }
    // The remaining kinds have squads entirely of their own, also outside the professionals.
    for (int t = numClubs + world.ranges[kInternational]; t < numTeams; ++t) {
        const int size = rng.Between(22, 26);
        for (int s = 0; s < size; ++s)
            teams[t].squad.push_back(makePlayer(t, kSlotPositions[s], teams[t].nationality, teams[t].quality, false));
    }
    const int numPlayers = static_cast<int>(players.size());
    // Ratings take two bytes each, hence the halving. The resulting limit of 24310 also keeps
    // player ids within the signed 16-bit fields below.
    if (numPlayers > static_cast<int>(48620 / 2)) {
        error = "more ability sets than the original ratings can hold";
        return false;
    }

    // Records.
    std::vector<uint8_t> teamBytes(numTeams * TeamStats::kSize), playerBytes(numPlayers * PlayerStats::kSize),
        abilityBytes(numPlayers * AbilityStats::kSize), likenessBytes(numPlayers * LikenessStats::kSize),
        kitBytes(numTeams * 4 * SingleKitData::kSize), flagBytes(numTeams * LayerData::kSize),
        headIndex(numPlayers, 0), ratings(numPlayers * 2);
    // Every player has an ability set and a likeness of his own, so one id serves as the index in
    // all these tables.
    for (int id = 0; id < numPlayers; ++id) {
        const Player& p = players[id];
        PlayerStats r;
        r.firstNameId = p.firstName;
        r.surnameId = p.surname;
        r.likenessId = static_cast<uint16_t>(id);
        r.originalIndex = static_cast<int16_t>(id);
        r.playerId = static_cast<int16_t>(id);
        r.abilityId = static_cast<uint16_t>(id);
        r.birthDay = p.birthDay;
        r.flags = p.flags;
        r.Encode(&playerBytes[id * PlayerStats::kSize]);
        p.ability.Encode(&abilityBytes[id * AbilityStats::kSize]);
        p.likeness.Encode(&likenessBytes[id * LikenessStats::kSize]);
        platform::WriteU16LE(&ratings[2 * id], p.ability.rating);
        // Marks professionals rated 86.00 or higher, as ratings are stored in hundredths.
        headIndex[id] = p.professional && p.ability.rating >= 8600 ? 1 : 0;
    }
    std::vector<uint8_t> fullNames, shortNames, firstNames, surnames;
    std::vector<TeamFileNameSource> fileNames;
    for (int t = 0; t < numTeams; ++t) {
        Team& team = teams[t];
        const std::string& style = countries[team.nationality].style;
        TeamStats r;
        r.teamId = static_cast<int16_t>(t);
        r.fullNameId = static_cast<int16_t>(t);
        // Custom teams refer to no short name, yet an entry is still written for them below, so
        // that the later teams' ids match their entries.
        r.shortNameId = team.kind == kCustom ? -1 : static_cast<int16_t>(t);
        r.managerSurnameId = static_cast<int16_t>(rng.Pick(names.lastOf[style]));
        r.managerFirstNameId = static_cast<int16_t>(rng.Pick(names.firstOf[style]));
        for (uint8_t& b : r.managerLooks) b = static_cast<uint8_t>(rng.Below(8));
        r.managerSwitch = static_cast<uint8_t>(rng.Below(2));
        r.countryId = static_cast<uint16_t>(team.nationality);
        // Slots beyond the squad's size hold -1.
        for (int s = 0; s < kNumSquadSlots; ++s) r.squad[s] = s < static_cast<int>(team.squad.size())
                                                                  ? static_cast<int16_t>(team.squad[s]) : -1;
        // Shirt numbers follow the slots, starting at 1.
        for (int s = 0; s < static_cast<int>(team.squad.size()); ++s) r.SetShirtNumber(s, s + 1);
        for (int s = 0; s <= 10; ++s) r.SetFormationFlag(s, s == 0 ? 1 : rng.Below(3));
        // The kit id takes the low 12 bits and the four lines below add a number in the top 4. The
        // highest id, 4 * 934 + 3 = 3739, stays below 4096, so the two cannot mix.
        for (int w = 0; w < 4; ++w) r.kitWords[w] = static_cast<uint16_t>(4 * t + w);
        r.kitWords[0] |= static_cast<uint16_t>(rng.Between(1, 10) << 12);  // captain
        r.kitWords[1] |= static_cast<uint16_t>(9 << 12);                   // penalty taker
        r.kitWords[2] |= static_cast<uint16_t>(7 << 12);
        r.kitWords[3] |= static_cast<uint16_t>(4 << 12);
        // The team id needs the low 10 bits, which the limit of 935 teams guarantees; the draw and
        // the constant lie above it.
        r.word104 = static_cast<uint16_t>(t | (rng.Below(8) << 10) | (4 << 13));
        // A team's stored strategy is one of the four a side starts a match
        // with (0-3); the draw keeps its three bits so that everything drawn
        // after it stays as it was.
        const auto written = world.strategies.find(t);
        const int drawn = rng.Below(8) & 3;
        const int strategy = written != world.strategies.end() ? written->second : drawn;
        // Strategy sits in bits 6 to 8 and the last draw in bits 9 to 15, above the two constants.
        r.word106 = static_cast<uint16_t>(4 | (2 << 3) | (strategy << 6) | (rng.Below(128) << 9));
        r.word108 = static_cast<uint16_t>(10);
        r.Encode(&teamBytes[t * TeamStats::kSize]);

        // Kits in word order: outfield home, outfield away, keeper home,
        // keeper away.
        const int pattern = PatternCode(team.pattern);
        const WorldColour keeperA{30, 160, 60}, keeperB{240, 200, 20};
        // The braces make the four calls run from left to right, which fixes the order of their
        // draws. Only the home kit has the team's pattern; the away kit swaps the colours.
        const SingleKitData kits[4] = {MakeKit(team.colours[0], team.colours[1], pattern, rng),
                                       MakeKit(team.colours[1], team.colours[0], 0, rng),
                                       MakeKit(keeperA, Darker(keeperA), 0, rng),
                                       MakeKit(keeperB, Darker(keeperB), 0, rng)};
        // The same 4 * t + k as in the team's kit words, so each word finds its kit.
        for (int k = 0; k < 4; ++k) kits[k].Encode(&kitBytes[(4 * t + k) * SingleKitData::kSize]);
        LayerData flag;
        for (int i = 0; i < 8; ++i) flag.colours[i] = Raw(static_cast<uint8_t>(i), team.colours[i % 2]);
        flag.Encode(&flagBytes[t * LayerData::kSize]);

        // Called once per team in id order, which makes the entry's position equal to the name ids
        // set above.
        PutText(fullNames, team.name, 64);
        PutText(shortNames, team.shortName, 16);
        team.fileName = FileNameOf(team.name, t);
        fileNames.push_back({team.fileName, team.uniqueKit, team.kitMaker});
    }
    // Written in table order, so that an entry's position is the name id the players and managers
    // carry.
    for (const std::string& n : names.first) PutText(firstNames, n, 32);
    for (const std::string& n : names.last) PutText(surnames, n, 40);

    StatsHeader h;
    h.values[StatsHeader::NUM_TEAMS] = numTeams;
    // Relies on the header listing the eight team counts in the order of Kind, just as the six
    // position counts below follow the position codes.
    for (int k = 0; k < 8; ++k) h.values[StatsHeader::NUM_CLUB_TEAMS + k] = world.ranges[k];
    h.values[StatsHeader::NUM_PLAYERS] = numPlayers;
    h.values[StatsHeader::NUM_PROFESSIONAL_PLAYERS] = numProfessionals;
    for (int g = 0; g < 6; ++g) h.values[StatsHeader::NUM_PROFESSIONAL_KEEPERS + g] = groupCounts[g];
    h.values[StatsHeader::NUM_ABILITY_STATS_SETS] = numPlayers;
    h.values[StatsHeader::NUM_LIKENESS_STATS_SETS] = numPlayers;
    h.values[StatsHeader::NUM_KIT_STATS_SETS] = numTeams * 4;
    h.values[StatsHeader::NUM_FLAG_STATS_SETS] = numTeams;
    h.values[StatsHeader::NUM_TEAM_NAMES] = numTeams;
    h.values[StatsHeader::NUM_SHORT_TEAM_NAMES] = numTeams;
    h.values[StatsHeader::NUM_SURNAMES] = static_cast<int>(names.last.size());
    h.values[StatsHeader::NUM_FIRST_NAMES] = static_cast<int>(names.first.size());
    // These sizes must equal those passed to PutText above, or names would be looked up at the
    // wrong offsets.
    h.values[StatsHeader::TEAM_NAME_ENTRY_SIZE] = 64;
    h.values[StatsHeader::SHORT_TEAM_NAME_ENTRY_SIZE] = 16;
    h.values[StatsHeader::SURNAME_ENTRY_SIZE] = 40;
    h.values[StatsHeader::FIRST_NAME_ENTRY_SIZE] = 32;
    // The last step that can fail, placed before the files are cleared so that the caller keeps
    // the old ones.
    if (const char* wrong = h.Check()) {
        error = std::string("the world's counts cannot be held: ") + wrong;
        return false;
    }

    auto text = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    files.clear();
    files["stats/stats.cml"] = WriteStatsHeader(h);
    files["stats/filenames.cml"] = WriteTeamFileNames(fileNames);
    // The buffers are moved from here on, so they must not be read again after this point.
    files["stats/teams_eng.dat"] = std::move(teamBytes);
    files["stats/players_eng.dat"] = std::move(playerBytes);
    files["stats/likenesses_eng.dat"] = std::move(likenessBytes);
    files["stats/abilities.dat"] = std::move(abilityBytes);
    files["stats/kits.dat"] = std::move(kitBytes);
    files["stats/flags.dat"] = std::move(flagBytes);
    files["stats/team_names_full_eng.dat"] = std::move(fullNames);
    files["stats/team_names_short_eng.dat"] = std::move(shortNames);
    files["stats/first_names_ascii.dat"] = std::move(firstNames);
    files["stats/surnames_ascii.dat"] = std::move(surnames);
    files["stats/headindex.dat"] = std::move(headIndex);
    files["stats/OriginalPlayerRatings.dat"] = std::move(ratings);
    // One line per division with its ranges written out: teams given as 0-2 become "NAME | 0 1 2".
    std::string divisions;
    for (const WorldDivision& d : world.divisions) {
        divisions += d.name + " |";
        for (int t : d.teams) divisions += " " + std::to_string(t);
        divisions += "\n";
    }
    files["stats/divisions.txt"] = text(divisions);
    return true;
}
