#pragma once
// Everything that runs once a frame is a program: an active flag and four
// virtual operations (destroy, update, activate, deactivate). A program list
// owns child programs and updates the active ones in insertion order; a mode
// program follows the match mode through its mask.
#include <list>

#include "core/SmallBlockAllocator.h"

class Program {
public:
    Program() = default;
    virtual ~Program() = default;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    virtual void Update() = 0;
    virtual void Activate() { m_active = 1; }
    virtual void Deactivate() { m_active = 0; }

    bool IsActive() const { return m_active != 0; }

protected:
    int m_active = 1;
};

class ProgramList : public Program {
public:
    ProgramList() = default;
    // Destroys every child.
    ~ProgramList() override;

    // Updates every child whose flag is set when the walk reaches it, so a
    // child that an earlier one deactivates is skipped in the same walk.
    void Update() override;
    // Activate/deactivate every child; the list's own flag is left alone.
    void Activate() override;
    void Deactivate() override;

    // The list owns what is appended until it is removed or the list dies.
    void Append(Program* child);
    // Unlinks the child without destroying it; false when it is not here.
    bool Remove(Program* child);
    // Destroys every non-null child and empties the list.
    void DeleteAll();

    int Count() const { return m_count; }
    bool Contains(const Program* child) const;
    // Child by list position, null past the end.
    Program* At(int index) const;

private:
    // One small block per child.
    std::list<Program*, SmallBlockAllocTemplate<Program*>> m_children;
    int m_count = 0;
};

// Match modes: bits of the in-game program's mode.
enum MatchMode : int {
    kModePlay = 1,
    kModeInstantReplay = 2,
    kModeAutoReplay = 4,
    kModeInGameMenu = 64,
};

class ModeProgram : public Program {
public:
    // Active exactly when mode & mask is not 0; a mask of -1 means every mode.
    ModeProgram(int mode, int mask) : m_mask(mask) { m_active = (mode & mask) != 0 ? 1 : 0; }

    // Calls the virtual deactivate or activate operation when the new mode
    // changes the program's activity, and neither when it does not. The old
    // mode is for the components that replace this operation.
    virtual void SetMode(int newMode, int oldMode);

    int Mask() const { return m_mask; }

private:
    int m_mask;
};
