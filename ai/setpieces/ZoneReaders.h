#pragma once
// The set-piece zone documents: "Ai/cornerzones.xml" for corners,
// "Ai/FreeKickZipZones.xml" for free kicks and "Ai/GoalKickZipZones.xml"
// for goal kicks, each handed to its reader once when the in-game program
// is built. Stand-in until the set pieces' zone selection lands: a reader
// accepts its document and counts the zone elements under its root.
#include <cstdint>

class XmlNode;

namespace Ai {

class ZoneReaders {
public:
    enum Kind : int32_t { kCorners = 0, kFreeKicks = 1, kGoalKicks = 2, kKinds = 3 };

    // A null root (no document) reads as no zones.
    static void Read(int32_t kind, XmlNode* root);
    // How many times the kind's document was read, and its zones.
    static int32_t GetReadCount(int32_t kind);
    static int32_t GetZoneCount(int32_t kind);
};

}  // namespace Ai
