#pragma once
// The cut-scene manager as the match reads it: a requested cut-scene loads,
// is played, and the manager idles again when it is over. Stand-in until the
// cut-scenes land: a request loads at once, a played cut-scene lasts a fixed
// few seconds of virtual time (the frame steps it), and follow-ups are only
// remembered. Also the cut-scene event.
#include <cstdint>

// A cut-scene's moment (kind 6: the cut-scene is over; 7: a set piece is
// being prepared), with the two players it concerns (-1 for none).
struct CutsceneEvent {
    enum : int32_t { kStarted = 5, kOver = 6, kSetPiecePrepared = 7 };
    int32_t firstPlayer;
    int32_t secondPlayer;
    int32_t kind;
};

// What the manager asks of the cut-scene people, which live in the scene:
// the match's preload of a row of types, the load queue worked once a
// frame, and the bench hidden while a cut-scene shows its own people.
struct CutsceneEntityHooks {
    void (*preload)();
    int32_t (*processLoadRequests)();
    void (*disableBench)();
    void (*reEnableBench)();
};

class CutsceneManager {
public:
    enum State : int32_t { kIdle = 0, kLoading = 1, kLoaded = 4, kPlaying = 5 };
    // How long a played cut-scene lasts.
    static constexpr float kPlaySeconds = 3.0f;

    static CutsceneManager& Instance();

    // Asks for a cut-scene of the type: loaded at once.
    void Request(int32_t type);
    // Starts a loaded cut-scene; nothing in any other state.
    void Play();
    // The start of the match: the opening cut-scene plays at once, without
    // waiting for a lead-in.
    void FinishLoadingAndPlay() { Play(); }
    // Ends a loaded or playing cut-scene at once.
    void Stop();
    // Queues a second cut-scene (40 injury, 42 penalty build-up).
    void RequestFollowUp(int32_t type) { m_followUp = type; }
    int32_t GetFollowUp() const { return m_followUp; }
    bool AreCutsceneEntitiesLoaded() const { return m_entitiesLoaded; }
    void SetCutsceneEntitiesLoaded(bool loaded) { m_entitiesLoaded = loaded; }
    // The frame's step: a playing cut-scene runs out.
    void Update(float seconds);
    // Forgets everything (a new match).
    void Reset();

    // The scene's side (null: none); kept across Reset.
    static void SetEntityHooks(const CutsceneEntityHooks* hooks) { ms_hooks = hooks; }
    // The match's build: the cut-scene people of a row of types are queued.
    void PreloadCutsceneEntities();

    int32_t GetState() const { return m_state; }
    int32_t GetType() const { return m_type; }
    // Requests, plays and stops so far, for tests and logs.
    int32_t GetRequestCount() const { return m_requests; }
    int32_t GetPlayCount() const { return m_plays; }
    int32_t GetStopCount() const { return m_stops; }

private:
    void ShowBench();

    static inline const CutsceneEntityHooks* ms_hooks = nullptr;
    int32_t m_state = kIdle;
    int32_t m_type = -1;
    int32_t m_followUp = -1;
    float m_played = 0.0f;
    bool m_entitiesLoaded = true;
    bool m_benchHidden = false;
    int32_t m_requests = 0;
    int32_t m_plays = 0;
    int32_t m_stops = 0;
};
