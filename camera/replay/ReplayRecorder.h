#pragma once
// The registry of recordable objects and the two frame records (the current
// and the previous frame) they write into and play back from. A record is
// the objects' slices in registry order and one flag word, 1 on the first
// frame of a recorded sequence (a cut).
//
// While the buffers exist the record's layout is fixed: an entry freed by
// its object keeps its slice, and a later object takes it only when it
// writes no more words, so frames recorded before and after a substitution
// play back into the same objects. An object that registers while the
// buffers exist and finds no such slice is asked for nothing until the next
// match.
#include <cstdint>

class ReplayRecordable;

class ReplayRecorder {
public:
    static constexpr int32_t kMaxEntries = 531;
    // Words of a record, flag word included, must stay below this.
    static constexpr uint32_t kWordLimit = 4096;

    static void Register(ReplayRecordable* object, uint32_t words);
    static void Unregister(ReplayRecordable* object);

    // Forgets every object and the records (the match's program is being
    // built).
    static void Clear();
    // Fixes the record's layout and allocates both records; a second call
    // while they exist does nothing. Returns 0.
    static int32_t AllocateBuffers();
    static void FreeBuffers();
    static bool HasBuffers() { return ms_pCurrent != nullptr; }

    // The current record becomes the previous one; every object writes the
    // new current one (whose words the caller zeroed).
    static void RecordAll();
    // Hands every object its slices of the previous and the current record.
    // A current record that starts a sequence reports a cut and plays at
    // weight 1. Frame events stay off while a replay plays.
    static void PlaybackAll(bool& cut, float weight, float seconds);
    // Playback is back at the live end: frame events on, one frame a step.
    static void EndPlaybackAll();
    // The next recorded frame starts a new sequence.
    static void SetCutPending() { ms_cutPending = true; }

    static uint32_t* GetCurrent() { return ms_pCurrent; }
    static uint32_t* GetPrevious() { return ms_pPrevious; }
    static void SwapBuffers();
    // Words of a record (flag word included) and bytes of each buffer.
    static uint32_t GetRecordWords() { return ms_recordWords; }
    static uint32_t GetAllocationBytes() { return ms_allocationBytes; }
    static int32_t GetEntryCount() { return ms_count; }
    // The word of the current record at which the object's slice starts,
    // or -1 when the object has no slice it is asked to fill.
    static int32_t SliceOffset(const ReplayRecordable* object);

private:
    struct Entry {
        ReplayRecordable* object = nullptr;
        uint32_t size = 0;       // words of the slice
        uint32_t requested = 0;  // words the object writes
    };
    static Entry ms_entries[kMaxEntries];
    static int32_t ms_count;
    static uint32_t* ms_pCurrent;
    static uint32_t* ms_pPrevious;
    static uint32_t ms_recordWords;
    static uint32_t ms_allocationBytes;
    static bool ms_cutPending;
};
