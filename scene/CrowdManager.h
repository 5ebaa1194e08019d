#pragma once
// The crowd as the match program drives it. Stand-in until the scene lands:
// the per-frame requests (cheer side, the two teams' levels), the home
// share of the crowd, whether its flags wave, and counts of its updates and
// of the animation restores after a replay. It owns the crowd's mood, which
// it updates every frame, and records the animation requests the mood makes
// (one per side, as the people would take them). Nothing is drawn.
#include <cstdint>

#include "core/MathUtil.h"
#include "scene/crowd/CrowdAi.h"

// What one side of the crowd was last asked to do.
struct CrowdRequest {
    enum Kind : int32_t { kNone = -1, kGeneral = 0, kCelebration, kChant, kSuddenAnger, kNearMiss, kLightClapping };
    static constexpr int kKinds = 6;
    static constexpr int kPeople = 8;
    int32_t active = 0;
    int32_t kind = kNone;
    int32_t side = 0;
    int32_t repeatAll = 0;
    uint8_t nextPerson = 0;
    uint8_t level1 = 0;
    uint8_t level2 = 0;
    uint8_t personCount = 0;
};

class CrowdManager {
public:
    static inline CrowdManager* m_pInstance = nullptr;

    // With the mood read from the disc; a test may hand in its own (owned).
    CrowdManager() : CrowdManager(new CrowdAi) {}
    explicit CrowdManager(CrowdAi* mood) : m_pMood(mood) {
        m_pInstance = this;
        CrowdAi::m_instance = mood;
    }
    ~CrowdManager() {
        if (CrowdAi::m_instance == m_pMood) CrowdAi::m_instance = nullptr;
        delete m_pMood;
        if (m_pInstance == this) m_pInstance = nullptr;
    }
    CrowdManager(const CrowdManager&) = delete;
    CrowdManager& operator=(const CrowdManager&) = delete;

    // The requests start each frame empty: no cheering side, neutral levels.
    void ResetRequests() {
        cheerSide = -1;
        levels[0] = levels[1] = 127;
    }
    void Update() {
        ++m_updates;
        if (m_pMood) m_pMood->Update();
    }
    void RestoreAnimStatePostReplay() { ++m_restores; }
    int32_t GetUpdateCount() const { return m_updates; }
    int32_t GetRestoreCount() const { return m_restores; }

    // The mood's requests: the whole side celebrates at a level; n people
    // (1-8) chant, a random number when n is -1; n people show sudden anger,
    // a near miss or light clapping; all eight go back to general.
    void PlayCelebration(int side, int level) { Request(side, CrowdRequest::kCelebration, level, CrowdRequest::kPeople); }
    void PlayChant(int side, int n) {
        const int people = n == -1 ? 1 + static_cast<int>(MathUtil::IntFastRand(8)) : n;
        Request(side, CrowdRequest::kChant, 1, people);
    }
    void PlaySuddenAnger(int side, int n) { Request(side, CrowdRequest::kSuddenAnger, 1, n); }
    void PlayNearMiss(int side, int n) { Request(side, CrowdRequest::kNearMiss, 1, n); }
    void PlayLightClapping(int side, int n) { Request(side, CrowdRequest::kLightClapping, 1, n); }
    void ResetCrowd(int side) { Request(side, CrowdRequest::kGeneral, 255, CrowdRequest::kPeople); }

    // The side's last request, and how many of each kind it was given.
    const CrowdRequest& GetRequest(int side) const { return m_requests[side == 1 ? 1 : 0]; }
    int32_t GetRequestCount(int side, int kind) const { return m_requestCounts[side == 1 ? 1 : 0][kind]; }
    void ClearRequestCounts() {
        for (auto& side : m_requestCounts)
            for (int32_t& count : side) count = 0;
    }

    // The crowd figure of an end (kHomeEnd, kAwayEnd): how full it is, 0 to
    // 100. Stand-in: the figures the match set-up leaves, each end three
    // quarters full until the stands carry their sections.
    enum Section : int32_t { kHomeEnd = 0, kAwayEnd = 1 };
    int32_t GetSectionTeamType(int section) const { return fills[section == kAwayEnd ? 1 : 0]; }
    uint8_t fills[2] = {75, 75};

    int8_t cheerSide = -1;
    uint8_t levels[2] = {127, 127};
    // Per cent of the crowd supporting the home team.
    int32_t homeShare = 60;
    bool flagsOn = false;

private:
    void Request(int side, int kind, int level, int people) {
        if (side != 0 && side != 1) return;
        CrowdRequest& r = m_requests[side];
        r = CrowdRequest();
        r.active = 1;
        r.kind = kind;
        r.side = side;
        r.level1 = static_cast<uint8_t>(level);
        r.personCount = static_cast<uint8_t>(people < 0 ? 0 : people > CrowdRequest::kPeople ? CrowdRequest::kPeople : people);
        ++m_requestCounts[side][kind];
    }

    CrowdAi* m_pMood = nullptr;
    CrowdRequest m_requests[2];
    int32_t m_requestCounts[2][CrowdRequest::kKinds] = {};
    int32_t m_updates = 0;
    int32_t m_restores = 0;
};
