/*
 * Records one difference per live frame and rebuilds older records by undoing those differences
 * one at a time. RecordFrame has the recorder fill a new record and stores its coded difference
 * from the one before; Advance moves the target and steps the store and the recorder's two buffers
 * until they enclose it, and the play methods then hand both records out with a blend weight.
 * Store cursor, buffers and m_playback must move together, and m_target stays at most one frame
 * behind m_playback. Recording needs the ring's buffer and the recorder's buffers, and does
 * nothing without them.
 */
#include "camera/replay/ReplayTape.h"

#include <algorithm>
#include <cstring>

#include "anim/layer/AnimationLayer.h"
#include "core/CrashScreen.h"
#include "core/MemPool.h"

uint32_t gReplayLivePosition = 0;

namespace {
// Far enough forward for any tape: the clamp stops it at the live end.
constexpr int32_t kToLiveEnd = 6000 * static_cast<int32_t>(ReplayTape::kFrame);
}  // namespace

ReplayTape::ReplayTape() {
    ms_pCurrent = this;
    Reset();
}

ReplayTape::~ReplayTape() {
    m_store.Release();
    Free(ms_pWork);
    ms_pWork = nullptr;
    if (ms_pCurrent == this) ms_pCurrent = nullptr;
}

void ReplayTape::Reset() {
    if (ms_pWork == nullptr) ms_pWork = static_cast<uint8_t*>(MallocAligned(64, kWorkBytes));
    m_store.Reset(ms_pWork);
    m_total = m_available = 0;
    m_liveEnd = m_playback = m_target = gReplayLivePosition;
}

void ReplayTape::FreeStore() {
    // The store was given this buffer from outside, so Release only forgets it and the Free below
    // is the one that returns it.
    m_store.Release();
    Free(ms_pWork);
    ms_pWork = nullptr;
    m_total = m_available = 0;
    ReplayRecorder::FreeBuffers();
}

void ReplayTape::RecordFrame() {
    if (ms_pWork == nullptr || !ReplayRecorder::HasBuffers()) return;
    // The records in the buffers must be the live ones before a new one
    // follows them.
    if (m_playback != m_liveEnd || m_target != m_liveEnd) Advance(kToLiveEnd);
    // RecordAll swaps before writing, so this buffer becomes the new current record. Zeroing must
    // follow the Advance above, which still needs the old contents.
    std::memset(ReplayRecorder::GetPrevious(), 0, ReplayRecorder::GetAllocationBytes());
    ReplayRecorder::RecordAll();
    // The first record has no difference, and the second one's goes into the frame Reset left
    // open, so new frames are opened from the third record on. The store thus holds one frame
    // fewer than m_available.
    if (m_available >= 2) m_store.BeginFrame();
    if (m_available >= 1) {
        if (StoreDifference(ReplayRecorder::GetPrevious(), ReplayRecorder::GetCurrent(),
                            ReplayRecorder::GetRecordWords())) {
            m_available -= std::min(m_available, m_store.FinishFrame());
        } else {
            // Nothing before this frame can be rebuilt without its
            // difference: the tape starts again here, as after a cut.
            ++m_refused;
            m_store.Reset(ms_pWork);
            m_available = 0;
            m_total = 0;
            // The other buffer still holds the record before the gap; the flag makes playback use
            // weight 1 and ignore it.
            ReplayRecorder::GetCurrent()[ReplayRecorder::GetRecordWords() - 1] = 1;
        }
    }
    ++m_total;
    ++m_available;
    m_liveEnd = m_playback = m_target = gReplayLivePosition;
}

bool ReplayTape::StoreDifference(const uint32_t* previous, const uint32_t* current, uint32_t words) {
    // Unsigned arithmetic wraps, so the step can be undone exactly for any bit pattern: 3 - 5
    // gives 0xFFFFFFFE, and 5 plus that is 3 again.
    for (uint32_t i = 0; i < words; ++i) m_difference[i] = current[i] - previous[i];
    const size_t coded = ReplayCoding::Encode(m_difference.data(), words, m_coded.data());
    const size_t padded = (coded + 3) & ~size_t{3};
    if (coded == 0 || padded > ReplayFrameStore::kMaxBlockBytes) return false;
    std::memset(m_coded.data() + coded, 0, padded - coded);
    return m_store.WriteBlock(m_coded.data(), static_cast<uint32_t>(padded));
}

void ReplayTape::Apply(const uint32_t* base, uint32_t* next, bool forward) {
    const uint32_t words = ReplayRecorder::GetRecordWords();
    uint32_t bytes = 0;
    // The writer stores no block it would refuse; one that reads wrongly is
    // a damaged ring.
    if (m_store.ReadBlock(m_block.data(), bytes) != 1 ||
        ReplayCoding::Decode(m_block.data(), bytes, m_difference.data(), m_difference.size()) !=
            static_cast<int32_t>(words))
        FatalErrorf("Replay: a frame on the replay tape is damaged");
    if (forward)
        for (uint32_t i = 0; i < words; ++i) next[i] = base[i] + m_difference[i];
    else
        for (uint32_t i = 0; i < words; ++i) next[i] = base[i] - m_difference[i];
}

int32_t ReplayTape::Advance(int32_t step) {
    if (step == 0 || m_available < 2) return 0;
    const int64_t frame = kFrame;
    const int64_t liveEnd = m_liveEnd;
    int64_t target = std::min<int64_t>(int64_t{m_target} + step, liveEnd);
    // Both existing records are already in the buffers, so only the blend between them changes.
    if (m_available == 2) {
        m_target = static_cast<uint32_t>(std::max(target, liveEnd - frame));
        return 0;
    }
    target = std::max(target, liveEnd - (int64_t{m_available} - 1) * frame);
    // One step goes back no further than the frames recorded since the last
    // cut allow: a faster rewind is held there rather than refused.
    const int64_t reach = std::min(m_total, m_available);
    // With a reach of 1 the target stops at playback - 8191, which allows one whole step back;
    // with 0 it stops at playback - 4095, which allows none.
    target = std::max(target, int64_t{m_playback} - (reach + 1) * frame + 1);
    m_target = static_cast<uint32_t>(target);
    // From playback 8192 a target of 9216 takes one step to 12288; the target then lies 3072
    // behind, a weight of 0.25.
    if (m_playback < m_target) {
        do {
            m_store.NextFrame();
            ReplayRecorder::SwapBuffers();
            Apply(ReplayRecorder::GetPrevious(), ReplayRecorder::GetCurrent(), true);
            m_playback += kFrame;
        } while (m_playback < m_target);
        return 1;
    }
    if (int64_t{m_target} < int64_t{m_playback} - frame) {
        do {
            m_store.PreviousFrame();
            // After the swap the older record is the current one, and subtracting the difference
            // that led to it gives the record before it. Going forward, the swap makes the newer
            // record the base instead.
            ReplayRecorder::SwapBuffers();
            Apply(ReplayRecorder::GetCurrent(), ReplayRecorder::GetPrevious(), false);
            m_playback -= kFrame;
        } while (int64_t{m_target} < int64_t{m_playback} - frame);
        return 1;
    }
    return 0;
}

float ReplayTape::Seconds(int32_t step) {
    // The step becomes a float before the division because kFrame is unsigned: an integer division
    // would turn a negative step into a huge positive one.
    return static_cast<float>(step) / kFrame * g_fAnimBaseFrameTimeMs / 1000.0f;
}

int32_t ReplayTape::PlayAtSpeed(bool& cut, float speed) {
    cut = false;
    if (!ReplayRecorder::HasBuffers()) return 0;
    const int32_t step = static_cast<int32_t>(speed * kFrame);
    Advance(step);
    ReplayRecorder::PlaybackAll(cut, Weight(), Seconds(step));
    if (int64_t{m_playback} < int64_t{m_liveEnd} - 3 * int64_t{kFrame}) return 2;
    if (int64_t{m_playback} < int64_t{m_liveEnd} - 2 * int64_t{kFrame}) return 1;
    return 0;
}

void ReplayTape::PlayManual(float speed) {
    if (!ReplayRecorder::HasBuffers()) return;
    int32_t step = static_cast<int32_t>(speed * kFrame);
    // When no whole frame was stepped the objects get 0 seconds, as when paused, though the weight
    // may still have moved.
    if (Advance(step) == 0) step = 0;
    const int64_t oldest = int64_t{m_liveEnd} - (int64_t{m_available} - 1) * kFrame;
    m_shownSpeed = m_available >= 3 && m_target < m_liveEnd && m_target > oldest ? speed : 0.0f;
    bool cut = false;
    ReplayRecorder::PlaybackAll(cut, Weight(), Seconds(step));
}

void ReplayTape::JumpToEnd() {
    // The live records must be back in the buffers before the objects are told that playback has
    // ended.
    Advance(kToLiveEnd);
    ReplayRecorder::EndPlaybackAll();
}
