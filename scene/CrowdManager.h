#pragma once
// The crowd as the match program drives it. Stand-in until the scene lands:
// the per-frame requests (cheer side, the two teams' levels), the home
// share of the crowd, whether its flags wave, and counts of its updates and
// of the animation restores after a replay, and the animation requests the
// sound and the crowd's mood make, recorded in order. Nothing is drawn.
#include <cstdint>
#include <vector>

class CrowdManager {
public:
    static inline CrowdManager* m_pInstance = nullptr;

    CrowdManager() { m_pInstance = this; }
    ~CrowdManager() {
        if (m_pInstance == this) m_pInstance = nullptr;
    }
    CrowdManager(const CrowdManager&) = delete;
    CrowdManager& operator=(const CrowdManager&) = delete;

    // The requests start each frame empty: no cheering side, neutral levels.
    void ResetRequests() {
        cheerSide = -1;
        levels[0] = levels[1] = 127;
    }
    void Update() { ++m_updates; }
    void RestoreAnimStatePostReplay() { ++m_restores; }
    int32_t GetUpdateCount() const { return m_updates; }
    int32_t GetRestoreCount() const { return m_restores; }

    // An animation request: kind 2 a chant by `people` of the side's crowd
    // (1 to 8; -1 a random number of them).
    struct Request {
        int8_t kind;
        int8_t side;
        int8_t people;
    };
    void PlayChant(int side, int8_t people) { m_requests.push_back({2, static_cast<int8_t>(side), people}); }
    const std::vector<Request>& GetRequests() const { return m_requests; }

    int8_t cheerSide = -1;
    uint8_t levels[2] = {127, 127};
    // Per cent of the crowd supporting the home team.
    int32_t homeShare = 60;
    bool flagsOn = false;

private:
    int32_t m_updates = 0;
    int32_t m_restores = 0;
    std::vector<Request> m_requests;
};
