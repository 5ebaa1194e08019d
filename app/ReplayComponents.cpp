/*
 * Records live play onto the replay tape and plays it back, either as an automatic replay led by
 * the replay director or as an instant replay steered from a pad. A replay's Start announces it
 * and turns animation frame events off, its Update moves the tape once a frame, and its End puts
 * the tape back at the live end before announcing that play resumes. The automatic replay does not
 * end itself: it asks the in-game program for play mode. Both End methods do nothing unless the
 * replay is active.
 */
#include "app/ReplayComponents.h"

#include <cmath>
#include <string>

#include "ai/framework/AiGame.h"
#include "ai/framework/AiInterface.h"
#include "anim/layer/AnimationLayer.h"
#include "app/ApplicationSettings.h"
#include "app/CommandLine.h"
#include "app/InGameComponents.h"
#include "app/InGameProgram.h"
#include "app/Log.h"
#include "app/ProgramManager.h"
#include "camera/CameraShotChooser.h"
#include "camera/CameraStates.h"
#include "camera/GameCamera.h"
#include "camera/camera/ManualInput.h"
#include "camera/replay/ReplayDirector.h"
#include "camera/replay/ReplayEventLog.h"
#include "camera/replay/ReplayRecorder.h"
#include "camera/replay/ReplayTape.h"
#include "camera/replay/ReplayWorld.h"
#include "core/Controller.h"
#include "core/EventManager.h"
#include "core/FrameHeaps.h"
#include "core/ReplayEvent.h"
#include "core/Xml.h"
#include "render/ClothMesh.h"
#include "platform/SoundHost.h"
#include "platform/Trace.h"
#include "scene/stadium/BallEntity.h"
#include "scene/stadium/DynamicPitchSkidManager.h"
#include "render/DrawList.h"
#include "render/View.h"
#include "render/ViewPort.h"
#include "screens/ReplayPadLegend.h"
#include "screens/ScreenWipe.h"

namespace {

// Null when no match exists, and also while the in-game program is still being constructed,
// because the manager stores the pointer only afterwards. Callers test it.
InGameProgram* Match() { return gProgramManager.GetInGameProgram(); }

// The match as the replay director and its log read it: the AI's set
// pieces, ball and players, the match's log.
class MatchReplayWorld : public ReplayWorld {
public:
    // With no AI interface the answer is that there is no set piece.
    bool IsSetPiece() const override {
        const Ai::Interface* ai = Ai::Interface::m_pInstance;
        return ai != nullptr && ai->IsSetPiece() != 0;
    }
    Vector3 AiBallPosition() const override {
        const Ai::Interface* ai = Ai::Interface::m_pInstance;
        return ai ? ai->GetBallPosition() : ReplayWorld::AiBallPosition();
    }
    // On false the output position is left untouched, so the caller must test the result before
    // reading it. The entity is looked up first because the position is asked for only when the
    // player exists.
    bool PlayerPosition(int32_t side, int32_t playerId, Vector3* metres) const override {
        const Ai::Interface* ai = Ai::Interface::m_pInstance;
        if (ai == nullptr || ai->GetPlayerEntity(int16_t(playerId), side) == nullptr) return false;
        *metres = ai->GetPlayerPosition(side, int16_t(playerId));
        return true;
    }
    // The line goes through "%s" so that a percent sign in it is printed and not read as a format.
    void Log(const char* line) override { LogPrintf(kLogInfo, "%s", line); }
};

// A replay's start and end: the replay event (the blend-tree limiter, the
// crowd, the stadium screen and others hear it), the skid marks kept aside
// and put back, and the animation layer's two replay settings: frame events
// off and the playback's frame time while it plays.
void ReplayStarts(int32_t automatic) {
    // The marks are saved before the event goes out and before the tape moves, so what is kept is
    // the state of live play.
    if (DynamicPitchSkidManager* skids = DynamicPitchSkidManager::m_instance) skids->SaveDataPreReplay();
    g_bAnimEventsEnabled = 0;
    EventManager::ms_instance.Emit(ReplayEvent{0, 0, automatic});
}

void ReplayEnds(int32_t automatic) {
    g_bAnimEventsEnabled = 1;
    // Playback scaled this by its speed; live play needs the plain frame time again, for example
    // 20 ms at 0.02 seconds a frame.
    g_fAnimFrameTimeMs = ApplicationSettings::ms_secondsPerFrame * 1000.0f;
    EventManager::ms_instance.Emit(ReplayEvent{0, 1, automatic});
    // The replay's own slides leave no marks.
    if (DynamicPitchSkidManager* skids = DynamicPitchSkidManager::m_instance) skids->RestoreDataPostReplay();
}

// The sign is dropped because animation time is a length: at 0.02 seconds a frame, speed -2 gives
// 40 ms, the same as speed 2, and speed 0 gives 0.
void PlaybackFrameTime(float speed) {
    g_fAnimFrameTimeMs = ApplicationSettings::ms_secondsPerFrame * std::fabs(speed) * 1000.0f;
}

}  // namespace

// ---- AutoReplay ----

AutoReplay::AutoReplay(int mode, ReplayTape& tape)
    : ModeProgram(mode, kMask),
      m_world(std::make_unique<MatchReplayWorld>()),
      m_director(std::make_unique<ReplayDirector>()),
      m_tape(tape) {
    // Registered before the director loads and the log connects, so both can already reach the
    // match through it.
    ReplayWorld::Set(m_world.get());
    {
        XmlFile document(kDocument);
        std::string error;
        // A document that is missing or refused is only logged. The director and the log exist
        // either way, so the other methods use them without a null test.
        if (const XmlNode* root = document.RootNode()) {
            if (m_director->Load(*root, kDocument, &error))
                LogPrintf(kLogInfo, "Replays: %d idioms\n", m_director->GetIdiomCount());
            else
                LogPrintf(kLogInfo, "Replays: refused %s\n", error.c_str());
        } else {
            LogPrintf(kLogInfo, "Replays: %s could not be read; replays keep the current camera\n", kDocument);
        }
    }
    m_log = std::make_unique<ReplayEventLog>();
    m_log->ConnectEvents();
    ms_pInstance = this;
}

AutoReplay::~AutoReplay() {
    // The log and the director go while the world is still registered. The world object itself
    // outlives this body, since members are destroyed after it.
    m_log.reset();
    m_director.reset();
    ReplayWorld::Set(nullptr);
    // A newer instance may have taken the pointer over; it is cleared only if it is still this
    // one.
    if (ms_pInstance == this) ms_pInstance = nullptr;
}

float AutoReplay::GetSpeed() const { return m_director->GetSpeed(); }

// Tape positions are counted in steps of kFrame, so the division turns the playback position into
// a frame number.
uint32_t AutoReplay::GetCurrentFrame() const { return m_tape.GetPlayback() / ReplayTape::kFrame; }

void AutoReplay::BindCameras() {
    if (CameraManager* cameras = CameraManager::ms_pInstance) m_director->BindCameras(*cameras);
}

void AutoReplay::Start() {
    m_active = 1;
    ++m_replays;
    ReplayStarts(1);
    RequestClothSingleStep();
    // A goal starts at loop 0 and plays kLoops times; any other kind starts at the last index and
    // plays once. The kind is read before the director's Start, so it must be settled by then.
    m_loop = m_director->GetReplayKind() == ReplayDirector::kGoal ? 0 : kLoops - 1;
    LogPrintf(kLogInfo, "Match: automatic replay\n");
    LogPrintf(kLogInfo, "Replays: automatic replay, kind %d, %d loop(s) from frame %u\n", m_director->GetReplayKind(),
              kLoops - m_loop, GetCurrentFrame());
    StartLoop();
    m_playing = true;
    platform::Tracef(platform::kTraceCues, "cues: automatic replay starts at sound frame %llu\n", static_cast<unsigned long long>(platform::HostSoundFrames()));
}

// Rewinds from the current tape position, so it serves both the first loop, which starts from
// where the tape stands, and the later ones, which start when playback has run out.
void AutoReplay::StartLoop() {
    m_director->Start(m_loop);
    const uint32_t limit = m_director->GetReplayKind() == ReplayDirector::kDeadBall ? kDeadBallRewindFrames : kRewindFrames;
    // A short tape limits the rewind: with 40 frames recorded and a limit of 100, it goes back 40.
    const uint32_t back = std::min(m_tape.GetTotal(), limit);
    m_tape.Advance(-int32_t(back * ReplayTape::kFrame));
    bool cut = false;
    // Shows the first rewound frame at once, so the cameras and the target below are set from the
    // replay's scene and not from the live one. The cut result is not needed, as the cameras are
    // reset anyway.
    m_tape.PlayAtSpeed(cut, 1.0f);
    CameraManager* cameras = CameraManager::ms_pInstance;
    if (cameras) cameras->ResetCameras(true);
    if (DynamicPitchSkidManager* skids = DynamicPitchSkidManager::m_instance) skids->EraseLastSkid();
    if (cameras) {
        // Cleared before the update so that the target carries nothing over the jump in time.
        cameras->GetTarget().Clear();
        cameras->GetTarget().Update();
    }
}

void AutoReplay::Update() {
    // Read once, before the director's own update at the end, so the animation time and the tape
    // use the same speed this frame.
    const float speed = m_director->GetSpeed();
    CheckSkip();
    PlaybackFrameTime(speed);
    bool cut = false;
    const int32_t left = m_tape.PlayAtSpeed(cut, speed);
    ++m_frames;
    if (left == 1) {
        // The wipe starts one step before the end so that it is already running when the picture
        // jumps. With two loops, loop 0 gets the loop wipe (1 < 2) and loop 1 the end wipe.
        ScreenWipe::Instance().Start(m_loop + 1 < kLoops ? kLoopWipe : kEndWipe);
    } else if (left == 0) {
        if (++m_loop < kLoops) {
            StartLoop();
        } else {
            // Only a request: the tape, cameras and flags are put back by End. Returning here
            // leaves the director and the cameras alone on this last frame.
            if (InGameProgram* match = Match()) match->RequestMode(kModePlay);
            return;
        }
    }
    if (cut)
        if (CameraManager* cameras = CameraManager::ms_pInstance) cameras->ResetCameras(true);
    m_director->Update();
    gCameraCut = true;
}

void AutoReplay::CheckSkip() {
    const Ai::Interface* ai = Ai::Interface::m_pInstance;
    for (int pad = 0; pad < kControllerCount; ++pad) {
        // Each pad that skips asks for play; the requests agree.
        if ((gController[pad]->Pressed() & kPadCross) == 0) continue;
        // Without an AI interface any pad may skip; otherwise the AI decides for each pad.
        if (ai != nullptr && ai->CanSkipAutoReplay(pad) == 0) continue;
        ScreenWipe::Instance().Start(kEndWipe);
        if (InGameProgram* match = Match()) match->RequestMode(kModePlay);
    }
}

void AutoReplay::End() {
    if (m_active == 0) return;
    // The tape returns to the live end first, because the camera target is then updated to follow
    // play and must see the live scene.
    m_tape.JumpToEnd();
    if (CameraManager* cameras = CameraManager::ms_pInstance) {
        cameras->ResetCameras(true);
        cameras->GetTarget().FollowPlay();
        cameras->GetTarget().Update();
    }
    if (CameraShotChooser* chooser = CameraShotChooser::Get()) chooser->ForgetHistory();
    m_playing = false;
    m_active = 0;
    LogPrintf(kLogInfo, "Replays: automatic replay over at frame %u\n", GetCurrentFrame());
    platform::Tracef(platform::kTraceCues, "cues: automatic replay ends at sound frame %llu, tape at %u of %u\n",
                     static_cast<unsigned long long>(platform::HostSoundFrames()), m_tape.GetPlayback(), m_tape.GetLiveEnd());
    // Announced last, when the tape is live again and the playing and active flags are down, so
    // listeners find the replay finished.
    ReplayEnds(1);
}

// ---- InstantReplay ----

InstantReplay::InstantReplay(int mode, ReplayTape& tape) : ModeProgram(mode, kMask), m_tape(tape) {
    m_panel.Setup();
    ms_pInstance = this;
    gInstantReplayToggled = 0;
    gInstantReplayAvailable = 0;
}

InstantReplay::~InstantReplay() {
    if (ms_pInstance == this) ms_pInstance = nullptr;
}

// The value 0xFF stands for no particular pad and falls back to pad 0. Other values are passed on
// as they are, so callers check them against the pad count.
int32_t InstantReplay::Pad() const { return gMenuControllingPad == 0xFF ? 0 : int32_t(gMenuControllingPad); }

bool InstantReplay::IsPressed(uint16_t mask) const {
    const int32_t pad = Pad();
    return pad < kControllerCount && (gController[pad]->Pressed() & mask) != 0;
}

bool InstantReplay::IsHeld(uint16_t mask) const {
    const int32_t pad = Pad();
    return pad < kControllerCount && (gController[pad]->Held() & mask) != 0;
}

// The dead zone is subtracted and not just tested, so speed grows from 0 at its edge without a
// jump: with a dead zone of 0.25, 0.75 gives 0.5 and -0.75 gives -0.5.
float InstantReplay::StickSpeed() const {
    const int32_t pad = Pad();
    const float x = pad < kControllerCount ? gController[pad]->Analogue(0) : 0.0f;
    if (x > kStickDeadZone) return x - kStickDeadZone;
    if (x < -kStickDeadZone) return x + kStickDeadZone;
    return 0.0f;
}

// Modes below kStick take their speed from the table and ignore the argument, so mode 4 gives 0.2.
// Stick mode takes the argument. Any other mode is stored but leaves the speed as it was.
void InstantReplay::SetSpeedMode(int32_t mode, float speed) {
    static constexpr float kSpeeds[kStick] = {0.0f, 2.0f, -2.0f, 1.0f, 0.2f, -0.2f};
    m_speedMode = mode;
    if (mode >= 0 && mode < kStick) m_speed = kSpeeds[mode];
    else if (mode == kStick) m_speed = speed;
}

// While playing, this is the speed the tape reports as shown, which need not be the one last asked
// for.
float InstantReplay::GetSpeed() const { return m_playing ? m_tape.GetShownSpeed() : m_speed; }

void InstantReplay::Start() {
    m_playing = true;
    m_active = 1;
    ReplayStarts(0);
    SetSpeedMode(kPaused);
    SetCameraInputDefault();
}

void InstantReplay::Update() {
    float x = StickSpeed();
    const bool frameStep = gInstantReplayToggled != 0;
    // Outside frame stepping the stick covers twice the range: 0.4 past the dead zone becomes 0.8.
    if (!frameStep) x *= 2.0f;
    // The stick overrides the current mode, and letting go pauses only if the stick had set it, so
    // play started by a button goes on. The buttons are read afterwards and can still change the
    // mode in the same frame.
    if (std::fabs(x) > 0.001f) SetSpeedMode(kStick, x);
    else if (m_speedMode == kStick) SetSpeedMode(kPaused);
    CameraManager* cameras = CameraManager::ms_pInstance;
    bool stepped = false;
    if (frameStep) {
        if (IsPressed(kPadCircle)) {
            m_tape.Advance(int32_t(ReplayTape::kFrame));
            stepped = true;
        } else if (IsPressed(kPadSquare)) {
            m_tape.Advance(-int32_t(ReplayTape::kFrame));
            stepped = true;
        } else if (IsHeld(kPadL1)) {
            // In frame stepping, play lasts only while L1 is held; the branch below pauses on
            // release.
            SetSpeedMode(kPlay);
        } else if (m_speedMode == kPlay) {
            SetSpeedMode(kPaused);
        }
    } else {
        if (IsPressed(kPadCircle)) SetSpeedMode(m_speedMode == kPlay ? kPaused : kPlay);
        else if (IsPressed(kPadR3)) m_panelHidden = !m_panelHidden;
        if (IsPressed(kPadSelect) && cameras) cameras->NextManualReplayCamera();
        if (cameras) cameras->UpdateManualInputs();
    }
    (void)stepped;
    // Set before the tape plays so that the frame is animated with this frame's speed.
    PlaybackFrameTime(m_speed);
    m_tape.PlayManual(m_speed);
    // The panel over the picture.
    if (!m_panelHidden) {
        const GameCamera* camera = cameras ? cameras->GetCurrentCamera() : nullptr;
        m_panel.Update(camera ? camera->GetReplayId() : 0);
        m_panelDue = true;
    }
}

void InstantReplay::DrawPanel() {
    if (!m_panelDue) return;
    // Each update allows one draw. The flag is cleared before the tests below, so a panel skipped
    // for lack of room is not drawn late.
    m_panelDue = false;
    // As the display does: frames run outside the frame loop never swap the
    // packet heap, so a heap already low draws nothing.
    ViewPort* viewPort = View::MainAreaViewPort();
    if (viewPort == nullptr || gPHeap == nullptr || uint32_t(PHeapHalfEnd() - gPHeap) < InGameOverlay::kDisplayReserve) return;
    DmaStream stream(gPHeap, PHeapHalfEnd(), &AdvancePHeap);
    DrawList list;
    list.OpenInDmaStream(stream);
    // The pad's picture under the captions that name its buttons.
    if (ReplayPadLegend::ms_instance != nullptr) ReplayPadLegend::ms_instance->Draw(list);
    MenuGraphicList::AddVu1MenuRendererParams(list, viewPort);
    MenuGraphic::AddTest1Packet(list, 0x30002);
    m_panel.Draw(viewPort, list, nullptr);
    // The list must be closed into the stream before the stream is closed and queued.
    list.CloseInDmaStream();
    viewPort->QueueLists(DmaList(stream.CloseAsDmaList()), DmaList());
}

void InstantReplay::End() {
    if (m_active == 0) return;
    m_tape.JumpToEnd();
    m_playing = false;
    m_active = 0;
    // Drops a panel that was updated but not yet drawn, so none appears over live play.
    m_panelDue = false;
    ReplayEnds(0);
    LogPrintf(kLogInfo, "Replays: instant replay over: its panel drawn on %d frames, the pad legend on %d\n",
              m_panel.GetDraws(), ReplayPadLegend::ms_instance != nullptr ? ReplayPadLegend::ms_instance->GetDraws() : 0);
}

// ---- ReplayRecording ----

void ReplayRecording::Update() {
    const Ai::Interface* ai = Ai::Interface::m_pInstance;
    const Ai::Game* game = Ai::Game::m_pInstance;
    // These early returns also leave the last seen state and the availability flag as they were. A
    // set piece entered while recording is off is therefore still noticed on the first frame
    // recorded again.
    if (game == nullptr || game->GetStateId() == 0) return;
    if (ai != nullptr && ai->IsReplayRecordable() == 0) return;
    // The first recorded frame of a restart (a set piece or kick-off) starts
    // a new sequence: no replay rewinds across it.
    const int32_t state = game->GetStateId();
    if (state != m_lastState && game->GetStateInfo().IsA(Ai::CLASS_GSSETPIECE)) {
        // Both marks are made before RecordFrame so that the cut falls in front of the restart's
        // first frame.
        ReplayRecorder::SetCutPending();
        m_tape.MarkCut();
    }
    m_lastState = state;
    m_tape.RecordFrame();
    if (ReplayEventLog* log = ReplayEventLog::Get()) log->Prune();
    // SELECT on pad 0 opens the instant replay once there is a tape to play.
    gInstantReplayAvailable = m_tape.GetAvailable() >= 2 ? 1 : 0;
}
