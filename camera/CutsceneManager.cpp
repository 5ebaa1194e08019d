#include "camera/CutsceneManager.h"

CutsceneManager& CutsceneManager::Instance() {
    static CutsceneManager manager;
    return manager;
}

void CutsceneManager::Request(int32_t type) {
    ++m_requests;
    m_type = type;
    m_state = kLoaded;
    m_played = 0.0f;
}

void CutsceneManager::Play() {
    if (m_state != kLoaded) return;
    ++m_plays;
    m_state = kPlaying;
    m_played = 0.0f;
}

void CutsceneManager::Stop() {
    if (m_state == kIdle) return;
    ++m_stops;
    m_state = kIdle;
    m_followUp = -1;
}

void CutsceneManager::Update(float seconds) {
    if (m_state != kPlaying) return;
    m_played += seconds;
    if (m_played < kPlaySeconds) return;
    m_state = kIdle;
    m_followUp = -1;
}

void CutsceneManager::Reset() { *this = CutsceneManager(); }

ReplayDirector& ReplayDirector::Instance() {
    static ReplayDirector director;
    return director;
}
