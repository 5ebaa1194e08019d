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

// Registered sections; registering more stops the program. The game
// registers 23.
constexpr int32_t kMaxTuningSections = 64;

constexpr int32_t kTuningFileCount = 15;
// The documents in search order, then a null entry.
extern const char* const kTuningFiles[kTuningFileCount + 1];

// Appends a section; readers run in the order of registration.
void RegisterTuningReader(const char* name, TuningReader reader);

int32_t GetTuningSectionCount();
const char* GetTuningSectionName(int32_t index);

}  // namespace Ai
