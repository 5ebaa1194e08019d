/*
 * Runs the per-frame components of a match as mode programs: cameras, in-game menus, scene props,
 * on-screen overlay and sound cues. Each one sets up shared globals and singletons in its
 * constructor, works in its update, and undoes much of that setup in its destructor, so
 * construction and destruction frame the match. The cameras read the AI and the replay through an
 * adapter that supplies centimetres and falls back to defaults without an AI. The props' update
 * culls the scene last, against the camera then current. The overlay updates its panels first and
 * queues their drawing in a separate call.
 */
#include "app/InGameComponents.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "ai/framework/AiGame.h"
#include "ai/framework/AiInterface.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/TeamSituation.h"
#include "anim/layer/AnimationLayer.h"
#include "app/ApplicationSettings.h"
#include "app/CommandLine.h"
#include "app/InGameProgram.h"
#include "app/InGameScene.h"
#include "core/FrameHeaps.h"
#include "app/Log.h"
#include "render/DrawList.h"
#include "render/View.h"
#include "render/ViewPort.h"
#include "app/ProgramManager.h"
#include "camera/CameraDirector.h"
#include "camera/CameraShotChooser.h"
#include "camera/CutsceneManager.h"
#include "camera/GameCamera.h"
#include "camera/replay/ReplayTape.h"
#include "core/Controller.h"
#include "core/Xml.h"
#include "core/EventManager.h"
#include "core/ReplayEvent.h"
#include "core/MathUtil.h"
#include "data/MatchData.h"
#include "data/Trophies.h"
#include "data/Stadiums.h"
#include "data/UserProfile.h"
#include "manage/rewards/RewardHandler.h"
#include "gfx/BitMap.h"
#include "gfx/TexManager.h"
#include "menu/Menu.h"
#include "menu/MenuSetup.h"
#include "menu/text/Fonts.h"
#include "menu/text/TextTable.h"
#include "manage/match/MatchAdmin.h"
#include "platform/CycleCounter.h"
#include "platform/SoundHost.h"
#include "platform/Trace.h"
#include "scene/AiAnimEntity.h"
#include "scene/GoalNetEntity.h"
#include "scene/GoalNetModel.h"
#include "render/ClothMesh.h"
#include "scene/character/CutsceneEntity.h"
#include "scene/stadium/BallEntity.h"
#include "scene/stadium/CutsceneObjectEntity.h"
#include "scene/stadium/DynamicPitchSkidManager.h"
#include "scene/stadium/FlashEntity.h"
#include "scene/stadium/FlashRenderer.h"
#include "scene/SceneGraph.h"
#include "scene/PlayerEntity.h"
#include "scene/CrowdFlares.h"
#include "scene/LinesmanFlags.h"
#include "scene/SceneGraph.h"
#include "scene/crowd/ThrownEntity.h"
#include "scene/entity/LodManager.h"
#include "screens/InGameMenu.h"
#include "scene/MatchWeather.h"
#include "screens/InGameMenuManager.h"
#include "screens/OnScreenDisplay.h"
#include "screens/OsdResources.h"
#include "screens/ScoreBar.h"
#include "sound/SoundInterface.h"

namespace {

// Asked afresh on each use, and callers test the result for null, so these components also run
// when there is no in-game program.
InGameProgram* Match() { return gProgramManager.GetInGameProgram(); }

}  // namespace

// Order matters: characters are culled first, then levels of detail are shared out among those
// seen, and only then does the scene cull and file the models. The frame counter in the pass rises
// at the very end, so the traces of the first call report frame 0.
void SceneFrame(ScenePass& pass, bool updateVisible) {
    // The characters are culled against the current camera; the scene graph
    // files what the camera sees into the render graphs and the characters
    // their models into the skinned batches, which the in-game program draws
    // after the update. The characters seen are given their levels of
    // detail right after the cull. The vector-unit scene program and
    // particles come with the scene.
    if (const GameCamera* camera = GameCamera::GetCurrent()) {
        AiAnimEntity::CullAll(*camera);
        CutsceneEntity::CullAll(*camera);
    }
    LodManager::ProcessAllEntities();
    // One trace a second: at 60 frames per second it fires on frames 0, 60, 120 and so on. The
    // tracing test comes first, so the modulo is not evaluated when tracing is off.
    if (platform::IsTracing(platform::kTraceLod) && pass.frames % View::FramesPerSecond() == 0) {
        int32_t given[LodManager::kTypes] = {};
        // Entities with a negative drawn level were given none and are left out. The rest are
        // tallied by the type of the level they draw, to compare with the manager's own counts and
        // limits.
        for (AiAnimEntity* e = AiAnimEntity::First(); e != nullptr; e = e->Next())
            if (e->GetDrawnLevel() >= 0) ++given[e->GetLodLevel(e->GetDrawnLevel()).descriptor->type];
        platform::Tracef(platform::kTraceLod, "lod: frame %d, types 0-3 given %d %d %d %d, counted %d %d %d %d of %d %d %d %d\n",
                         pass.frames, given[0], given[1], given[2], given[3], LodManager::GetCount(0),
                         LodManager::GetCount(1), LodManager::GetCount(2), LodManager::GetCount(3),
                         LodManager::GetLimit(0), LodManager::GetLimit(1), LodManager::GetLimit(2),
                         LodManager::GetLimit(3));
        int32_t bound = 0;
        const int32_t at = AiAnimEntity::CountAtCharacters(bound);
        platform::Tracef(platform::kTraceLod, "lod: frame %d, %d of %d bound characters' entities at their character x 100\n",
                         pass.frames, at, bound);
    }
    if (InGameProgram* match = Match())
        if (InGameScene* scene = match->GetScene()) {
            // Cull has to come before FileCharacters, since the models filed are those of
            // characters that were seen.
            scene->Cull(updateVisible);
            scene->FileCharacters();
        }
    ++pass.frames;
}

// ---- CameraManager ----

namespace {

constexpr float kCentimetresPerMetre = 100.0f;

// The multiplication may scale w as well, so the vector is rebuilt with w set to 1. For example
// (1.5, 0, 2) becomes (150, 0, 200, 1).
Vector3 Centimetres(const Vector3& metres) {
    const Vector3 v = metres * kCentimetresPerMetre;
    return Vector3(v.x, v.y, v.z, 1.0f);
}

// Shares its name with the AI namespace. In front of :: the language looks up only namespaces,
// types and templates whose specialisations are types, so Ai::Interface still means the namespace
// while Ai() calls this. The result is null when no AI exists, and callers must test it.
Ai::Interface* Ai() { return Ai::Interface::m_pInstance; }

// The match as the cameras read it: the AI's ball, characters, pitch and
// point of interest, and the replays' speed, in centimetres.
class MatchCameraWorld : public CameraWorld {
public:
    // Searches the nets in index order and stops at the first with a node within the radius, even
    // if a later net has a closer one. The outputs are written only on success, so on false the
    // caller's values are untouched.
    bool FindGoalNetKnot(const Vector3& p, float radius, int32_t* net, int32_t* knot, Vector3* rest) const override {
        for (int32_t i = 0; const GoalNetEntity* n = GoalNetEntity::NetAt(i); ++i) {
            const GoalNetModel* model = n->Model();
            const int32_t found = model != nullptr ? model->NearestNode(p, radius) : -1;
            if (found < 0) continue;
            int32_t chosen = found;
            // A held knot is swapped for one of its free neighbours. The loop doesn't stop early,
            // so the last free neighbour in the list wins; if all are held too, the knot found is
            // kept. Negative entries mark unused places in the list of seven.
            if (model->IsHeld(uint16_t(found))) {
                int16_t neighbours[7];
                model->EdgeNeighbours(uint16_t(found), neighbours);
                for (int16_t k : neighbours)
                    if (k >= 0 && !model->IsHeld(uint16_t(k))) chosen = k;
            }
            *net = i;
            *knot = chosen;
            // The offset is kept from the knot found, the knot followed
            // may be its free neighbour.
            *rest = model->Rest(uint16_t(found));
            return true;
        }
        return false;
    }
    // A net that is gone or has no model gives a default vector instead of failing, so a net and
    // knot index kept from FindGoalNetKnot can still be asked about later.
    Vector3 GoalNetKnot(int32_t net, int32_t knot) const override {
        const GoalNetEntity* n = GoalNetEntity::NetAt(net);
        return n != nullptr && n->Model() != nullptr ? n->Model()->Current(uint16_t(knot)) : Vector3();
    }
    Vector3 GoalNetReference(int32_t net) const override {
        const GoalNetEntity* n = GoalNetEntity::NetAt(net);
        return n != nullptr && n->Model() != nullptr ? n->Model()->Reference() : Vector3();
    }
    // Sources are tried in order: the ball entity while a replay plays, then the AI's ball
    // converted from metres, then the entity without an AI, then the base class default. The
    // entity's position is passed on unconverted.
    Vector3 BallPosition() const override {
        // A replay shows the ball the tape poses, not the AI's held one.
        if (const BallEntity* ball = BallEntity::m_instance; ball && IsReplayPlaying()) return ball->GetPosition();
        if (const Ai::Interface* ai = Ai::Interface::m_pInstance) return Centimetres(ai->GetBallPosition());
        if (const BallEntity* ball = BallEntity::m_instance) return ball->GetPosition();
        return CameraWorld::BallPosition();
    }
    // Converts to centimetres per frame, not per second: a component of 20 at 0.02 seconds per
    // frame becomes 20 * 100 * 0.02 = 40. Without a game the ball counts as still.
    Vector3 BallVelocity() const override {
        const Ai::Game* game = Ai::Game::m_pInstance;
        if (game == nullptr) return Vector3();
        const BallVec v = game->GetBall().GetPhysics().GetVelocity();
        const float perFrame = kCentimetresPerMetre * ApplicationSettings::ms_secondsPerFrame;
        return Vector3(v.x * perFrame, v.y * perFrame, v.z * perFrame);
    }
    bool GetSubject(const AiAnimEntity* entity, Subject* out) const override {
        if (entity == nullptr) return false;
        out->position = Centimetres(entity->GetPosition());
        // Without a pose the chest, head and hips stand over his feet.
        static constexpr float kJointHeights[3] = {130.0f, 170.0f, 95.0f};
        // Joint numbers and fallback heights are parallel arrays, so an entry in one must be
        // changed with its partner. An unposed joint 18, for instance, is placed 170 cm above the
        // entity's position.
        static constexpr int32_t kJoints[3] = {6, 18, 12};
        for (int i = 0; i < 3; ++i) {
            Vector3 joint;
            out->joints[i] = entity->GetJointPosition(kJoints[i], joint)
                                 ? Centimetres(joint)
                                 : out->position + Vector3(0.0f, kJointHeights[i], 0.0f);
        }
        out->boundsLow = AiAnimEntity::kBodyLow * kCentimetresPerMetre;
        out->boundsHigh = AiAnimEntity::kBodyHigh * kCentimetresPerMetre;
        // With no AI subject the entity faces along +z and has zero speed. Speed is in centimetres
        // per frame, the same unit as BallVelocity.
        out->direction = entity->GetSubject() ? entity->GetSubject()->GetOrientation() : Vector3(0.0f, 0.0f, 1.0f);
        out->speed = entity->GetSubject() ? entity->GetSubject()->GetSpeed() * kCentimetresPerMetre *
                                                ApplicationSettings::ms_secondsPerFrame
                                          : 0.0f;
        return true;
    }
    Vector3 FocusPoint(int32_t mode) override {
        Ai::Interface* ai = Ai::Interface::m_pInstance;
        return ai ? ai->GetFocusPoint(mode) : CameraWorld::FocusPoint(mode);
    }
    void ResetFocusState() override {
        if (Ai::Interface* ai = Ai::Interface::m_pInstance) ai->ResetState();
    }
    // Both values start at zero, so a missing AI and a pitch not yet measured take the same path
    // to the base class defaults. The negated test also rejects NaN, which a plain comparison with
    // zero would let through.
    void PitchDimensions(float* length, float* width) const override {
        const Ai::Interface* ai = Ai::Interface::m_pInstance;
        float w = 0.0f, l = 0.0f;
        // The facade answers in centimetres, width first.
        if (ai) ai->GetPitchDimensions(w, l);
        if (!(w > 0.0f && l > 0.0f)) return CameraWorld::PitchDimensions(length, width);
        *length = l;
        *width = w;
    }
    float GoalLineX(int32_t end) const override {
        const Ai::Interface* ai = Ai::Interface::m_pInstance;
        return ai ? ai->GetGoalLineX(end) : CameraWorld::GoalLineX(end);
    }
    float ReplayTimeScale() const override { return GetReplayTimeScale(); }
    int32_t CutsceneState() const override { return CutsceneManager::Instance().GetState(); }
    int32_t GameStateId() const override {
        const Ai::Game* game = Ai::Game::m_pInstance;
        return game ? game->GetStateInfo().GetId() : CameraWorld::GameStateId();
    }
    bool GameStateIsA(int32_t id) const override {
        const Ai::Game* game = Ai::Game::m_pInstance;
        return game ? game->GetStateInfo().IsA(id) : CameraWorld::GameStateIsA(id);
    }
    int32_t NextGameStateId() const override { return Ai() ? Ai()->GetNextStateId() : 0; }
    // This and the similar queries below answer false when there is no AI, so the cameras see no
    // set piece in progress.
    bool IsSetPieceTakerReady() const override { return Ai() && Ai()->IsSetPieceTakerReady(); }
    bool IsSetPieceTakerKicking() const override { return Ai() && Ai()->IsSetPieceTakerKicking(); }
    bool IsSetPieceTakerActing() const override { return Ai() && Ai()->IsSetPieceTakerActing(); }
    bool IsSetPieceKickLive() const override { return Ai() && Ai()->IsSetPieceKickLive(); }
    bool IsBallInAir() const override { return Ai() && Ai()->IsBallInAir(); }
    bool IsThreateningFreeKick() const override { return Ai() && Ai()->IsThreateningFreeKick(); }
    bool IsInZipMode() const override { return Ai() && Ai()->IsInZipMode(); }
    // A taker is human only if his pad is a real controller index, from 0 up to but not including
    // kControllerCount. The -1 given without an AI therefore counts as not human.
    bool IsSetPieceTakerHuman() const override {
        const int32_t pad = SetPieceTakerPad();
        return pad >= 0 && pad < kControllerCount;
    }
    bool IsWideScreen() const override { return gUserProfile.wideScreen != 0; }
    Vector3 SetPieceDirection() const override { return Ai() ? Ai()->GetSetPieceDirection() : CameraWorld::SetPieceDirection(); }
    int32_t SetPieceTakerPad() const override { return Ai() ? Ai()->GetSetPieceTakerPad() : -1; }
    // The end the set-piece team attacks is the one its opponents defend.
    int32_t SetPieceAttackedEnd() const override {
        const int32_t end = Ai() ? Ai()->GetSetPieceDefendingSide() : -1;
        return end == 1 ? 1 : 0;
    }
    AiAnimEntity* KeyPlayer() const override {
        PlayerEntity* entity = nullptr;
        if (Ai()) Ai()->GetKeyPlayerEntity(entity);
        return entity;
    }
    // The team id must be 0 or 1 before it is used to fetch a team; anything else, such as the -1
    // used without an AI, gives null. This is the keeper of the team that the AI names as the set
    // piece's.
    AiAnimEntity* SetPieceKeeper() const override {
        const Ai::Game* game = Ai::Game::m_pInstance;
        const int32_t team = Ai() ? Ai()->GetSetPieceTeamId() : -1;
        if (!game || (team != 0 && team != 1)) return nullptr;
        const Ai::Player* keeper = game->GetTeam(team)->GetKeeper();
        return keeper ? keeper->GetEntity() : nullptr;
    }
    // The AI keeps no highlight player yet: the referee closes a period.
    AiAnimEntity* HighlightPlayer() const override { return nullptr; }
    AiAnimEntity* Referee() const override { return Ai() ? Ai()->GetRefereeEntity() : nullptr; }
    // The null test matters because Character gives null without an AI, and a null entity would
    // then compare equal and pass as an official.
    bool IsOfficial(const AiAnimEntity* entity) const override {
        for (int32_t i = 0; i < 3; ++i)
            if (entity != nullptr && Character(2, i) == entity) return true;
        return false;
    }
    AiAnimEntity* PlayerEntityOf(int32_t side, int32_t playerId) const override {
        return Ai() ? Ai()->GetPlayerEntity(int16_t(playerId), side) : nullptr;
    }
    void SetCloseUpDetail(AiAnimEntity* entity, int32_t value) override {
        if (entity) entity->SetCloseUpDetail(value);
    }
    bool IsInstantReplay() const override { return Match() && Match()->GetMode() == kModeInstantReplay; }
    bool IsAutoReplayPlaying() const override { return Match() && Match()->GetMode() == kModeAutoReplay; }
    int32_t FramesPerSecond() const override { return ApplicationSettings::ms_framesPerSecond; }
    // Counts up to the first empty place, so a gap ends the group: members at 0, 1 and 3 give 2.
    // The cap of 32 bounds the loop.
    int32_t GroupSize(int32_t group) const override {
        int32_t n = 0;
        while (n < 32 && Character(group, n) != nullptr) ++n;
        return n;
    }
    const AiAnimEntity* Character(int32_t group, int32_t index) const override {
        const Ai::Interface* ai = Ai::Interface::m_pInstance;
        return ai ? ai->GetCharacterEntity(group, index) : nullptr;
    }
};

}  // namespace

// Order matters here. The previous current camera is remembered before anything replaces it, and
// the world and target are published before cameras are read. The shot chooser and director exist
// before the camera files load, because CreateCamera registers a camera's states only with a
// director that is already there.
CameraManager::CameraManager(int mode)
    : ModeProgram(mode, kMask), m_world(std::make_unique<MatchCameraWorld>()), m_previousCurrent(GameCamera::GetCurrent()) {
    CameraWorld::Set(m_world.get());
    CameraTarget::SetInstance(&m_target);
    {
        XmlFile inputs(kInputFile);
        XmlNodeList list;
        if (const XmlNode* root = inputs.RootNode()) root->SelectNodes("ManualInput", list);
        // Sized once from the node count, so each input reads its own node. The storage address
        // goes to SetMappings below, so resizing the vector later would move the inputs away from
        // the registered address.
        m_inputs.resize(size_t(list.Count()));
        for (ManualInput& input : m_inputs) input.Read(*list.NextNode());
    }
    ManualInput::SetMappings(m_inputs.data(), int32_t(m_inputs.size()));
    m_replayInput = FindInput(kReplayInput);
    CameraShotChooser::Create();
    CameraDirector::Create();
    ms_pInstance = this;
    CameraControl::Set(this);
    for (const std::string& file : CameraFiles(Stadiums::GetPickedStadiumCutsceneId())) LoadCameraFile(file.c_str());
    CameraDirector::Get()->SelectCamera(gUserProfile.camera);
    // The overhead flag in the profile is derived again from the camera actually loaded; if the
    // user's camera id isn't found, the flag is cleared.
    const GameCamera* chosen = FindCamera(gUserProfile.camera);
    gUserProfile.cameraOverhead = chosen && chosen->IsOverhead() ? 1 : 0;
    Restart();
    // Restart above counted itself. Setting the counter back to zero makes it count only the
    // restarts after construction.
    m_restarts = 0;
}

// The global current camera is put back first, so it no longer points at a camera about to be
// freed. The list of replay cameras holds borrowed pointers and is emptied before the owning list.
// The input mappings are likewise withdrawn before their vector is cleared, and the world is unset
// before its member is destroyed.
CameraManager::~CameraManager() {
    GameCamera::SetCurrent(m_previousCurrent);
    if (CameraControl::Get() == this) CameraControl::Set(nullptr);
    CameraDirector::Destroy();
    CameraShotChooser::Destroy();
    m_manualReplay.clear();
    m_cameras.clear();
    ManualInput::SetMappings(nullptr, 0);
    m_inputs.clear();
    SetCameraInputNone();
    OSD::Instance().SetCameraFourInUse(false);
    if (CameraTarget::GetInstance() == &m_target) CameraTarget::SetInstance(nullptr);
    CameraWorld::Set(nullptr);
    if (ms_pInstance == this) ms_pInstance = nullptr;
}

std::vector<std::string> CameraManager::CameraFiles(int32_t id) {
    auto numbered = [id](const char* stem, std::initializer_list<int32_t> ids) {
        for (int32_t n : ids)
            if (n == id) return std::string("/camera/") + stem + std::to_string(id) + ".xml";
        return std::string("/camera/") + (std::strcmp(stem, "directorstad") == 0 ? "director" : stem) + ".xml";
    };
    return {kCameraFile,
            "/camera/corner.xml",
            numbered("goalkick", {2, 4, 20}),
            "/camera/throwin.xml",
            numbered("freekick", {18, 20, 21}),
            "/camera/penalty.xml",
            numbered("directorstad", {2, 4, 9, 10, 12, 14, 19, 20, 21})};
}

// The manager owns the new camera; the pointer returned, and the one in the replay list, are
// borrowed and end with DestroyCamera or the manager. Without a main viewport the context keeps
// its default width and height.
GameCamera* CameraManager::CreateCamera(const XmlNode& element, const char* name) {
    const View& view = View::m_instance;
    CameraContext context;
    if (const ViewPort* viewport = View::MainAreaViewPort()) {
        context.width = viewport->m_width;
        context.height = viewport->m_height;
    }
    context.depthFormat = view.m_depthFormat;
    m_cameras.push_back(GameCamera::Read(context, element, name));
    GameCamera* camera = m_cameras.back().get();
    if (camera->IsManualReplay()) AddManualReplayCamera(camera);
    // Files the camera id under each in-game state the camera names, which lets the director pick
    // it for that state. Without a director this step is skipped.
    if (CameraDirector* director = CameraDirector::Get())
        for (const std::string& state : camera->GetInGameStates()) director->AddCameraToState(camera->GetId(), state.c_str());
    return camera;
}

void CameraManager::LoadCameraFile(const char* fileName) {
    XmlFile file(fileName);
    XmlNodeList list;
    if (const XmlNode* root = file.RootNode()) root->SelectNodes("Camera", list);
    while (const XmlNode* camera = list.NextNode()) CreateCamera(*camera, fileName);
}

// Clears the manager's own borrowed pointers to the camera before the last line frees it, and if
// it was current, the camera from before the manager becomes the global one again.
void CameraManager::DestroyCamera(GameCamera* camera) {
    if (m_current == camera) {
        m_current = nullptr;
        GameCamera::SetCurrent(m_previousCurrent);
    }
    if (m_lastSelected == camera) m_lastSelected = nullptr;
    const auto replay = std::find(m_manualReplay.begin(), m_manualReplay.end(), camera);
    if (replay != m_manualReplay.end()) {
        // Keeps the index on the same camera when entries shift down: index 2 with position 1
        // removed becomes 1. If the indexed entry itself goes, the index drops to the one before,
        // possibly -1, so that NextManualReplayCamera, which adds one first, lands on the entry
        // that followed.
        if (m_manualReplayIndex >= int32_t(replay - m_manualReplay.begin())) --m_manualReplayIndex;
        m_manualReplay.erase(replay);
    }
    std::erase_if(m_cameras, [camera](const std::unique_ptr<GameCamera>& c) { return c.get() == camera; });
}

void CameraManager::RemoveCamerasNamed(const char* name) {
    // Matches are collected first because DestroyCamera erases from m_cameras, which would
    // invalidate the iterators of a loop still running over it.
    std::vector<GameCamera*> doomed;
    for (const auto& c : m_cameras)
        if (std::strcmp(c->GetName(), name) == 0) doomed.push_back(c.get());
    for (GameCamera* c : doomed) DestroyCamera(c);
}

// A linear search in load order: if two cameras share an id, the one loaded first wins. Null means
// no such camera, which MakeCurrent accepts.
GameCamera* CameraManager::FindCamera(int32_t id) const {
    for (const auto& c : m_cameras)
        if (c->GetId() == id) return c.get();
    return nullptr;
}

// Null is ignored, so a failed lookup leaves the picture as it was. Choosing the camera already
// current only resets its dynamics; a different one becomes current both here and globally, and
// then snaps.
void CameraManager::MakeCurrent(GameCamera* camera) {
    if (camera == nullptr) return;
    if (camera == m_current) {
        camera->ResetDynamics();
        return;
    }
    m_current = m_lastSelected = camera;
    GameCamera::SetCurrent(camera);
    camera->Snap();
}

void CameraManager::SelectCamera(int32_t id) { MakeCurrent(FindCamera(id)); }

// An unknown camera id leaves the current shot alone. A camera without dynamics is still selected,
// only without the key's settings.
void CameraManager::ApplyShot(const CameraShotKey& key) {
    GameCamera* camera = FindCamera(int32_t(key.cameraId));
    if (camera == nullptr) return;
    if (CameraDynamics* dynamics = camera->GetDynamics()) dynamics->ApplyKey(key);
    MakeCurrent(camera);
}

// The flag decides only how the shared target is treated, Reset or Clear. The dynamics of every
// loaded camera are reset either way, not just those of the current one.
void CameraManager::ResetCameras(bool resetTarget) {
    if (resetTarget) m_target.Reset();
    else m_target.Clear();
    for (const auto& c : m_cameras) c->ResetDynamics();
}

void CameraManager::ResetAll() {
    ResetCameras(true);
    if (CameraDirector* director = CameraDirector::Get()) director->Reset();
}

void CameraManager::NextManualReplayCamera() {
    m_target.Reset();
    m_target.Clear();
    if (m_manualReplay.empty()) return;
    // Steps through the replay cameras and wraps: with three of them, index 2 goes to 0. The empty
    // check above must stay, since the modulo would otherwise divide by zero.
    m_manualReplayIndex = (m_manualReplayIndex + 1) % int32_t(m_manualReplay.size());
    GameCamera* camera = m_manualReplay[size_t(m_manualReplayIndex)];
    MakeCurrent(camera);
    camera->ResetDynamics();
    OSD::Instance().SetCameraFourInUse(camera->GetId() == 4);
}

void CameraManager::UpdateManualInputs() {
    // The default pad is the one the menu and the instant replay keep.
    SetCameraInputDefaultPad(gMenuControllingPad == 0xFF ? -1 : int32_t(gMenuControllingPad));
    for (ManualInput& input : m_inputs) input.Update();
}

// Inputs come first, then the director, which may change the camera, then whichever camera is
// current after that, and the target last. The counter rises at the top, so m_updates - 1 is the
// frame number counted from zero.
void CameraManager::Update() {
    ++m_updates;
    UpdateManualInputs();
    // The director runs only in the first group, the modes that IsLiveMode also names; keep the
    // two in step. Modes not listed leave the camera where it is, though inputs and target still
    // update.
    switch (m_cameraMode) {
        case kModePlay:
        case 8:
        case 32:
            if (CameraDirector* director = CameraDirector::Get()) {
                director->SetFrame(m_updates - 1);
                director->Update();
            }
            if (m_current) m_current->Update();
            break;
        case kModeInstantReplay:
            // An instant replay may start with no camera selected; camera 1 is the fallback. If it
            // doesn't exist, the null test below skips the update.
            if (m_current == nullptr) SelectCamera(1);
            if (m_current) m_current->Update();
            break;
        case kModeAutoReplay:
        case 16:
            // A replay stopped at time scale zero holds the camera still as well.
            if (m_current && GetReplayTimeScale() != 0.0f) m_current->Update();
            break;
        default: break;
    }
    m_target.FrameUpdate();
    // Traces once a second, starting at frame 0. The test for a positive frame rate must stay
    // before the modulo, which would divide by zero without it. Trace uses m_current unchecked, so
    // the null test belongs here.
    if (m_current && platform::IsTracing(platform::kTraceCamera) && ApplicationSettings::ms_framesPerSecond > 0 &&
        (m_updates - 1) % ApplicationSettings::ms_framesPerSecond == 0)
        Trace();
}

void CameraManager::Trace() const {
    const Vector3 p = m_current->GetShownPosition(), r = m_current->GetShownRotation();
    const Vector3& look = m_target.GetFocus();
    platform::Tracef(platform::kTraceCamera,
                     "camera: frame %d camera %d pos (%.1f, %.1f, %.1f) rot (%.2f, %.2f, %.2f) focal %.3f look (%.1f, %.1f, %.1f)\n",
                     m_updates - 1, m_current->GetId(), p.x, p.y, p.z, r.x, r.y, r.z, m_current->GetShownFocalLength(), look.x,
                     look.y, look.z);
}

namespace {
bool IsLiveMode(int mode) { return mode == kModePlay || mode == 8 || mode == 32; }
}  // namespace

// What the old mode needs undone is handled before the new mode is set up, so the saved target is
// restored before it could be saved again. Going from play to instant replay and back normally
// pairs Save with Restore and ends with ShowCurrent.
void CameraManager::SetMode(int newMode, int oldMode) {
    CameraDirector* director = CameraDirector::Get();
    // An instant replay started from play keeps the director running.
    if (IsLiveMode(oldMode) && gInstantReplayToggled == 0 && director) director->Suspend();
    if (oldMode == kModeInstantReplay) {
        m_target.Restore();
        OSD::Instance().SetCameraFourInUse(false);
    }
    // A suspended director is resumed. One that kept running through an instant replay has nothing
    // to resume, so it only puts its own camera back on screen.
    if (IsLiveMode(newMode) && director && director->IsSuspended()) director->Resume();
    // Back from a replay that kept the director running: its camera again,
    // not the replay's.
    else if (IsLiveMode(newMode) && oldMode == kModeInstantReplay && director) director->ShowCurrent();
    if (newMode == kModeInstantReplay) {
        // Save has to come before the resets below, or the play target that Restore brings back
        // would already be lost.
        m_target.Save();
        ResetCameras(true);
        // Index 0 matches the front camera selected below, so the next step by
        // NextManualReplayCamera goes to the second one.
        m_manualReplayIndex = 0;
        for (GameCamera* camera : m_manualReplay) camera->ResetDynamics();
        m_target.Clear();
        if (!m_manualReplay.empty()) SelectCamera(m_manualReplay.front()->GetId());
    }
    m_cameraMode = newMode;
    ModeProgram::SetMode(newMode, oldMode);
}

void CameraManager::Restart() {
    ++m_restarts;
    // The picture starts from the user's camera (else the first) looking
    // at the ball, until the director's first state chooses.
    ResetAll();
    m_target.Clear();
    m_target.Update();
    GameCamera* first = FindCamera(gUserProfile.camera);
    if (first == nullptr && !m_cameras.empty()) first = m_cameras.front().get();
    // Forgetting the current camera sends MakeCurrent down its full path. Otherwise a camera that
    // was already current would only have its dynamics reset and would not snap.
    m_current = nullptr;
    MakeCurrent(first);
    // With no camera loaded, the global current camera, perhaps one from before this manager, is
    // reset instead.
    if (first == nullptr)
        if (GameCamera* camera = GameCamera::GetCurrent()) camera->Reset();
}

// ---- InGameMenus ----

InGameMenus::InGameMenus(int mode) : ModeProgram(mode, kMask) {
    ms_pInstance = this;
    FontManager::m_fm.LoadLedFont();
    // No pointer to the root menu is kept here; it is handed to gMenuSetup, and the destructor
    // goes through ClearInGame to let it go.
    gMenuSetup.SetupInGame(new InGameMenu(TextID{kRootTitle}, &gMenuSetup.m_menuControl, TrueFunc));
    // The root stands in for the pause menu, which shows the screen icon
    // the front end chose.
    Menu::SetScreenIconLabel(Menu::m_ScreenIconLabel);
}

InGameMenus::~InGameMenus() {
    InGameMenuManager::Destroy();
    Menu::Shutdown();
    gMenuSetup.ClearInGame();
    // Shutdown let go of the icon's texture; its bitmap goes with the match.
    if (Menu::m_ScreenIconBitmap != nullptr) {
        Menu::ReleaseScreenIcon();
        Menu::m_ScreenIconBitmap->FreeDeepData();
        delete Menu::m_ScreenIconBitmap;
        Menu::m_ScreenIconBitmap = nullptr;
    }
    FontManager::m_fm.UnloadLedFont();
    if (ms_pInstance == this) ms_pInstance = nullptr;
}

void InGameMenus::Update() {
    // With the menu closed nothing is processed, finished or displayed. When open, input is
    // handled before drawing, so the picture shows the state after this frame's presses.
    if (gInGameMenuOpen == 0) return;
    Menu::Process(gController);
    // A root a menu retired during processing goes now that nothing runs it.
    InGameMenuManager::FinishFrame();
    Menu::DisplayAll();
}

// ---- GameEventProps ----

GameEventProps::GameEventProps(int mode) : ModeProgram(mode, kMask) {
    for (int type = 0; type < LodManager::kTypes; ++type) LodManager::AddLodTypeLimit(type, short(kLodLimits[type]));
    // The match's ball (unless the stadium's scene made it), turning at
    // the frame's rate in the match's panels or the skin of its weather or
    // language.
    if (BallEntity::m_instance == nullptr) {
        // m_ball is set only for a ball made here. A ball that already existed belongs to others,
        // and the destructor leaves it alone because m_ball stays null.
        m_ball = new BallEntity;
        if (SceneGraph::m_pInstance != nullptr) SceneGraph::m_pInstance->AddEntity(m_ball, kBallPriority);
    }
    BallEntity* ball = BallEntity::m_instance;
    ball->SetSecondsPerFrame(float(ApplicationSettings::ms_secondsPerFrame));
    Texture* skin = TexManager::GetNamedTexture(BallEntity::kSkinTexture);
    // The named skin is preferred and the panels texture is the fallback. This applies to
    // whichever ball exists, made here or not.
    ball->SetTexture(skin != nullptr ? skin : TexManager::GetNamedTexture(BallEntity::kPanelsTexture));
    // The stadium and corner entities come with the scene; the cut-scenes'
    // props are made here, the trophy and its podium when the match can be
    // won with a trophy.
    const int props = CreateCutsceneObjects(TrophyStore::ms_matchTrophy.model);
    int meshes = 0;
    // Entries may be null, so each is tested before its mesh is asked for. The test gives 0 or 1,
    // so the sum is the number of props that have a mesh.
    for (const CutsceneObjectEntity* prop : CutsceneObjectEntity::m_apobInstances) meshes += prop && prop->Mesh();
    LogPrintf(kLogInfo, "Match: cut-scene props: %d made, %d with their meshes\n", props, meshes);
    // The toilet rolls the crowd may throw.
    ThrownEntity::ms_secondsPerFrame = float(ApplicationSettings::ms_secondsPerFrame);
    ThrownEntity::ms_framesPerSecond = ApplicationSettings::ms_framesPerSecond;
    m_pToiletRolls = ToiletRollEntity::Construct();
    if (m_pToiletRolls != nullptr && SceneGraph::m_pInstance != nullptr)
        SceneGraph::m_pInstance->AddEntity(m_pToiletRolls, kToiletRollPriority);
    // The crowd's camera flashes over its sections (unless the stadium's
    // scene made the flash entity) and what draws them.
    if (FlashEntity::m_pInstance == nullptr) {
        // As with the ball, m_flash records ownership: it stays null when the flash entity already
        // existed, and the destructor then leaves that entity alone.
        m_flash = FlashEntity::Create(FlashEntity::PointsOverCrowdSections());
        if (m_flash != nullptr && SceneGraph::m_pInstance != nullptr)
            SceneGraph::m_pInstance->AddEntity(m_flash, FlashEntity::kPriority);
    }
    CreateFlashRenderer();
    if (const FlashEntity* flash = FlashEntity::m_pInstance)
        LogPrintf(kLogInfo, "Match: camera flashes at %d points\n", flash->GetPointCount());
    // The weather's fog, palettes, rain or snow and wind.
    CreateWeatherEffects();
}

// An entity is taken out of the scene graph before it is deleted, so the graph never holds a freed
// pointer. The flash renderer goes before the flash entity.
GameEventProps::~GameEventProps() {
    DestroyCutsceneObjects();
    if (m_pToiletRolls != nullptr && SceneGraph::m_pInstance != nullptr) SceneGraph::m_pInstance->RemoveEntity(m_pToiletRolls);
    delete m_pToiletRolls;
    DestroyFlashRenderer();
    if (m_ball != nullptr) {
        if (SceneGraph::m_pInstance != nullptr) SceneGraph::m_pInstance->RemoveEntity(m_ball);
        delete m_ball;
    }
    // This early return means that cleanup added below it would be skipped whenever the flash
    // entity wasn't made here. Put new teardown above.
    if (m_flash == nullptr) return;
    if (SceneGraph::m_pInstance != nullptr) SceneGraph::m_pInstance->RemoveEntity(m_flash);
    delete m_flash;
}

void GameEventProps::Update() {
    // Flares burn in dry weather when the competition allows them.
    const int32_t weather = gMatchData.settings.weather.current;
    UpdateCrowdFlares(gMatchData.flares && weather != MatchSettings::WeatherType::kRain &&
                      weather != MatchSettings::WeatherType::kSnow);
    // The linesmen's flags follow their hands (the officials are the AI's
    // group 2, the linesmen its members 1 and 2); every cloth steps.
    if (LinesmanFlags* flags = Match() != nullptr ? Match()->GetLinesmanFlags() : nullptr) {
        const Ai::Interface* ai = Ai::Interface::m_pInstance;
        for (int i = 0; i < LinesmanFlags::kFlags; ++i)
            flags->Follow(i, ai != nullptr ? ai->GetCharacterEntity(2, i + 1) : nullptr);
    }
    UpdateAllCloths();
    // Comes last, so that the cull and the level of detail work on the entities as this frame
    // leaves them.
    SceneFrame(m_pass, true);
}

// ---- InGameOverlay ----

const char* const InGameOverlay::kWipeTableA[7] = {
    "wipes\\cardsCon.xml",         "wipes\\spiralAlphaCon.xml",  "wipes\\spiralTilesCon.xml",
    "wipes\\tiles_1Con.xml",       "wipes\\tiles_alpha_1Con.xml", "wipes\\tiles_alpha_2Con.xml",
    "wipes\\xplodeCon.xml"};
// Must keep seven entries, like the first table: SetRandomWipes draws with 7 and wraps at 7
// whichever table it uses.
const char* const InGameOverlay::kWipeTableB[7] = {
    "wipes\\columnsCon.xml", "wipes\\flashZelprevCon.xml", "wipes\\right_wipeCon.xml", "wipes\\rowsCon.xml",
    "wipes\\top_wipeCon.xml", "wipes\\triangles_1Con.xml",  "wipes\\triangles_2Con.xml"};

void InGameOverlay::SetDefaultWipes(ScreenWipe& wipes) {
    wipes.SetSlot(0, "wipes\\bottom_wipeCon.xml", 11);
    wipes.SetSlot(1, "wipes\\upright_wipeCon.xml", 13);
    wipes.SetSlot(2, "wipes\\left_wipeCon.xml", 12);
    wipes.SetSlot(3, "wipes\\fadeCon.xml", 20);
}

// One of the three slots takes its wipe from table B and the other two from table A. With fromB at
// 1, slot 1 draws from A, slot 2 from B and slot 0 from A. The fade in slot 3 is fixed.
void InGameOverlay::SetRandomWipes(ScreenWipe& wipes) {
    const unsigned fromB = MathUtil::IntFastRand(3);
    int previous[2] = {-1, -1};
    const int slots[3] = {1, 2, 0};
    for (unsigned i = 0; i < 3; ++i) {
        const int table = i == fromB ? 1 : 0;
        int pick = static_cast<int>(MathUtil::IntFastRand(7));
        // Stops the two draws from table A giving the same wipe: a repeated 3 becomes 4, and a
        // repeated 6 wraps to 0. Table B is drawn from once, so its pick never changes here.
        if (pick == previous[table]) pick = (pick + 1) % 7;
        previous[table] = pick;
        wipes.SetSlot(slots[i], table ? kWipeTableB[pick] : kWipeTableA[pick], 11);
    }
    wipes.SetSlot(3, "wipes\\fadeCon.xml", 20);
}

namespace {

// How attacking a side plays now: the complement of the last defensive
// rating the AI worked out (asking for a new one would change the match).
float LiveAttackingness(int side) {
    const Ai::Game* game = Ai::Game::m_pInstance;
    const Ai::Team* team = game ? game->GetTeam(side) : nullptr;
    const Ai::TeamAttackingness* table = team ? team->FindAttackingness() : nullptr;
    return table ? 1.0f - table->GetRatedDefensiveRating() : 0.0f;
}

}  // namespace

InGameOverlay::InGameOverlay(int mode)
    : ModeProgram(mode, kMask), m_scoreBar(std::make_unique<ScoreBar>()), m_attackingness(LiveAttackingness) {
    // The score bar's two standing notifications, amber and red; nothing
    // selects either yet.
    m_scoreBar->SetNotification(0, RGBA32{0x73, 0x73, 0x00, 0xC8}, GetText(kWaitNotice[0]), GetText(kWaitNotice[1]));
    m_scoreBar->SetNotification(1, RGBA32{0x73, 0x00, 0x00, 0xC8}, GetText(kPadLostNotice[0]),
                                GetText(kPadLostNotice[1]));
    // The score bar first, then the display that reads it.
    OsdProgramLink& link = GetOsdProgramLink();
    link.framesPerSecond = ApplicationSettings::ms_framesPerSecond;
    // These callbacks capture nothing and read the globals when called, so they answer for the
    // moment of the call, not for the time of construction.
    link.menuOpen = [] { return gInGameMenuOpen != 0; };
    link.gaugesShown = [] {
        const InGameProgram* match = gProgramManager.GetInGameProgram();
        // The gauges need three things together: no instant replay, a camera state that isn't a
        // transition, and no open menu. Having no match program counts as no replay.
        return (match == nullptr || match->GetMode() != kModeInstantReplay) && CameraDirector::IsNonTransitionState() &&
               gInGameMenuOpen == 0;
    };
    // While the end-of-match menus are up (the challenge result, the
    // season's question) they decide when to leave.
    link.requestFrontEnd = [] {
        if (gInGameMenuOpen == 0) gProgramManager.RequestMenus();
    };
    OSD::CreateInstance();
    OSD::m_instance->Setup();
    ScreenWipe& wipes = ScreenWipe::Instance();
    wipes.SetEntryCount(kWipeEntries);
    // Random wipes need both the enabled reward and match type 1. The generator is seeded from the
    // cycle counter just before the draws, so the choice differs from match to match.
    if (gRewardHandler.IsEnabled(static_cast<RewardNames::Id>(kRandomWipesReward)) && gMatchData.matchType == 1) {
        MathUtil::SeedIntFastRand(platform::ReadCycleCounter());
        SetRandomWipes(wipes);
    } else {
        SetDefaultWipes(wipes);
    }
    wipes.SetUp();
    // The wipes in the order the match flow names them most: 1, 2, 0 and
    // the fade.
    m_padLegend = std::make_unique<ReplayPadLegend>();
    // Kinds count from 1, so the holder for kind k sits at index k - 1.
    for (int32_t kind = 1; kind <= OsdResourceHolder::kKinds; ++kind)
        m_markerHolders.push_back(std::make_unique<OsdResourceHolder>(kind));
    m_penaltyTextures = std::make_unique<OsdPenaltyTextures>();
    m_radar = std::make_unique<OsdRadar>();
    ScreenWipe::Create();
    wipes.SetWideScreen(gUserProfile.wideScreen != 0);
    // Reads back file and frames from the slots, so the default or random choice above must
    // already be made. LoadWipes comes last, once all four are added.
    for (int id : {1, 2, 0, 3}) wipes.AddWipe(id, wipes.GetSlot(id).file, wipes.GetSlot(id).frames);
    wipes.LoadWipes();
}

// The counters are logged before the wipes are destroyed. Assigning a default link at the end
// drops the callbacks, so none given by this overlay remains in place.
InGameOverlay::~InGameOverlay() {
    const ScreenWipe& wipes = ScreenWipe::Instance();
    LogPrintf(kLogInfo, "Match wipes: %d started, %d played to the end, %d grabs, %d frames drawn over the scene\n",
              wipes.GetStartCount(), wipes.GetPlayedCount(), wipes.GetGrabCount(), wipes.GetDrawnFrameCount());
    ScreenWipe::Destroy();
    if (OSD::m_instance != nullptr) OSD::m_instance->Exit();
    GetOsdProgramLink() = OsdProgramLink();
}

void InGameOverlay::Update() {
    const InGameProgram* match = Match();
    const int mode = match ? match->GetMode() : kModePlay;
    // Kept for DrawDisplayLists, which runs later and draws the radar only if this update was live
    // play with no menu open.
    m_liveFrame = mode == kModePlay && gInGameMenuOpen == 0;
    if (mode == kModeInstantReplay) {
        ++m_replayUpdates;
    } else if (mode == kModeAutoReplay || mode == 16) {
        ++m_replayUpdates;
    } else if (gInGameMenuOpen == 0) {
        // The display's update and draw: the AI's markers among them.
        DrawOsdMarkers(mode);
        ++m_draws;
    }
    // The score bar, set up on the first frame it draws, then the display's
    // panels over it.
    const auto began = std::chrono::steady_clock::now();
    // State 0 means not yet set up, so Setup runs once the first update gets here, not in the
    // constructor.
    if (m_scoreBar->GetState() == 0) m_scoreBar->Setup();
    m_scoreBar->SetShown(mode != kModeInstantReplay && CameraDirector::IsNonTransitionState() &&
                         gInGameMenuOpen == 0);
    // The options aren't in the order of the profile's array: the first comes from panel 1, the
    // second from panel 0 and the third from panel 2.
    m_scoreBar->SetOptions(gUserProfile.infoPanels[1] != 0, gUserProfile.infoPanels[0] != 0,
                           gUserProfile.infoPanels[2] != 0);
    m_scoreBar->Update();
    OSD::Update();
    m_displayUpdated = true;
    m_displaySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

void InGameOverlay::DrawDisplay() {
    // Lets one update be drawn at most once: the flag set by Update is cleared here, so a second
    // call before the next update draws nothing. The time spent is added to the same total that
    // Update fills.
    if (!m_displayUpdated) return;
    m_displayUpdated = false;
    const auto began = std::chrono::steady_clock::now();
    DrawDisplayLists();
    m_displaySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

void InGameOverlay::DrawDisplayLists() {
    // As the scene does: frames run outside the frame loop never swap the
    // packet heap, so once its half runs low nothing more is drawn.
    ViewPort* viewPort = View::MainAreaViewPort();
    // Checked before anything is queued, so a frame gets the whole display or none of it. For
    // example, with a reserve of 1000 bytes and 900 left in the half, nothing is drawn.
    if (viewPort == nullptr || gPHeap == nullptr || uint32_t(PHeapHalfEnd() - gPHeap) < kDisplayReserve) return;
    if (m_liveFrame && OsdRadar::Shown()) {
        // The radar writes its packets straight into the shared heap, bounded by the end of the
        // current half. The list must be closed before the stream, and the stream before its
        // packets can be queued.
        DmaStream stream(gPHeap, PHeapHalfEnd(), &AdvancePHeap);
        DrawList list;
        list.OpenInDmaStream(stream);
        m_radar->Draw(list);
        list.CloseInDmaStream();
        viewPort->QueueLists(DmaList(stream.CloseAsDmaList()), DmaList());
    }
    // An empty score bar list is not queued. The display goes after radar and score bar so that
    // its panels lie over them.
    if (m_scoreBar->FrameList().Count() != 0) m_scoreBar->DrawGraphics(viewPort);
    OSD::Draw(viewPort);
}

// ---- InGameSound ----

InGameSound::InGameSound(int mode) : ModeProgram(mode, kMask) {
    Sound::Interface::StartMatchSound();
    platform::Tracef(platform::kTraceCues, "cues: match sound starts at sound frame %llu\n", static_cast<unsigned long long>(platform::HostSoundFrames()));
    // Takes the goals already on the score as the starting point, so Update reports only those
    // scored after this program starts.
    for (int side = 0; side < 2; ++side) m_goals[side] = gMatchAdmin.GetGoals(side);
}

void InGameSound::Update() {
    const int goals[2] = {gMatchAdmin.GetGoals(0), gMatchAdmin.GetGoals(1)};
    // Catches up one goal at a time: a stored 1 against a score of 3 traces goals 2 and 3. If the
    // score ever drops, the stored count stays, and nothing is traced until the score passes it.
    for (int side = 0; side < 2; ++side)
        for (; m_goals[side] < goals[side]; ++m_goals[side])
            platform::Tracef(platform::kTraceCues, "cues: goal %d for side %d at sound frame %llu\n", m_goals[side] + 1,
                             side, static_cast<unsigned long long>(platform::HostSoundFrames()));
}

// The closing trace is written before the match sound ends, so its sound frame marks the last
// moment of the sound.
InGameSound::~InGameSound() {
    platform::Tracef(platform::kTraceCues, "cues: match sound ends at sound frame %llu\n", static_cast<unsigned long long>(platform::HostSoundFrames()));
    Sound::Interface::EndMatchSound();
}

void InGameSound::SetMode(int newMode, int oldMode) {
    platform::Tracef(platform::kTraceCues, "cues: mode %d -> %d at sound frame %llu\n", oldMode, newMode, static_cast<unsigned long long>(platform::HostSoundFrames()));
    // Names the same three modes as IsLiveMode above; a change to one belongs in the other.
    const auto live = [](int mode) { return mode == kModePlay || mode == 8 || mode == 32; };
    // Sound pauses only when the menu opens from live play and resumes only on going from the menu
    // straight back to it. Other changes, such as from play to a replay, leave the sound as it is.
    if (newMode == kModeInGameMenu && live(oldMode))
        Sound::Interface::PauseSound();
    else if (live(newMode) && oldMode == kModeInGameMenu)
        Sound::Interface::ResumeSound();
}
