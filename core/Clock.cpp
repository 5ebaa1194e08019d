/*
 * Advances the frame count and the game time together, one step per call.
 */
#include "core/Clock.h"

#include "core/CrashScreen.h"

constinit Clock Clock::m_Instance;

void Clock::Tick(int framesPerSecond) {
    if (framesPerSecond <= 0) FatalErrorf("Clock::Tick: frame rate %d", framesPerSecond);
    ++m_frameCount;
    // At 60 frames a second the step is 1092, so 60 frames add 65520, not 65536.
    m_gameTime += 65536u / static_cast<uint32_t>(framesPerSecond);
}
