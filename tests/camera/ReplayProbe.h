#pragma once
// A recordable test object: writes the words it is given and keeps what
// playback handed it.
#include <cstdint>
#include <vector>

#include "camera/replay/ReplayRecordable.h"
#include "camera/replay/ReplayRecorder.h"

namespace replay_probe {

class Probe : public ReplayRecordable {
public:
    explicit Probe(uint32_t bytes) : ReplayRecordable(bytes), words(bytes / 4, 0u) {}

    void RecordState(uint32_t* record) override {
        ++records;
        for (size_t i = 0; i < words.size(); ++i) record[i] = words[i];
    }
    void PlaybackState(const uint32_t* previous, const uint32_t* next, float w, float s) override {
        ++playbacks;
        shownPrevious.assign(previous, previous + words.size());
        shownNext.assign(next, next + words.size());
        weight = w;
        seconds = s;
    }
    void EndPlayback() override { ++ends; }

    std::vector<uint32_t> words;
    std::vector<uint32_t> shownPrevious, shownNext;
    float weight = -1.0f, seconds = -1.0f;
    int records = 0, playbacks = 0, ends = 0;
};

// Each test starts with an empty registry and no records.
inline void ResetRecorder() {
    ReplayRecorder::FreeBuffers();
    ReplayRecorder::Clear();
}

}  // namespace replay_probe
