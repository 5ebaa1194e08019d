#pragma once
// Where the stats database reads its files, and the two XML documents it
// reads besides its record tables.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Whole-file reads. The database reads every file through one of these.
class StatsFileSource {
public:
    virtual ~StatsFileSource() = default;
    // False when the file cannot be read.
    virtual bool Read(const char* path, std::vector<uint8_t>& out) = 0;
};

// The game's source: the file layer (LoadFile_func), so the pack once the
// devices are up.
class FileLayerSource : public StatsFileSource {
public:
    bool Read(const char* path, std::vector<uint8_t>& out) override;
};

// Files under a host directory. Either slash separates; a path that is
// absolute or has a ".." part is not read.
class DirectoryFileSource : public StatsFileSource {
public:
    explicit DirectoryFileSource(std::string root) : m_root(std::move(root)) {}
    bool Read(const char* path, std::vector<uint8_t>& out) override;
    const std::string& Root() const { return m_root; }

private:
    std::string m_root;
};

// Files held in memory by name (the tools' and tests' generated worlds); names
// use either separator and match without regard to case, as on the disc.
class MemoryFileSource : public StatsFileSource {
public:
    std::map<std::string, std::vector<uint8_t>> files;
    bool Read(const char* path, std::vector<uint8_t>& out) override;
};

// The counts of "stats\\stats.xml", in the order of its elements.
struct StatsHeader {
    enum Key {
        NUM_TEAMS,
        NUM_CLUB_TEAMS,
        NUM_INTERNATIONAL_TEAMS,
        NUM_SEMIPRO_TEAMS,
        NUM_SCHOOL_TEAMS,
        NUM_TIMEWARP_TEAMS,
        NUM_SUPER_TEAMS,
        NUM_SECRET_TEAMS,
        NUM_CUSTOM_TEAMS,
        NUM_PLAYERS,
        NUM_PROFESSIONAL_PLAYERS,
        NUM_PROFESSIONAL_KEEPERS,
        NUM_PROFESSIONAL_CENTRAL_DEFENDERS,
        NUM_PROFESSIONAL_WIDE_DEFENDERS,
        NUM_PROFESSIONAL_WIDE_MIDFIELDERS,
        NUM_PROFESSIONAL_CENTRAL_MIDFIELDERS,
        NUM_PROFESSIONAL_STRIKERS,
        NUM_ABILITY_STATS_SETS,
        NUM_LIKENESS_STATS_SETS,
        NUM_KIT_STATS_SETS,
        NUM_FLAG_STATS_SETS,
        NUM_TEAM_NAMES,
        NUM_SHORT_TEAM_NAMES,
        NUM_SURNAMES,
        NUM_FIRST_NAMES,
        TEAM_NAME_ENTRY_SIZE,
        SHORT_TEAM_NAME_ENTRY_SIZE,
        SURNAME_ENTRY_SIZE,
        FIRST_NAME_ENTRY_SIZE,
        kNumKeys
    };
    static const char* KeyName(int key);

    int32_t values[kNumKeys] = {};
    int32_t operator[](Key k) const { return values[k]; }

    // Null when every value can be held (counts 0-32767, the team kinds
    // adding up to NUM_TEAMS at most 935, the professional groups adding up
    // to NUM_PROFESSIONAL_PLAYERS within NUM_PLAYERS, name entries of an even
    // 2-256 bytes); else what is wrong.
    const char* Check() const;
};

// One TEAM element of "stats/filenames.xml".
struct TeamFileNameSource {
    std::string fileName;
    std::string uniqueKit;  // empty: no UNIQUE_KIT element
    bool kitMaker = false;
};

class XmlNode;
class XmlFile;

// A compiled document read whole through a file source and parsed in a
// main-heap copy of its bytes. The path is the document's ".xml" name; the
// ".cml" twin is read. A file that cannot be read stops the program naming
// it, as does one that is not compiled XML.
class StatsDocument {
public:
    StatsDocument(StatsFileSource& files, const char* path);
    StatsDocument(const uint8_t* bytes, size_t size, const char* name);
    ~StatsDocument();
    StatsDocument(const StatsDocument&) = delete;
    StatsDocument& operator=(const StatsDocument&) = delete;
    XmlNode* Root() const;
    const char* Name() const { return m_name; }

private:
    void Attach(const uint8_t* bytes, size_t size);
    char m_name[96] = {};
    uint8_t* m_block = nullptr;
    XmlFile* m_file = nullptr;
};

// Readers of the two compiled documents (".cml") from their bytes, which are
// copied into the main heap to be parsed there. False (with the reason in
// `error`) when the document does not hold what it should; a document that
// is not compiled XML at all stops the program naming the file.
bool ParseStatsHeader(const uint8_t* bytes, size_t size, const char* name, StatsHeader& header, std::string& error);
bool ParseTeamFileNames(const uint8_t* bytes, size_t size, const char* name, std::vector<TeamFileNameSource>& teams,
                        std::string& error);

// The writers the world generator uses: compiled documents.
std::vector<uint8_t> WriteStatsHeader(const StatsHeader& header);
std::vector<uint8_t> WriteTeamFileNames(const std::vector<TeamFileNameSource>& teams);
