/*
 * Keeps an ordered list of owned child programs, passes updates and activation changes on to them,
 * and switches a mode program on or off as the mode bits it watches change.
 */
#include "app/Program.h"

#include <algorithm>

ProgramList::~ProgramList() { DeleteAll(); }

void ProgramList::Update() {
    for (Program* child : m_children)
        if (child != nullptr && child->IsActive()) child->Update();
}

void ProgramList::Activate() {
    for (Program* child : m_children)
        if (child != nullptr) child->Activate();
}

void ProgramList::Deactivate() {
    for (Program* child : m_children)
        if (child != nullptr) child->Deactivate();
}

void ProgramList::Append(Program* child) {
    m_children.push_back(child);
    ++m_count;
}

bool ProgramList::Remove(Program* child) {
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end()) return false;
    m_children.erase(it);
    --m_count;
    return true;
}

void ProgramList::DeleteAll() {
    // Take the children out first: a child's destructor may look at the list.
    decltype(m_children) children;
    children.swap(m_children);
    // The count drops before the first delete, so a destructor that asks sees an empty list.
    m_count = 0;
    for (Program* child : children) delete child;
}

bool ProgramList::Contains(const Program* child) const {
    return std::find(m_children.begin(), m_children.end(), child) != m_children.end();
}

// Null entries take up an index too, and a negative index gives null.
Program* ProgramList::At(int index) const {
    for (Program* child : m_children)
        if (index-- == 0) return child;
    return nullptr;
}

void ModeProgram::SetMode(int newMode, int) {
    // With mask 6, going from mode 2 to 4 calls nothing; going on to 1 deactivates.
    bool active = (newMode & m_mask) != 0;
    if (active == IsActive()) return;
    if (IsActive())
        Deactivate();
    else
        Activate();
}
