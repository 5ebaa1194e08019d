#pragma once
// Parts of the match AI that the game drives but that land later: the match
// performance points and the controller manager. Each is one instance made
// at start-up and destroyed at shut-down; they count what they are asked.
#include <cstddef>
#include <cstdint>

namespace Ai {

class MatchPoints {
public:
    static MatchPoints* m_pInstance;
    static void Create();
    static void Destroy();
    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    void Update() { ++m_updates; }
    int32_t GetUpdateCount() const { return m_updates; }

private:
    int32_t m_updates = 0;
};

class ControllerManager {
public:
    static ControllerManager* m_pInstance;
    static void Create();
    static void Destroy();
    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    // Attaches each connected pad to its side (no pads are attached yet).
    void Init() {}
    void Update() { ++m_updates; }
    void Pause() { m_paused = true; }
    void Resume() { m_paused = false; }
    bool IsPaused() const { return m_paused; }
    int32_t GetUpdateCount() const { return m_updates; }

private:
    int32_t m_updates = 0;
    bool m_paused = false;
};

}  // namespace Ai
