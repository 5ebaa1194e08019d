/*
 * Keeps a tree of graphic type records, built once from a table of id pairs, so that a graphic's
 * kind can be tested by walking up the parents.
 */
#include "menu/graphics/MenuGraphicInfo.h"

#include <array>
#include <memory>

// Starts at the parent, so a record does not count as derived from itself. Record 31 climbs
// through 29, 28 and 14 to 1.
bool MenuGraphicInfo::IsDerivedFrom(Id id) const {
    for (const MenuGraphicInfo* record = m_parent; record != nullptr; record = record->m_parent)
        if (record->m_id == id) return true;
    return false;
}

namespace {

constexpr int kRecordCount = 68;

// {id, parent id}; parent 0 for a root. Parents come before their children.
constexpr int kRecordTable[][2] = {
    {1, 0},   {2, 1},   {4, 1},   {7, 1},   {8, 7},   {9, 7},   {12, 1},  {13, 1},  {14, 1},  {15, 14},
    {16, 14}, {17, 14}, {18, 14}, {19, 14}, {20, 14}, {21, 14}, {22, 14}, {23, 14}, {24, 23}, {25, 14},
    {26, 14}, {27, 26}, {28, 14}, {29, 28}, {30, 29}, {31, 29}, {32, 29}, {33, 28}, {34, 33}, {35, 28},
    {36, 28}, {38, 28}, {39, 28}, {40, 28}, {41, 28}, {42, 28}, {44, 28}, {45, 44}, {46, 44}, {66, 28},
    {52, 14}, {53, 14}, {54, 1},  {55, 1},  {56, 1},  {57, 1},  {58, 57}, {59, 57}, {60, 59}, {61, 1},
    {62, 1},  {63, 1},  {64, 1},  {65, 1},  {67, 0},
};

struct RecordSet {
    std::array<std::unique_ptr<MenuGraphicInfo>, kRecordCount> records;
    RecordSet() {
        for (const auto& entry : kRecordTable) {
            // The parent must already be built: a child listed before it would get a null pointer
            // here and become a root.
            const MenuGraphicInfo* parent = entry[1] != 0 ? records[size_t(entry[1])].get() : nullptr;
            records[size_t(entry[0])] = std::make_unique<MenuGraphicInfo>(entry[0], parent);
        }
    }
};

}  // namespace

const MenuGraphicInfo* MenuGraphicInfo::Record(Id id) {
    static const RecordSet set;
    // Ids inside the range but absent from the table, such as 3, also give null.
    if (id < 0 || id >= kRecordCount) return nullptr;
    return set.records[size_t(id)].get();
}
