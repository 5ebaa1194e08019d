#include "camera/CutsceneManager.h"

#include <cstdio>

#include "camera/GrassSuppression.h"
#include "camera/cutscene/CutsceneClipPlayer.h"
#include "camera/cutscene/CutsceneWorld.h"
#include "camera/cutscene/FileLoadRequest.h"
#include "core/EventManager.h"
#include "core/MathUtil.h"
#include "core/Xml.h"

namespace {

// A world with nothing in it: the manager's answers before a match gives
// its own.
CutsceneWorld gEmptyWorld;

// The AI's states the manager looks for.
constexpr int32_t kGoalScoredState = 18;
constexpr int32_t kSubstitutionState = 19;
constexpr int32_t kAutoReplayState = 32;
// "WinCompetition": the trophy's presenter is loaded with the request.
constexpr int32_t kWinCompetition = 18;

}  // namespace

// Starting on the empty world keeps m_world from being null, so the methods use it without a test.
CutsceneManager::CutsceneManager() : m_world(&gEmptyWorld) {}

CutsceneManager::~CutsceneManager() { TearDown(); }

// Before Create, callers get a static manager without a catalogue, which follows the timed path.
// What was requested of it is not carried over to the manager Create makes.
CutsceneManager& CutsceneManager::Instance() {
    if (m_pInstance) return *m_pInstance;
    static CutsceneManager standIn;
    return standIn;
}

void CutsceneManager::Create(CutsceneWorld& world, int32_t frameRateSetting) {
    Destroy();
    auto* manager = new CutsceneManager;
    const char* directory = CutsceneCatalogue::VideoModeDirectory(frameRateSetting);
    // Both documents are locals and end with this call, so the nodes handed to SetUp must not be
    // used after it returns.
    XmlFile scenes(kScenesFile);
    XmlFile scripts(kScriptsFile);
    manager->SetUp(world, scripts.RootNode(), scenes.RootNode(), directory, frameRateSetting == 3 ? 60 : 50);
    m_pInstance = manager;
}

void CutsceneManager::Destroy() {
    delete m_pInstance;
    m_pInstance = nullptr;
}

void CutsceneManager::SetUp(CutsceneWorld& world, const XmlNode* scriptsRoot, const XmlNode* scenesRoot,
                            const char* videoModeDirectory, int32_t framesPerSecond) {
    // Lets SetUp run again on the same manager without leaking the scratch memory or the requests
    // of the last one.
    TearDown();
    m_world = &world;
    m_framesPerSecond = framesPerSecond > 0 ? framesPerSecond : 50;
    m_catalogue = std::make_unique<CutsceneCatalogue>(world);
    m_catalogue->SetVideoModeDirectory(videoModeDirectory);
    m_catalogue->LoadDocuments(scriptsRoot, scenesRoot);
    FileLoadRequest::CreateScratch();
    m_ownsScratch = true;
    float width = 0.0f, length = 0.0f;
    world.PitchDimensions(width, length);
    // Within 11 m of a touch line or goal line no cut-scene is placed.
    m_upperBound = Vector3(length * 0.5f - kMinimumMargin, 0.0f, width * 0.5f - kMinimumMargin, 1.0f);
    m_currentOrigin = m_pendingOrigin = Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    char line[160];
    std::snprintf(line, sizeof line, "Cutscenes: %d clips available in %s, %d scenes not found",
                  m_catalogue->ClipCount(), videoModeDirectory, m_catalogue->MissingScenes());
    world.Note(line);
}

// The order matters: reads are cancelled and players destroyed while the catalogue's clips and the
// scratch memory they use still exist.
void CutsceneManager::TearDown() {
    ClearLoading();
    m_catalogue.reset();
    if (m_ownsScratch) FileLoadRequest::DestroyScratch();
    m_ownsScratch = false;
    m_world = &gEmptyWorld;
}

void CutsceneManager::ClearLoading() {
    m_players.clear();
    // A read in flight must not land in memory given back.
    for (FileLoadRequest* request : m_pending) {
        request->Cancel();
        delete request;
    }
    m_pending.clear();
    // The request being parsed has left m_pending but is still owned here, so the loop above does
    // not free it.
    if (m_current) {
        m_current->Cancel();
        delete m_current;
    }
    m_current = nullptr;
    m_queued.clear();
    m_loadStep = kNoStep;
}

// Keeps the origin inside the margin on both sides: with an x bound of 4000, -4500 becomes -4000.
// The y bound is 0, so the height comes out as 0.
void CutsceneManager::SetPendingOrigin(const Vector3& origin) {
    auto clamp = [](float v, float bound) { return v > bound ? bound : v < -bound ? -bound : v; };
    m_pendingOrigin = Vector3(clamp(origin.x, m_upperBound.x), clamp(origin.y, m_upperBound.y),
                              clamp(origin.z, m_upperBound.z), 1.0f);
}

void CutsceneManager::NoteMatchContext(int32_t type) {
    CutsceneWorld& world = *m_world;
    m_featuredTeam = world.GoalScoringTeamIndex();
    m_featuredSide = world.TeamSide(m_featuredTeam);
    // The zone is kept only while the AI is in its goal-scored state; otherwise -1 goes to the
    // catalogue.
    m_goalZone = world.AiStateId() == kGoalScoredState ? world.GoalZone() : -1;
    if (type == kWinCompetition) world.PreLoadCutsceneEntity(22, 0);
}

void CutsceneManager::Request(int32_t type) {
    ++m_requests;
    // Drops an earlier follow-up, so RequestFollowUp has to come after Request.
    m_followUp = -1;
    m_requestedType = type;
    m_played = 0.0f;
    m_partsAtPlay = m_partsPlayed;
    m_framesAtPlay = m_framesPlayed;
    if (m_catalogue == nullptr) {
        // No documents: the request stands for a cut-scene of fixed length.
        m_state = kLoaded;
        return;
    }
    m_state = kRequested;
    NoteMatchContext(type);
}

// Only notes the type. QueueRequested reads it once, so a call after the request has been queued
// adds no clips. The match context is read afresh and then serves both types.
void CutsceneManager::RequestFollowUp(int32_t type) {
    m_followUp = type;
    if (m_catalogue) NoteMatchContext(type);
}

void CutsceneManager::QueueRequested() {
    // Idle tells QueueClipPart that no read is running, so the first part queued starts one and
    // moves the state to loading. If no clip qualifies the state stays idle.
    m_state = kIdle;
    const int32_t before = m_clipsQueued;
    m_clipsQueued += m_catalogue->QueueType(m_requestedType, *this, m_featuredSide, m_goalZone);
    if (m_followUp != -1) m_clipsQueued += m_catalogue->QueueType(m_followUp, *this, m_featuredSide, m_goalZone);
    char line[200];
    std::snprintf(line, sizeof line, "Cutscenes: %s%s%s: %d clips, %d parts queued",
                  CutsceneCatalogue::TypeName(m_requestedType), m_followUp != -1 ? " then " : "",
                  m_followUp != -1 ? CutsceneCatalogue::TypeName(m_followUp) : "", m_clipsQueued - before,
                  int32_t(m_queued.size()));
    m_world->Note(line);
}

void CutsceneManager::QueueClipPart(const char* path, int32_t part, CutsceneClip* clip, int32_t choice) {
    auto* request = new FileLoadRequest(path);
    // The two lists grow together and are consumed from the front in the same order, which is how
    // StepLoading matches a finished read to its part and clip.
    m_pending.push_back(request);
    m_queued.push_back(QueuedPart{part, clip, choice});
    char line[200];
    std::snprintf(line, sizeof line, "Cutscenes: clip %s set %d part %d: %s", clip ? clip->name.get() : "?",
                  clip ? int(clip->set) : 0, int(part + 1), path);
    m_world->Note(line);
    // Only the first part starts reading here: with three parts, the other two stay idle in
    // m_pending until StepLoading reaches them.
    if (m_state == kIdle) {
        request->Start();
        m_loadStep = kReading;
        m_state = kLoading;
    }
}

// True means no people are left to load, which is also the answer without a hook, so loading is
// not held up.
bool CutsceneManager::ProcessPeopleQueue() {
    if (ms_hooks && ms_hooks->processLoadRequests) return ms_hooks->processLoadRequests() != 0;
    return true;
}

// Takes one small step per call and returns true only on the call that completes a player. Mode 0
// serves the wait for the first part, 1 the background loading of later ones, and 2 the blocking
// load, which passes true to Poll.
bool CutsceneManager::StepLoading(int32_t mode) {
    switch (m_loadStep) {
        case kReading: {
            if (m_pending.empty()) {
                m_loadStep = kNoStep;
                return false;
            }
            FileLoadRequest* front = m_pending.front();
            if (front->GetState() == FileLoadRequest::kIdle) {
                front->Start();
                return false;
            }
            // A read that failed to start stays at the front, never consumed.
            if (front->GetState() == FileLoadRequest::kFailed) return false;
            if (front->Poll(mode == 2) && front->GetState() == FileLoadRequest::kDone) {
                // Ownership moves from the list to m_current; ClearLoading relies on a request
                // being in just one of the two.
                m_current = front;
                m_pending.erase(m_pending.begin());
                m_loadStep = kParsing;
            }
            return false;
        }
        case kParsing: {
            // Copied, since the next line erases the entry.
            const QueuedPart queued = m_queued.front();
            m_queued.erase(m_queued.begin());
            XmlFile* document = m_current->GetDocument();
            auto player = std::make_unique<CutsceneClipPlayer>(*this, document ? document->RootNode() : nullptr,
                                                               m_current->GetPath(), m_current->GetScratchRegion(),
                                                               queued.choice, queued.clip);
            player->SetPartNumber(queued.part);
            m_players.push_back(std::move(player));
            m_loadStep = kBuilding;
            return false;
        }
        case kBuilding: {
            XmlFile* document = m_current->GetDocument();
            // Building may take several calls. The document has to live until it is complete,
            // because its root is passed in each time.
            if (!m_players.back()->Build(document ? document->RootNode() : nullptr)) return false;
            // The part keeps its scratch region; the document goes.
            delete m_current;
            m_current = nullptr;
            m_loadStep = m_pending.empty() ? kNoStep : kWaitingForRegion;
            // Mode 1 leaves the state alone, so a part finished during play does not pull the
            // manager out of playing.
            if (mode == 0 || mode == 2) m_state = kFirstPartBuilt;
            return true;
        }
        case kWaitingForRegion:
            // A further read waits until a scratch region is free, so a long clip holds only as
            // many parts as there are regions.
            if (FileLoadRequest::IsScratchRegionFree() && !m_pending.empty()) {
                m_pending.front()->Start();
                m_loadStep = kReading;
            }
            return false;
        default: return false;
    }
}

void CutsceneManager::FlashFlicker() {
    bool flashed = false;
    for (const ActorSlot& slot : m_slots)
        if (slot.lightType == 3) flashed = true;
    // With no slot of light type 3 the last flash set stays as it is. When there is one, each of
    // the sets 0 to 2 comes up one time in nine on average.
    if (!flashed) return;
    // Two frames in three on average the default light, else one of the
    // three flash sets.
    m_flashSet = MathUtil::IntFastRand(3) != 0 ? -1 : int32_t(MathUtil::IntFastRand(3));
}

void CutsceneManager::Update(float seconds) {
    // Called in each state, so people go on loading even when no clip is being read.
    const bool peopleLoaded = ProcessPeopleQueue();
    if (m_catalogue == nullptr) {
        if (m_state != kPlaying) return;
        // Without a catalogue the elapsed time alone ends the cut-scene. Unlike End, this does not
        // count a stop.
        m_played += seconds;
        // Run out: over, not stopped.
        if (m_played < kPlaySeconds) return;
        m_state = kIdle;
        m_followUp = -1;
        ShowBench();
        return;
    }
    switch (m_state) {
        case kRequested: QueueRequested(); break;
        case kLoading:
            // The first part is held back until the people queue is done.
            if (peopleLoaded) StepLoading(0);
            break;
        case kFirstPartBuilt:
            StepLoading(1);
            // Playable as soon as no region is free or nothing is left to read; parts still
            // pending follow during play.
            if (!FileLoadRequest::IsScratchRegionFree() || m_pending.empty()) m_state = kLoaded;
            break;
        case kLoaded: StepLoading(1); break;
        case kPlaying:
            StepLoading(1);
            // A front part that is not ready holds the cut-scene without counting a frame.
            // StepFrame returning true means the part has run out.
            if (CutsceneClipPlayer* front = FrontPlayer(); front && front->IsReady()) {
                if (front->StepFrame())
                    NextClip();
                else
                    ++m_framesPlayed;
            }
            break;
        case kStopped: return;
        default: break;
    }
    FlashFlicker();
}

// Does in one call what Update spreads over frames, waiting briefly between steps. Both loops are
// bounded, so a read that failed cannot hang the caller.
void CutsceneManager::FinishLoading() {
    if (m_catalogue == nullptr) return;
    if (m_state == kRequested) {
        QueueRequested();
        // Mirrors the wait in Update: the people are loaded before the clip is stepped.
        for (int32_t polls = 0; polls < kFinishLoadingSteps && !ProcessPeopleQueue(); ++polls) m_world->WaitBriefly();
    }
    for (int32_t steps = 0; m_state != kLoaded && steps < kFinishLoadingSteps; ++steps) {
        // Nothing queued: nothing will play.
        if (m_pending.empty() && m_loadStep == kNoStep && m_players.empty()) break;
        StepLoading(2);
        // Only once the first part is built: a clip's only part is read
        // (and leaves nothing pending) before it is built.
        if (m_state == kFirstPartBuilt && (!FileLoadRequest::IsScratchRegionFree() || m_pending.empty())) {
            m_state = kLoaded;
            return;
        }
        m_world->WaitBriefly();
    }
    // Reached also when nothing was queued. Play accepts only this state, finds no players and
    // ends the cut-scene properly.
    m_state = kLoaded;
}

void CutsceneManager::Play() {
    if (m_state != kLoaded) return;
    ++m_plays;
    m_state = kPlaying;
    m_played = 0.0f;
    if (m_catalogue == nullptr) {
        HideBench();
        return;
    }
    CutsceneWorld& world = *m_world;
    // Nothing was queued (no clip qualified): nothing plays, and the
    // cut-scene state ends on its next update.
    if (m_players.empty()) {
        End();
        return;
    }
    // Taken again here so that the totals End logs cover this playing alone.
    m_partsAtPlay = m_partsPlayed;
    m_framesAtPlay = m_framesPlayed;
    m_players.front()->Start();
    ++m_partsPlayed;
    // End reverses these settings, so a change to one side needs the same change in the other.
    world.SetWipeCutsceneFlag(true);
    world.SetLinesmanFlagsVisible(false);
    world.SetBallHidden(true);
    g_bSuppressLayeredGrass = false;
    char line[160];
    std::snprintf(line, sizeof line, "Cutscenes: %s plays (%d parts loaded)", CutsceneCatalogue::TypeName(m_requestedType),
                  int32_t(m_players.size()));
    world.Note(line);
}

void CutsceneManager::NextClip() {
    CutsceneClipPlayer* front = m_players.front().get();
    char line[200];
    // Logged before the erase below, which destroys the player that front points to.
    std::snprintf(line, sizeof line, "Cutscenes: part %s played, %d frames", front->GetPath(), front->GetCurrentFrame());
    m_world->Note(line);
    // Comes before the wait below: a pending part may need a region, and the finished player would
    // otherwise still hold one.
    m_players.erase(m_players.begin());
    if (m_players.empty()) {
        // A part being parsed has left the pending list already.
        if (m_pending.empty() && m_current == nullptr) {
            End();
            return;
        }
        int32_t steps = 0;
        // Play has caught up with loading. Stepping continues here for a limited number of turns,
        // and the cut-scene ends if no player appears.
        for (; steps < kNextClipSteps && m_players.empty(); ++steps) {
            StepLoading(1);
            m_world->WaitBriefly();
        }
        if (m_players.empty()) {
            End();
            return;
        }
    }
    int32_t checks = 0;
    while (!m_players.front()->IsReady()) {
        if (++checks > kReadyChecks) {
            End();
            return;
        }
        m_world->WaitBriefly();
        StepLoading(1);
    }
    m_players.front()->Start();
    ++m_partsPlayed;
    // The new part's first frame is stepped in the same update, so the change of part does not
    // cost a frame.
    if (!m_players.front()->StepFrame()) ++m_framesPlayed;
}

// Stops playing or loading and gives the view back to the match. Returns false only when it
// refuses, and calling it again while idle does not repeat the wipe or the camera reset.
bool CutsceneManager::End() {
    if (m_catalogue == nullptr) {
        if (m_state == kIdle) return true;
        ++m_stops;
        m_state = kIdle;
        m_followUp = -1;
        ShowBench();
        return true;
    }
    CutsceneWorld& world = *m_world;
    // During a substitution a cut-scene still being requested or loaded is kept; the caller sees
    // false and the state is unchanged.
    if (world.AiStateId() == kSubstitutionState && (m_state == kRequested || m_state == kLoading)) return false;
    // Must be read before the state is set to idle, since the restoring below depends on it.
    const bool wasActive = m_state != kIdle;
    if (wasActive) ++m_stops;
    m_state = kIdle;
    ClearLoading();
    // Follows ClearLoading, once no read or player uses the scratch memory any more.
    FileLoadRequest::ResetScratch();
    if (wasActive) {
        world.SetWipeCutsceneFlag(false);
        world.SetLinesmanFlagsVisible(true);
        world.SetBallHidden(false);
        world.SetCornerFlagsHidden(false);
        // The wipe is 2 when the AI goes on to its automatic replay and 1 otherwise. HasAi is
        // tested first, so the next state is not asked for without an AI.
        world.StartWipeBack(world.HasAi() && world.AiNextStateId() == kAutoReplayState ? 2 : 1);
        ShowBench();
        g_bSuppressLayeredGrass = true;
        world.ResetCameraDirector();
        char line[160];
        std::snprintf(line, sizeof line, "Cutscenes: %s over: %d parts, %d frames played",
                      CutsceneCatalogue::TypeName(m_requestedType), m_partsPlayed - m_partsAtPlay,
                      m_framesPlayed - m_framesAtPlay);
        world.Note(line);
    }
    return true;
}

void CutsceneManager::Abort() {
    // Lets the people queue finish first, with a limit on the polls so that a hook that does not
    // finish cannot block for good.
    for (int32_t polls = 0; polls < kFinishLoadingSteps && !ProcessPeopleQueue(); ++polls) m_world->WaitBriefly();
    if (m_state == kRequested || m_state == kLoading || m_state == kLoaded || m_state == kPlaying ||
        m_state == kStopped)
        End();
    FileLoadRequest::ResetScratch();
    m_players.clear();
}

bool CutsceneManager::AreCutsceneEntitiesLoaded() const {
    if (m_catalogue == nullptr) return m_entitiesLoaded;
    return m_world->IsCutsceneEntityLoaded(6, 255);
}

// Clearing the light type as well as the entity stops FlashFlicker from seeing a flash left by the
// last cut-scene.
void CutsceneManager::ClearActorSlots() {
    for (ActorSlot& slot : m_slots) {
        slot.entity = nullptr;
        slot.lightType = 0;
        slot.flashFrames = 0;
    }
}

void CutsceneManager::PreloadCutsceneEntities() {
    if (ms_hooks && ms_hooks->preload) ms_hooks->preload();
}

void CutsceneManager::LoadTrophyAndPodium() { m_world->LoadTrophyAndPodium(); }

void CutsceneManager::HideBench() {
    // Repeated calls do nothing, so the hook and the world hear of each change once and hiding
    // stays paired with showing.
    if (m_benchHidden) return;
    m_benchHidden = true;
    if (ms_hooks && ms_hooks->disableBench) ms_hooks->disableBench();
    m_world->SetBenchHidden(true);
}

void CutsceneManager::ShowBench() {
    if (!m_benchHidden) return;
    m_benchHidden = false;
    if (ms_hooks && ms_hooks->reEnableBench) ms_hooks->reEnableBench();
    m_world->SetBenchHidden(false);
}

void CutsceneManager::ApplyMatchEvent(int32_t code) {
    switch (code) {
        case CutsceneTimedEvent::kCrowdCheer:
            EventManager::ms_instance.Emit(CutsceneEvent{0, 0, CutsceneEvent::kCrowdCheer});
            break;
        case CutsceneTimedEvent::kCameraFlash: m_world->CameraFlash(800.0f); break;
        case CutsceneTimedEvent::kCommentaryRedCard:
        // Both card colours send the same event, so a listener cannot tell them apart from its
        // type.
        case CutsceneTimedEvent::kCommentaryYellowCard:
            EventManager::ms_instance.Emit(CutsceneEvent{0, 0, CutsceneEvent::kCommentaryCard});
            break;
        default: break;
    }
}

void CutsceneManager::Reset() {
    if (m_catalogue == nullptr) {
        ShowBench();
        m_state = kIdle;
        m_requestedType = m_followUp = -1;
        m_played = 0.0f;
        m_entitiesLoaded = true;
        // The counters restart only on this path; with a catalogue they run on across resets.
        m_requests = m_plays = m_stops = 0;
        return;
    }
    Abort();
    // Set here as well because End may refuse during a substitution and leave the state as it was.
    m_state = kIdle;
    m_requestedType = m_followUp = -1;
    ClearActorSlots();
    ShowBench();
}
