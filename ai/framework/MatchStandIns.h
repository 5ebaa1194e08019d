#pragma once
// Parts of the match AI that the game drives but that land later: the match
// performance points. One instance made at start-up and destroyed at
// shut-down; it counts what it is asked. (The controllers and their manager
// are in AiController.h.)
#include <cstddef>
#include <cstdint>

#include "ai/framework/AiController.h"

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

}  // namespace Ai
