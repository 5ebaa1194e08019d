#pragma once
// A fixed-capacity list of player actions, newest first, holding one
// reference on each. The ball keeps the last three actions that touched it in
// one.
#include <cstdint>

namespace Ai {

class PlayerAction;

class ActionList {
public:
    explicit ActionList(int32_t capacity);
    virtual ~ActionList();
    // What the owning class does with the list; the ball's list does nothing.
    virtual void Refresh() = 0;

    ActionList(const ActionList&) = delete;
    ActionList& operator=(const ActionList&) = delete;

    // Puts the action first. A full list first releases its oldest action.
    void Push(PlayerAction* action);
    // Position of the newest action of class id or derived from it, or
    // GetCount() (the end position) when none is or when id is not a player
    // action class.
    int32_t FindByClass(int32_t id) const;
    // Releases every action.
    void Clear();

    int32_t GetCount() const { return m_count; }
    int32_t GetCapacity() const { return m_capacity; }
    PlayerAction* GetAt(int32_t position) const { return m_pActions[position]; }
    // Actions pushed over the list's life, clearing or not: the action at a
    // position was the (GetPushCount() - position)th pushed.
    int32_t GetPushCount() const { return m_pushes; }

private:
    PlayerAction** m_pActions;
    int32_t m_capacity;
    int32_t m_count = 0;
    int32_t m_pushes = 0;
};

}  // namespace Ai
