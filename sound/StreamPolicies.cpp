/*
 * Shares the stream channels among the sound modules and drives the voice behind each one. A
 * module asks RequestChannel by name, plays on the channel it is granted and loses it again
 * through Release, through a request of stronger priority or when Update finds the voice finished.
 * The channel's state decides which calls have an effect, and a policy's inUse count has to follow
 * each grant and release. Create must run first; after that event code 13 runs Update and code 10
 * sends the levels again.
 */
#include "sound/StreamPolicies.h"

#include <cstdio>
#include <cstring>

#include "core/CrashScreen.h"
#include "core/EventManager.h"
#include "core/Xml.h"
#include "sound/SoundDriver.h"
#include "sound/SoundEvent.h"
#include "sound/SoundModule.h"

namespace {

// Attack goes in the low byte and release in the next: attack 5 and release 2 give 517. Both are
// drawn afresh at each call.
int AttackRelease(const SoundSample* s) { return (s->GetAttack() & 0xFF) | (s->GetRelease() & 0xFF) << 8; }

}  // namespace

bool StreamChannel::Held() const { return SoundDriver::Instance().GetVoice(m_Voice).hold != 0; }

void StreamChannel::ComputeLevels(int* left, int* right) const {
    const float level = Sound::FaderSet::Instance().GetLevel(m_Fader);
    // GetVolume may draw a new random spread, so sending the levels again can change them
    // slightly. Volume 100 at fader level 0.5 gives 50; a pan of 0.5 left and 1 right makes that
    // 25 and 50, and output mode 1 turns both into 37. Without a sample both are 0.
    const int base = m_Sample ? static_cast<int>(static_cast<float>(m_Sample->GetVolume()) * level) : 0;
    *left = static_cast<int>(m_Pan.left * static_cast<float>(base));
    *right = static_cast<int>(m_Pan.right * static_cast<float>(base));
    if (Sound::Interface::GetOutputMode() == 1) *left = *right = (*left + *right) / 2;
}

void StreamChannel::SendLevels() {
    int left, right;
    ComputeLevels(&left, &right);
    SoundDriver::Instance().SetVoiceLevels(m_Voice, left, right);
}

int StreamChannel::Play(SoundSample* sample, const Sound::Pan& pan, int faderIndex, int pitch, bool ownSlot) {
    if (sample == nullptr || sample->GetSlotId() == -1) return -1;
    SoundDriver& driver = SoundDriver::Instance();
    // A channel that was just granted has nothing of its owner's to cut off; in any other state
    // the voice may still be sounding the previous sample.
    if (m_State != kGranted) driver.StopVoice(m_Voice);
    m_Pan = pan;
    m_Sample = sample;
    m_Fader = static_cast<uint8_t>(faderIndex);
    int left, right;
    ComputeLevels(&left, &right);
    if (pitch == -1) pitch = sample->GetPitch();
    if (!ownSlot) {
        const int packSlot = SamplePacks::Instance() ? SamplePacks::Instance()->SlotOf(sample->GetPackId()) : -1;
        // On this return the channel already holds the new sample, pan and fader, but its state
        // has not moved to kPlaying.
        if (packSlot < 0) return -1;
        driver.SetStreamSource(packSlot, sample->GetOffset(), sample->GetSize());
        // The voice number is sent in both bytes of one value, so voice 3 goes out as 771. The
        // argument after the pitch is 0 for a looping sample and 1 for a single pass.
        driver.PlayStream(packSlot, m_Voice + 256 * m_Voice, left, right, pitch, sample->IsLooping() ? 0 : 1,
                          AttackRelease(sample));
    } else {
        driver.PlayStream(sample->GetSlotId(), m_Voice + 256 * m_Voice, left, right, pitch, 1, AttackRelease(sample));
    }
    m_State = kPlaying;
    return m_Voice;
}

int StreamChannel::Stop() {
    if (m_State != kPlaying && m_State != kPaused && m_State != kStopping) return 0;
    // Has to be read before the state is overwritten, since it picks the way of stopping below.
    // The channel then stays in kStopping until Update sees the voice end.
    const bool wasPaused = m_State == kPaused;
    m_State = kStopping;
    SoundDriver& driver = SoundDriver::Instance();
    if (Held() && !wasPaused) {
        driver.StopVoice(m_Voice);
        driver.StopVoice(m_Voice + 24);
    } else {
        driver.StopStream(m_Voice);
    }
    return 1;
}

int StreamChannel::Release() {
    // Nothing is playing here, so giving the channel back is enough and no command goes to the
    // driver.
    if (!m_Keep && (m_State == kFree || m_State == kGranted)) {
        StreamPolicies::Instance()->ReleaseChannel(m_Voice);
        return 0;
    }
    SoundDriver::Instance().StopStream(m_Voice);
    // A kept channel stays with its owner: when its stream ends, Update puts it back to kGranted
    // instead of freeing it.
    if (!m_Keep) StreamPolicies::Instance()->ReleaseChannel(m_Voice);
    return 1;
}

void StreamChannel::SetPan(const Sound::Pan& pan) {
    m_Pan = pan;
    SendLevels();
}

void StreamChannel::Pause() {
    if (m_State == kFree || m_State == kGranted) return;
    m_SavedState = m_State;
    SoundDriver& driver = SoundDriver::Instance();
    // A held voice can be frozen with zero levels and pitch and picked up later. Any other is
    // stopped outright, and Resume then does nothing, as the state is not kPaused.
    if (Held()) {
        driver.SetVoiceLevels(m_Voice, 0, 0);
        driver.SetVoicePitch(m_Voice, 0);
        m_State = kPaused;
    } else {
        driver.StopStream(m_Voice);
        m_State = kStopping;
    }
}

void StreamChannel::Resume() {
    if (m_State != kPaused) return;
    SoundDriver::Instance().SetVoicePitch(m_Voice, m_Sample ? m_Sample->GetPitch() : 0);
    m_State = m_SavedState;
    SendLevels();
}

void StreamChannel::Silence() {
    // A held voice runs on at zero level with its state unchanged, so the next ResendLevels or
    // RefreshLevels while it plays makes it audible again.
    if (Held()) {
        SoundDriver::Instance().SetVoiceLevels(m_Voice, 0, 0);
    } else {
        SoundDriver::Instance().StopStream(m_Voice);
        m_State = kStopping;
    }
}

void StreamChannel::ResendLevels() {
    // A paused voice must stay at zero. Resume computes the levels anew, so a fader change made
    // during the pause still takes effect.
    if (m_State != kPaused) SendLevels();
}

void StreamChannel::RefreshLevels() {
    if (m_State == kPlaying || m_State == kStopping) SendLevels();
}

void StreamChannel::Upload(int packSlot) {
    // This state keeps RequestChannel from taking the channel away in mid-copy; Update frees it
    // once the voice is back at state 0.
    m_State = kUploading;
    SoundDriver::Instance().PlayStream(packSlot, m_Voice + 256 * m_Voice, 0, 0, 0, 127, 0);
}

void StreamPolicies::Create() {
    static StreamPolicies policies;
    const bool first = ms_instance == nullptr;
    ms_instance = &policies;
    policies.Read();
    if (!first) return;
    SoundDriver& driver = SoundDriver::Instance();
    driver.SetStreamVoiceCount(kChannels);
    driver.SetupStreams(0, 1024, 200);
    EventManager::ms_instance.Emit(Sound::Event{11});
    driver.SendCommands(0);
    // The buffers lie end to end: channel 1 starts at 75536, and channel 8 ends at 515856, which
    // is kUploadBase.
    for (int i = 0; i < kChannels; ++i) driver.SetStreamBuffer(i, kBufferBase + kBufferBytes * i, kBufferBytes);
    driver.SendCommands(0);
    policies.m_Limit = kChannels;
    EventManager::ms_instance.Emit(Sound::Event{12});
    driver.SetUploadAddress(kUploadBase);
    driver.SendCommands(0);
    for (int i = 0; i < kChannels; ++i) {
        // The object is static and outlives ResetForTests, so old channel states have to be
        // cleared. The voice number defaults to 0 and must be set to the index afterwards.
        policies.m_Channels[i] = StreamChannel();
        policies.m_Channels[i].m_Voice = static_cast<uint8_t>(i);
    }
    // Connected last, so that no event reaches Update before the channels have their voices.
    EventManager::ms_instance.Connect(&policies, &StreamPolicies::OnSoundEvent);
}

void StreamPolicies::Read() {
    XmlFile document(kDocument);
    XmlNodeList modules;
    const int count = document.RootNode()->SelectNodes("MODULE", modules);
    // Both the table and the uint8_t m_Count end at 255.
    if (count > kMaxPolicies) {
        char message[160];
        std::snprintf(message, sizeof message, "%s: %d policies, at most %d", kDocument, count, kMaxPolicies);
        FatalErrorScreen(message);
    }
    for (int i = 0; i < count; ++i) {
        const XmlNode* m = modules.Item(i);
        StreamPolicy& p = m_Policies[i];
        p = StreamPolicy();
        const XmlNode* name = m->GetAttribute("Name");
        const char* text = name && name->AttributeValue() ? name->AttributeValue() : "";
        // The record was just zeroed, so a name cut to 31 characters is still terminated and
        // matches a module name cut to the same length.
        std::strncpy(p.name, text, sizeof p.name - 1);
        const XmlNode* limit = m->GetAttribute("Policy");
        const XmlNode* priority = m->GetAttribute("Priority");
        // A missing Policy gives limit 0, which refuses every request; a missing Priority gives 0,
        // the strongest.
        p.limit = static_cast<uint8_t>(limit ? limit->AttributeIntValue() : 0);
        p.priority = static_cast<uint8_t>(priority ? priority->AttributeIntValue() : 0);
    }
    m_Count = static_cast<uint8_t>(count);
}

int StreamPolicies::RequestChannel(const char* module, StreamChannel** out, int keep) {
    StreamPolicy* policy = nullptr;
    for (int i = 0; i < m_Count && policy == nullptr; ++i)
        if (std::strcmp(m_Policies[i].name, module) == 0) policy = &m_Policies[i];
    // A module at its own limit is refused even when channels are free.
    if (policy == nullptr || policy->inUse >= policy->limit) return -1;
    int victim = -1;
    const int limit = m_Limit < kChannels ? m_Limit : kChannels;
    auto grant = [&](int i) {
        StreamChannel& c = m_Channels[i];
        c.m_Owner = policy;
        ++policy->inUse;
        c.m_State = StreamChannel::kGranted;
        c.m_Keep = keep;
        if (out) *out = &c;
        return i;
    };
    for (int i = 0; i < limit; ++i) {
        const StreamChannel& c = m_Channels[i];
        if (c.m_State == StreamChannel::kFree) return grant(i);
        if (c.m_State == StreamChannel::kUploading || c.m_Owner == nullptr) continue;
        // Equal priority does not give way. If a request of priority 3 finds channels held at 5, 7
        // and 7, the second is taken: the largest number loses, and a tie stays with the lower
        // index.
        if (c.m_Owner->priority > policy->priority &&
            (victim < 0 || c.m_Owner->priority > m_Channels[victim].m_Owner->priority))
            victim = i;
    }
    if (victim < 0) return -1;
    StreamChannel& c = m_Channels[victim];
    c.Stop();
    // The event goes out while the owner is still set, as it carries the owner's name. The second
    // Stop ends anything a listener started on the channel meanwhile, before it changes hands.
    EventManager::ms_instance.Emit(Sound::LostStreamChannel{victim, c.m_Owner->name});
    c.Stop();
    ReleaseChannel(victim);
    return grant(victim);
}

bool StreamPolicies::IsDiscIdle() const {
    for (const StreamChannel& c : m_Channels)
        if (c.m_State == StreamChannel::kPlaying && !c.Held()) return false;
    return true;
}

bool StreamPolicies::AllChannelsFree() const {
    for (const StreamChannel& c : m_Channels)
        if (c.m_State != StreamChannel::kFree) return false;
    return true;
}

void StreamPolicies::ReleaseChannel(int index) {
    if (index < 0 || index >= kChannels) return;
    StreamChannel& c = m_Channels[index];
    // Read sets the counts back to 0 even while channels are owned; without the check the uint8_t
    // would wrap to 255. A second release finds no owner and counts nothing.
    if (c.m_Owner != nullptr && c.m_Owner->inUse > 0) --c.m_Owner->inUse;
    c.m_State = StreamChannel::kFree;
    c.m_Owner = nullptr;
}

void StreamPolicies::Update() {
    const SoundDriver& driver = SoundDriver::Instance();
    for (int i = 0; i < kChannels; ++i) {
        StreamChannel& c = m_Channels[i];
        if (c.m_State < StreamChannel::kPlaying) continue;
        const int voice = driver.GetVoice(c.m_Voice).state;
        // Fetched before ReleaseChannel clears the owner. The name lives in the policy table, so
        // the pointer remains good for the event.
        const char* owner = c.m_Owner ? c.m_Owner->name : "";
        if (c.m_State == StreamChannel::kUploading) {
            if (voice != 0) continue;
            ReleaseChannel(i);
            // Sent after the release, so a listener can request the channel again at once.
            EventManager::ms_instance.Emit(Sound::LostStreamChannel{i, owner});
        } else if ((c.m_State == StreamChannel::kPlaying || c.m_State == StreamChannel::kStopping) &&
                   (voice == 0 || voice == 3)) {
            if (c.m_Keep) {
                c.m_State = StreamChannel::kGranted;
                continue;
            }
            ReleaseChannel(i);
            EventManager::ms_instance.Emit(Sound::LostStreamChannel{i, owner});
        }
    }
}

void StreamPolicies::OnSoundEvent(const Sound::Event& event) {
    if (event.code == 13) {
        Update();
    } else if (event.code == 10) {
        for (int i = kChannels - 1; i >= 0; --i) m_Channels[i].RefreshLevels();
    }
}

void StreamPolicies::ResetForTests() {
    if (ms_instance != nullptr) EventManager::ms_instance.Disconnect(ms_instance, &StreamPolicies::OnSoundEvent);
    ms_instance = nullptr;
}
