#pragma once
// Characters no team owns, held and updated together. The official group
// holds the referee (member 0) and the two linesmen (1 and 2); it exists
// only when the match data ask for officials, from AI start-up to shut-down,
// and its members from match start.
#include <cstddef>
#include <cstdint>

#include "ai/framework/ClassRegistry.h"
#include "core/Vector3.h"

namespace Ai {

class Extra;
class ExtraRole;
class Game;

class Group {
public:
    static constexpr int32_t kMembers = 3;

    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    explicit Group(Game* game);
    // Deletes the members.
    virtual ~Group();
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;

    virtual void Start() = 0;
    virtual void PreUpdate();
    virtual void Update();
    virtual void PostUpdate();
    // A member's role, made from the member's role class id.
    virtual ExtraRole* CreateRole(Extra* member);
    virtual void OnSeventhSlot() {}

    const ClassRecord& GetClassRecord() const { return *m_pClassRecord; }
    Game* GetGame() const { return m_pGame; }
    Extra* GetMember(int32_t index) const { return index >= 0 && index < kMembers ? m_pMembers[index] : nullptr; }

protected:
    void SetClassRecord(const ClassRecord& record) { m_pClassRecord = &record; }
    void SetMember(int32_t index, Extra* member) { m_pMembers[index] = member; }

private:
    const ClassRecord* m_pClassRecord;
    int32_t m_word = -1;
    Game* m_pGame;
    Extra* m_pMembers[kMembers] = {nullptr, nullptr, nullptr};
};

class OfficialGroup : public Group {
public:
    explicit OfficialGroup(Game* game);
    ~OfficialGroup() override;

    // Makes the referee and the two linesmen, with their scene entities.
    void Start() override;
    void PreUpdate() override;
    void Update() override;
    void PostUpdate() override;
    // A new game state: each member gets his role when he has none and the
    // state's situation code; a running action that listens to state
    // changes ends when a set piece begins.
    void OnStateChanged(int32_t stateId);
    // Each member drops his action, pending role and role.
    void EndOfMatch();

    // The situation code of a state, or -1 when the state leaves it alone.
    static int32_t SituationFor(int32_t stateId);

    int32_t GetStartCount() const { return m_starts; }
    int32_t GetPreUpdateCount() const { return m_preUpdates; }
    int32_t GetUpdateCount() const { return m_updates; }
    int32_t GetPostUpdateCount() const { return m_postUpdates; }
    int32_t GetEndOfMatchCount() const { return m_endsOfMatch; }
    int32_t GetStateId() const { return m_stateId; }

    // The signals the decisions ask for: a code, the referee's second code
    // (-1 none), where, and towards which pitch end (1 positive x; -1 or 0
    // negative x). The group keeps the last of each as asked.
    struct Signal {
        int32_t code = -1;
        int32_t subCode = -1;
        Vector3 position;
        int32_t end = -1;
        int32_t linesman = -1;
    };
    void RefereeSignal(int32_t code, int32_t subCode, const Vector3& position, int32_t end);
    // For a throw-in the linesman on the ball's touchline (z > 0 the
    // first), else the one on the ball's half (x > 0 the first); nothing
    // while that linesman runs an action.
    void LinesmanSignal(int32_t code, const Vector3& position, int32_t end);
    const Signal& GetLastRefereeSignal() const { return m_referee; }
    const Signal& GetLastLinesmanSignal() const { return m_linesman; }
    int32_t GetSignalCount() const { return m_signals; }

    // Every official at his place for the situation, logged once per
    // situation ("AI: officials placed for ...").
    bool AreAllPlaced() const;

private:
    int32_t m_starts = 0;
    int32_t m_preUpdates = 0;
    int32_t m_updates = 0;
    int32_t m_postUpdates = 0;
    int32_t m_endsOfMatch = 0;
    int32_t m_stateId = 0;
    int32_t m_placedLogged = 1;
    Signal m_referee;
    Signal m_linesman;
    int32_t m_signals = 0;
};

// The match data's last switch says whether the match has officials.
bool MatchHasOfficials();

}  // namespace Ai
