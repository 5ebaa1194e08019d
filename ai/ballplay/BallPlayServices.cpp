// Ball play's part in the match: the receiver core, the trajectory cache and
// the tactics, registered with the AI's core before main.
#include <new>

#include "ai/ballplay/BallTrajectoryCache.h"
#include "ai/ballplay/ReceiverCore.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/MemMngr.h"

namespace Ai {

ReceiverCore* ReceiverCore::m_pInstance = nullptr;
void* ReceiverCore::operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
void ReceiverCore::operator delete(void* p) { FreeOnAiHeap(p); }
void ReceiverCore::Create() {
    Destroy();
    m_pInstance = new ReceiverCore;
}
void ReceiverCore::Destroy() {
    delete m_pInstance;
    m_pInstance = nullptr;
}

BallTrajectoryCache* BallTrajectoryCache::m_pInstance = nullptr;
void* BallTrajectoryCache::operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
void BallTrajectoryCache::operator delete(void* p) { FreeOnAiHeap(p); }
void BallTrajectoryCache::Create() {
    Destroy();
    m_pInstance = new BallTrajectoryCache;
}
void BallTrajectoryCache::Destroy() {
    delete m_pInstance;
    m_pInstance = nullptr;
}
void BallTrajectoryCache::InvalidateAll() {
    if (m_pInstance) ++m_pInstance->m_invalidations;
}

BallUserTactics::SightRecord* BallUserTactics::ms_pRecords = nullptr;

void BallUserTactics::StaticInit() {
    StaticShutdown();
    const int32_t count = 2 * kPlayersPerSide;
    void* block = AllocateOnAiHeap(sizeof(SightRecord) * size_t(count));
    ms_pRecords = static_cast<SightRecord*>(block);
    for (int32_t i = 0; i < count; ++i) new (&ms_pRecords[i]) SightRecord();
}

void BallUserTactics::StaticShutdown() {
    FreeOnAiHeap(ms_pRecords);
    ms_pRecords = nullptr;
}

namespace {

class BallPlayLink : public BallPlayServices {
public:
    void StartUpTactics() override { BallUserTactics::StaticInit(); }
    void ShutDownTactics() override { BallUserTactics::StaticShutdown(); }
    void CreateTrajectoryCache() override { BallTrajectoryCache::Create(); }
    void DestroyTrajectoryCache() override { BallTrajectoryCache::Destroy(); }
    void InvalidateTrajectories() override { BallTrajectoryCache::InvalidateAll(); }
    void CreateReceiverCore() override { ReceiverCore::Create(); }
    void DestroyReceiverCore() override { ReceiverCore::Destroy(); }
    void ResetReceiverCore() override {
        if (ReceiverCore::m_pInstance) ReceiverCore::m_pInstance->Reset();
    }
    void UpdateReceiverCore() override {
        if (ReceiverCore::m_pInstance && ReceiverCore::m_pInstance->IsActive()) ReceiverCore::m_pInstance->Update();
    }
};

BallPlayLink gBallPlayLink;

struct Registration {
    Registration() { GameServices::Register(&gBallPlayLink); }
} gRegistration;

}  // namespace

}  // namespace Ai
