/*
 * Plays the short resident effects: kicks, ball contacts, whistles, shouts and menu sounds. Each
 * handler turns its event into a slot number, a voice and a pan, and PlayEffect plays a sample
 * from that slot's set. Slots are loaded by range: menu and late slots at Init, match slots on
 * event 3, while event 7 frees the match and late ones and event 8 reads the late ones again. The
 * match handlers are connected on event 5 and removed on event 7, and the style chosen on event 5
 * swaps in farm, circus or toilet sounds.
 */
#include "sound/modules/GameSfxModule.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

#include "ai/ballplay/BallPlayEvents.h"
#include "ai/framework/AiInterface.h"
#include "ai/framework/MatchEvents.h"
#include "ball/BallEnvironment.h"
#include "core/EventManager.h"
#include "core/FrameCount.h"
#include "core/MathUtil.h"
#include "core/Xml.h"
#include "data/MatchData.h"
#include "data/Stadiums.h"
#include "manage/rewards/RewardHandler.h"
#include "platform/SoundHost.h"
#include "platform/Trace.h"
#include "render/View.h"
#include "sound/SoundEvent.h"

namespace {

// The slots fall into three ranges: 0..55 for the match, 56..65 for the front end and 66..70 late.
// The last two adjoin, which lets Configure read both in one call.
constexpr int kFirstFrontEnd = 56, kLastFrontEnd = 65, kFirstLate = 66, kLastLate = 70, kLastMatch = 55;
constexpr Sound::Pan kFull = {1, 1, 1, 1};

// A name's position is its slot number, and the handlers use bare numbers: 29 is the single
// whistle, 45..48 the circus kicks, 53..55 the wipes. Inserting or moving a name shifts those
// numbers and the range constants above.
const char* const kSlotNames[GameSfxModule::kSlots] = {
    "ThroughBall", "DeepCross", "ShortPass", "OneTwo", "KeeperThrow", "KeeperRoll", "KeeperKick", "ThrowIn",
    "KickOffPass", "KnockAhead", "Shot", "ChippedShot", "DefensiveClearance", "Volley", "Header", "OverheadShot",
    "ScissorKick", "DivingHeader", "BackHeel", "ShortCross", "GenericCross", "PenaltyCross", "HeaderShot",
    "VolleyShot", "LongBall", "ChippedAirBall", "BALLHITGOAL", "BALLHITNET", "BALLHITADBOARD", "WHISTLEONCE",
    "WHISTLETWICE", "WHISTLETHREETIMES", "YELP", "SHOUT_CROSS", "SHOUT_AWAY", "SHOUT_SHOOT", "SHOUT_NEARMISS",
    "SHOUT_KEEPERS", "SHOUT_DIVE", "SHOUT_DELFOUL", "SHOUT_YELLOW", "SHOUT_RED", "FRM_WHISTLEONCE",
    "FRM_WHISTLETWICE", "FRM_WHISTLETHREETIMES", "CIR_KICK1", "CIR_KICK2", "CIR_KICK3", "CIR_KICK4", "CIR_WHISTLE",
    "CIR_POSTHIT", "CIR_HOARDING", "TOI_Kick1", "Wipe_Bottom", "Wipe_Left", "Wipe_Upright", "MENUMOVE", "MENUBACK",
    "MENUSELECT", "MENUERROR", "MENU_LOCK", "MENU_SHUFFLE", "MENU_POPUP", "MENU_EDITSELECT", "MENU_EDITDESELECT",
    "MENU_TEAMSELECT", "MENUVOLUME", "MenuSecretEnabled", "MenuSecretDisabled", "OSDOPEN", "OSDCLOSE"};

float BallFaderLevel() { return Sound::FaderSet::Instance().GetLevel(1); }

}  // namespace

GameSfxModule::GameSfxModule() = default;

GameSfxModule::~GameSfxModule() { delete m_Default; }

const char* GameSfxModule::SlotName(int slot) { return slot >= 0 && slot < kSlots ? kSlotNames[slot] : ""; }

void GameSfxModule::Init() {
    ms_whistlePending = 0;
    // Runs before the menu handler is connected, so the first menu event finds its slots already
    // read.
    Configure();
    EventManager::ms_instance.Connect(this, &GameSfxModule::OnSoundEvent);
    EventManager::ms_instance.Connect(this, &GameSfxModule::OnMenuEvent);
    m_LastMenuFrame = 0;
}

void GameSfxModule::Configure() {
    XmlFile document(kDocument);
    const XmlNode* root = document.RootNode();
    const XmlNode* faders = root->SelectSingleNode("Faders");
    const XmlNode* sfx = faders ? faders->GetAttribute("Sfx") : nullptr;
    const int fader = sfx && sfx->AttributeValue() ? Sound::FaderSet::Instance().Find(sfx->AttributeValue()) : -1;
    m_Fader = static_cast<uint8_t>(fader);
    delete m_Default;
    m_Default = nullptr;
    XmlNodeList samples;
    const int count = root->SelectNodes("Sample", samples);
    for (int i = 0; i < count && m_Default == nullptr; ++i) {
        const XmlNode* name = samples.Item(i)->GetAttribute("Name");
        if (name && name->AttributeValue() && strcasecmp(name->AttributeValue(), "DEFAULT") == 0)
            m_Default = new ResidentSample(samples.Item(i), nullptr);
    }
    // From here on m_Default is set, so the later ReadSlots calls from sound events can pass it on
    // without a test.
    if (m_Default == nullptr) m_Default = new ResidentSample();
    ReadSlots(root->SelectSingleNode("Categories"), kFirstFrontEnd, kLastLate);
}

// Reads slots first to last, both included. Each set is cleared even when its category is missing,
// so such a slot goes silent and does not keep old samples. A category that exists but holds no
// samples still counts as loaded.
void GameSfxModule::ReadSlots(const XmlNode* categories, int first, int last) {
    for (int slot = first; slot <= last; ++slot) {
        const XmlNode* category =
            categories ? categories->SelectNodeByAttribute("Category", "Name", kSlotNames[slot]) : nullptr;
        m_Sets[slot].Clear();
        m_Loaded[slot] = category != nullptr;
        if (category) m_Sets[slot].Read(category, m_Default);
    }
}

void GameSfxModule::FreeSlots(int first, int last) {
    for (int slot = first; slot <= last; ++slot) {
        if (m_Loaded[slot]) m_Sets[slot].Clear();
        m_Loaded[slot] = 0;
    }
}

// The handlers pick slots without checking them: a slot that is not loaded, or a missing resident
// manager, is quietly ignored here. A negative result from the manager only changes the trace
// text; nothing is tried again.
void GameSfxModule::PlayEffect(int slot, int voice, const Sound::Pan& pan) {
    if (!IsLoaded(slot) || ResidentManager::Instance() == nullptr) return;
    const int played = ResidentManager::Instance()->Play(m_Sets[slot], voice, pan, m_Fader);
    platform::Tracef(platform::kTraceSound, "sound: effect %s (slot %d) on voice %d at sound frame %llu%s\n",
                     kSlotNames[slot], slot, voice, static_cast<unsigned long long>(platform::HostSoundFrames()),
                     played < 0 ? ", not played" : "");
}

void GameSfxModule::OnSoundEvent(const Sound::Event& event) {
    if (Sound::Interface::HasFailed()) return;
    switch (event.code) {
        case 1:
        case 11:
            // This silences the shared manager's voices, so resident crowd reactions stop along
            // with the effects.
            if (ResidentManager::Instance()) ResidentManager::Instance()->StopAll();
            return;
        case 3: {
            // The late slots (66..70) were read at start-up or after the last
            // match: freed first, not read over.
            XmlFile document(kDocument);
            const XmlNode* categories = document.RootNode()->SelectSingleNode("Categories");
            FreeSlots(kFirstLate, kLastLate);
            ReadSlots(categories, 0, kLastMatch);
            ReadSlots(categories, kFirstLate, kLastLate);
            return;
        }
        case 5:
            StartMatch();
            return;
        case 7:
            // The match handlers go first, so no match event can ask for a slot while it is being
            // freed. Slots 56..65 are left loaded for the menus.
            EndMatch();
            FreeSlots(0, kLastMatch);
            FreeSlots(kFirstLate, kLastLate);
            return;
        case 8: {
            // The front end after a match keeps its late sounds: read again
            // from the effects pack, which stays loaded.
            XmlFile document(kDocument);
            ReadSlots(document.RootNode()->SelectSingleNode("Categories"), kFirstLate, kLastLate);
            return;
        }
        default:
            return;
    }
}

int GameSfxModule::ChooseStyle(int stadiumKind, int gameType, bool farm, bool comedy, bool toilet) {
    // Kind 0 keeps normal effects whatever the rewards. The crowd's ChooseReward does not look at
    // the kind, so a farm match there has normal kicks and whistles under a farm crowd.
    if (stadiumKind == 0 || gameType != 1) return kNormal;
    return farm ? kFarm : comedy ? kCircus : toilet ? kToilet : kNormal;
}

void GameSfxModule::StartMatch() {
    EventManager& events = EventManager::ms_instance;
    // The flag keeps a repeated event 5 from connecting the same handlers again.
    if (!m_MatchHandlers) {
        events.Connect(this, &GameSfxModule::OnBallContact);
        events.Connect(this, &GameSfxModule::OnWhistle);
        events.Connect(this, &GameSfxModule::OnMatchPhase);
        events.Connect(this, &GameSfxModule::OnBallKicked);
        m_MatchHandlers = true;
    }
    const int kind = Stadiums::m_PickedStadium.region;
    // Referee shouts are wanted for kind 0 only. Their own flag lets EndMatch undo just what was
    // connected, even if another stadium has been picked since.
    if (kind == 0 && !m_SchoolHandler) {
        events.Connect(this, &GameSfxModule::OnRefereeIncident);
        m_SchoolHandler = true;
    }
    m_Style = static_cast<uint8_t>(ChooseStyle(kind, gMatchData.matchType,
                                               gRewardHandler.IsEnabled(RewardNames::FarmSounds),
                                               gRewardHandler.IsEnabled(RewardNames::ComedySounds),
                                               gRewardHandler.IsEnabled(RewardNames::ToiletSounds)));
}

void GameSfxModule::EndMatch() {
    EventManager& events = EventManager::ms_instance;
    if (m_MatchHandlers) {
        events.Disconnect(this, &GameSfxModule::OnBallContact);
        events.Disconnect(this, &GameSfxModule::OnWhistle);
        events.Disconnect(this, &GameSfxModule::OnMatchPhase);
        events.Disconnect(this, &GameSfxModule::OnBallKicked);
        m_MatchHandlers = false;
    }
    if (m_SchoolHandler) {
        events.Disconnect(this, &GameSfxModule::OnRefereeIncident);
        m_SchoolHandler = false;
    }
}

// Plays nothing itself: it emits a whistle event, which comes back through OnWhistle. Kind 0 is a
// single blow, 1 a double and 2 a triple; phases not listed have no whistle.
void GameSfxModule::OnMatchPhase(const MatchPhaseEvent& event) {
    int kind = -1;
    switch (event.kind) {
        case 0: case 2: case 4: case 6: kind = 0; break;
        case 1: case 3: case 5: case 7: case 13: kind = 1; break;
        case 14: kind = 2; break;
        default: return;
    }
    EventManager::ms_instance.Emit(WhistleEvent{kind});
}

void GameSfxModule::OnWhistle(const WhistleEvent& event) {
    // The single blow that restarts play after a double or triple blow is
    // swallowed.
    if (ms_whistlePending != 0 && event.kind == 0) {
        ms_whistlePending = 0;
        platform::Tracef(platform::kTraceCues, "cues: whistle kind 0 at sound frame %llu, swallowed\n", static_cast<unsigned long long>(platform::HostSoundFrames()));
        return;
    }
    platform::Tracef(platform::kTraceCues, "cues: whistle kind %d at sound frame %llu\n", event.kind, static_cast<unsigned long long>(platform::HostSoundFrames()));
    int slot = -1;
    const bool farm = m_Style == kFarm;
    // The circus has one whistle for all kinds. This branch leaves the pending flag alone, so a
    // double blow here does not swallow the single one after it.
    if (m_Style == kCircus) {
        slot = 49;
    } else if (event.kind == 0) {
        slot = farm ? 42 : 29;
        ms_whistlePending = 0;
    } else if (event.kind == 1) {
        slot = farm ? 43 : 30;
        ms_whistlePending = 1;
    } else if (event.kind == 2) {
        slot = farm ? 44 : 31;
        ms_whistlePending = 1;
    }
    if (slot >= 0) PlayEffect(slot, kWhistleVoice, kFull);
}

// Gives each corner a level that falls with its distance from the ball. At the centre spot each
// distance is about 0.5, so each level is 0.75 and the result is {1, 1, 0.75, 0.75}: left and
// right are sums of opposite corners, capped at 1. With the ball in corner 2 it is about {1, 1, 1,
// 0.65}.
Sound::Pan GameSfxModule::PositionalPan(float x, float z, bool doubleRoot) {
    float width = 6800.0f, length = 10500.0f;
    if (Ai::Interface::m_pInstance != nullptr) Ai::Interface::m_pInstance->GetPitchDimensions(width, length);
    // 100 x 0.005 is one half, so x counts from the centre spot in half lengths, -1 to 1. Dividing
    // by 2.829 brings the goal line to 0.3535, the corner value c below. A pitch without size is
    // treated as the centre, which avoids dividing by 0.
    const float u = std::clamp(length > 0 ? x / (length * 100.0f * 0.005f) : 0.0f, -1.0f, 1.0f) / 2.829f;
    const float v = std::clamp(width > 0 ? z / (width * 100.0f * 0.005f) : 0.0f, -1.0f, 1.0f) / 2.829f;
    const float c = 0.3535f;
    const float corners[4][2] = {{-c, -c}, {c, -c}, {c, c}, {-c, c}};
    float pan[4];
    for (int i = 0; i < 4; ++i) {
        const float du = u - corners[i][0], dv = v - corners[i][1];
        float d = std::sqrt(du * du + dv * dv);
        // A distance below 1 grows under the second root, so the level drops faster near the
        // corner: at the centre spot 0.5 becomes 0.71 and the level 0.65 in place of 0.75.
        if (doubleRoot) d = std::sqrt(d);
        pan[i] = 1.0f - 0.5f * d;
    }
    return {std::min(1.0f, pan[0] + pan[2]), std::min(1.0f, pan[1] + pan[3]), pan[2], pan[3]};
}

Sound::Pan GameSfxModule::Scale(const Sound::Pan& pan, float factor) {
    // The clamp means scaling can lower a pan but never raise it; CrowdReactionModule relies on
    // this function for its faders too.
    const float f = std::clamp(factor, 0.0f, 1.0f);
    return {pan.left * f, pan.right * f, pan.cornerA * f, pan.cornerB * f};
}

void GameSfxModule::OnBallKicked(const BallKickedEvent& event) {
    // With the fader at 1, a ball speed of 15 gives 15 / 30 + 0.1 = 0.6. Speeds of 12 or less rest
    // on the floor of 0.5, and 27 or more reach full strength.
    const float strength =
        std::clamp((event.ballSpeed / 30.0f + 0.1f) * BallFaderLevel(), 0.5f, 1.0f);
    const Sound::Pan pan = Scale(PositionalPan(event.start.x, event.start.z, false), strength);
    int slot;
    if (m_Style == kCircus) {
        slot = 45 + static_cast<int>(MathUtil::IntFastRand(4));
    } else if (m_Style == kToilet) {
        slot = 52;
    } else {
        const int k = event.kickKind;
        // Kick kinds 7 and 14 have no slot of their own, so the kinds above them move down by one
        // and then two: 8 plays slot 7, 15 plays 13 and 27 plays 25. Kinds 2, 7, 14 and unknown
        // ones use slot 2.
        if (k == 0 || k == 1 || (k >= 3 && k <= 6)) slot = k;
        else if (k >= 8 && k <= 13) slot = k - 1;
        else if (k >= 15 && k <= 27) slot = k - 2;
        else slot = 2;
    }
    platform::Tracef(platform::kTraceCues, "cues: kick kind %d at sound frame %llu\n", event.kickKind, static_cast<unsigned long long>(platform::HostSoundFrames()));
    PlayEffect(slot, kKickVoice, pan);
}

void GameSfxModule::OnBallContact(const BallContactEvent& event) {
    // A speed of 1 or less is silent and 10 or more is full strength. In between the level is at
    // least half: a speed of 3 gives 0.3, raised to 0.5. The fader is applied after that floor, so
    // it can still take the sound lower.
    float strength = std::min(event.speed / 10.0f, 1.0f);
    if (strength <= 0.1f) return;
    if (strength <= 0.5f) strength = 0.5f;
    const Sound::Pan pan =
        Scale(Scale(PositionalPan(event.position.x, event.position.z, true), strength), BallFaderLevel());
    int slot;
    switch (event.kind) {
        case 0: slot = m_Style == kCircus ? 51 : 28; break;
        case 1:
            // The net sounds only with the ball fader at 0.8 or more, whatever
            // the contact's strength.
            if (m_Style == kCircus || BallFaderLevel() < 0.8f) return;
            slot = 27;
            break;
        case 2: case 3: slot = m_Style == kCircus ? 50 : 26; break;
        default: slot = 0; break;
    }
    PlayEffect(slot, kContactVoice, pan);
}

void GameSfxModule::OnRefereeIncident(const RefereeIncidentEvent& event) {
    int slot = -1;
    // The cause is tested before the outcome and only one shout plays: cause 2 with outcome 3
    // gives slot 38, not 40.
    if (event.cause == 2 || event.cause == 3) slot = 38;
    else if (event.cause == 4 || event.cause == 5 || event.cause == 8) slot = 39;
    else if (event.outcome == 3) slot = 40;
    else if (event.outcome == 5) slot = 41;
    if (slot >= 0) PlayEffect(slot, kShoutVoice, kFull);
}

void GameSfxModule::OnMenuEvent(const Sound::MenuEvent& event) {
    // At 50 frames a second the gap is 7 frames, so a second menu sound is heard from the eighth
    // frame on; earlier ones are dropped. The other test catches a frame counter that restarted
    // lower, which would otherwise mute the menus until it caught up.
    const uint32_t gap = static_cast<uint32_t>(static_cast<float>(View::FramesPerSecond()) * 0.15f);
    if (!(gFrameNum > m_LastMenuFrame + gap || gFrameNum < m_LastMenuFrame)) return;
    // Stored before the cue is looked at, so even a cue without a sound starts the gap.
    m_LastMenuFrame = gFrameNum;
    static const uint8_t kCycle[4] = {9, 10, 11, 13};
    // Successive sounds take different voices, so one can fade while the next starts. The turn
    // advances even for the cues below that use a fixed voice.
    int voice = kCycle[ms_menuVoice];
    ms_menuVoice = static_cast<uint8_t>((ms_menuVoice + 1) % 4);
    int slot = -1;
    switch (event.cue) {
        case 0: slot = 57; break;
        case 1: slot = 59; break;
        case 2: slot = 56; break;
        case 3: slot = 58; break;
        case 4: slot = 66; break;
        case 5: slot = 69; break;
        case 6: slot = 70; break;
        case 9: slot = 67; voice = kSecretVoice; break;
        case 10: slot = 68; voice = kSecretVoice; break;
        // Cues 11..13 give slots 53..55. These lie in the match range, so the wipes sound only
        // between events 3 and 7.
        case 11: case 12: case 13: slot = 53 + event.cue - 11; voice = kWipeVoice; break;
        default:
            // Cues 14..19 give slots 60..65. Others not listed, such as 7 and 8, leave the slot at
            // -1 and stay silent.
            if (event.cue >= 14 && event.cue <= 19) slot = 60 + event.cue - 14;
            break;
    }
    if (slot >= 0) PlayEffect(slot, voice, kFull);
}
