// Team play's part in the match, registered with the AI's core before main.
#include "ai/ballplay/ReceptionSupport.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/Player.h"
#include "ai/framework/MemMngr.h"
#include "ai/framework/TuningFiles.h"
#include "ai/teamplay/TackleSupport.h"
#include "ai/teamplay/ShotReactions.h"
#include "ai/teamplay/TackleBrain.h"
#include "ai/teamplay/TacklingAnger.h"
#include "ai/teamplay/ShowASide.h"
#include "ai/teamplay/Tackles.h"
#include "ai/teamplay/TeamAssessments.h"
#include "ai/teamplay/TeamPhase.h"
#include "ai/teamplay/TeamFormation.h"
#include "ai/teamplay/TeamMateAvoid.h"
#include "anim/motion/MotionDatabase.h"

namespace Ai {

namespace {
// One record for the whole match, reached through GetSharedTackleRecord. OnStateEntered clears its
// pending field, so nothing pending is carried from one game state into the next.
SharedTackleRecord gSharedTackleRecord;
}  // namespace

void InitTackleSupportTables() { GetComputerTackleCount(0) = GetComputerTackleCount(1) = 0; }

SharedTackleRecord& GetSharedTackleRecord() { return gSharedTackleRecord; }

namespace {

// Passes the calls of the AI's core on to team play. The singletons it uses exist only between
// their create and free calls, so the methods that reach them by pointer test it first and
// otherwise do nothing, return false or use the base class.
class TeamPlayLink : public TeamPlayServices {
public:
    void InitTackleSupportTables() override { Ai::InitTackleSupportTables(); }
    void CreateTackleSupport() override {
        // Freeing first makes a repeated call harmless: the old config and tracker are deleted
        // before their pointers are overwritten.
        FreeTackleSupport();
        TackleConfig::m_pInstance = new TackleConfig;
        TackleConfig::m_pInstance->Build(gMotionDatabase, reception::FrameTime());
        TackleTracker::m_pInstance = new TackleTracker;
        GetComputerTackleCount(0) = GetComputerTackleCount(1) = 0;
    }
    void FreeTackleSupport() override {
        // The contest pair names players of the match that ends: the next
        // match's first state entry would end the contest on players gone.
        TacklingAnger::GetInstance().Reset();
        // The tracker goes before the config, the reverse of their creation. Deleting a null
        // pointer does nothing, so this also works before the first creation.
        delete TackleTracker::m_pInstance;
        TackleTracker::m_pInstance = nullptr;
        delete TackleConfig::m_pInstance;
        TackleConfig::m_pInstance = nullptr;
    }
    void CheckPendingChallenge() override {
        if (TackleTracker::m_pInstance) TackleTracker::m_pInstance->Update();
    }
    bool IsTackleWinnerPending() override {
        return TackleConfig::m_pInstance && TackleConfig::m_pInstance->IsBallHeldForWinner(GetAiTime());
    }
    void OnBallTouched(Character* character) override {
        // A character who is no player is passed on as null, so the touch itself is still
        // reported.
        Player* player = character && character->IsA(CLASS_PLAYER) ? static_cast<Player*>(character) : nullptr;
        OnBallTouch(player);
    }
    bool IsTackledOrBlockingShot(const Player* player) override { return Ai::IsTackledOrBlockingShot(player); }
    void NotifyShot(Player* striker) override { CpuShotReaction::NotifyShot(striker); }
    bool SetUpKeepInTackle(PlayerAction* action, bool strict) override {
        // The class test must come before the cast, since any kind of action may be passed in.
        if (!action || !action->IsA(CLASS_PATACKLE)) return false;
        auto* tackle = static_cast<PaTackle*>(action);
        // Strictly the tackle must pass its approach; otherwise it goes
        // for the ball along its aim.
        return strict ? tackle->TestApproach() : (tackle->RequestFreeTackle(), true);
    }
    Player* FindNearestOpponent(const Player* player) override {
        // Before the distance table is created, the base class does the search.
        if (!OpponentDistanceTable::m_pInstance) return TeamPlayServices::FindNearestOpponent(player);
        return OpponentDistanceTable::m_pInstance->FindNearestOpponent(player);
    }
    // The caller owns the formation and gives it back through DeleteFormation.
    TeamFormation* CreateFormation(Team* team) override { return new TeamFormation(team); }
    void DeleteFormation(TeamFormation* formation) override { delete formation; }
    void InitFormation(TeamFormation* formation) override { formation->Init(formation->GetTeam()); }
    void ReloadFormation(TeamFormation* formation) override { formation->Reload(); }
    void SetUpFormationForTeamRole(TeamFormation* formation, TeamRole* role) override {
        formation->SetUpForTeamRole(role);
    }
    void UpdateFormation(TeamFormation* formation) override { formation->Update(); }
    FormationPosition* CreateFormationPosition(Player* player) override { return new FormationPosition(player); }
    void CreateOpponentDistances() override { OpponentDistanceTable::Create(); }
    void DeleteOpponentDistances() override { OpponentDistanceTable::Destroy(); }
    void ResetOpponentDistances() override {
        if (OpponentDistanceTable::m_pInstance) OpponentDistanceTable::m_pInstance->Reset();
    }
    void MarkOpponentDistancesStale() override {
        if (OpponentDistanceTable::m_pInstance) OpponentDistanceTable::m_pInstance->MarkStale();
    }
    void OnStateEntered() override {
        // A tackle left pending and a running contest both belong to the state that was left, so
        // both end here.
        gSharedTackleRecord.pending = 0;
        TacklingAnger::GetInstance().Stop();
    }
    void UpdateTacklingAnger() override { TacklingAnger::GetInstance().Update(); }
    int32_t TryStartContest(Player* mover, Player* other) override {
        return TacklingAnger::GetInstance().TryStart(mover, other);
    }
};

TeamPlayLink gTeamPlayLink;

// The reader signature has no room for a tackle type, so each type gets its own instance of this
// function, which fills that type's tuning.
template <int32_t Type>
void ReadTackle(XmlNode* section, const char*, const char* file) {
    ReadTackleSection(section, GetTackleTuning(Type), file);
}

// The readers run in this order at every match start.
void RegisterTuningReaders() {
    RegisterTuningReader("CoverAssessment", ReadCoverAssessment);
    RegisterTuningReader("ShowASide", ReadShowASide);
    RegisterTuningReader("AttackingAttackingnessAssessment", ReadAttackingAttackingness);
    RegisterTuningReader("DefensiveAttackingnessAssessment", ReadDefensiveAttackingness);
    // Section name and reader must carry the same tackle type; a mismatch would load one tackle's
    // numbers into another's tuning.
    RegisterTuningReader(GetTackleSectionName(kTackleDeliberateFoul), ReadTackle<kTackleDeliberateFoul>);
    RegisterTuningReader(GetTackleSectionName(kTackleBlock), ReadTackle<kTackleBlock>);
    RegisterTuningReader(GetTackleSectionName(kTackleHook), ReadTackle<kTackleHook>);
    RegisterTuningReader(GetTackleSectionName(kTackleSlide), ReadTackle<kTackleSlide>);
    RegisterTuningReader(GetTackleSectionName(kTackleKeeperGrab), ReadTackle<kTackleKeeperGrab>);
    RegisterTuningReader(GetTackleSectionName(kTackleKeeperKnockAway), ReadTackle<kTackleKeeperKnockAway>);
    RegisterTuningReader("TacklingAngerAssessment", ReadTacklingAnger);
    RegisterTuningReader("TackleScore", ReadTackleScore);
    RegisterTuningReader("TackleGen", ReadTackleGen);
    RegisterTuningReader("CpuShotReaction", CpuShotReaction::ReadSection);
    RegisterTuningReader("FormationThird", ReadFormationThird);
    RegisterTuningReader("DefensiveLineUtil", ReadDefensiveLineUtil);
    RegisterTuningReader("TeamMateAvoid", ReadTeamMateAvoid);
}

// The constructor of the one static object does the registering, so no call is needed from
// elsewhere. gTeamPlayLink is defined above it in the same source and is therefore constructed
// before its address is handed over.
struct Registration {
    Registration() {
        GameServices::Register(&gTeamPlayLink);
        RegisterTuningReaders();
        // A computer defender's due shot reaction runs before any tackle.
        SetDueShotReactionHook(&CpuShotReaction::PopDueReaction);
    }
} gRegistration;

}  // namespace

}  // namespace Ai
