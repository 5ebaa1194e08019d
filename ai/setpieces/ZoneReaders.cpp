#include "ai/setpieces/ZoneReaders.h"

#include "ai/setpieces/FreeKickTaker.h"
#include "core/Xml.h"

namespace Ai {

namespace {
int32_t gReads[ZoneReaders::kKinds] = {};
int32_t gZones[ZoneReaders::kKinds] = {};
}  // namespace

void ZoneReaders::Read(int32_t kind, XmlNode* root) {
    if (kind < 0 || kind >= kKinds) return;
    ++gReads[kind];
    int32_t zones = 0;
    for (XmlNode* child = root ? root->FirstChild() : nullptr; child; child = child->NextSibling()) ++zones;
    gZones[kind] = zones;
    if (kind == kFreeKicks) PrFreeKickTaker::ReadZones(root);
}

int32_t ZoneReaders::GetReadCount(int32_t kind) { return kind >= 0 && kind < kKinds ? gReads[kind] : 0; }
int32_t ZoneReaders::GetZoneCount(int32_t kind) { return kind >= 0 && kind < kKinds ? gZones[kind] : 0; }

}  // namespace Ai
