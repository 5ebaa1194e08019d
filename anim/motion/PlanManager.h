#pragma once
// The plan manager: the one object that runs the motion unit during a match.
// It owns the pools of the motion unit's classes, the list of active plans
// (one per character with a motion) and the character table. Once a frame
// it starts the plans whose time has come, advances every active plan's
// track, writes position, velocity and facing back into the characters and
// tests the characters pairwise for contact.
#include <cstdint>

#include "anim/motion/PlanCharacter.h"
#include "anim/motion/ServerSidePlan.h"

namespace MotionUnit {

class CSelectAnim;

// A node of the active list {next, previous, plan}.
struct SActiveNode {
    SActiveNode* next = nullptr;
    SActiveNode* previous = nullptr;
    CServerSidePlan* plan = nullptr;
};

// The contact-request feedback: words 2, 3 and 4 count failures of reasons
// 1 (no motion reaches the contact), 2 (the timing cannot be met) and 3
// (recorded by the AI's contact request); the last reason.
struct SContactFeedback {
    int32_t words[6] = {};
    int32_t reason = 0;
};

// The character table: 25 rows (22 players, 3 officials).
struct SPairEntry {
    CPlanCharacter* other = nullptr;
    int32_t words[2] = {0, 0};
};
struct SCharacterRow {
    SPairEntry entries[25];
    uint32_t pairMask = 0;
    uint32_t testedMask = 0;
    CPlanCharacter* character = nullptr;
};
struct SCharacterTable {
    static constexpr int32_t kRows = 25;
    SCharacterRow rows[kRows];
    int32_t count = 0;
};
// The match's table; null without a manager.
extern SCharacterTable* g_pCharacterTable;

// A 26th character stops the program (the table has 25 rows).
void RegisterCharacter(SCharacterTable& table, CPlanCharacter* character);
// The others keep their order.
void UnregisterCharacter(SCharacterTable& table, CPlanCharacter* character);
// On the match's table; nothing without a manager.
void RegisterCharacter(CPlanCharacter* character);
void UnregisterCharacter(CPlanCharacter* character);
// The pair pass over the table; contacts go to the world.
void UpdateCharacterPairs(SCharacterTable& table, IPlanWorld* world);
// Contact between the two characters by their reach radii.
bool TestCharacterPair(const CPlanCharacter& a, const CPlanCharacter& b, const IPlanWorld* world);

// The character's plans that were submitted but have not started lose
// their pending flag and the reference it held, so that they never start. A
// running plan is left alone, and so is a placement: the AI has put the
// character there already, and a character's first plan must be one.
// Answers how many were dropped.
int32_t DropPendingPlansOf(CPlanCharacter* character);

// The running selection's facing source for a starting plan with facing
// mode 2 (the ball) or 0 (another character's track); 1 for mode 1, 0 for
// mode 3 or no facing.
int32_t SetStartFacing(CServerSidePlan* plan, CSelectAnim* selection);

class CPlanManager {
public:
    static CPlanManager* m_pInstance;

    // Makes the pools and the empty character table; becomes the instance.
    CPlanManager();
    // Shutdown, then the pools, the table and the active list go.
    ~CPlanManager();
    CPlanManager(const CPlanManager&) = delete;
    CPlanManager& operator=(const CPlanManager&) = delete;

    // One frame: due plans start, active tracks advance, characters are
    // written back, pairs are tested.
    void Update();
    // Every live plan of the character: detached from the active list when
    // it may be cancelled, then one reference released.
    void CancelPlansOf(CPlanCharacter* character, int32_t argument = 0);
    void ClearContactRequest();
    // Records a failure of reason 1, 2 or 3.
    void RecordContactFailure(int32_t reason);
    // A refusal of the AI's own contact request: counted as reason 3, the
    // AI's reason word (3 no trajectory, 4 empty range, 5 required speed)
    // kept as the last reason.
    void RecordAiContactRefusal(int32_t aiReason) {
        ++m_feedback.words[4];
        m_feedback.reason = aiReason;
    }
    // Destroys every live plan whatever its count.
    void Shutdown();

    // The AI's side; null: no ball, no receivers, no contacts reported.
    void SetWorld(IPlanWorld* world) { m_pWorld = world; }
    IPlanWorld* GetWorld() const { return m_pWorld; }

    uint32_t GetFrameCounter() const { return m_frameCounter; }
    // Metres the characters were moved on the ground since the manager was
    // made: by team value 0 and 1, and everybody else (the officials) as 2.
    float GetDistanceMoved(int32_t group) const { return group >= 0 && group < 3 ? m_moved[group] : 0.0f; }
    const SContactFeedback& GetContactFeedback() const { return m_feedback; }
    SCharacterTable& GetCharacterTable() { return *m_pTable; }
    int32_t GetActiveCount() const { return m_activeCount; }
    SActiveNode* FirstActive() const { return m_sentinel->next != m_sentinel ? m_sentinel->next : nullptr; }
    SActiveNode* NextActive(SActiveNode* node) const { return node->next != m_sentinel ? node->next : nullptr; }
    void SetPairTesting(bool enabled) { m_pairTesting = enabled ? 1 : 0; }
    int32_t GetUpdatePhase() const { return m_updatePhase; }

    // A new node for the plan at the end of the active list.
    SActiveNode* AppendActive(CServerSidePlan* plan);
    // Unlinks and frees the node; the plan's node pointer is cleared.
    void RemoveActive(SActiveNode* node);

    // The ball as the world holds it, refreshed at the start of each update:
    // the point selections that keep facing the ball turn to.
    float ballPoint[4] = {0.0f, 0.0f, 0.0f, 1.0f};

private:
    void PendingStep(CServerSidePlan* plan, float dt);
    void ActiveStep(CServerSidePlan* plan, float dt);
    // The track's current motion state into the character.
    void WriteBack(CServerSidePlan* plan);

    void* m_pDatabase = nullptr;
    int32_t m_word = 0;
    int32_t m_pairTesting = 1;
    SActiveNode* m_sentinel = nullptr;
    int32_t m_activeCount = 0;
    SActiveNode* m_cursor = nullptr;
    uint32_t m_frameCounter = 0;
    SContactFeedback m_feedback;
    int32_t m_words[2] = {0, 0};
    int32_t m_shutdownWord = 0;
    int32_t m_updatePhase = 0;
    SCharacterTable* m_pTable = nullptr;
    IPlanWorld* m_pWorld = nullptr;
    float m_moved[3] = {0.0f, 0.0f, 0.0f};
};

// The motion-unit event: flag and the character's animated entity.
struct SMotionUnitEvent {
    int32_t flag = 0;
    AiAnimEntity* entity = nullptr;
};

}  // namespace MotionUnit
