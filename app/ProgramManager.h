#pragma once
// The root of everything that runs once a frame: the programs of the current
// phase and the phase changes between the front end (1), leaving to the
// launcher (2), a match (3) and a rebuild of the front end in place (4).
// A change is requested by storing its code as the pending phase and is
// applied at the start of the next update.
#include <cstdint>

#include "app/Program.h"
#include "core/FrameHeaps.h"

class InGameProgram;
class OutGameProgram;

enum Phase : int {
    kPhaseNone = 0,
    kPhaseFrontEnd = 1,
    kPhaseLauncher = 2,
    kPhaseMatch = 3,
    kPhaseFrontEndRebuild = 4,
};

class ProgramManager : public ProgramList {
public:
    ProgramManager() = default;
    ~ProgramManager() override;

    // The pending change, then every active program in list order.
    void Update() override;

    void RequestPhase(int phase) { m_pendingPhase = phase; }
    // Phase 1 unless the last applied phase is already 1.
    void RequestMenus() {
        if (m_lastPhase != kPhaseFrontEnd) m_pendingPhase = kPhaseFrontEnd;
    }
    int PendingPhase() const { return m_pendingPhase; }
    int LastPhase() const { return m_lastPhase; }
    InGameProgram* GetInGameProgram() const { return m_pInGame; }
    OutGameProgram* GetOutGameProgram() const { return m_pOutOfGame; }
    Program* GetBootProgram() const { return m_pBoot; }

    // The load type (file pool) of a phase: 1 for the front end, 4 for a
    // match, -1 for none.
    static int LoadTypeOfPhase(int phase);

    void BootSetup();
    void PreloadPlayerMeshes();
    void ResetHeaps();

    // The loading type that ResetHeaps last enabled, -1 for none.
    int EnabledLoadType() const { return m_enabledLoadType; }
    LinearPool& GetLinearPool() { return m_linearPool; }

    // Tests: back to the state before the first update (destroys every program).
    void ResetForTest();

private:
    void ApplyPendingPhase();
    void EnterFrontEnd();
    void EndMatch();
    void EnterMatch();
    void RebuildFrontEnd();

    int m_pendingPhase = kPhaseNone;
    int m_lastPhase = kPhaseNone;
    OutGameProgram* m_pOutOfGame = nullptr;
    InGameProgram* m_pInGame = nullptr;
    Program* m_pBoot = nullptr;
    int m_enabledLoadType = -1;
    LinearPool m_linearPool;
};

extern ProgramManager gProgramManager;
// The next update performs the boot set-up.
extern int gBootFlag;
// 1 while no match runs or one is being built.
extern int gPhaseLoading;
// 1 while the AI heap block is taken from the main heap.
extern int gAiHeapOwned;
