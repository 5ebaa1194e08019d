#pragma once
// The match AI's own run-time type information. Every AI class that other
// code names, creates or tests has one static class record: its id, its
// parent's id, a 192-bit set of itself and its ancestors, its registry name
// and an optional factory. Kind tests are one bit test on the record an
// object already points at, so they are cheap enough for per-frame code.
#include <cstdint>

namespace Ai {

class Object;

// Class ids, named after the registry names (CLASS_GSNORMALPLAY is 12).
enum ClassId : int32_t {
#define AI_CLASS(id, NAME, parent) CLASS_##NAME = id,
#include "ai/framework/ClassTable.inc"
#undef AI_CLASS
};

// Ids run from 0 to kClassCount - 1; the ancestor set has room for 192.
constexpr int32_t kClassCount = 183;
constexpr int32_t kClassSetWords = 6;
static_assert(kClassCount <= kClassSetWords * 32, "class ids must fit the ancestor set");

// Makes a new object of the class on the AI heap. The owner is whatever the
// class is made for (the game, a team, a player), so it is passed untyped.
using ClassFactory = Object* (*)(void* owner);

class ClassRecord {
public:
    // Stores the values and enters the record in the registry at its id,
    // replacing any record registered there before. Meant for static records
    // defined by the classes' own translation units.
    ClassRecord(int32_t id, const char* name, int32_t parentId, ClassFactory factory);
    // The same, with the name and parent of the class table.
    ClassRecord(int32_t id, ClassFactory factory);
    // A blank record of NULL_ID, not registered.
    constexpr ClassRecord() = default;

    ClassRecord(const ClassRecord&) = delete;
    ClassRecord& operator=(const ClassRecord&) = delete;

    // Records are equal when their ids are.
    bool operator==(const ClassRecord& other) const { return m_id == other.m_id; }

    int32_t GetId() const { return m_id; }
    int32_t GetParentId() const { return m_parentId; }
    const char* GetName() const { return m_name; }
    ClassFactory GetFactory() const { return m_factory; }

    // True when this is class id or derives from it. The id must be 0 to 182.
    // False for every id before the ancestry is built, and always for a
    // record of NULL_ID.
    bool IsA(int32_t id) const { return (m_ancestors[id >> 5] >> (id & 31)) & 1u; }

    // 0 for NULL_ID, 1 for a root class, else 1 plus the ancestors below
    // NULL_ID.
    int32_t GetDepth() const;

    // Puts the record into the registry table at its id.
    void Register();

private:
    friend struct BuiltInClassRecords;
    friend void BuildClassAncestry();

    int32_t m_id = 0;
    int32_t m_parentId = 0;
    uint32_t m_ancestors[kClassSetWords] = {};
    const char* m_name = nullptr;
    ClassFactory m_factory = nullptr;
};

// The record registered at id, or null when no class has that id.
ClassRecord* GetClassRecord(int32_t id);

// The record of NULL_ID: what an object carries before its own class's
// constructor stores its record, and what a failed name look-up returns.
const ClassRecord& GetNullClassRecord();

// The largest depth over all registered classes; computed once.
int32_t GetMaxClassDepth();

// Fills every record's ancestor set, parents before children. Only the first
// call does anything.
void BuildClassAncestry();

// A new object of the class made by its factory, or null when the id has no
// record or the record no factory. The id must be 0 to 182.
Object* CreateById(int32_t id, void* owner);

// The record whose registry name is exactly the text (case matters), or the
// NULL_ID record when none is.
const ClassRecord& FindClassByName(const char* name);

}  // namespace Ai
