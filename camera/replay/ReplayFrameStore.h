#pragma once
// The ring the replay tape keeps its frames in. Each frame is a 4-byte
// header (u16 words of the previous frame's data, u16 words of its own) and
// its data, blocks of a u32 byte length and the bytes padded to a word.
// Headers and length words never straddle the end of the ring; block bytes
// continue at its start. When a new frame needs room the oldest frames are
// dropped. Every position is a word-aligned offset from the ring's start.
#include <cstdint>

class ReplayFrameStore {
public:
    static constexpr uint32_t kCapacity = 524288;
    // A block longer than this is refused.
    static constexpr uint32_t kMaxBlockBytes = 16384;

    ReplayFrameStore() = default;
    ~ReplayFrameStore();
    ReplayFrameStore(const ReplayFrameStore&) = delete;
    ReplayFrameStore& operator=(const ReplayFrameStore&) = delete;

    // Starts empty on the given buffer (capacity bytes, not freed by the
    // store), or on one of its own when none is given.
    void Reset(uint8_t* buffer);
    // Gives up the buffer (freeing it when it is the store's own).
    void Release();

    // The next frame's header (reading), or the previous one's.
    void NextFrame();
    void PreviousFrame();
    // Opens a new frame after the current one, dropping old ones for its
    // header.
    void BeginFrame();
    // Closes the current frame; answers how many frames were dropped since
    // it was last asked.
    uint32_t FinishFrame();

    // Appends a block (dropping old frames for it); false when it is longer
    // than a block may be.
    bool WriteBlock(const void* source, uint32_t bytes);
    // Reads the block at the data position into destination (room for
    // kMaxBlockBytes); 1 with its length in bytes, 2 when it is refused.
    int32_t ReadBlock(void* destination, uint32_t& bytes);

    uint32_t GetCurrentHeader() const { return m_current; }
    uint32_t GetOldestHeader() const { return m_oldest; }
    uint32_t GetDataPosition() const { return m_data; }
    uint16_t PreviousWords(uint32_t header) const;
    uint16_t ThisWords(uint32_t header) const;

private:
    static uint32_t Wrap(uint64_t position) { return static_cast<uint32_t>(position % kCapacity); }
    void SetWords(uint32_t header, uint16_t previous, uint16_t self);
    void MakeRoom(uint32_t bytes);
    void DropOldest();
    void Copy(uint8_t* to, uint32_t from, uint32_t bytes) const;

    bool m_external = false;
    uint8_t* m_base = nullptr;
    uint32_t m_data = 0;
    uint32_t m_current = 0;
    uint32_t m_oldest = 0;
    uint32_t m_dropped = 0;
    uint32_t m_frameBytes = 0;
};
