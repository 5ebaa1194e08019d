#pragma once
// What the cut-scenes ask of the match around them: the stadium and the
// competition, the AI's cut-scene state and the characters it chooses, the
// cut-scene people, the cameras, the ball, the props and the rest of the
// scene. The in-game program gives its own (app/CutsceneScene.cpp); tests
// give theirs. Every answer has a quiet default, so a world need only say
// what it has.
#include <cstdint>

#include "core/Vector3.h"

class AnimCurvePlayer;
class AnimEntity;
class GameCamera;
class IAL0_FrameCard;
class XmlNode;

class CutsceneWorld {
public:
    virtual ~CutsceneWorld() = default;

    // The match and its stadium.
    virtual int32_t TrophyType() const { return 1; }
    virtual int32_t CompetitionLevel() const { return 0; }
    virtual int32_t StadiumCutsceneId() const { return 0; }
    // 0 corner, 1 near, 2 far; 0 near, 1 far; the bench's kind.
    virtual int32_t TunnelPosition() const { return 1; }
    virtual int32_t BenchPosition() const { return 0; }
    virtual int32_t BenchType() const { return 0; }
    virtual bool HasChantModule() const { return false; }
    virtual bool TeamHasAnthem(int32_t side) const { return (void)side, false; }
    virtual void PlayAnthem(int32_t side) { (void)side; }
    virtual void StopAnthem() {}

    // The AI: its current and next state ids (-1 without an AI), the teams
    // its cut-scene state features.
    virtual bool HasAi() const { return false; }
    virtual int32_t AiStateId() const { return -1; }
    virtual int32_t AiNextStateId() const { return -1; }
    virtual int32_t GoalScoringTeamIndex() const { return 0; }
    virtual int32_t TeamSide(int32_t team) const { return team == 0 ? 0 : 1; }
    // The goal-scored state's zone of the goal.
    virtual int32_t GoalZone() const { return 0; }
    virtual int32_t FeaturedTeamId() const { return 0; }
    virtual int32_t CutsceneFeaturedTeam() const { return 0; }
    virtual int32_t CutsceneTeamIndex() const { return 0; }
    virtual bool IsTrophyTeamB() const { return false; }
    virtual int32_t StateTeamFlag() const { return 0; }
    // Metres; (0,0,0) outside the booking state.
    virtual Vector3 BookedPlayerPosition() const { return Vector3(0.0f, 0.0f, 0.0f, 1.0f); }
    // Centimetres: the first value across the pitch, the second along it.
    virtual void PitchDimensions(float& width, float& length) const {
        width = 7227.12f;
        length = 10380.37f;
    }
    virtual bool OfficialsOnPitch() const { return true; }

    // Ready substitutions of a team and their kind (0 plain, 1 a booked
    // player, 2 a sent-off or injured one).
    virtual int32_t ReadySubstitutions(int32_t team) const { return (void)team, 0; }
    virtual int32_t SubstitutionKind(int32_t team) const { return (void)team, 0; }
    // The cut-scene entity type of roles "SUB OFF GOALIE" and "SUB ON FOR
    // INJURED" from the ready substitutions.
    virtual int32_t SubstitutionEntityType(int32_t role) const { return (void)role, 23; }
    virtual bool IsSubstituteSentOff(int32_t type) const { return (void)type, false; }

    // Casting.
    virtual void ClearCutsceneActors() {}
    virtual AnimEntity* SelectCutsceneActorEntity(int32_t role) { return (void)role, nullptr; }
    virtual AnimEntity* OfficialEntity(int32_t index) { return (void)index, nullptr; }
    virtual bool IsCutsceneEntityLoaded(int32_t type, int32_t team) const { return (void)type, (void)team, true; }
    virtual AnimEntity* GetCutsceneEntity(int32_t type) { return (void)type, nullptr; }
    virtual void PreLoadCutsceneEntity(int32_t type, int32_t team) { (void)type, (void)team; }

    // A character an actor drives.
    virtual void SetCharacterHidden(AnimEntity* entity, bool hidden) { (void)entity, (void)hidden; }
    virtual void SetCharacterAiState(AnimEntity* entity, int32_t state) { (void)entity, (void)state; }
    // The character stands at the place (centimetres) turned to the heading
    // (radians, 0 facing +z, pi/2 facing +x), posed by the actor's card (at
    // its time for this frame; null: no animation, the pose stays).
    virtual void PlaceCharacter(AnimEntity* entity, const Vector3& position, float heading, IAL0_FrameCard* card) {
        (void)entity, (void)position, (void)heading, (void)card;
    }
    // The actor lets the character go: its card (about to be destroyed)
    // leaves the character's skeleton.
    virtual void ReleaseCharacter(AnimEntity* entity, const IAL0_FrameCard* card) { (void)entity, (void)card; }
    // 0 default, 1 crowd, 2 tunnel, 3 the flash set chosen this frame.
    virtual void SetCharacterLight(AnimEntity* entity, int32_t lightType) { (void)entity, (void)lightType; }
    // The curve player of a part of the character's first level (6 the
    // head, 0 1 3 4 the cut-scene hands); null when it has none.
    virtual AnimCurvePlayer* CharacterCurvePlayer(AnimEntity* entity, int32_t partId) {
        return (void)entity, (void)partId, nullptr;
    }
    // Turns the head of the posed character by a rotation (a quaternion) in
    // its own frame.
    virtual void TurnCharacterHead(AnimEntity* entity, const Vector3& rotation) { (void)entity, (void)rotation; }
    virtual void ForceCharacterLod(AnimEntity* entity, int32_t level) { (void)entity, (void)level; }
    virtual int32_t CharacterLodLevels(AnimEntity* entity) const { return (void)entity, 1; }
    // Every match player and official hidden (AI state 2) or shown again.
    virtual void HideMatchCharacters(bool hide) { (void)hide; }
    virtual void SetBenchHidden(bool hidden) { (void)hidden; }

    // Cameras.
    virtual GameCamera* CreateCamera(const XmlNode& element, const char* tag) {
        return (void)element, (void)tag, nullptr;
    }
    virtual void MakeCameraCurrent(GameCamera* camera, bool mirrored) { (void)camera, (void)mirrored; }
    virtual void RemoveCamerasNamed(const char* tag) { (void)tag; }
    virtual void RemoveCamera(GameCamera* camera) { (void)camera; }
    virtual void ResetCameraDirector() {}

    // The scene.
    virtual void SetBallHidden(bool hidden) { (void)hidden; }
    virtual void SetLinesmanFlagsVisible(bool visible) { (void)visible; }
    virtual void SetCornerFlagsHidden(bool hidden) { (void)hidden; }
    // Props by the kind of their cut-scene object (0 red card ... 12 corner
    // flag); angles in radians.
    virtual void ShowProp(int32_t object, bool visible) { (void)object, (void)visible; }
    virtual void MoveProp(int32_t object, const Vector3& position, const Vector3& angles) {
        (void)object, (void)position, (void)angles;
    }
    virtual void MoveMatchBall(const Vector3& position) { (void)position; }
    // The corner-flag prop's flag hangs again (a clip's first part).
    virtual void ReInitCornerFlagProp() {}
    virtual void PaintSubBoard() {}
    virtual void SetLodTypeLimit(int32_t type, int32_t limit) { (void)type, (void)limit; }
    virtual void SetSceneSectionType(int32_t type) { (void)type; }
    virtual void SetCameraFlashesOn(bool on) { (void)on; }
    virtual void CameraFlash(float intensity) { (void)intensity; }
    virtual void SetDepthOfField(int32_t strength) { (void)strength; }
    virtual void SetTrophyCeremony(bool on) { (void)on; }
    // The way back to the match: the wipe's cut-scene mark, and the wipe
    // itself (2 to an automatic replay, else 1) when nothing else is on
    // screen.
    virtual void SetWipeCutsceneFlag(bool on) { (void)on; }
    virtual void StartWipeBack(int32_t wipe) { (void)wipe; }
    virtual void LoadTrophyAndPodium() {}
    virtual void WaitBriefly() {}
    // One line of the match's log (the cut-scenes chosen and played).
    virtual void Note(const char* line) const { (void)line; }
};
