/*
 * Turns the game's sound calls into numbered events for the sound modules and keeps the flags,
 * pans and channel limit they can ask for. Match calls combine several events with a bank switch,
 * and their order matters. The score accumulator calls bypass the events and go straight to
 * SoundDriver, where commands wait for the next send. FaderSet holds named levels read from XML
 * and announces changes through the same event manager.
 */
#include "sound/SoundInterface.h"

#include <cstdio>
#include <cstring>

#include "core/CrashScreen.h"
#include "core/EventManager.h"
#include "core/Xml.h"
#include "sound/SoundDriver.h"
#include "sound/SoundEvent.h"
#include "sound/SoundModule.h"
#include "sound/StreamPolicies.h"

namespace Sound {

Interface* Interface::Instance() { return ms_instance; }

void Interface::Create() {
    static Interface instance;
    ms_instance = &instance;
}

void Interface::Emit(int32_t code) { EventManager::ms_instance.Emit(Event{code}); }

void Interface::SwitchBankSet(bool toMatch) {
    // The sample-pack manager frees the old set and loads the new one
    // between its 11 and 12; without it the codes still go out.
    SamplePacks* packs = SamplePacks::Instance();
    // With no manager there are no banks to swap, so 11 and 12 follow each other directly.
    if (packs == nullptr) {
        Emit(11);
        Emit(12);
    } else if (toMatch) {
        packs->EnterMatch();
    } else {
        packs->LeaveMatch();
    }
}

void Interface::Update() {
    if (HasFailed()) return;
    Emit(13);
}

// The flags are set before code 5 goes out, so a handler that asks finds the match active and not
// paused. The update follows at once instead of waiting for the next frame.
void Interface::StartMatchSound() {
    if (HasFailed()) return;
    ms_matchSoundActive = 1;
    ms_paused = 0;
    Emit(5);
    Update();
}

// Sends 7, 13, 4, then the bank switch with 11 and 12, then 8. The update comes before the switch
// so that the modules' work on the match's end is done while the match banks are still loaded.
void Interface::EndMatchSound() {
    if (HasFailed()) return;
    ms_matchSoundActive = 0;
    ms_paused = 0;
    Emit(7);
    Update();
    Emit(4);
    SwitchBankSet(false);
    Emit(8);
}

void Interface::LoadMatchBanks() {
    if (HasFailed()) return;
    SwitchBankSet(true);
    // Sent after the switch, when the match's set is in place.
    Emit(3);
}

// Shares the restart event and leaves the match and pause flags as they are.
void Interface::StopAll() {
    Emit(6);
    Update();
}

void Interface::PauseSound() {
    if (HasFailed()) return;
    ms_paused = 1;
    Emit(1);
}

void Interface::ResumeSound() {
    if (HasFailed()) return;
    Emit(2);
    // Cleared only after the event: IsPaused is still true while code 2 is sent, just as it is
    // already true for code 1.
    ms_paused = 0;
}

// Only announces the mismatch; the failed flag is set separately by SetFailed.
void Interface::NotifyFailure() { Emit(14); }

void Interface::PlayMenuSound(int32_t cue) {
    if (HasFailed()) return;
    EventManager::ms_instance.Emit(MenuEvent{cue});
}

void Interface::MusicPlay() { PlayMenuSound(7); }

void Interface::MusicStop() { PlayMenuSound(8); }

// Without stream policies nothing can hold the disc, so that counts as paused.
bool Interface::IsStreamingPaused() {
    return StreamPolicies::Instance() == nullptr || StreamPolicies::Instance()->IsDiscIdle();
}

// Cuts the usable channels from nine to five but does not wait for the disc; IsStreamingPaused
// tells when it is idle. The limit is kept even without stream policies.
void Interface::PauseStreaming() {
    if (HasFailed()) return;
    ms_usableStreamChannels = 5;
    if (StreamPolicies::Instance()) StreamPolicies::Instance()->SetChannelLimit(5);
}

void Interface::ResumeStreaming() {
    if (HasFailed()) return;
    ms_usableStreamChannels = 9;
    if (StreamPolicies::Instance()) StreamPolicies::Instance()->SetChannelLimit(9);
}

void Interface::AddToCodeOnIop(int32_t value, int32_t count) { SoundDriver::Instance().AddToCode(value, count); }

void Interface::ResetCodeOnIop() { SoundDriver::Instance().ResetCode(); }

void Interface::RequestCodeFromIop() { SoundDriver::Instance().RequestCode(); }

bool Interface::IsCodeFromIopReady() { return SoundDriver::Instance().IsCodeReady(); }

uint32_t Interface::GetCodeFromIop() { return SoundDriver::Instance().TakeCode(); }

void Interface::ResetForTests() {
    ms_instance = nullptr;
    ms_failed = 0;
    ms_matchSoundActive = 0;
    ms_paused = 0;
    ms_outputMode = 1;
    ms_usableStreamChannels = 9;
    // These values must match the initialisers in the class; SetOutputMode writes different pans
    // for mode 1.
    ms_homePan = {0.9f, 0.1f, 0.0f, 0.0f};
    ms_awayPan = {0.1f, 0.9f, 0.0f, 0.0f};
    FaderSet::Instance().Clear();
}

// Going from 0 to 2 sends 12 and 10 and then sets the 0.7/0.3 pans; going from 1 to 0 sends 10, 11
// and 13 and keeps the pans.
void SetOutputMode(int32_t mode) {
    if (mode == Interface::ms_outputMode) return;
    if (Interface::ms_outputMode == 0) Interface::Emit(12);
    Interface::Emit(10);
    Interface::ms_outputMode = mode;
    if (mode == 1) {
        Interface::ms_homePan = {0.5f, 0.5f, 0.0f, 0.0f};
        Interface::ms_awayPan = {0.5f, 0.5f, 0.0f, 0.0f};
    } else if (mode == 2) {
        Interface::ms_homePan = {0.7f, 0.3f, 0.0f, 0.0f};
        Interface::ms_awayPan = {0.3f, 0.7f, 0.0f, 0.0f};
    } else if (mode == 0) {
        Interface::Emit(11);
        // Gives the modules a frame's work at once, so the stop does not wait for the next update.
        Interface::Update();
    }
}

FaderSet& FaderSet::Instance() {
    static FaderSet set;
    return set;
}

void FaderSet::Read(const XmlNode* node, const char* fileName) {
    XmlNodeList faders;
    const int count = node->SelectNodes("FADER", faders);
    char message[200];
    // m_Count is a uint8_t, so 255 is the most it can hold.
    if (count > kMaxFaders) {
        std::snprintf(message, sizeof message, "%s: %d faders, at most %d", fileName, count, kMaxFaders);
        FatalErrorScreen(message);
    }
    // The set counts as empty until all faders are read; the real count is stored last.
    m_Count = 0;
    for (int i = 0; i < count; ++i) {
        const XmlNode* fader = faders.Item(i);
        const XmlNode* name = fader->GetAttribute("Name");
        const XmlNode* value = fader->GetAttribute("value");
        // A fader without a name is kept under an empty one, so later faders keep their index in
        // the document; a missing value gives level 0.
        const char* text = name != nullptr && name->AttributeValue() != nullptr ? name->AttributeValue() : "";
        if (std::strlen(text) >= kNameBytes) {
            std::snprintf(message, sizeof message, "%s: the fader name \"%.40s...\" is longer than %d characters",
                          fileName, text, kNameBytes - 1);
            FatalErrorScreen(message);
        }
        std::memset(m_Names[i], 0, kNameBytes);
        std::memcpy(m_Names[i], text, std::strlen(text));
        m_Levels[i] = value != nullptr ? value->AttributeFloatValue() : 0.0f;
    }
    m_Count = static_cast<uint8_t>(count);
}

int FaderSet::Find(const char* name) const {
    for (int i = 0; i < m_Count; ++i)
        if (std::strcmp(m_Names[i], name) == 0) return i;
    return -1;
}

void FaderSet::SetLevel(int index, float level) {
    if (index >= 0 && index < m_Count) m_Levels[index] = level;
    EventManager::ms_instance.Emit(Event{10});
}

// Accepts the -1 of a failed Find, as GetName does, so callers need no check of their own.
float FaderSet::GetLevel(int index) const { return index >= 0 && index < m_Count ? m_Levels[index] : 0.0f; }

const char* FaderSet::GetName(int index) const { return index >= 0 && index < m_Count ? m_Names[index] : ""; }

}  // namespace Sound
