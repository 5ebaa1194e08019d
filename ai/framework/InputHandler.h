#pragma once
// The input handler every player behaviour and team role embeds: the input
// sets of the controllers that drive its owner and the named events it binds.
// Until the input configuration lands a handler has no sets: enabling,
// disabling and resetting only keep the enable time, and dispatch fires
// nothing.
#include <cstdint>

namespace Ai {

class InputHandler {
public:
    InputHandler() = default;
    virtual ~InputHandler() = default;
    InputHandler(const InputHandler&) = delete;
    InputHandler& operator=(const InputHandler&) = delete;

    // Binds the owner's events in one input set.
    virtual void RegisterInputHandlers() {}
    // Called once for each input set removed.
    virtual void UnregisterInputHandlers() {}

    // The owner started, or a controller was attached to its player.
    void AddInputSets(float aiTime) { m_enableTime = aiTime; }
    // The owner ended, or its controller was detached.
    void RemoveInputSets() { m_enableTime = -1.0f; }
    // The frame's dispatch; 1 when a handler consumed an event.
    int32_t Dispatch() { return 0; }
    // Re-enables every group and resets every trigger.
    void ResetInputs() {}
    void Resume() {}
    // Takes over the previous handler's sets.
    void InheritFrom(InputHandler& previous) {
        previous.m_enableTime = -1.0f;
        m_enableTime = -1.0f;
    }

    bool IsEnabled() const { return m_enableTime >= 0.0f; }
    float GetEnableTime() const { return m_enableTime; }

private:
    float m_enableTime = -1.0f;
};

}  // namespace Ai
