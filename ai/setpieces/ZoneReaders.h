#pragma once
// The set-piece takers' zone documents: "Ai/cornerzones.xml" for corners,
// "Ai/FreeKickZipZones.xml" for free kicks and "Ai/GoalKickZipZones.xml"
// for goal kicks, each handed to its reader once when the in-game program
// is built. A zone table is the element named after the taker role with a
// "NUM_ZONES" count and the elements "Zone1".."ZoneN", each a box of the
// pitch given by "topX", "topZ", "bottomX" and "bottomZ" in metres (for a
// taking team attacking +x, the ball on the +z side). The corner and the
// goal kick keep one table each; the free kick's sets read theirs through
// ReadTable.
#include <cstdint>

class XmlNode;

namespace Ai {

struct TakerZone {
    float topX = 0.0f, topZ = 0.0f, bottomX = 0.0f, bottomZ = 0.0f;
};

struct TakerZoneTable {
    static constexpr int32_t kMaxZones = 12;
    int32_t count = 0;
    TakerZone zones[kMaxZones];
};

class ZoneReaders {
public:
    enum Kind : int32_t { kCorners = 0, kFreeKicks = 1, kGoalKicks = 2, kKinds = 3 };

    // A null root (no document) reads as no zones.
    static void Read(int32_t kind, XmlNode* root);
    // How many times the kind's document was read, and its zones.
    static int32_t GetReadCount(int32_t kind);
    static int32_t GetZoneCount(int32_t kind);
    // The corner's and the goal kick's tables (an empty one for the others).
    static const TakerZoneTable& GetTable(int32_t kind);

    // One zone table from its element into table; answers the zones read.
    // A count beyond the table or a missing zone is reported naming the
    // file and the element, and only the zones found are kept.
    static int32_t ReadTable(const XmlNode* element, TakerZoneTable& table, const char* fileName);
    static const char* GetFileName(int32_t kind);
    // The taker role's element name of the kind.
    static const char* GetElementName(int32_t kind);
};

}  // namespace Ai
