#include "ai/framework/ClassRegistry.h"

#include <cstring>

namespace Ai {

namespace {
struct ClassRow {
    int32_t id;
    const char* name;
    int32_t parentId;
};

constexpr ClassRow kClassRows[] = {
#define AI_CLASS(id, NAME, parent) {id, #NAME, parent},
#include "ai/framework/ClassTable.inc"
#undef AI_CLASS
};
}  // namespace

// Every class of the table has a record here from the start, without a
// factory. A class whose code exists defines its own static record with its
// factory, which replaces the built-in one when it registers. Both this array
// and the table below are constant-initialised, so a registration made by
// any other translation unit's static initialiser finds them ready whatever
// order the initialisers run in.
struct BuiltInClassRecords {
    ClassRecord records[kClassCount];

    constexpr BuiltInClassRecords() {
        for (const ClassRow& row : kClassRows) {
            ClassRecord& record = records[row.id];
            record.m_id = row.id;
            record.m_name = row.name;
            record.m_parentId = row.parentId;
        }
    }
};

namespace {
constinit BuiltInClassRecords gBuiltIn;

struct ClassTable {
    ClassRecord* entries[kClassCount];
};

constexpr ClassTable MakeClassTable() {
    ClassTable table{};
    for (const ClassRow& row : kClassRows) table.entries[row.id] = &gBuiltIn.records[row.id];
    return table;
}

constinit ClassTable gClassTable = MakeClassTable();

constinit int32_t gMaxDepth = -1;
constinit bool gAncestryBuilt = false;

// A missing entry reads as NULL_ID, which ends every walk.
const ClassRecord& RecordOrNull(int32_t id) {
    const ClassRecord* record = gClassTable.entries[id];
    return record ? *record : GetNullClassRecord();
}
}  // namespace

ClassRecord::ClassRecord(int32_t id, const char* name, int32_t parentId, ClassFactory factory)
    : m_id(id), m_parentId(parentId), m_name(name), m_factory(factory) {
    Register();
}

ClassRecord::ClassRecord(int32_t id, ClassFactory factory)
    : m_id(id), m_parentId(gBuiltIn.records[id].m_parentId), m_name(gBuiltIn.records[id].m_name), m_factory(factory) {
    Register();
}

void ClassRecord::Register() { gClassTable.entries[m_id] = this; }

int32_t ClassRecord::GetDepth() const {
    if (m_id == CLASS_NULL_ID) return 0;
    int32_t depth = 1;
    // The walk is bounded: the table holds no cycles, but a bad registration
    // must not hang the AI start-up.
    for (int32_t parent = m_parentId; parent != CLASS_NULL_ID && depth <= kClassCount; ++depth)
        parent = RecordOrNull(parent).m_parentId;
    return depth;
}

ClassRecord* GetClassRecord(int32_t id) { return gClassTable.entries[id]; }

const ClassRecord& GetNullClassRecord() { return gBuiltIn.records[CLASS_NULL_ID]; }

int32_t GetMaxClassDepth() {
    if (gMaxDepth < 0) {
        int32_t maxDepth = 0;
        for (const ClassRecord* record : gClassTable.entries)
            if (record && record->GetDepth() > maxDepth) maxDepth = record->GetDepth();
        gMaxDepth = maxDepth;
    }
    return gMaxDepth;
}

void BuildClassAncestry() {
    if (gAncestryBuilt) return;
    gAncestryBuilt = true;
    // Visiting by depth puts every parent before its children, whatever
    // their ids.
    const int32_t maxDepth = GetMaxClassDepth();
    for (int32_t depth = 1; depth <= maxDepth; ++depth) {
        for (ClassRecord* record : gClassTable.entries) {
            if (!record || record->GetDepth() != depth) continue;
            if (record->m_parentId != CLASS_NULL_ID)
                std::memcpy(record->m_ancestors, RecordOrNull(record->m_parentId).m_ancestors,
                            sizeof record->m_ancestors);
            else
                std::memset(record->m_ancestors, 0, sizeof record->m_ancestors);
            record->m_ancestors[record->m_id >> 5] |= 1u << (record->m_id & 31);
        }
    }
}

Object* CreateById(int32_t id, void* owner) {
    const ClassRecord* record = gClassTable.entries[id];
    if (!record || !record->GetFactory()) return nullptr;
    return record->GetFactory()(owner);
}

const ClassRecord& FindClassByName(const char* name) {
    for (const ClassRecord* record : gClassTable.entries)
        if (record && std::strcmp(record->GetName(), name) == 0) return *record;
    return GetNullClassRecord();
}

}  // namespace Ai
