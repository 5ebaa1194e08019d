#pragma once
// The short resident sounds of the match and the menus: kicks, the goal
// frame, the net and the hoardings, the referee's whistle, school players'
// shouts, and every menu and wipe cue. 71 effect slots, each a set of
// resident records read from "/sound/GameSfx.xml" by the slot's name. During
// a match it turns match phases into whistle events and plays the match's
// events at positional pans; a crowd style from the crowd rewards swaps some
// sounds for themed ones.
#include <cstdint>

#include "sound/SoundInterface.h"
#include "sound/SoundModule.h"
#include "sound/modules/ResidentManager.h"

class XmlNode;
struct BallContactEvent;
struct BallKickedEvent;
struct MatchPhaseEvent;
struct RefereeIncidentEvent;

namespace Sound {
struct Event;
struct MenuEvent;
}

// The referee blows: 0 once, 1 twice, 2 three times.
struct WhistleEvent {
    int32_t kind;
};

class GameSfxModule : public SoundModule {
public:
    static constexpr int kSlots = 71;
    static constexpr const char* kDocument = "/sound/GameSfx.xml";
    enum CrowdStyle : uint8_t { kNormal = 0, kCircus = 1, kFarm = 3, kToilet = 4 };
    enum Voice : int { kContactVoice = 9, kKickVoice = 12, kWhistleVoice = 15, kShoutVoice = 16, kSecretVoice = 17,
                       kWipeVoice = 22 };

    GameSfxModule();
    ~GameSfxModule() override;

    void Init() override;
    void Configure() override;

    static const char* SlotName(int slot);
    bool IsLoaded(int slot) const { return slot >= 0 && slot < kSlots && m_Loaded[slot] != 0; }
    int GetCrowdStyle() const { return m_Style; }
    void PlayEffect(int slot, int voice, const Sound::Pan& pan);

    // The pan of a position on the pitch (x along its length, z across), its
    // distances square-rooted twice with `doubleRoot`.
    static Sound::Pan PositionalPan(float x, float z, bool doubleRoot);
    static Sound::Pan Scale(const Sound::Pan& pan, float factor);
    // The style of a match: normal in a school, else in game type 1 by the
    // crowd rewards, the farm first.
    static int ChooseStyle(int stadiumKind, int gameType, bool farm, bool comedy, bool toilet);

    // The handlers (public for the tests' direct calls).
    void OnSoundEvent(const Sound::Event& event);
    void OnMenuEvent(const Sound::MenuEvent& event);
    void OnMatchPhase(const MatchPhaseEvent& event);
    void OnWhistle(const WhistleEvent& event);
    void OnBallKicked(const BallKickedEvent& event);
    void OnBallContact(const BallContactEvent& event);
    void OnRefereeIncident(const RefereeIncidentEvent& event);

private:
    // Reads the slots first..last (inclusive) from the Categories element.
    void ReadSlots(const XmlNode* categories, int first, int last);
    void FreeSlots(int first, int last);
    void StartMatch();
    void EndMatch();

    ResidentSampleSet m_Sets[kSlots];
    uint8_t m_Loaded[kSlots] = {};
    uint8_t m_Fader = 0;
    uint8_t m_Style = kNormal;
    uint32_t m_LastMenuFrame = 0;
    bool m_MatchHandlers = false;
    bool m_SchoolHandler = false;
    ResidentSample* m_Default = nullptr;

    static inline uint8_t ms_menuVoice = 0;
    static inline int32_t ms_whistlePending = 0;
};
