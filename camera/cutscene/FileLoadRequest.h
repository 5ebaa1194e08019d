#pragma once
// One whole file read from the disc in the background during a match
// without disturbing streamed sound: disc streaming is asked to stop, the
// read waits a bounded number of polls for the streams to let the disc go,
// and streaming starts again once the read is over (done, failed or
// cancelled). A request with no buffer of its own reads into the cut-scenes'
// scratch area: two regions filled in turn, each freed as a whole when the
// clip that reads from it goes.
//
// Requests are made and polled on the main thread; a request is always
// cancelled before it is deleted, so no read lands in freed memory.
#include <cstdint>

class XmlFile;

class FileLoadRequest {
public:
    enum State : int32_t { kIdle = 0, kWaitingForStreams = 1, kReading = 2, kDone = 3, kFailed = 4 };
    // Polls a request waits for the streams before it reads anyway.
    static constexpr int32_t kStreamPolls = 120;
    // Polls of the file service a cancel waits for a read in flight before
    // the program stops: a read that never ends would write into whatever
    // the buffer becomes.
    static constexpr int32_t kCancelPolls = 1 << 24;
    static constexpr uint32_t kScratchBytes = 184320;
    static constexpr uint32_t kScratchRegionBytes = kScratchBytes / 2;
    static constexpr int32_t kPathBytes = 131;

    explicit FileLoadRequest(const char* path);
    ~FileLoadRequest();
    FileLoadRequest(const FileLoadRequest&) = delete;
    FileLoadRequest& operator=(const FileLoadRequest&) = delete;

    // A new request reading into `buffer` (null: the scratch area), started.
    static FileLoadRequest* Create(const char* path, void* buffer);

    // Asks for streaming to stop and waits for it from the next poll.
    void Start();
    // Moves the request on; true once it is over (done, or failed). `force`
    // reads at once without waiting for the streams.
    bool Poll(bool force);
    // Waiting: streaming starts again and the request goes back to idle.
    // Reading: waits (polling the file service, a bounded count) for the
    // read to end. Otherwise nothing.
    void Cancel();
    // The file as a compiled document, parsed on the first call; null until
    // the read is done.
    XmlFile* GetDocument();

    int32_t GetState() const { return m_state; }
    void* GetBuffer() const { return m_buffer; }
    // Bytes read (a scratch read: rounded up to 64) and the file's own size.
    int32_t GetSize() const { return m_size; }
    int32_t GetFileSize() const { return m_fileSize; }
    int32_t GetScratchRegion() const { return m_scratchRegion; }
    int32_t GetPollsLeft() const { return m_pollsLeft; }
    const char* GetPath() const { return m_path; }

    // The scratch area: made with the cut-scene manager, freed with it.
    static void CreateScratch();
    static void DestroyScratch();
    // Both regions free and at their starts; region 0 current.
    static void ResetScratch();
    static void FreeScratchRegion(int32_t region);
    // True when either region is free.
    static bool IsScratchRegionFree();
    static bool IsScratchRegionInUse(int32_t region);
    static uint32_t ScratchFill(int32_t region);
    static int32_t CurrentScratchRegion();
    static uint8_t* ScratchStart();

    // How streaming is paused, asked about and resumed: the sound facade's
    // by default; tests give their own. Null restores the default.
    struct StreamingHooks {
        bool (*isPaused)();
        void (*pause)();
        void (*resume)();
    };
    static void SetStreamingHooks(const StreamingHooks* hooks);

private:
    void Issue();
    void ResumeStreaming();

    void* m_buffer = nullptr;
    XmlFile* m_document = nullptr;
    int32_t m_readId = -1;
    int32_t m_size = 0;
    int32_t m_fileSize = 0;
    int32_t m_state = kIdle;
    int32_t m_pollsLeft = 0;
    int32_t m_scratchRegion = -1;
    char m_path[kPathBytes] = {};
};
