#pragma once
// A team's formation and its players' places in it. Stand-in until team play
// lands: every outfield place is a spot of one fixed layout in the team's own
// half (defenders, midfielders, forwards by index), the place's third follows
// from its position code, and the first line value is the back line.
#include <cstddef>
#include <cstdint>

#include "ai/framework/MemMngr.h"
#include "core/Vector3.h"

namespace Ai {

class Player;

class FormationPosition {
public:
    static void* operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
    static void operator delete(void* p) { FreeOnAiHeap(p); }

    // Position codes: 0 keeper, 1 defender, 2 midfielder, 3 forward.
    void Set(int32_t code, const Vector3& target) {
        m_code = code;
        m_target = target;
    }
    int32_t GetCode() const { return m_code; }
    const Vector3& GetTarget() const { return m_target; }
    // The third of the pitch of the default place: 0 own, 1 middle, 2
    // attacking; -1 for an invalid code.
    static int32_t GetDefaultThird(const FormationPosition& position) {
        switch (position.m_code) {
            case 0:
            case 1: return 0;
            case 2: return 1;
            case 3: return 2;
            default: return -1;
        }
    }

private:
    int32_t m_code = -1;
    Vector3 m_target{0.0f, 0.0f, 0.0f, 1.0f};
};

class TeamFormation {
public:
    static void* operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
    static void operator delete(void* p) { FreeOnAiHeap(p); }

    // The layout's depth of each line from halfway, in metres.
    static constexpr float kBackLine = 30.0f;
    static constexpr float kMiddleLine = 18.0f;
    static constexpr float kFrontLine = 6.0f;

    // k: +1 for a team that defends the negative-x end, -1 otherwise.
    void SetUp(int32_t defenders, int32_t midfielders, int32_t forwards, float k) {
        m_lines[0] = defenders > 0 ? defenders : 4;
        m_lines[1] = midfielders > 0 ? midfielders : 4;
        m_lines[2] = forwards > 0 ? forwards : 2;
        SetDirection(k);
    }
    void SetDirection(float k) {
        m_k = k;
        m_lineX[0] = -kBackLine * k;
        m_lineX[1] = -kMiddleLine * k;
        m_lineX[2] = -kFrontLine * k;
    }
    // The place of the player of that index (0 the keeper).
    void PlaceFor(int32_t index, FormationPosition& position) const {
        if (index <= 0) {
            position.Set(0, Vector3(-50.0f * m_k, 0.0f, 0.0f, 1.0f));
            return;
        }
        int32_t slot = index - 1;
        for (int32_t line = 0; line < 3; ++line) {
            if (slot < m_lines[line] || line == 2) {
                const int32_t count = m_lines[line];
                const float z = count > 1 ? -20.0f + 40.0f * float(slot % count) / float(count - 1) : 0.0f;
                position.Set(line + 1, Vector3(m_lineX[line], 0.0f, z, 1.0f));
                return;
            }
            slot -= m_lines[line];
        }
    }
    int32_t GetLineCount(int32_t line) const { return m_lines[line]; }
    // The x coordinate of a line (0 back, 1 middle, 2 front).
    float GetLineValue(int32_t line) const { return m_lineX[line]; }

    void ResetFrame() {}
    void MarkForRebuild() { m_rebuild = true; }
    bool NeedsRebuild() const { return m_rebuild; }
    void OnBallControl(Player* player) { m_pLastControl = player; }
    void OnTeamRoleEntered() {}

private:
    int32_t m_lines[3] = {4, 4, 2};
    float m_lineX[3] = {-kBackLine, -kMiddleLine, -kFrontLine};
    float m_k = 1.0f;
    bool m_rebuild = false;
    Player* m_pLastControl = nullptr;
};

}  // namespace Ai
