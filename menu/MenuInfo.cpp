#include "menu/MenuInfo.h"

bool MenuInfo::IsDerivedFrom(int32_t classId) const {
    for (const MenuInfo* record = m_parent; record != nullptr; record = record->m_parent)
        if (record->m_classId == classId) return true;
    return false;
}
