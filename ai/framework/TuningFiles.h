#pragma once
// The AI's tuning values live in fifteen documents under "Ai/". Classes do
// not read them themselves: each registers a named section and a reader
// before main, and at every match start the loader opens the documents,
// hands each section to its reader, and closes them again. A section may sit
// in any of the documents; the first document, in search order, that has it
// wins.
#include <cstdint>

class XmlNode;

namespace Ai {

// Called with the section element, or null when no document has the section,
// and the section's name. The documents are gone when it returns: a reader
// copies what it needs. Readers run at every match start and must tolerate
// running again.
using TuningReader = void (*)(XmlNode* section, const char* name);
// The same, also told the document the section came from (null when none
// has it, or when the roots came without names), so that a stop names it.
using TuningFileReader = void (*)(XmlNode* section, const char* name, const char* file);
// A file name for a message: "an AI tuning document" for null.
inline const char* TuningFileName(const char* file) { return file ? file : "an AI tuning document"; }

// Registered sections; registering more stops the program. The game
// registers 24.
constexpr int32_t kMaxTuningSections = 64;

constexpr int32_t kTuningFileCount = 15;
// The documents in search order, then a null entry.
extern const char* const kTuningFiles[kTuningFileCount + 1];

// Appends a section; readers run in the order of registration.
void RegisterTuningReader(const char* name, TuningReader reader);
void RegisterTuningReader(const char* name, TuningFileReader reader);

int32_t GetTuningSectionCount();
const char* GetTuningSectionName(int32_t index);

// The first child element, in search order, of the roots that matches the
// section name (as a name pattern: case matters), or null. Only children of a
// root count.
XmlNode* FindTuningSection(XmlNode* const* roots, int32_t rootCount, const char* name);

// Runs every registered reader, in registration order, on its section found
// in the roots. A section that no document has is reported and its reader
// gets null. `files`, when given, names each root's document.
void ReadTuningSections(XmlNode* const* roots, int32_t rootCount, const char* const* files = nullptr);

// Opens the fifteen documents, runs the readers and closes the documents.
// Called once per match start, after the class ancestry is built.
void LoadTuningFiles();

}  // namespace Ai
