/*
 * Collects named sections with their reader functions in a fixed table, then feeds them from the
 * tuning documents. Registration only appends to gSections; LoadTuningFiles later opens the
 * documents and passes their roots to ReadTuningSections, which looks up each entry and calls its
 * reader. The table is kept after a load, so the same readers serve the next one.
 */
#include "ai/framework/TuningFiles.h"

#include "core/CrashScreen.h"
#include "core/Xml.h"
#include "platform/Print.h"

namespace Ai {

const char* const kTuningFiles[kTuningFileCount + 1] = {
    "Ai/AiAbilityStats.xml",
    "Ai/BallUserAssessment.xml",
    "Ai/BallUserTactics.xml",
    "Ai/Tackling/TackleAssessment.xml",
    "Ai/Tackling/TackleAnger.xml",
    "Ai/Tackling/TackleBrain.xml",
    "Ai/Tackling/TackleGeneration.xml",
    "Ai/Defending.xml",
    "Ai/Attacking.xml",
    "Ai/Formation.xml",
    "Ai/cornerzones.xml",
    "Ai/FreeKickZipZones.xml",
    "Ai/GoalKickZipZones.xml",
    "Ai/ThrowInPassAssessment.xml",
    "Ai/RefAssessment.xml",
    nullptr,
};

namespace {
struct TuningSection {
    const char* name;
    TuningReader reader;
    TuningFileReader fileReader;
};

// Constant-initialised, so registrations from any translation unit's static
// initialiser find it ready whatever order those run in.
struct TuningSectionTable {
    TuningSection sections[kMaxTuningSections];
    int32_t count;
};
constinit TuningSectionTable gSections{};
}  // namespace

void RegisterTuningReader(const char* name, TuningReader reader) {
    if (gSections.count >= kMaxTuningSections)
        FatalErrorf("Too many AI tuning sections: \"%s\" would be number %d of %d", name, gSections.count + 1,
                    kMaxTuningSections);
    // Only the name's pointer is stored, so the string must outlive the table.
    gSections.sections[gSections.count++] = {name, reader, nullptr};
}

void RegisterTuningReader(const char* name, TuningFileReader reader) {
    // The typed null selects the other overload, which checks the limit and appends; the file
    // reader then goes into that newest entry.
    RegisterTuningReader(name, TuningReader(nullptr));
    gSections.sections[gSections.count - 1].fileReader = reader;
}

int32_t GetTuningSectionCount() { return gSections.count; }

const char* GetTuningSectionName(int32_t index) { return gSections.sections[index].name; }

namespace {
XmlNode* FindTuningSection(XmlNode* const* roots, int32_t rootCount, const char* name, int32_t& root) {
    // root doubles as the result: it stops at the matching document, or equals rootCount when none
    // matches. Null roots are skipped.
    for (root = 0; root < rootCount; ++root) {
        if (!roots[root]) continue;
        if (XmlNode* section = roots[root]->SelectSingleNode(name)) return section;
    }
    return nullptr;
}
}  // namespace

XmlNode* FindTuningSection(XmlNode* const* roots, int32_t rootCount, const char* name) {
    int32_t root = 0;
    return FindTuningSection(roots, rootCount, name, root);
}

void ReadTuningSections(XmlNode* const* roots, int32_t rootCount, const char* const* files) {
    for (int32_t i = 0; i < gSections.count; ++i) {
        const TuningSection& entry = gSections.sections[i];
        int32_t root = 0;
        XmlNode* section = FindTuningSection(roots, rootCount, entry.name, root);
        if (!section) platform::Printf("AI tuning: no document has the section \"%s\"\n", entry.name);
        // One reader runs per entry, also for a missing section. files is indexed only when a
        // section was found, since root is otherwise past the end.
        if (entry.fileReader)
            entry.fileReader(section, entry.name, section && files ? files[root] : nullptr);
        else
            entry.reader(section, entry.name);
    }
}

void LoadTuningFiles() {
    XmlFile* documents[kTuningFileCount];
    XmlNode* roots[kTuningFileCount];
    for (int32_t i = 0; i < kTuningFileCount; ++i) {
        documents[i] = new XmlFile(kTuningFiles[i]);
        roots[i] = documents[i]->RootNode();
    }
    // Must come before the deletes, because the sections handed to the readers belong to the open
    // documents.
    ReadTuningSections(roots, kTuningFileCount, kTuningFiles);
    // The readers copied what they need: nothing points into the documents.
    for (XmlFile* document : documents) delete document;
}

}  // namespace Ai
