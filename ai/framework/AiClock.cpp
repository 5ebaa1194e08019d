/*
 * Runs the match clock in real seconds and converts it to match minutes and seconds for display.
 * StartPeriod fixes the scale and the period's start and end, which Update relies on from then on.
 * Each Update advances AI time unconditionally but the match clock only while IsRunning allows it,
 * then gathers added time, announces time up once, and adds the end-of-period decision when added
 * time has run out during normal play.
 */
#include "ai/framework/AiClock.h"

#include <cmath>
#include <cstring>

#include "ai/framework/AiGame.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/GameState.h"
#include "ai/framework/MatchEvents.h"
#include "ai/framework/MemMngr.h"
#include "ai/framework/RefereeDecision.h"
#include "core/EventManager.h"
#include "data/MatchData.h"
#include "platform/Print.h"

namespace Ai {

namespace {
// One half's match seconds, 45 minutes.
constexpr float kHalfMatchSeconds = 2700.0f;
constexpr int32_t kMinutesPerHalf = 45;
// Substitutions run the clock only once the period is under way.
constexpr float kUnderWay = 0.00001f;
// Set pieces gather added time after this long.
constexpr float kSetPieceGrace = 4.0f;
constexpr float kPresentationShare = 0.33f;
}  // namespace

Clock* Clock::m_pInstance = nullptr;

void* Clock::operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
void Clock::operator delete(void* p) { FreeOnAiHeap(p); }

void Clock::Create() {
    Destroy();
    m_pInstance = new Clock;
}

void Clock::Destroy() {
    delete m_pInstance;
    m_pInstance = nullptr;
}

// Codes outside 3 to 7 get the full 45 minutes, unknown ones included.
int32_t Clock::GetPeriodMinutes(int32_t periodCode, int32_t extraTimeHalf, int32_t finalLegExtraTimeHalf) {
    switch (periodCode) {
        case 3:
        case 4:
        case 5: return extraTimeHalf;
        case 6:
        case 7: return finalLegExtraTimeHalf;
        default: return kMinutesPerHalf;
    }
}

void Clock::StartPeriod() {
    const MatchPeriodFacts period = GameServices::Management().GetPeriodFacts();
    m_timeUp = 0;
    // A half of 0 minutes would make the scale infinite: it counts as 1.
    const int32_t halfMinutes = gMatchData.halfMinutes > 0 ? gMatchData.halfMinutes : 1;
    m_realSecondsPerHalf = float(halfMinutes) * 60.0f;
    // With 5-minute halves this is 2700 / 300 = 9 match seconds per real second. A 45-minute
    // period starting at minute 45 then runs from 300 to 600 on the clock, and a 15-minute one
    // from minute 90 runs from 600 to 700.
    m_scale = kHalfMatchSeconds / m_realSecondsPerHalf;
    m_addedTime = 0.0f;
    m_periodStart = float(period.startMinute) * 60.0f / m_scale;
    m_matchClock = m_periodStart;
    // Regular time ends at the period's own end, its starting minute plus its
    // length, so that every period, not only the first, lasts its length.
    const int32_t length =
        GetPeriodMinutes(period.periodCode, period.extraTimeHalfMinutes, period.finalLegExtraTimeHalfMinutes);
    m_periodEnd = float(period.startMinute + length) * 60.0f / m_scale;
    m_minutes = period.startMinute;
    m_seconds = 0;
    m_minutesFloat = float(period.startMinute);
}

bool Clock::IsRunning(const Game& game) const {
    const ClassRecord& state = game.GetStateInfo();
    if (state.IsA(CLASS_GSNORMALPLAY)) return true;
    if (state.IsA(CLASS_GSSETPIECE))
        return !state.IsA(CLASS_GSKICKOFF) && !state.IsA(CLASS_GSPENALTY) && !state.IsA(CLASS_GSPENALTYSHOOTOUT);
    // StartPeriod sets the clock equal to the period start, so a change made before the first
    // running frame keeps it stopped.
    if (state.IsA(CLASS_GSSUBSTITUTION) || state.IsA(CLASS_GSPLAYERSWAP))
        return m_matchClock > m_periodStart + kUnderWay;
    if (state.IsA(CLASS_GSDEADBALL) || state.IsA(CLASS_GSGOALSCORED) || state.IsA(CLASS_GSBOOKING)) {
        // With no current state object the clock runs; only a state that holds it stops it here.
        const GameState* current = game.GetCurrentState();
        return !(current && current->HoldsClock());
    }
    return false;
}

bool Clock::IsAddedTimeOver(const Game& game) const {
    // Both terms are real seconds, like the clock, so no scaling is needed.
    return m_periodEnd + m_addedTime <= m_matchClock && game.CanEndPeriodNow();
}

void Clock::Update(Game& game) {
    const float frame = GameServices::Program().GetSecondsPerFrame();
    m_aiTime += frame;
    ++m_frameCount;

    if (IsRunning(game)) {
        m_matchClock += frame;
        const float shown = m_matchClock * m_scale;
        m_minutesFloat = shown / 60.0f;
        // Fractions are dropped: 2725.8 shows as 45:25.
        const int32_t whole = int32_t(std::trunc(shown));
        m_minutes = whole / 60;
        m_seconds = whole % 60;
    }

    // Added time stops growing at time up, so the period's final length is fixed from that frame
    // until StartPeriod clears the flag.
    if (m_timeUp == 0) {
        const ClassRecord& state = game.GetStateInfo();
        const GameState* current = game.GetCurrentState();
        if (state.IsA(CLASS_GSSETPIECE) && !state.IsA(CLASS_GSKICKOFF) && !state.IsA(CLASS_GSPENALTYSHOOTOUT)) {
            if (current && current->GetElapsedTime(m_aiTime) > kSetPieceGrace) m_addedTime += frame;
        } else if (state.IsA(CLASS_GSGOALSCORED) || state.IsA(CLASS_GSBOOKING) || state.IsA(CLASS_GSSUBSTITUTION) ||
                   state.IsA(CLASS_GSPLAYERSWAP)) {
            // A 30-second celebration adds 9.9 real seconds, about 89 match seconds at scale 9.
            m_addedTime += kPresentationShare * frame;
        }
        if (m_matchClock >= m_periodEnd) {
            m_timeUp = 1;
            platform::Printf("AI: match phase 12 (time up) at %d:%02d\n", m_minutes, m_seconds);
            EventManager::ms_instance.Emit(MatchPhaseEvent{12});
        }
    }

    // The flag stays 1 after time up, so this is tested again every frame until play is normal and
    // the game permits the end.
    if (m_timeUp == 1 && game.GetStateInfo().IsA(CLASS_GSNORMALPLAY) && IsAddedTimeOver(game) &&
        DecisionList::m_pInstance)
        DecisionList::m_pInstance->Add(new EndOfPeriodDecision);
}

// Reads 0 while no clock exists.
float GetAiTime() { return Clock::m_pInstance ? Clock::m_pInstance->GetAiTime() : 0.0f; }

}  // namespace Ai
