#pragma once
// The cut-scene manager: the one owner of cut-scene playback in a match. The
// AI's cut-scene states ask for a cut-scene of one of 43 types; the manager
// has the catalogue choose the clips, reads their part files one after
// another through background file requests into the two scratch regions,
// builds a part player for each while the one before plays, and plays the
// parts back to back, one animation frame per match frame. While a
// cut-scene plays the ball, its shadow, the assistants' flags and every
// match player and official are hidden and the motion plans stand still;
// when the last part ends (or the AI ends it) the scene comes back and a
// screen wipe returns to the match. Also the cut-scene event.
//
// A manager that was never given a match's documents (the AI's own tests)
// stands a request in for a cut-scene of a fixed few seconds.
#include <cstdint>
#include <memory>
#include <vector>

#include "camera/cutscene/CutsceneCatalogue.h"
#include "core/Vector3.h"

class CutsceneClipPlayer;
class CutsceneWorld;
class FileLoadRequest;
class AnimEntity;

// A cut-scene's moment, with the two players it concerns (-1 for none):
// 0 the crowd cheers, 1 the match's opening cut-scene plays, 2 a tunnel
// part starts, 3 the commentary names a card, 4 a fly-in starts, 5 a
// cut-scene started, 6 it is over, 7 a set piece is being prepared.
struct CutsceneEvent {
    enum : int32_t {
        kCrowdCheer = 0,
        kMatchStart = 1,
        kTunnel = 2,
        kCommentaryCard = 3,
        kFlyIn = 4,
        kStarted = 5,
        kOver = 6,
        kSetPiecePrepared = 7
    };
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

class CutsceneManager : public CutscenePartSink {
public:
    enum State : int32_t {
        kIdle = 0,
        kRequested = 1,
        kLoading = 2,
        kFirstPartBuilt = 3,
        kLoaded = 4,
        kPlaying = 5,
        kStopped = 6
    };
    enum LoadStep : int32_t { kNoStep = 0, kReading = 1, kParsing = 2, kBuilding = 3, kWaitingForRegion = 4 };
    // How long a cut-scene lasts without the match's documents.
    static constexpr float kPlaySeconds = 3.0f;
    static constexpr int32_t kActorSlots = 32;
    // Bounded waits: loading steps (each polling the file service) before a
    // wait gives up and the cut-scene ends.
    static constexpr int32_t kNextClipSteps = 1000;
    static constexpr int32_t kReadyChecks = 500;
    static constexpr int32_t kFinishLoadingSteps = 100000;
    static constexpr float kMinimumMargin = 1100.0f;
    static constexpr const char* kScriptsFile = "/cutscene/scripts.xml";
    static constexpr const char* kScenesFile = "/cutscene/scenes.xml";

    struct ActorSlot {
        AnimEntity* entity = nullptr;
        int16_t lightType = 0;
        int16_t flashFrames = 0;
        float blinkTimer = 0.0f;
    };

    CutsceneManager();
    ~CutsceneManager() override;
    CutsceneManager(const CutsceneManager&) = delete;
    CutsceneManager& operator=(const CutsceneManager&) = delete;

    // The match's manager (the one Create set up), or one standing in.
    static CutsceneManager& Instance();
    static inline CutsceneManager* m_pInstance = nullptr;
    // The match's manager: the catalogue from the disc's two documents, the
    // scratch area, the pitch bounds. The world outlives it.
    static void Create(CutsceneWorld& world, int32_t frameRateSetting);
    static void Destroy();
    // Sets the manager up over documents already read (tests).
    void SetUp(CutsceneWorld& world, const XmlNode* scriptsRoot, const XmlNode* scenesRoot,
               const char* videoModeDirectory, int32_t framesPerSecond);
    void TearDown();

    void Request(int32_t type);
    void RequestFollowUp(int32_t type);
    // One step a match frame, right after the AI's.
    void Update(float seconds);
    void Play();
    // Completes loading at once (the match's opening cut-scene).
    void FinishLoading();
    void FinishLoadingAndPlay() {
        FinishLoading();
        Play();
    }
    // Stops and tears down the cut-scene; false when it refused (a
    // substitution's clip still being chosen or loaded).
    bool End();
    void Stop() { End(); }
    // The match restarts from its menu.
    void Abort();
    bool AreCutsceneEntitiesLoaded() const;
    void SetCutsceneEntitiesLoaded(bool loaded) { m_entitiesLoaded = loaded; }
    void QueueClipPart(const char* path, int32_t part, CutsceneClip* clip, int32_t choice) override;
    void ClearActorSlots();
    // The match's build: the cut-scene people of a row of types are queued.
    void PreloadCutsceneEntities();
    void LoadTrophyAndPodium();
    // Forgets the cut-scene under way (a new match); the catalogue stays.
    void Reset();

    static void SetEntityHooks(const CutsceneEntityHooks* hooks) { ms_hooks = hooks; }

    int32_t GetState() const { return m_state; }
    int32_t GetLoadStep() const { return m_loadStep; }
    int32_t GetType() const { return m_requestedType; }
    int32_t GetFollowUp() const { return m_followUp; }
    CutsceneWorld& GetWorld() const { return *m_world; }
    CutsceneCatalogue* GetCatalogue() const { return m_catalogue.get(); }
    int32_t GetFramesPerSecond() const { return m_framesPerSecond; }
    const Vector3& GetCurrentOrigin() const { return m_currentOrigin; }
    const Vector3& GetPendingOrigin() const { return m_pendingOrigin; }
    // The pending origin, kept 11 m inside the touch and goal lines.
    void SetPendingOrigin(const Vector3& origin);
    ActorSlot& Slot(int32_t i) { return m_slots[size_t(i)]; }
    // -1: the default light; 0-2 the flash set chosen this frame.
    int32_t GetCurrentFlashSet() const { return m_flashSet; }
    int32_t GetFeaturedTeamIndex() const { return m_featuredTeam; }
    int32_t GetFeaturedSide() const { return m_featuredSide; }
    int32_t GetGoalZone() const { return m_goalZone; }
    const Vector3& GetUpperBound() const { return m_upperBound; }
    int32_t PendingRequests() const { return int32_t(m_pending.size()); }
    int32_t ClipPlayers() const { return int32_t(m_players.size()); }
    CutsceneClipPlayer* FrontPlayer() const { return m_players.empty() ? nullptr : m_players.front().get(); }
    // Requests, plays and stops so far, for tests and logs.
    int32_t GetRequestCount() const { return m_requests; }
    int32_t GetPlayCount() const { return m_plays; }
    int32_t GetStopCount() const { return m_stops; }
    int32_t GetPartsPlayed() const { return m_partsPlayed; }
    int32_t GetFramesPlayed() const { return m_framesPlayed; }
    void HideBench();
    // A clip's first part starts: its origin is the pending one.
    void BeginClip() { m_currentOrigin = m_pendingOrigin; }
    // Events 5 to 8 of any script: the crowd cheers, the cameras flash, the
    // commentary names the card.
    void ApplyMatchEvent(int32_t code);

private:
    void NoteMatchContext(int32_t type);
    void QueueRequested();
    bool StepLoading(int32_t mode);
    void NextClip();
    void ClearLoading();
    void ShowBench();
    void FlashFlicker();
    bool ProcessPeopleQueue();

    static inline const CutsceneEntityHooks* ms_hooks = nullptr;
    CutsceneWorld* m_world;
    std::unique_ptr<CutsceneCatalogue> m_catalogue;
    int32_t m_state = kIdle;
    int32_t m_loadStep = kNoStep;
    FileLoadRequest* m_current = nullptr;
    std::vector<FileLoadRequest*> m_pending;
    std::vector<std::unique_ptr<CutsceneClipPlayer>> m_players;
    struct QueuedPart {
        int32_t part;
        CutsceneClip* clip;
        int32_t choice;
    };
    std::vector<QueuedPart> m_queued;
    int32_t m_requestedType = -1;
    int32_t m_followUp = -1;
    Vector3 m_currentOrigin{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 m_pendingOrigin{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 m_upperBound{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_flashSet = -1;
    ActorSlot m_slots[kActorSlots];
    int32_t m_featuredTeam = 0;
    int32_t m_featuredSide = 0;
    int32_t m_goalZone = 0;
    int32_t m_framesPerSecond = 50;
    float m_played = 0.0f;
    bool m_entitiesLoaded = true;
    bool m_benchHidden = false;
    bool m_ownsScratch = false;
    int32_t m_requests = 0;
    int32_t m_plays = 0;
    int32_t m_stops = 0;
    int32_t m_partsPlayed = 0;
    int32_t m_framesPlayed = 0;
    int32_t m_clipsQueued = 0;
    // The totals when the cut-scene under way started playing.
    int32_t m_partsAtPlay = 0;
    int32_t m_framesAtPlay = 0;
};
