#include "camera/CutsceneManager.h"

CutsceneManager& CutsceneManager::Instance() {
    static CutsceneManager manager;
    return manager;
}

void CutsceneManager::Request(int32_t type) {
    m_type = type;
    m_followUp = -1;
    m_state = kLoaded;
}

void CutsceneManager::RequestFollowUp(int32_t type) { m_followUp = type; }

void CutsceneManager::Play() {
    if (m_state != kLoaded) return;
    m_state = kPlaying;
    m_left = kPlaySeconds;
}

void CutsceneManager::FinishLoadingAndPlay() { Play(); }

void CutsceneManager::Stop() {
    m_state = kIdle;
    m_left = 0.0f;
}

void CutsceneManager::Update(float seconds) {
    if (m_state != kPlaying) return;
    m_left -= seconds;
    if (m_left <= 0.0f) Stop();
}

void CutsceneManager::Reset() { *this = CutsceneManager(); }
