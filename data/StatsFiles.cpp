/*
 * Reads whole files for the stats database from the game's file layer, a host folder or memory,
 * and turns two compiled XML documents into plain structs and back. A document's bytes are copied
 * into a block that a StatsDocument owns and are parsed there, so its nodes last only as long as
 * that object. The parse functions therefore copy what they need into the caller's structs before
 * returning. The writers build their trees from the same element names the parsers look up.
 */
#include "data/StatsFiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <strings.h>

#include "core/CrashScreen.h"
#include "core/FileSystem.h"
#include "core/MemPool.h"
#include "core/Xml.h"
#include "core/XmlWriter.h"

// The path under root whose parts match those of `relative` without regard to
// case; empty when there is none.
static std::string FindIgnoringCase(const std::string& root, const std::string& relative) {
    namespace fs = std::filesystem;
    // The walk goes down one path part at a time, replacing `at` with the entry as the host spells
    // it. For "Stats/stats.cml" it may enter "stats" and then find "STATS.CML" there. When two
    // entries differ only in case, the first one the directory iterator gives is taken.
    fs::path at(root);
    size_t start = 0;
    while (start < relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const std::string part = relative.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        // The error_code overloads keep a missing or unreadable folder from throwing; the loop
        // just ends and the part counts as unmatched.
        std::error_code ec;
        bool matched = false;
        for (fs::directory_iterator it(at, ec), last; !ec && it != last; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.size() == part.size() && strncasecmp(name.c_str(), part.c_str(), name.size()) == 0) {
                at = it->path();
                matched = true;
                break;
            }
        }
        if (!matched) return {};
    }
    return at.string();
}

bool MemoryFileSource::Read(const char* path, std::vector<uint8_t>& out) {
    std::string p(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    // The map orders its keys with regard to case, so a lookup by key could miss a match; each
    // entry is compared in turn instead.
    for (const auto& [name, bytes] : files) {
        if (strcasecmp(name.c_str(), p.c_str()) == 0) {
            out = bytes;
            return true;
        }
    }
    return false;
}

bool DirectoryFileSource::Read(const char* path, std::vector<uint8_t>& out) {
    std::string relative(path);
    for (char& c : relative)
        if (c == '\\') c = '/';
    if (relative.empty() || relative[0] == '/') return false;
    size_t start = 0;
    // Only a part that is exactly ".." is refused, so "a/../b" fails while "a..b" passes. When the
    // last part ends at the string's end, `start` becomes size + 1 and the loop stops.
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        if (relative.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    std::FILE* file = std::fopen((m_root + "/" + relative).c_str(), "rb");
    // The disc's names match without regard to case; a host folder's do not.
    if (!file) {
        const std::string found = FindIgnoringCase(m_root, relative);
        if (!found.empty()) file = std::fopen(found.c_str(), "rb");
    }
    if (!file) return false;
    // `out` is cleared only once the file is open, so a file that cannot be opened leaves the
    // caller's bytes alone. A read error part way returns false with the bytes read so far still
    // in `out`.
    out.clear();
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) out.insert(out.end(), chunk, chunk + got);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

bool FileLayerSource::Read(const char* path, std::vector<uint8_t>& out) {
    if (!FileSystem::FileExists(path)) return false;
    int size = 0;
    // The loaded block belongs to this function: its bytes are copied to `out` and it is freed at
    // once. A size of zero or less gives an empty file and still returns true.
    void* bytes = LoadFile_func(nullptr, path, &size);
    const uint8_t* begin = static_cast<const uint8_t*>(bytes);
    out.assign(begin, begin + (size > 0 ? size : 0));
    Free(bytes);
    return true;
}

// Indexed by StatsHeader::Key, so the order must follow the enum exactly. Both the parser and the
// writer take their element names from here.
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

// The range test comes first, so the sums below add only small non-negative numbers and cannot
// overflow.
const char* StatsHeader::Check() const {
    for (int k = 0; k < kNumKeys; ++k)
        if (values[k] < 0 || values[k] > 0x7FFF) return "a count outside 0-32767";
    if (values[NUM_TEAMS] > 935) return "more than 935 teams";
    int teams = 0;
    for (int k = NUM_CLUB_TEAMS; k <= NUM_CUSTOM_TEAMS; ++k) teams += values[k];
    // The kinds may add up to less than NUM_TEAMS but not more: with 10 teams, kinds totalling 9
    // pass and 11 fail.
    if (teams > values[NUM_TEAMS]) return "team kinds adding up to more than NUM_TEAMS";
    int pros = 0;
    for (int k = NUM_PROFESSIONAL_KEEPERS; k <= NUM_PROFESSIONAL_STRIKERS; ++k) pros += values[k];
    // This sum must be exact, because StatsDatabase::Search cuts the professional players into
    // position groups by these counts.
    if (pros != values[NUM_PROFESSIONAL_PLAYERS] || pros > values[NUM_PLAYERS])
        return "professional player groups that do not add up";
    for (int k = TEAM_NAME_ENTRY_SIZE; k <= FIRST_NAME_ENTRY_SIZE; ++k)
        if (values[k] < 2 || values[k] > 256 || (values[k] & 1)) return "a name entry size that is not an even 2-256";
    if (values[NUM_KIT_STATS_SETS] > 4096) return "more kits than a kit word can name";
    if (values[NUM_FLAG_STATS_SETS] > 1024) return "more flags than a flag id can name";
    return nullptr;
}

// Accepts one decimal integer with blanks around it: " 12 " gives 12, while "12x" and an empty
// text fail. `value` is written only on success.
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

StatsDocument::StatsDocument(StatsFileSource& files, const char* path) {
    XmlCompiledName(path, m_name, sizeof m_name);
    std::vector<uint8_t> bytes;
    if (!files.Read(m_name, bytes)) FatalErrorf("%s: cannot be read", m_name);
    Attach(bytes.data(), bytes.size());
}

StatsDocument::StatsDocument(const uint8_t* bytes, size_t size, const char* name) {
    std::snprintf(m_name, sizeof m_name, "%s", name);
    Attach(bytes, size);
}

void StatsDocument::Attach(const uint8_t* bytes, size_t size) {
    // At least one byte is requested, so an empty document still has a block of its own.
    m_block = static_cast<uint8_t*>(Malloc(static_cast<unsigned>(size ? size : 1)));
    if (size) std::memcpy(m_block, bytes, size);
    m_file = new XmlFile;
    m_file->Attach(m_block, static_cast<uint32_t>(size), m_name);
}

StatsDocument::~StatsDocument() {
    // The file was attached to m_block, so it is unloaded and deleted before the block is freed.
    m_file->Unload();
    delete m_file;
    Free(m_block);
}

XmlNode* StatsDocument::Root() const { return m_file->RootNode(); }

bool ParseStatsHeader(const uint8_t* bytes, size_t size, const char* name, StatsHeader& header, std::string& error) {
    StatsDocument doc(bytes, size, name);
    // Stops at the first missing or malformed element, by which time `header` already holds the
    // values before it; callers should use it only when true is returned. A document without a
    // root is reported as lacking the first key.
    for (int k = 0; k < StatsHeader::kNumKeys; ++k) {
        const XmlNode* node = doc.Root() ? doc.Root()->SelectSingleNode(kKeyNames[k]) : nullptr;
        if (!node) {
            error = std::string("no ") + kKeyNames[k];
            return false;
        }
        if (!ParseInteger(node->NodeValue(), header.values[k])) {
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

bool ParseTeamFileNames(const uint8_t* bytes, size_t size, const char* name, std::vector<TeamFileNameSource>& teams,
                        std::string& error) {
    StatsDocument doc(bytes, size, name);
    if (!doc.Root()) {
        error = "no root element";
        return false;
    }
    teams.clear();
    XmlNodeList list;
    doc.Root()->SelectNodes("TEAM", list);
    while (const XmlNode* team = list.NextNode()) {
        TeamFileNameSource source;
        // A TEAM without a FILENAME still adds an entry, with an empty name, so the entries keep
        // the position of their elements. KITMAKER counts by its presence alone, whatever it
        // contains.
        if (const XmlNode* file = team->SelectSingleNode("FILENAME")) source.fileName = file->NodeValue();
        if (const XmlNode* unique = team->SelectSingleNode("UNIQUE_KIT")) source.uniqueKit = unique->NodeValue();
        source.kitMaker = team->SelectSingleNode("KITMAKER") != nullptr;
        teams.push_back(std::move(source));
    }
    return true;
}

static std::vector<uint8_t> Compile(const XmlWriterNode& root) {
    std::vector<uint8_t> out;
    std::string error;
    // A tree that cannot be written stops the program, so the writers have no failure result to
    // check.
    if (!XmlWriteDocument(root, out, error)) FatalErrorf("stats document: %s", error.c_str());
    return out;
}

std::vector<uint8_t> WriteStatsHeader(const StatsHeader& header) {
    XmlWriterNode root = XmlWriterNode::Element("STATS");
    for (int k = 0; k < StatsHeader::kNumKeys; ++k)
        root.Child(XmlWriterNode::Text(kKeyNames[k], std::to_string(header.values[k])));
    return Compile(root);
}

std::vector<uint8_t> WriteTeamFileNames(const std::vector<TeamFileNameSource>& teams) {
    XmlWriterNode root = XmlWriterNode::Element("TEAMS");
    for (const TeamFileNameSource& t : teams) {
        XmlWriterNode team = XmlWriterNode::Element("TEAM");
        team.Child(XmlWriterNode::Text("FILENAME", t.fileName));
        // An empty uniqueKit and a false kitMaker are written as no element at all, which
        // ParseTeamFileNames reads back as the same values.
        if (!t.uniqueKit.empty()) team.Child(XmlWriterNode::Text("UNIQUE_KIT", t.uniqueKit));
        if (t.kitMaker) team.Child(XmlWriterNode::Element("KITMAKER"));
        root.Child(std::move(team));
    }
    return Compile(root);
}
