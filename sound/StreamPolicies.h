#pragma once
// The nine stream channels and who may use them. Long sounds stream from a
// loaded pack through stream voices 0..8 (voice i for channel i); the same
// channels carry the uploads of resident packs. Every streaming module has a
// policy of "/sound/StreamPolicies.xml": how many channels it may hold and a
// priority (a smaller number wins); a request that finds no free channel
// takes one from a module with a larger number, which hears of it through
// Sound::LostStreamChannel, as it does when its stream ends.
#include <cstdint>

#include "sound/SoundInterface.h"

class SoundSample;

namespace Sound {
struct Event;
}

struct StreamPolicy {
    char name[32] = {};
    uint8_t limit = 0;
    uint8_t priority = 0;
    uint8_t inUse = 0;
};

class StreamChannel {
public:
    enum State : int32_t { kFree = 0, kGranted = 1, kPlaying = 2, kPaused = 3, kStopping = 4, kUploading = 5 };

    // Plays `sample` out of its pack (or, with `ownSlot`, from its own slot);
    // pitch -1 is the sample's. -1 when the sample or its pack has no slot.
    int Play(SoundSample* sample, const Sound::Pan& pan, int faderIndex, int pitch, bool ownSlot);
    void ComputeLevels(int* left, int* right) const;
    int Stop();
    int Release();
    void SetPan(const Sound::Pan& pan);
    void Pause();
    void Resume();
    void Silence();
    void ResendLevels();
    void RefreshLevels();
    // Copies the pack in `packSlot` to the upload address.
    void Upload(int packSlot);

    int32_t GetState() const { return m_State; }
    const StreamPolicy* GetOwner() const { return m_Owner; }
    bool IsKept() const { return m_Keep != 0; }

private:
    friend class StreamPolicies;
    bool Held() const;
    void SendLevels();

    StreamPolicy* m_Owner = nullptr;
    Sound::Pan m_Pan = {1, 1, 1, 1};
    uint8_t m_Fader = 0;
    uint8_t m_Voice = 0;
    int32_t m_Keep = 0;
    SoundSample* m_Sample = nullptr;
    int32_t m_State = kFree;
    int32_t m_SavedState = kFree;
};

class StreamPolicies {
public:
    static constexpr int kChannels = 9;
    static constexpr int kMaxPolicies = 255;
    static constexpr uint32_t kBufferBase = 20496;
    static constexpr uint32_t kBufferBytes = 55040;
    static constexpr uint32_t kUploadBase = kBufferBase + kBufferBytes * kChannels;
    static constexpr const char* kDocument = "/sound/StreamPolicies.xml";

    // Null until Create.
    static StreamPolicies* Instance() { return ms_instance; }
    // Reads the document, sets up the driver's streams and connects the
    // handler (once; a second call only reads the document again).
    static void Create();

    // The channel granted to `module` (its index, also in `*out`), or -1.
    int RequestChannel(const char* module, StreamChannel** out, int keep);
    void SetChannelLimit(int limit) { m_Limit = static_cast<uint8_t>(limit); }
    int GetChannelLimit() const { return m_Limit; }
    bool IsDiscIdle() const;
    bool AllChannelsFree() const;
    void ReleaseChannel(int index);
    void Update();
    StreamChannel& Channel(int index) { return m_Channels[index]; }
    int GetPolicyCount() const { return m_Count; }

    // Tests: forget the instance (its handler disconnected).
    static void ResetForTests();

private:
    void Read();
    void OnSoundEvent(const Sound::Event& event);

    StreamPolicy m_Policies[kMaxPolicies];
    uint8_t m_Count = 0;
    StreamChannel m_Channels[kChannels];
    uint8_t m_Limit = kChannels;

    static inline StreamPolicies* ms_instance = nullptr;
};
