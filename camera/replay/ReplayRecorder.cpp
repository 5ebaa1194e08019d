/*
 * Lets registered objects save their state once a frame into one shared record and get it back,
 * blended between two records, during playback. Objects register and unregister through their base
 * class; AllocateBuffers then adds up their sizes and fixes where each slice lies. Recording and
 * playback walk the entries in the same order and add up the same sizes, so an entry's size must
 * not change while the buffers exist. Recording and playback need those buffers, and neither
 * checks for them.
 */
#include "camera/replay/ReplayRecorder.h"

#include <algorithm>
#include <utility>

#include "anim/layer/AnimationLayer.h"
#include "camera/replay/ReplayRecordable.h"
#include "core/CrashScreen.h"
#include "core/MemPool.h"

ReplayRecorder::Entry ReplayRecorder::ms_entries[kMaxEntries];
int32_t ReplayRecorder::ms_count = 0;
uint32_t* ReplayRecorder::ms_pCurrent = nullptr;
uint32_t* ReplayRecorder::ms_pPrevious = nullptr;
uint32_t ReplayRecorder::ms_recordWords = 0;
uint32_t ReplayRecorder::ms_allocationBytes = 0;
bool ReplayRecorder::ms_cutPending = false;

ReplayRecordable::ReplayRecordable(uint32_t sizeInBytes) { ReplayRecorder::Register(this, sizeInBytes / 4); }

ReplayRecordable::~ReplayRecordable() { ReplayRecorder::Unregister(this); }

void ReplayRecorder::Register(ReplayRecordable* object, uint32_t words) {
    const bool fixed = HasBuffers();
    for (int32_t i = 0; i < ms_count; ++i) {
        Entry& e = ms_entries[i];
        // With a fixed record a freed slice of 20 words can take an object that writes 12: size
        // stays 20, so the slices after it do not move, and only requested becomes 12.
        if (e.object != nullptr || (fixed && e.size < words)) continue;
        e.object = object;
        if (!fixed) e.size = words;
        e.requested = words;
        return;
    }
    if (ms_count == kMaxEntries)
        FatalErrorf("Replay: more than %d recorded objects in one match", static_cast<int>(kMaxEntries));
    // A slice added to a fixed record would run past it: the object gets
    // an entry without one.
    ms_entries[ms_count++] = Entry{object, fixed ? 0u : words, words};
}

void ReplayRecorder::Unregister(ReplayRecordable* object) {
    for (int32_t i = 0; i < ms_count; ++i) {
        Entry& e = ms_entries[i];
        if (e.object != object) continue;
        e.object = nullptr;
        e.requested = 0;
        // While buffers exist the size stays, since setting it to 0 would shift the slice of every
        // later entry.
        if (!HasBuffers()) e.size = 0;
        return;
    }
}

void ReplayRecorder::Clear() {
    // The records' layout belongs to the registry that goes: a new match
    // fixes its own.
    FreeBuffers();
    for (Entry& e : ms_entries) e.object = nullptr;
    ms_count = 0;
}

int32_t ReplayRecorder::AllocateBuffers() {
    if (HasBuffers()) return 0;
    // The count starts at 1 for the flag word, which ends up behind the last slice.
    uint64_t words = 1;
    for (int32_t i = 0; i < ms_count; ++i) words += ms_entries[i].size;
    if (words >= kWordLimit)
        FatalErrorf("Replay: the recorded objects need %llu words a frame, more than %u",
                    static_cast<unsigned long long>(words), kWordLimit - 1);
    ms_recordWords = static_cast<uint32_t>(words);
    // Rounds up to a multiple of 16 bytes: 101 words are 404 bytes and take 416.
    ms_allocationBytes = (ms_recordWords * 4 + 15) & ~15u;
    ms_pCurrent = static_cast<uint32_t*>(MallocAligned(64, ms_allocationBytes));
    ms_pPrevious = static_cast<uint32_t*>(MallocAligned(64, ms_allocationBytes));
    // Until the first frame is recorded both records read as nothing.
    std::fill_n(ms_pCurrent, ms_allocationBytes / 4, 0u);
    std::fill_n(ms_pPrevious, ms_allocationBytes / 4, 0u);
    return 0;
}

void ReplayRecorder::FreeBuffers() {
    if (!HasBuffers()) return;
    Free(ms_pCurrent);
    Free(ms_pPrevious);
    ms_pCurrent = ms_pPrevious = nullptr;
    // Without a record there are no slices to keep.
    for (int32_t i = 0; i < ms_count; ++i)
        if (ms_entries[i].object == nullptr) ms_entries[i].size = 0;
}

void ReplayRecorder::SwapBuffers() { std::swap(ms_pCurrent, ms_pPrevious); }

void ReplayRecorder::RecordAll() {
    // The swap comes first, so the buffer to zero before this call is the one GetPrevious returns.
    SwapBuffers();
    const uint32_t flag = ms_recordWords - 1;
    ms_pCurrent[flag] = ms_cutPending ? 1u : 0u;
    ms_cutPending = false;
    uint32_t offset = 0;
    for (int32_t i = 0; i < ms_count; ++i) {
        const Entry& e = ms_entries[i];
        if (offset + e.size > flag) FatalErrorf("Replay: recorded object %d lies beyond the frame record", i);
        // An object that wants more words than its slice has is skipped; writing would run into
        // the next slice or the flag word.
        if (e.object != nullptr && e.requested <= e.size) e.object->RecordState(ms_pCurrent + offset);
        offset += e.size;
    }
}

void ReplayRecorder::PlaybackAll(bool& cut, float weight, float seconds) {
    cut = ms_pCurrent[ms_recordWords - 1] == 1;
    // The previous record belongs to another sequence, so blending with it would mix two unrelated
    // moments.
    if (cut) weight = 1.0f;
    g_bAnimEventsEnabled = 0;
    // The animation frame time follows the playback, so it is negative when playing backwards and
    // 0 when paused; EndPlaybackAll puts the base time back.
    g_fAnimFrameTimeMs = seconds * 1000.0f;
    uint32_t offset = 0;
    for (int32_t i = 0; i < ms_count; ++i) {
        const Entry& e = ms_entries[i];
        if (e.object != nullptr && e.requested <= e.size)
            e.object->PlaybackState(ms_pPrevious + offset, ms_pCurrent + offset, weight, seconds);
        offset += e.size;
    }
}

void ReplayRecorder::EndPlaybackAll() {
    for (int32_t i = 0; i < ms_count; ++i)
        if (ReplayRecordable* object = ms_entries[i].object) object->EndPlayback();
    g_bAnimEventsEnabled = 1;
    g_fAnimFrameTimeMs = g_fAnimBaseFrameTimeMs;
}

int32_t ReplayRecorder::SliceOffset(const ReplayRecordable* object) {
    uint32_t offset = 0;
    for (int32_t i = 0; i < ms_count; ++i) {
        const Entry& e = ms_entries[i];
        // The same test as in RecordAll and PlaybackAll, so an offset is given only for a slice
        // that is really filled.
        if (e.object == object) return e.requested <= e.size ? static_cast<int32_t>(offset) : -1;
        offset += e.size;
    }
    return -1;
}
