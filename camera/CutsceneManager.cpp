#include "camera/CutsceneManager.h"

CutsceneManager& CutsceneManager::Instance() {
    static CutsceneManager manager;
    return manager;
}

void CutsceneManager::Request(int32_t type) {
    ++m_requests;
    m_type = type;
    m_followUp = -1;
    m_state = kLoaded;
    m_played = 0.0f;
}

void CutsceneManager::Play() {
    if (m_state != kLoaded) return;
    ++m_plays;
    m_state = kPlaying;
    m_played = 0.0f;
    // The cut-scene shows its own people: the bench's figures go.
    if (ms_hooks && ms_hooks->disableBench && !m_benchHidden) {
        ms_hooks->disableBench();
        m_benchHidden = true;
    }
}

void CutsceneManager::ShowBench() {
    if (!m_benchHidden) return;
    m_benchHidden = false;
    if (ms_hooks && ms_hooks->reEnableBench) ms_hooks->reEnableBench();
}

void CutsceneManager::Stop() {
    if (m_state == kIdle) return;
    ++m_stops;
    m_state = kIdle;
    m_followUp = -1;
    ShowBench();
}

void CutsceneManager::Update(float seconds) {
    // One load request a frame.
    if (ms_hooks && ms_hooks->processLoadRequests) ms_hooks->processLoadRequests();
    if (m_state != kPlaying) return;
    m_played += seconds;
    if (m_played < kPlaySeconds) return;
    m_state = kIdle;
    m_followUp = -1;
    ShowBench();
}

void CutsceneManager::Reset() {
    ShowBench();
    *this = CutsceneManager();
}

void CutsceneManager::PreloadCutsceneEntities() {
    if (ms_hooks && ms_hooks->preload) ms_hooks->preload();
}
