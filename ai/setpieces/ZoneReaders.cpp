/*
 * Reads the pitch zones that corner, free kick and goal kick takers use from XML and keeps them in
 * file-wide tables, one slot per kind. Read finds the taker's element and hands it to ReadTable,
 * which fills the table; free kicks go to their own taker's reader instead. The getters then serve
 * whatever the latest read of that kind left.
 */
#include "ai/setpieces/ZoneReaders.h"

#include <cstdio>
#include <cstring>

#include "ai/setpieces/FreeKickTaker.h"
#include "core/Xml.h"
#include "platform/Print.h"

namespace Ai {

namespace {
int32_t gReads[ZoneReaders::kKinds] = {};
int32_t gZones[ZoneReaders::kKinds] = {};
TakerZoneTable gTables[ZoneReaders::kKinds];

// Only ever sets the flag, so one test after several calls tells whether any attribute was
// lacking.
float Attribute(const XmlNode* node, const char* name, bool& missing) {
    const XmlNode* attribute = node->GetAttribute(name);
    if (!attribute) missing = true;
    return attribute ? attribute->AttributeFloatValue() : 0.0f;
}

// The element itself when it carries the name, else its child of the name.
const XmlNode* FindElement(const XmlNode* root, const char* name) {
    if (!root) return nullptr;
    if (const char* own = root->NodeName(); own && std::strcmp(own, name) == 0) return root;
    return root->SelectSingleNode(name);
}
}  // namespace

const char* ZoneReaders::GetFileName(int32_t kind) {
    // Indexed by kind, as is the element list below, so both must keep the order of the kinds.
    static const char* const kFiles[kKinds] = {"Ai/cornerzones.xml", "Ai/FreeKickZipZones.xml",
                                               "Ai/GoalKickZipZones.xml"};
    return kind >= 0 && kind < kKinds ? kFiles[kind] : "";
}

const char* ZoneReaders::GetElementName(int32_t kind) {
    static const char* const kElements[kKinds] = {"PrCornerTaker", "PrFreeKickTaker", "PrGoalKickTaker"};
    return kind >= 0 && kind < kKinds ? kElements[kind] : "";
}

int32_t ZoneReaders::ReadTable(const XmlNode* element, TakerZoneTable& table, const char* fileName) {
    // Cleared before anything can fail, so a null element leaves an empty table rather than the
    // previous zones.
    table = TakerZoneTable();
    if (!element) return 0;
    const char* elementName = element->NodeName() ? element->NodeName() : "?";
    const XmlNode* countNode = element->SelectSingleNode("NUM_ZONES");
    int32_t wanted = countNode ? countNode->NodeIntValue() : 0;
    if (!countNode) platform::Printf("AI: %s: \"%s\" has no NUM_ZONES; no zones read\n", fileName, elementName);
    if (wanted < 0) wanted = 0;
    if (wanted > TakerZoneTable::kMaxZones) {
        platform::Printf("AI: %s: \"%s\" names %d zones; the first %d are read\n", fileName, elementName, int(wanted),
                         int(TakerZoneTable::kMaxZones));
        wanted = TakerZoneTable::kMaxZones;
    }
    // Zones are numbered from 1 in the file but packed from 0 in the table. If Zone2 of three is
    // left out, Zone3 lands at index 1 and the count is 2, so an index does not tell the zone's
    // number.
    for (int32_t n = 1; n <= wanted; ++n) {
        char name[16];
        std::snprintf(name, sizeof(name), "Zone%d", int(n));
        const XmlNode* zone = element->SelectSingleNode(name);
        bool missing = zone == nullptr;
        TakerZone read;
        if (zone) {
            read.topX = Attribute(zone, "topX", missing);
            read.topZ = Attribute(zone, "topZ", missing);
            read.bottomX = Attribute(zone, "bottomX", missing);
            read.bottomZ = Attribute(zone, "bottomZ", missing);
        }
        if (missing) {
            platform::Printf("AI: %s: \"%s\" lacks %s or one of its corners; it is left out\n", fileName,
                             elementName, name);
            continue;
        }
        table.zones[table.count++] = read;
    }
    return table.count;
}

void ZoneReaders::Read(int32_t kind, XmlNode* root) {
    if (kind < 0 || kind >= kKinds) return;
    // Counts the attempt, even with a null root.
    ++gReads[kind];
    if (kind == kFreeKicks) {
        // The free kick's three sets are read by its taker's own table.
        int32_t zones = 0;
        // Here the zone count is simply the number of the root's direct children, with no check of
        // their contents.
        for (const XmlNode* child = root ? root->FirstChild() : nullptr; child; child = child->NextSibling()) ++zones;
        gZones[kind] = zones;
        PrFreeKickTaker::ReadZones(root);
        return;
    }
    // A null root gives a null element, which empties the table without a message.
    const XmlNode* element = FindElement(root, GetElementName(kind));
    if (root && !element)
        platform::Printf("AI: %s: no \"%s\" element; the taker has no zones\n", GetFileName(kind),
                         GetElementName(kind));
    gZones[kind] = ReadTable(element, gTables[kind], GetFileName(kind));
}

int32_t ZoneReaders::GetReadCount(int32_t kind) { return kind >= 0 && kind < kKinds ? gReads[kind] : 0; }
int32_t ZoneReaders::GetZoneCount(int32_t kind) { return kind >= 0 && kind < kKinds ? gZones[kind] : 0; }

const TakerZoneTable& ZoneReaders::GetTable(int32_t kind) {
    static const TakerZoneTable kEmpty;
    // Free kicks get the empty table, as their slot here is not filled. The reference points at
    // the live table, so a later Read of the same kind changes what the caller sees.
    return kind == kCorners || kind == kGoalKicks ? gTables[kind] : kEmpty;
}

}  // namespace Ai
