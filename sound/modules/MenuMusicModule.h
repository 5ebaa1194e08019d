#pragma once
// The front end's music: loops of resident samples, each with a tempo and a
// length in beats, played on voice 21 from a playlist of a low and a high
// section taken in turn for ever. Five tracks; the current one is drawn at
// random after every match, and the front end's bank set follows it.
#include <cstdint>

#include "sound/SoundInterface.h"
#include "sound/SoundModule.h"
#include "sound/modules/ResidentManager.h"

class XmlNode;

namespace Sound {
struct Event;
struct MenuEvent;
}

class MenuMusicTrack : public ResidentSampleSet {
public:
    static constexpr int kLoops = 64;
    static constexpr int kVoice = 21;

    // Reads the track's structure (`track`, a Track element named in `file`)
    // and its loops' samples from `category`. A loop Index outside 1..64
    // stops the program naming `file`.
    void Read(const XmlNode* track, const XmlNode* category, const ResidentSample* defaults, int fader,
              const char* file);
    // Reads every loop's sample again (the bank set may have moved).
    void ReadSamples(const XmlNode* category, const ResidentSample* defaults);

    ResidentSample* Pick() override;
    void Start();
    void PlayNext();
    void Update();
    void Stop(bool atOnce);

    // The frames a loop lasts at `fps`.
    static uint32_t LoopFrames(int fps, int beats, int bpm);
    int GetCurrentLoop() const { return m_Current; }
    uint32_t GetEndFrame() const { return m_EndFrame; }

private:
    struct Loop {
        int32_t bpm = 0;
        int32_t beats = 4;
        int32_t sampleId = -1;
    };
    Loop m_Loops[kLoops];
    int32_t m_LoopCount = 0;
    uint8_t m_Sections[2][kLoops] = {};
    uint8_t m_SectionLength[2] = {1, 1};
    uint8_t m_Position = 0;
    uint8_t m_Section = 1;
    int32_t m_Current = 0;
    uint32_t m_EndFrame = 0;
    Sound::Pan m_Pan = {1, 1, 1, 1};
    uint8_t m_Fader = 0;
};

class MenuMusicModule : public SoundModule {
public:
    static constexpr int kTracks = 5;
    enum State : int32_t { kIdle, kStartRequested, kPlaying, kStopRequested, kStopNow };

    explicit MenuMusicModule(const char* document);
    ~MenuMusicModule() override;

    void Init() override;
    void Configure() override;

    static void AllowMusic(bool allowed) { ms_allowed = allowed; }
    static bool IsMusicAllowed() { return ms_allowed; }
    static int GetTrackIndex() { return ms_track; }
    static void SetTrackIndex(int index) { ms_track = static_cast<uint8_t>(index % kTracks); }
    static const char* TrackName(int i);

    int GetState() const { return m_State; }
    MenuMusicTrack* GetTrack(int i) const { return m_Tracks[i]; }

    void OnSoundEvent(const Sound::Event& event);
    void OnMenuEvent(const Sound::MenuEvent& event);

private:
    void Read(bool again);

    char m_Document[64] = {};
    MenuMusicTrack* m_Tracks[kTracks] = {};
    ResidentSample* m_Default = nullptr;
    int32_t m_State = kIdle;
    uint8_t m_Fader = 0;

    static inline bool ms_allowed = false;
    static inline uint8_t ms_track = 1;
};
