/*
 * Answers the cut-scene manager's questions about the match and carries out its orders on players,
 * cameras, ball, props and sound. CreateCutsceneManager makes one MatchCutsceneWorld and passes it
 * to the manager by reference; from then on calls arrive through the CutsceneWorld interface and
 * are forwarded to the subsystem concerned. The world must outlive the manager, which fixes the
 * order of teardown. Scene positions are in centimetres, while the AI and its characters use
 * metres, so the conversions are made here.
 */
#include "app/CutsceneScene.h"

#include <string>

#include "ai/framework/AiInterface.h"
#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/JointTransform.h"
#include "app/ApplicationSettings.h"
#include "app/CommandLine.h"
#include "app/InGameComponents.h"
#include "app/InGameProgram.h"
#include "app/Log.h"
#include "camera/CameraDirector.h"
#include "camera/CutsceneManager.h"
#include "camera/cutscene/CutsceneWorld.h"
#include "core/FileSystem.h"
#include "data/MatchData.h"
#include "data/Stadiums.h"
#include "data/Trophies.h"
#include "gfx/BitMap.h"
#include "gfx/TexManager.h"
#include "render/Resource.h"
#include "render/ResourceFiles.h"
#include "render/RigidMesh.h"
#include "render/Trophy.h"
#include "scene/PlayerEntity.h"
#include "scene/character/CutsceneEntity.h"
#include "scene/stadium/BallEntity.h"
#include "scene/stadium/BallShadowEntity.h"
#include "scene/stadium/CornerEntity.h"
#include "scene/stadium/CutsceneObjectEntity.h"
#include "screens/ScreenWipe.h"
#include "sound/modules/ChantModule.h"

namespace {

// Fetched anew at each use and not kept, so callers test the result for null every time.
Ai::Interface* Ai() { return Ai::Interface::m_pInstance; }

// The trophy pictures by competition level, read from the trophies' models
// under the names the trophy shaders look for.
constexpr const char* kTrophyDirectory = "Trophies/Models/";

// A picture of the disc under a texture name; false (logged) when it is not
// on the disc.
bool LoadTrophyPicture(const char* file, const char* name) {
    const std::string path = std::string(kTrophyDirectory) + file;
    if (!FileSystem::FileExists(path.c_str())) {
        LogPrintf(kLogInfo, "Cutscenes: no picture %s on the disc\n", path.c_str());
        return false;
    }
    BitMap* bitmap = new BitMap(true);
    bitmap->InitPim(path.c_str());
    TexManager::AddTex(bitmap, name, Texture::kPath3, Texture::kPath3, nullptr, true);
    return true;
}

// A resource document of the disc into the match's resources; false (logged)
// when it is not on the disc.
bool LoadPropDocument(const char* directory, const char* file) {
    std::string compiled = std::string(directory) + file;
    // Swaps the last four characters, so the name must end in a three-letter extension:
    // "podium_021.xml" is looked for as "podium_021.cml". The loader below is still given the .xml
    // name.
    compiled.replace(compiled.size() - 4, 4, ".cml");
    if (!FileSystem::FileExists(compiled.c_str())) {
        LogPrintf(kLogInfo, "Cutscenes: %s%s is not on the disc\n", directory, file);
        return false;
    }
    LoadResourceFile(file, directory, "InGame", false, nullptr);
    return true;
}

// The AI, the chant module, the camera manager and the ball are looked up on each call and tested
// for null, so a query without its subsystem gets a neutral answer and an order does nothing.
class MatchCutsceneWorld : public CutsceneWorld {
public:
    int32_t TrophyType() const override { return TrophyStore::ms_matchTrophy.type; }
    // The trophies' metal follows the match's difficulty.
    int32_t CompetitionLevel() const override { return gMatchData.difficulty; }
    // Both ceremony entries get the same value, so neither side's can differ after a call.
    void SetTrophyCeremony(bool on) override { TrophyStore::ms_matchTrophy.ceremony[0] = TrophyStore::ms_matchTrophy.ceremony[1] = on ? 1 : 0; }
    void LoadTrophyAndPodium() override {
        const int32_t level = CompetitionLevel();
        // The metal's name serves both as file name and as texture name; a level without a name
        // loads no picture.
        if (const char* metal = Trophy::TextureName(level)) LoadTrophyPicture(metal, metal);
        // Resolved before `current` is read below; the weather gets the same treatment, but only
        // when it is not night, since the night sky does not depend on it.
        gMatchData.settings.timeOfDay.ResolveTimeOfDay();
        const char* sky = "TrophyEnvMap_NC.pim";
        if (gMatchData.settings.timeOfDay.current != MatchSettings::TimeOfDayType::kNight) {
            gMatchData.settings.weather.ResolveWeather();
            // By day a clear sky takes the DC picture and any other weather the OC one; at night
            // the NC picture set above stays.
            sky = gMatchData.settings.weather.current != MatchSettings::WeatherType::kClear ? "TrophyEnvMap_OC.pim"
                                                                                          : "TrophyEnvMap_DC.pim";
        }
        LoadTrophyPicture(sky, Trophy::kEnvironmentMap);
        const char* model = TrophyStore::ms_matchTrophy.model;
        // An empty model name means no trophy model to load; the podium and the other props are
        // still loaded.
        if (model[0] != 0) {
            const std::string file = std::string(model) + ".xml";
            if (LoadPropDocument(kTrophyDirectory, file.c_str())) {
                // The mesh can be looked up only once its document is loaded. A missing mesh and
                // one that is not a RigidMesh both give null here and end in the log line.
                if (auto* mesh = dynamic_cast<RigidMesh*>(GetRigidMesh(model)))
                    Trophy::OverrideShader(*mesh, level);
                else
                    LogPrintf(kLogInfo, "Cutscenes: %s%s has no mesh %s\n", kTrophyDirectory, file.c_str(), model);
            }
        }
        // Type 1 stands on podium 022, type 2 on 020, and every other type on 021.
        const char* podium = TrophyStore::ms_matchTrophy.type == 1 ? "podium_022.xml"
                             : TrophyStore::ms_matchTrophy.type == 2 ? "podium_020.xml"
                                                          : "podium_021.xml";
        LoadPropDocument("resources/cutscenes/props/podiums/", podium);
        // The other props' meshes, which the event props draw.
        LoadPropDocument("resources/cutscenes/props/", "Resource.xml");
        LogPrintf(kLogInfo, "Cutscenes: trophy %s (type %d, level %d), podium %s, sky %s\n", model[0] ? model : "none",
                  TrophyStore::ms_matchTrophy.type, level, podium, sky);
    }

    // The anthems are the chant module's, which knows each side's chant team.
    bool HasChantModule() const override { return ChantModule::Instance() != nullptr; }
    bool TeamHasAnthem(int32_t side) const override {
        // The instance is tested first, so without a chant module the answer is false and no call
        // is made.
        return ChantModule::Instance() != nullptr && ChantModule::Instance()->TeamHasAnthem(side);
    }
    void PlayAnthem(int32_t side) override {
        if (ChantModule* chants = ChantModule::Instance()) {
            LogPrintf(kLogInfo, "Cutscenes: anthem of side %d\n", int(side));
            chants->PlayAnthem(side);
        }
    }
    void StopAnthem() override {
        if (ChantModule* chants = ChantModule::Instance()) chants->StopAnthem();
    }

    int32_t StadiumCutsceneId() const override { return Stadiums::GetPickedStadiumCutsceneId(); }
    int32_t TunnelPosition() const override { return Stadiums::m_PickedStadium.tunnelPosition; }
    int32_t BenchPosition() const override { return Stadiums::m_PickedStadium.benchPosition; }
    int32_t BenchType() const override { return Stadiums::m_PickedStadium.benchType; }

    bool HasAi() const override { return Ai() != nullptr; }
    // Without the AI both state queries give -1, while the team queries further down give 0.
    int32_t AiStateId() const override { return Ai() ? Ai()->GetStateId() : -1; }
    int32_t AiNextStateId() const override { return Ai() ? Ai()->GetNextStateId() : -1; }
    int32_t GoalScoringTeamIndex() const override { return Ai() ? Ai()->GetGoalScoringTeamIndex() : 0; }
    // Without the AI the team number is returned as its own side.
    int32_t TeamSide(int32_t team) const override { return Ai() ? Ai()->GetTeamSide(team) : team; }
    int32_t CutsceneFeaturedTeam() const override { return Ai() ? Ai()->GetCutsceneFeaturedTeam() : 0; }
    int32_t StateTeamFlag() const override { return Ai() ? Ai()->GetStateTeamFlag() : 0; }
    Vector3 BookedPlayerPosition() const override {
        return Ai() ? Ai()->GetBookingPosition() : Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    }
    void PitchDimensions(float& width, float& length) const override {
        // The base class fills in its own dimensions first; they stand when there is no AI or when
        // it reports a width or length that is not positive.
        CutsceneWorld::PitchDimensions(width, length);
        if (Ai() == nullptr) return;
        // The AI reports metres; the scene works in centimetres.
        float w = 0.0f, l = 0.0f;
        Ai()->GetPitchDimensions(w, l);
        if (w > 0.0f && l > 0.0f) {
            // An AI width of 68 becomes 6800. Both values are replaced together, so the AI's
            // figures are never mixed with the base class's.
            width = w * 100.0f;
            length = l * 100.0f;
        }
    }

    void ClearCutsceneActors() override {
        if (Ai()) Ai()->ClearCutsceneActors();
    }
    AnimEntity* SelectCutsceneActorEntity(int32_t role) override {
        return Ai() ? Ai()->SelectCutsceneActorEntity(role) : nullptr;
    }
    AnimEntity* OfficialEntity(int32_t index) override { return Ai() ? Ai()->GetOfficialEntity(index) : nullptr; }
    // The caller's team is ignored; the entity is asked with 255 in its place.
    bool IsCutsceneEntityLoaded(int32_t type, int32_t) const override { return CutsceneEntity::IsLoaded(type, 255); }
    AnimEntity* GetCutsceneEntity(int32_t type) override { return CutsceneEntity::GetEntity(type, false); }
    void PreLoadCutsceneEntity(int32_t type, int32_t team) override { CutsceneEntity::PreLoad(type, team); }

    void SetCharacterHidden(AnimEntity* entity, bool hidden) override {
        if (entity) entity->SetHidden(hidden);
    }
    void SetCharacterAiState(AnimEntity* entity, int32_t state) override {
        // Entities of another class, and null, fail the cast and are left alone.
        if (auto* character = dynamic_cast<AiAnimEntity*>(entity)) character->SetAiState(state);
    }
    // AI characters get the position multiplied by 0.01, so a scene x of 250 becomes 2.5, while
    // cut-scene people take it unscaled. The heading and the card go to both unchanged. An entity
    // of neither class, or null, fails both casts and nothing happens.
    void PlaceCharacter(AnimEntity* entity, const Vector3& position, float heading, IAL0_FrameCard* card) override {
        // The characters stand in metres. Only the drawn entity moves: the
        // AI's character stays where the break found him.
        if (auto* character = dynamic_cast<AiAnimEntity*>(entity))
            character->PlayCutscenePose(Vector3(position.x * 0.01f, position.y * 0.01f, position.z * 0.01f, 1.0f),
                                        heading, card);
        else if (auto* person = dynamic_cast<CutsceneEntity*>(entity))
            person->PlayCutscenePose(position, heading, card);
    }
    AnimCurvePlayer* CharacterCurvePlayer(AnimEntity* entity, int32_t partId) override {
        return entity != nullptr ? entity->FindPartCurves(partId) : nullptr;
    }
    // Call this after the character has been posed. The turn is multiplied into the matrix that
    // the pose left in the current buffer, so a second call on the same pose would add a second
    // turn.
    void TurnCharacterHead(AnimEntity* entity, const Vector3& rotation) override {
        // The head is drawn on the body's skeleton: its joint, just posed,
        // turns in its own frame (no joint hangs below it).
        IAL0_AnimatedSkeleton* skeleton = entity != nullptr ? entity->GetSkeleton() : nullptr;
        constexpr int32_t kHeadJoint = AiAnimEntity::kNeckJoint + 1;
        // The count must be greater than the index, or the access to the buffer below would run
        // past the last joint.
        if (skeleton == nullptr || skeleton->jointCount <= kHeadJoint) return;
        JointTransform turn;
        // Reset first, so that the rotation is the only part that differs from the default
        // transform.
        JointTransform::Reset(turn);
        turn.rotation = rotation;
        Matrix44 matrix;
        JointTransform::ToMatrix(turn, matrix);
        Matrix44& head = skeleton->CurrentBuffer()[kHeadJoint];
        // Matrix products depend on order: with the turn on the left it acts in the joint's own
        // frame, and the other way round it would not.
        head = matrix * head;
    }
    // The counterpart of PlaceCharacter, with the same two classes; here the card is the one the
    // character leaves the cut-scene with.
    void ReleaseCharacter(AnimEntity* entity, const IAL0_FrameCard* card) override {
        if (auto* character = dynamic_cast<AiAnimEntity*>(entity))
            character->EndCutscenePose(card);
        else if (auto* person = dynamic_cast<CutsceneEntity*>(entity))
            person->EndCutscenePose(card);
    }
    // Walks the list of AI entities and skips those without a subject, which are neither changed
    // nor counted. The states are applied again on every call, but the log line appears only when
    // the wanted state differs from the last one.
    void HideMatchCharacters(bool hide) override {
        int32_t count = 0;
        for (AiAnimEntity* e = AiAnimEntity::First(); e; e = e->Next()) {
            const AiAnimEntity::Subject* subject = e->GetSubject();
            if (subject == nullptr) continue;
            // On showing, a man who was sent off keeps kOffPitch; kAiDriven would hand him back to
            // the AI.
            e->SetAiState(hide ? AiAnimEntity::kOffPitch
                               : subject->IsSentOff() ? AiAnimEntity::kOffPitch : AiAnimEntity::kAiDriven);
            e->SetHidden(hide);
            ++count;
        }
        if (hide != m_hidden) LogPrintf(kLogInfo, "Cutscenes: %d players and officials %s\n", count, hide ? "hidden" : "shown");
        m_hidden = hide;
    }

    GameCamera* CreateCamera(const XmlNode& element, const char* tag) override {
        CameraManager* cameras = CameraManager::ms_pInstance;
        return cameras ? cameras->CreateCamera(element, tag) : nullptr;
    }
    void MakeCameraCurrent(GameCamera* camera, bool mirrored) override {
        // Set on every call, false included, so a camera that was mirrored for an earlier part
        // does not stay mirrored. A null camera skips this but is still passed on to the manager.
        if (camera != nullptr) camera->SetMirrored(mirrored);
        if (mirrored) LogPrintf(kLogInfo, "Cutscenes: the part's camera mirrored\n");
        if (CameraManager* cameras = CameraManager::ms_pInstance) cameras->ShowCutsceneCamera(camera);
    }
    void RemoveCamerasNamed(const char* tag) override {
        if (CameraManager* cameras = CameraManager::ms_pInstance) cameras->RemoveCamerasNamed(tag);
    }
    void RemoveCamera(GameCamera* camera) override {
        if (CameraManager* cameras = CameraManager::ms_pInstance) cameras->DestroyCamera(camera);
    }
    void ResetCameraDirector() override {
        if (CameraDirector* director = CameraDirector::Get()) director->Reset();
    }

    void SetBallHidden(bool hidden) override {
        if (BallEntity* ball = BallEntity::m_instance) {
            // Compared before SetHidden changes the flag, so repeated calls with the same value
            // log nothing.
            if (ball->IsHidden() != hidden) LogPrintf(kLogInfo, "Cutscenes: ball %s\n", hidden ? "hidden" : "shown");
            ball->SetHidden(hidden);
        }
        // The shadow is an entity of its own and would stay on the pitch if only the ball were
        // hidden.
        if (BallShadowEntity* shadow = BallShadowEntity::m_pobInstance) shadow->SetHidden(hidden);
    }
    // One static flag covers all the corners.
    void SetCornerFlagsHidden(bool hidden) override { CornerEntity::m_bHidden = hidden; }
    void ShowProp(int32_t object, bool visible) override {
        if (CutsceneObjectEntity* prop = Prop(object)) prop->SetShown(visible);
    }
    void MoveProp(int32_t object, const Vector3& position, const Vector3& angles) override {
        if (CutsceneObjectEntity* prop = Prop(object)) prop->SetPlace(position, angles);
    }
    void ReInitCornerFlagProp() override {
        if (CutsceneObjectEntity* prop = Prop(CutsceneObjectEntity::kCornerFlag)) prop->ReInit();
    }
    void SetWipeCutsceneFlag(bool) override {}
    void StartWipeBack(int32_t wipe) override {
        ScreenWipe& screenWipe = ScreenWipe::Instance();
        // With an in-game menu open the wipe is dropped, not postponed, and the pending value is
        // left as it was.
        if (gInGameMenuOpen != 0) return;
        // The pending wipe is cleared before the new one starts.
        screenWipe.SetPending(0);
        screenWipe.Start(wipe);
    }
    void Note(const char* line) const override { LogPrintf(kLogInfo, "%s\n", line); }

private:
    // Gives null for a number outside 0 to kTypes - 1, and also when the slot itself is empty, so
    // callers need just one test.
    static CutsceneObjectEntity* Prop(int32_t object) {
        return object >= 0 && object < CutsceneObjectEntity::kTypes ? CutsceneObjectEntity::m_apobInstances[object]
                                                                    : nullptr;
    }

    // The last value given to HideMatchCharacters; it decides only whether the change is logged.
    bool m_hidden = false;
};

// Owned here and null while no manager has been created.
MatchCutsceneWorld* gWorld = nullptr;

}  // namespace

void CreateCutsceneManager() {
    // Clears away an earlier manager first, so a repeated call leaks no world and a disc without
    // the documents leaves no old manager behind.
    DestroyCutsceneManager();
    // Both documents are needed; if either is missing, neither world nor manager is made.
    if (!FileSystem::FileExists("cutscene/scenes.cml") || !FileSystem::FileExists("cutscene/scripts.cml")) {
        LogPrintf(kLogInfo, "Cutscenes: the disc has no cut-scene documents; a cut-scene stands in for %.0f s\n",
                  double(CutsceneManager::kPlaySeconds));
        return;
    }
    gWorld = new MatchCutsceneWorld;
    CutsceneManager::Create(*gWorld, ApplicationSettings::ms_frameRate);
}

void DestroyCutsceneManager() {
    // The manager goes first because it was given a reference to the world deleted next. Without a
    // world the delete has no effect, so this may be called before anything was created.
    CutsceneManager::Destroy();
    delete gWorld;
    gWorld = nullptr;
}
