/*
 * Folds a match into one running MD5 as tagged records of 32-bit words. The event handlers,
 * connected for the object's lifetime, and OnMatchFrame, which the owner calls after a match
 * frame, both write through AddWords. Records are hashed in the order they arrive, so the order of
 * events and frames is part of the result. Hex can be asked for at any point, as it finishes a
 * copy of the running state.
 */
#include "app/MatchDigest.h"

#include <cstdio>
#include <cstring>

#include "ai/framework/AiGame.h"
#include "ai/framework/MatchEvents.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "camera/CameraStates.h"
#include "camera/CutsceneManager.h"
#include "camera/GameCamera.h"
#include "core/EventManager.h"
#include "core/ReplayEvent.h"
#include "platform/ByteOrder.h"
#include "platform/SoundDriverHost.h"

namespace {

// The tag is hashed ahead of a record's words and tells records of equal length apart. Renumbering
// one changes the digest of a match that holds such a record.
enum : uint32_t {
    kTagState = 1,
    kTagPhase = 2,
    kTagIncident = 3,
    kTagPositions = 4,
    kTagReplay = 5,
    kTagCameraState = 6,
    kTagCamera = 7,
    kTagCutscene = 8,
    kTagVoices = 9,
};

// Keeps the exact bit pattern, without rounding: 1.0f gives 0x3F800000, while 0.0f and -0.0f give
// different words.
int32_t FloatBits(float f) {
    int32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

}  // namespace

MatchDigest::MatchDigest() {
    // The hash must be started before the handlers are connected, since they write into it
    // directly.
    m_md5.Init();
    EventManager& events = EventManager::ms_instance;
    events.Connect(this, &MatchDigest::OnStateChanged);
    events.Connect(this, &MatchDigest::OnMatchPhase);
    events.Connect(this, &MatchDigest::OnRefereeIncident);
    events.Connect(this, &MatchDigest::OnReplay);
    events.Connect(this, &MatchDigest::OnCameraChanged);
}

MatchDigest::~MatchDigest() {
    // Mirrors the constructor: a handler connected there needs its line here, or an event could
    // reach a destroyed object.
    EventManager& events = EventManager::ms_instance;
    events.Disconnect(this, &MatchDigest::OnStateChanged);
    events.Disconnect(this, &MatchDigest::OnMatchPhase);
    events.Disconnect(this, &MatchDigest::OnRefereeIncident);
    events.Disconnect(this, &MatchDigest::OnReplay);
    events.Disconnect(this, &MatchDigest::OnCameraChanged);
}

void MatchDigest::AddWords(uint32_t tag, const int32_t* words, int count) {
    // Little-endian bytes, so the digest is the same on every host.
    uint8_t bytes[4];
    platform::WriteU32LE(bytes, tag);
    m_md5.Update(bytes, 4);
    for (int i = 0; i < count; ++i) {
        platform::WriteU32LE(bytes, static_cast<uint32_t>(words[i]));
        m_md5.Update(bytes, 4);
    }
    // Counts records, not words or bytes.
    ++m_entries;
}

void MatchDigest::OnStateChanged(const GameStateChangedEvent& e) {
    const int32_t words[2] = {e.previousId, e.newId};
    AddWords(kTagState, words, 2);
}

void MatchDigest::OnMatchPhase(const MatchPhaseEvent& e) { AddWords(kTagPhase, &e.kind, 1); }

void MatchDigest::OnRefereeIncident(const RefereeIncidentEvent& e) {
    const int32_t words[6] = {e.mainPlayer, e.side, e.cause, e.outcome, e.flag, e.secondPlayer};
    AddWords(kTagIncident, words, 6);
}

void MatchDigest::OnReplay(const ReplayEvent& e) {
    const int32_t words[2] = {e.live, e.automatic};
    AddWords(kTagReplay, words, 2);
}

void MatchDigest::OnCameraChanged(const CameraChangedEvent& e) {
    const GameCamera* camera = GameCamera::GetCurrent();
    // -1 stands for no current camera, so the record keeps its two words.
    const int32_t words[2] = {e.cutscene, camera ? camera->GetId() : -1};
    AddWords(kTagCameraState, words, 2);
}

void MatchDigest::OnMatchFrame(const Ai::Game& game, int32_t framesPerSample) {
    // Checked on each call, ahead of the sampling test below. Several requests between two calls
    // make one record, with the new count and the type current at that moment.
    if (const CutsceneManager* cutscenes = CutsceneManager::m_pInstance;
        cutscenes != nullptr && cutscenes->GetRequestCount() != m_cutsceneRequests) {
        m_cutsceneRequests = cutscenes->GetRequestCount();
        const int32_t words[2] = {m_cutsceneRequests, cutscenes->GetType()};
        AddWords(kTagCutscene, words, 2);
    }
    // With 50 frames per sample the calls 50, 100, 150 pass, not the first. A rate of zero or less
    // returns before the frame is counted, which also keeps the remainder from dividing by zero.
    if (framesPerSample <= 0 || ++m_frames % framesPerSample != 0) return;
    // The ball, then every player of both sides in squad order.
    int32_t words[3 + 2 * 3 * 16];
    int n = 0;
    const BallVec ball = game.GetBall().GetPhysics().GetPosition();
    words[n++] = FloatBits(ball.x);
    words[n++] = FloatBits(ball.y);
    words[n++] = FloatBits(ball.z);
    for (int side = 0; side < 2; ++side) {
        const Ai::Team* team = game.GetTeam(side);
        if (team == nullptr) continue;
        // The buffer holds 99 words: 3 for the ball and 3 for each of 2 x 16 players. The test on
        // n stops a larger squad from writing past it; an absent team or player just makes the
        // record shorter.
        for (int32_t i = 0; i < team->GetPlayerCount() && n + 3 <= int(sizeof words / sizeof *words); ++i) {
            const Ai::Player* player = team->GetPlayer(i);
            if (player == nullptr) continue;
            const Vector3 p = player->GetPosition();
            words[n++] = FloatBits(p.x);
            words[n++] = FloatBits(p.y);
            words[n++] = FloatBits(p.z);
        }
    }
    AddWords(kTagPositions, words, n);
    // The picture: the current camera's place and turn.
    if (const GameCamera* camera = GameCamera::GetCurrent()) {
        const Vector3 p = camera->GetShownPosition(), r = camera->GetShownRotation();
        const int32_t view[7] = {camera->GetId(), FloatBits(p.x), FloatBits(p.y), FloatBits(p.z),
                                 FloatBits(r.x), FloatBits(r.y), FloatBits(r.z)};
        AddWords(kTagCamera, view, 7);
    }
    // The sound: every voice the driver has started so far.
    const platform::SoundVoiceStarts starts = platform::SoundDriverVoiceStarts();
    const int32_t voices[2] = {int32_t(starts.count), int32_t(starts.digest)};
    AddWords(kTagVoices, voices, 2);
}

std::string MatchDigest::Hex() const {
    Md5Digest copy = m_md5;
    copy.Final();
    char text[33];
    // Each pass writes two digits and a terminator that the next pass overwrites; the last
    // terminator falls on text[32].
    for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", copy.digest[i]);
    return std::string(text, 32);
}
