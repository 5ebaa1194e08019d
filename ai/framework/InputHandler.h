#pragma once
// The input handler every player behaviour and team role embeds: one
// instantiated input set per human controller that drives its owner, bound to
// the owner's member functions, and the per-frame dispatch that ends at the
// first event whose handler accepts it.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Ai {

class Controller;
class InputSet;
class Object;

class InputHandler {
public:
    explicit InputHandler(Object* owner = nullptr) : m_pOwner(owner) {}
    // Releases every input set.
    virtual ~InputHandler();
    InputHandler(const InputHandler&) = delete;
    InputHandler& operator=(const InputHandler&) = delete;

    // Binds the owner's events in one input set (the owner's own binder).
    virtual void RegisterInputHandlers(InputSet& set);
    // Called once for each input set removed.
    virtual void UnregisterInputHandlers(InputSet& set);

    // The owner started, or a controller was attached to its player: a set
    // for the player's controller (kept when there is one already), or one
    // per human controller of a team role's team.
    void AddInputSets(float aiTime);
    // The owner ended, or its controller was detached.
    void RemoveInputSets();
    // The frame's dispatch; 1 when a handler consumed an event. Never in the
    // frame the sets were added.
    int32_t Dispatch();
    int32_t Dispatch(float aiTime);
    // Re-enables every group and resets every trigger.
    void ResetInputs();
    void Resume() {}
    // Takes over the previous handler's sets.
    void InheritFrom(InputHandler& previous);
    // Null without sets, the only set, else the set serving the controller.
    InputSet* FindInputSet(const Controller* controller) const;

    bool IsEnabled() const { return m_enableTime >= 0.0f; }
    float GetEnableTime() const { return m_enableTime; }
    int32_t GetSetCount() const { return int32_t(m_sets.size()); }
    InputSet* GetSet(int32_t index) const { return m_sets[size_t(index)]; }
    Object* GetOwner() const { return m_pOwner; }
    void SetOwner(Object* owner) { m_pOwner = owner; }

private:
    // A set for the controller appended to the list; false when none.
    bool CreateSetFor(Controller* controller);

    std::vector<InputSet*> m_sets;
    // Sets removed by a handler while the dispatch is inside them (a player
    // switch detaches the controller that fired): released when it returns.
    std::vector<InputSet*> m_retired;
    int32_t m_dispatching = 0;
    Object* m_pOwner;
    float m_enableTime = -1.0f;
};

}  // namespace Ai
