#pragma once
// The replay tape and the replay recorder as the match program drives them.
// Stand-in until replays land: the tape keeps its live position (advanced by
// the frame loop, 4096 a frame), its frame steps and the instant replay's
// start mark; the recorder keeps whether its buffers exist and counts the
// frames it was given. Nothing is stored or played back.
#include <cstdint>

class ReplayTape {
public:
    // One frame of live play on the tape.
    static constexpr uint32_t kLiveStep = 0x1000;

    // The match's tape while a match runs, else null.
    static ReplayTape* GetCurrent() { return ms_pCurrent; }

    ReplayTape() { ms_pCurrent = this; }
    ~ReplayTape() {
        if (ms_pCurrent == this) ms_pCurrent = nullptr;
    }
    ReplayTape(const ReplayTape&) = delete;
    ReplayTape& operator=(const ReplayTape&) = delete;

    void Reset() {
        m_frameSteps = 0;
        m_startMark = 0;
        m_startMarked = false;
    }
    void FrameStep() { ++m_frameSteps; }
    void MarkInstantReplayStart() {
        m_startMark = m_livePosition;
        m_startMarked = true;
    }
    void AdvanceLive() { m_livePosition += kLiveStep; }
    void SetLivePosition(uint32_t position) { m_livePosition = position; }

    uint32_t GetLivePosition() const { return m_livePosition; }
    int32_t GetFrameSteps() const { return m_frameSteps; }
    bool IsStartMarked() const { return m_startMarked; }
    uint32_t GetStartMark() const { return m_startMark; }

private:
    static inline ReplayTape* ms_pCurrent = nullptr;
    uint32_t m_livePosition = 0;
    int32_t m_frameSteps = 0;
    uint32_t m_startMark = 0;
    bool m_startMarked = false;
};

class ReplayRecorder {
public:
    static void AllocateBuffers() { ms_buffers = true; }
    static void FreeBuffers() { ms_buffers = false; }
    static bool HasBuffers() { return ms_buffers; }
    // Forgets every recorded frame.
    static void EmptyTable() { ms_frames = 0; }
    // A frame into the instant replay's store; nothing without buffers.
    static void RecordFrame() {
        if (ms_buffers) ++ms_frames;
    }
    static int32_t RecordedFrames() { return ms_frames; }

private:
    static inline bool ms_buffers = false;
    static inline int32_t ms_frames = 0;
};
