#pragma once
// Class records of the menu objects: an id and a parent record, so that an
// object's kind can be asked without run-time type information. MenuBase is
// the part of an object that points at its record.
#include <cstdint>

class MenuInfo {
public:
    MenuInfo(int32_t classId, const MenuInfo* parent) : m_classId(classId), m_parent(parent) {}
    MenuInfo(const MenuInfo&) = delete;
    MenuInfo& operator=(const MenuInfo&) = delete;

    int32_t GetClassId() const { return m_classId; }
    const MenuInfo* GetParent() const { return m_parent; }
    // True when a strict ancestor of this record has the id.
    bool IsDerivedFrom(int32_t classId) const;
    // The id itself or one of its ancestors.
    bool IsA(int32_t classId) const { return m_classId == classId || IsDerivedFrom(classId); }

private:
    int32_t m_classId;
    const MenuInfo* m_parent;
};

class MenuBase {
public:
    explicit MenuBase(const MenuInfo* info) : m_info(info) {}
    virtual ~MenuBase() = default;
    MenuBase(const MenuBase&) = delete;
    MenuBase& operator=(const MenuBase&) = delete;

    const MenuInfo* GetMenuInfo() const { return m_info; }

private:
    const MenuInfo* m_info;
};
