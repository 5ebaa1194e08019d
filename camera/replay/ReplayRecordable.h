#pragma once
// An object whose visible state a replay shows again. Constructing one
// registers it with the recorder with the number of 32-bit words it writes a
// frame; destroying it unregisters it.
#include <cstdint>

class ReplayRecordable {
public:
    explicit ReplayRecordable(uint32_t sizeInBytes);
    virtual ~ReplayRecordable();
    ReplayRecordable(const ReplayRecordable&) = delete;
    ReplayRecordable& operator=(const ReplayRecordable&) = delete;

    // Writes this frame's words into the object's slice of the record (at
    // most the registered number; words left alone read 0).
    virtual void RecordState(uint32_t* record) = 0;
    // Takes the state between the two slices: weight 0 is the previous
    // frame, 1 the next; seconds is the playback time the frame stands for
    // (negative backwards, 0 paused).
    virtual void PlaybackState(const uint32_t* previous, const uint32_t* next, float weight, float seconds) = 0;
    // Playback is back at the live end.
    virtual void EndPlayback() {}
};
