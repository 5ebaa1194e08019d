#pragma once
// The motion groups as selection reads them: the motion database, or a
// test's hand-made groups.
#include <cstdint>

namespace MotionUnit {

class CSelectTemplate;

class IMotionGroups {
public:
    virtual ~IMotionGroups() = default;
    virtual int32_t GetEntryCount(int32_t group) const = 0;
    // No bounds check: the caller keeps the index below the entry count.
    virtual CSelectTemplate* GetEntry(int32_t group, int32_t index) const = 0;
};

}  // namespace MotionUnit
