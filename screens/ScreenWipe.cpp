#include "screens/ScreenWipe.h"

ScreenWipe& ScreenWipe::Instance() {
    static ScreenWipe wipe;
    return wipe;
}

void ScreenWipe::Start(int32_t wipe) {
    m_wipe = wipe;
    m_framesLeft = kFrames;
    ++m_starts;
}

void ScreenWipe::Update() {
    if (m_framesLeft > 0) --m_framesLeft;
}
