#pragma once
// The recent past of a match, to play back forwards or backwards at any
// speed and leave at the live end as it was. The newest record sits in the
// recorder's current buffer; the frame store holds the coded differences
// between consecutive records, so an older frame is the live one minus
// differences and the way back adds them again. Positions count 1/4096 of a
// frame; playback may stand between two frames.
#include <array>
#include <cstdint>

#include "camera/replay/ReplayCoding.h"
#include "camera/replay/ReplayFrameStore.h"
#include "camera/replay/ReplayRecorder.h"

// The live clock: 4096 more after every frame of live play.
extern uint32_t gReplayLivePosition;

class ReplayTape {
public:
    // One frame on the tape.
    static constexpr uint32_t kFrame = 0x1000;
    static constexpr uint32_t kWorkBytes = ReplayFrameStore::kCapacity + 64;

    // The match's tape while a match runs, else null.
    static ReplayTape* GetCurrent() { return ms_pCurrent; }

    ReplayTape();
    ~ReplayTape();
    ReplayTape(const ReplayTape&) = delete;
    ReplayTape& operator=(const ReplayTape&) = delete;

    // Empties the tape at the live clock (taking the ring's buffer again
    // when it was freed).
    void Reset();
    // Frees the ring and the recorder's records until the next Reset and
    // ReplayRecorder::AllocateBuffers.
    void FreeStore();

    // Records the live frame (once a frame of live play).
    void RecordFrame();
    // Moves playback by step (1/4096 frame, negative backwards), never past
    // the live end nor before the oldest frame that can be reached; 1 when
    // whole frames were stepped.
    int32_t Advance(int32_t step);
    // One frame of an automatic replay; 2, 1 or 0 as more than three, more
    // than two or at most two frames are left to the live end.
    int32_t PlayAtSpeed(bool& cut, float speed);
    // One frame of the user's replay at the given speed.
    void PlayManual(float speed);
    // Back to the live end; every object ends its playback.
    void JumpToEnd();

    // A new recorded sequence starts: nothing before it is stepped over.
    void MarkCut() { m_total = 0; }
    // The stand-in replay components count the frames they played.
    void FrameStep() { ++m_frameSteps; }
    int32_t GetFrameSteps() const { return m_frameSteps; }

    uint32_t GetTotal() const { return m_total; }
    uint32_t GetAvailable() const { return m_available; }
    uint32_t GetLiveEnd() const { return m_liveEnd; }
    uint32_t GetPlayback() const { return m_playback; }
    uint32_t GetTarget() const { return m_target; }
    float GetShownSpeed() const { return m_shownSpeed; }
    // Frames refused because their coded difference was too long.
    int32_t GetRefusedFrames() const { return m_refused; }
    const ReplayFrameStore& GetStore() const { return m_store; }

private:
    bool StoreDifference(const uint32_t* previous, const uint32_t* current, uint32_t words);
    // next = base + difference (forward) or base - difference, from the
    // block at the store's data position.
    void Apply(const uint32_t* base, uint32_t* next, bool forward);
    float Weight() const { return static_cast<float>(kFrame - (m_playback - m_target)) / kFrame; }
    static float Seconds(int32_t step);

    static inline ReplayTape* ms_pCurrent = nullptr;
    static inline uint8_t* ms_pWork = nullptr;

    ReplayFrameStore m_store;
    uint32_t m_total = 0;
    uint32_t m_available = 0;
    uint32_t m_liveEnd = 0;
    uint32_t m_playback = 0;
    uint32_t m_target = 0;
    float m_shownSpeed = 0.0f;
    int32_t m_frameSteps = 0;
    int32_t m_refused = 0;
    // Work areas: the differences (with the word after them), a coded
    // frame, and a block read back.
    std::array<uint32_t, ReplayRecorder::kWordLimit + 1> m_difference{};
    std::array<uint8_t, ReplayCoding::MaxEncodedBytes(ReplayRecorder::kWordLimit) + 4> m_coded{};
    std::array<uint8_t, ReplayFrameStore::kMaxBlockBytes> m_block{};
};
