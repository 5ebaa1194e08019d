#include "data/StatsFiles.h"

#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>

bool DirectoryFileSource::Read(const char* path, std::vector<uint8_t>& out) {
    std::string relative(path);
    for (char& c : relative)
        if (c == '\\') c = '/';
    if (relative.empty() || relative[0] == '/') return false;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        if (relative.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    std::FILE* file = std::fopen((m_root + "/" + relative).c_str(), "rb");
    if (!file) return false;
    out.clear();
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) out.insert(out.end(), chunk, chunk + got);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

static const char* const kKeyNames[StatsHeader::kNumKeys] = {
    "NUM_TEAMS",
    "NUM_CLUB_TEAMS",
    "NUM_INTERNATIONAL_TEAMS",
    "NUM_SEMIPRO_TEAMS",
    "NUM_SCHOOL_TEAMS",
    "NUM_TIMEWARP_TEAMS",
    "NUM_SUPER_TEAMS",
    "NUM_SECRET_TEAMS",
    "NUM_CUSTOM_TEAMS",
    "NUM_PLAYERS",
    "NUM_PROFESSIONAL_PLAYERS",
    "NUM_PROFESSIONAL_KEEPERS",
    "NUM_PROFESSIONAL_CENTRAL_DEFENDERS",
    "NUM_PROFESSIONAL_WIDE_DEFENDERS",
    "NUM_PROFESSIONAL_WIDE_MIDFIELDERS",
    "NUM_PROFESSIONAL_CENTRAL_MIDFIELDERS",
    "NUM_PROFESSIONAL_STRIKERS",
    "NUM_ABILITY_STATS_SETS",
    "NUM_LIKENESS_STATS_SETS",
    "NUM_KIT_STATS_SETS",
    "NUM_FLAG_STATS_SETS",
    "NUM_TEAM_NAMES",
    "NUM_SHORT_TEAM_NAMES",
    "NUM_SURNAMES",
    "NUM_FIRST_NAMES",
    "TEAM_NAME_ENTRY_SIZE",
    "SHORT_TEAM_NAME_ENTRY_SIZE",
    "SURNAME_ENTRY_SIZE",
    "FIRST_NAME_ENTRY_SIZE",
};

const char* StatsHeader::KeyName(int key) { return key >= 0 && key < kNumKeys ? kKeyNames[key] : ""; }

const char* StatsHeader::Check() const {
    for (int k = 0; k < kNumKeys; ++k)
        if (values[k] < 0 || values[k] > 0x7FFF) return "a count outside 0-32767";
    if (values[NUM_TEAMS] > 935) return "more than 935 teams";
    int teams = 0;
    for (int k = NUM_CLUB_TEAMS; k <= NUM_CUSTOM_TEAMS; ++k) teams += values[k];
    if (teams > values[NUM_TEAMS]) return "team kinds adding up to more than NUM_TEAMS";
    int pros = 0;
    for (int k = NUM_PROFESSIONAL_KEEPERS; k <= NUM_PROFESSIONAL_STRIKERS; ++k) pros += values[k];
    if (pros != values[NUM_PROFESSIONAL_PLAYERS] || pros > values[NUM_PLAYERS])
        return "professional player groups that do not add up";
    for (int k = TEAM_NAME_ENTRY_SIZE; k <= FIRST_NAME_ENTRY_SIZE; ++k)
        if (values[k] < 2 || values[k] > 256 || (values[k] & 1)) return "a name entry size that is not an even 2-256";
    if (values[NUM_KIT_STATS_SETS] > 4096) return "more kits than a kit word can name";
    if (values[NUM_FLAG_STATS_SETS] > 1024) return "more flags than a flag id can name";
    return nullptr;
}

static bool ParseInteger(const char* text, int32_t& value) {
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') ++text;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text) return false;
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
    if (*end != 0 || v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool ParseStatsHeader(const uint8_t* bytes, size_t size, StatsHeader& header, std::string& error) {
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes, size)) {
        error = "not an XML document";
        return false;
    }
    const pugi::xml_node root = doc.document_element();
    for (int k = 0; k < StatsHeader::kNumKeys; ++k) {
        const pugi::xml_node node = root.child(kKeyNames[k]);
        if (!node) {
            error = std::string("no ") + kKeyNames[k];
            return false;
        }
        if (!ParseInteger(node.child_value(), header.values[k])) {
            error = std::string(kKeyNames[k]) + " is not an integer";
            return false;
        }
    }
    if (const char* wrong = header.Check()) {
        error = wrong;
        return false;
    }
    return true;
}

bool ParseTeamFileNames(const uint8_t* bytes, size_t size, std::vector<TeamFileNameSource>& teams,
                        std::string& error) {
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes, size)) {
        error = "not an XML document";
        return false;
    }
    teams.clear();
    for (const pugi::xml_node team : doc.document_element().children("TEAM")) {
        TeamFileNameSource source;
        source.fileName = team.child_value("FILENAME");
        if (const pugi::xml_node unique = team.child("UNIQUE_KIT")) source.uniqueKit = unique.child_value();
        source.kitMaker = static_cast<bool>(team.child("KITMAKER"));
        teams.push_back(std::move(source));
    }
    return true;
}

std::string WriteStatsHeader(const StatsHeader& header) {
    std::string out = "<?xml version=\"1.0\"?>\n<STATS>\n";
    char line[128];
    for (int k = 0; k < StatsHeader::kNumKeys; ++k) {
        std::snprintf(line, sizeof line, "  <%s>%d</%s>\n", kKeyNames[k], header.values[k], kKeyNames[k]);
        out += line;
    }
    return out + "</STATS>\n";
}

std::string WriteTeamFileNames(const std::vector<TeamFileNameSource>& teams) {
    std::string out = "<?xml version=\"1.0\"?>\n<TEAMS>\n";
    for (const TeamFileNameSource& t : teams) {
        out += "  <TEAM><FILENAME>" + t.fileName + "</FILENAME>";
        if (!t.uniqueKit.empty()) out += "<UNIQUE_KIT>" + t.uniqueKit + "</UNIQUE_KIT>";
        if (t.kitMaker) out += "<KITMAKER>1</KITMAKER>";
        out += "</TEAM>\n";
    }
    return out + "</TEAMS>\n";
}
