/*
 * Moves each request through its states as the caller polls it: starting pauses streaming, a later
 * poll issues the read, and the poll that finds the read over resumes streaming. Requests without
 * a buffer share one file-wide scratch record, so CreateScratch has to come before the first of
 * them is issued. Successive scratch reads alternate between the two regions, and a region stays
 * taken until it is freed explicitly, not when its request is deleted.
 */
#include "camera/cutscene/FileLoadRequest.h"

#include <cstdio>
#include <cstring>

#include "core/CrashScreen.h"
#include "core/FileSystem.h"
#include "core/MemPool.h"
#include "core/Xml.h"
#include "sound/SoundInterface.h"

namespace {

struct Scratch {
    uint8_t* area = nullptr;
    // Offsets from the start of the whole area, not of the region: an empty region 1 stands at
    // 92160.
    uint32_t fill[2] = {0, FileLoadRequest::kScratchRegionBytes};
    bool inUse[2] = {false, false};
    int32_t current = 0;
};

Scratch gScratch;

bool SoundIsPaused() { return Sound::Interface::IsStreamingPaused(); }
void SoundPause() { Sound::Interface::PauseStreaming(); }
void SoundResume() { Sound::Interface::ResumeStreaming(); }
const FileLoadRequest::StreamingHooks kSoundHooks = {SoundIsPaused, SoundPause, SoundResume};
const FileLoadRequest::StreamingHooks* gHooks = &kSoundHooks;

// Rounds up to a multiple of 64: 100 becomes 128, and 128 stays 128.
uint32_t RoundUp64(uint32_t size) { return (size + 63u) & ~63u; }

}  // namespace

FileLoadRequest::FileLoadRequest(const char* path) {
    // A path longer than 130 characters is cut to fit, with its terminator.
    std::snprintf(m_path, sizeof m_path, "%s", path ? path : "");
}

FileLoadRequest::~FileLoadRequest() {
    // Waiting: streaming starts again. Reading: the read is over before the
    // buffer can go.
    Cancel();
    // The buffer is not freed here, and a scratch region remains marked in use.
    delete m_document;
}

FileLoadRequest* FileLoadRequest::Create(const char* path, void* buffer) {
    auto* request = new FileLoadRequest(path);
    request->m_buffer = buffer;
    request->Start();
    return request;
}

void FileLoadRequest::Start() {
    m_state = kWaitingForStreams;
    gHooks->pause();
    m_pollsLeft = kStreamPolls;
}

void FileLoadRequest::ResumeStreaming() { gHooks->resume(); }

// Chooses where the file goes and begins the read. Every way out leaves the request either reading
// or failed, and a failure to begin resumes streaming here because no later poll would.
void FileLoadRequest::Issue() {
    m_scratchRegion = -1;
    if (m_buffer != nullptr) {
        m_readId = LoadFileAligned(m_path, &m_fileSize, &m_buffer, false);
        m_size = m_fileSize;
    } else {
        Scratch& s = gScratch;
        if (s.area == nullptr) FatalErrorf("FileLoadRequest: no scratch area to read %s into", m_path);
        const int32_t region = s.current;
        // The fill is an offset into the area, so the end must be one too: 92160 for region 0 and
        // 184320 for region 1.
        const uint32_t regionEnd = uint32_t(region + 1) * kScratchRegionBytes;
        const uint32_t rounded = FileSystem::GetFileSize(m_path, 64);
        // A file that does not fit the room left would run into the other
        // region, or past the area.
        if (rounded > regionEnd - s.fill[region])
            FatalErrorf("FileLoadRequest: %s (%u bytes) does not fit scratch region %d (%u bytes left)", m_path,
                        unsigned(rounded), int(region), unsigned(regionEnd - s.fill[region]));
        m_scratchRegion = region;
        m_buffer = s.area + s.fill[region];
        m_readId = LoadFileAligned(m_path, &m_fileSize, &m_buffer, false);
        const uint32_t size = RoundUp64(uint32_t(m_fileSize));
        // Advancing by the rounded size keeps the next file's start on a 64-byte boundary.
        s.fill[region] += size;
        m_size = int32_t(size);
        s.inUse[region] = true;
        // The next scratch read goes to the other region, whether or not that one has been freed;
        // it is then placed after what is already there.
        s.current = region ^ 1;
    }
    if (m_readId < 0) {
        m_state = kFailed;
        ResumeStreaming();
        return;
    }
    m_state = kReading;
}

bool FileLoadRequest::Poll(bool force) {
    if (m_state == kWaitingForStreams) {
        // Any one of the three ends the wait. If the streams never report a pause, 120 polls count
        // down and the 121st issues the read.
        if (!(gHooks->isPaused() || m_pollsLeft <= 0 || force)) {
            --m_pollsLeft;
            return false;
        }
        Issue();
        // A read just issued is not checked until the next poll, so even a forced call returns
        // false here unless the read failed to begin.
        return m_state == kFailed;
    }
    if (m_state == kReading) {
        uint32_t bytes = 0;
        if (IsAsyncReadDone(m_readId, &bytes)) {
            m_readId = -1;
            // A read that delivered less than the file failed; streaming
            // must not stay paused either way.
            m_state = bytes < uint32_t(m_fileSize) ? kFailed : kDone;
            ResumeStreaming();
            return true;
        }
        return false;
    }
    // A finished request keeps answering true; a failed one answered true on the poll that found
    // the failure, so GetState tells the two apart.
    return m_state == kDone;
}

void FileLoadRequest::Cancel() {
    if (m_state == kWaitingForStreams) {
        ResumeStreaming();
        m_state = kIdle;
        return;
    }
    if (m_state != kReading) return;
    // The polling itself resumes streaming when the read ends, and the request is left done or
    // failed, not idle.
    for (int32_t polls = 0; polls < kCancelPolls; ++polls)
        if (Poll(false)) return;
    FatalErrorf("FileLoadRequest: the read of %s did not finish", m_path);
}

XmlFile* FileLoadRequest::GetDocument() {
    if (m_document == nullptr && m_state == kDone && m_buffer != nullptr) {
        m_document = new XmlFile;
        // Parses the file's own size, since m_size may include scratch padding. The buffer must
        // still hold the file at this first call, so its region must not have been reused.
        m_document->Parse(m_buffer, uint32_t(m_fileSize), m_path);
    }
    return m_document;
}

// The pointer is kept, not the hooks' contents, so they must outlive their use.
void FileLoadRequest::SetStreamingHooks(const StreamingHooks* hooks) { gHooks = hooks ? hooks : &kSoundHooks; }

// ---- The scratch area ----

void FileLoadRequest::CreateScratch() {
    // A second call keeps the existing area but still empties both regions.
    if (gScratch.area == nullptr) gScratch.area = static_cast<uint8_t*>(MallocAligned(64, kScratchBytes));
    ResetScratch();
}

void FileLoadRequest::DestroyScratch() {
    if (gScratch.area != nullptr) Free(gScratch.area);
    gScratch.area = nullptr;
    ResetScratch();
}

void FileLoadRequest::ResetScratch() {
    for (int32_t region = 0; region < 2; ++region) FreeScratchRegion(region);
    gScratch.current = 0;
}

void FileLoadRequest::FreeScratchRegion(int32_t region) {
    // Lets a caller pass the -1 of a request that took no region.
    if (region < 0 || region > 1) return;
    gScratch.fill[region] = uint32_t(region) * kScratchRegionBytes;
    gScratch.inUse[region] = false;
}

bool FileLoadRequest::IsScratchRegionFree() { return !gScratch.inUse[0] || !gScratch.inUse[1]; }

bool FileLoadRequest::IsScratchRegionInUse(int32_t region) { return region >= 0 && region < 2 && gScratch.inUse[region]; }

// The offset within the whole area, not the bytes used: an empty region 1 answers 92160.
uint32_t FileLoadRequest::ScratchFill(int32_t region) { return region >= 0 && region < 2 ? gScratch.fill[region] : 0; }

int32_t FileLoadRequest::CurrentScratchRegion() { return gScratch.current; }

uint8_t* FileLoadRequest::ScratchStart() { return gScratch.area; }
