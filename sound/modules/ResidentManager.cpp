/*
 * Builds resident sample records from XML, registers them with the sound driver and plays them on
 * a fixed range of voices. A set turns its `Sample` children into records, and a record finds its
 * pack through MiniPakManager, so the packs must be in place before a set is read. Play draws one
 * record from a set and sends its levels and envelope to the driver. Slot ids come from the map
 * shared through SoundSample and go back when a defined record is destroyed.
 */
#include "sound/modules/ResidentManager.h"

#include <cstdio>
#include <strings.h>

#include "core/CrashScreen.h"
#include "core/MathUtil.h"
#include "core/Xml.h"
#include "render/View.h"
#include "sound/SoundDriver.h"
#include "sound/modules/MiniPakManager.h"

namespace {
constexpr SampleEnvelope kBuiltIn = SampleEnvelope::Plain(
    ResidentSample::kDefaultPitch, ResidentSample::kDefaultAttack, ResidentSample::kDefaultRelease,
    ResidentSample::kDefaultVolume);
}  // namespace

ResidentSample::ResidentSample() { m_Envelope = kBuiltIn; }

// A record left with slot -1 by the base class, or named DEFAULT, returns before touching the
// driver, so m_Defined stays false and the destructor frees nothing. DEFAULT reads over the
// built-in envelope even when `defaults` is given.
ResidentSample::ResidentSample(const XmlNode* element, const ResidentSample* defaults) : SoundSample(element) {
    m_Envelope = kBuiltIn;
    if (m_SlotId == -1) return;
    const XmlNode* nameNode = element->GetAttribute("Name");
    const char* name = nameNode && nameNode->AttributeValue() ? nameNode->AttributeValue() : "";
    const bool isDefault = strcasecmp(name, "DEFAULT") == 0;
    if (!isDefault && defaults != nullptr) m_Envelope = defaults->m_Envelope;
    m_Envelope.Read(element);
    if (isDefault) return;
    // A null pack fails the check below as well and is reported as 0 bytes. The sum there is made
    // in 64 bits, so a large offset cannot wrap round and pass.
    const MiniPak* pack = MiniPakManager::Instance() ? MiniPakManager::Instance()->Find(m_PackId) : nullptr;
    // The whole sample, not only its start, must lie inside its pack: the
    // driver would otherwise read past the upload.
    if (pack == nullptr || uint64_t{m_Offset} + m_Size > pack->size) {
        Sound::Interface::SetFailed();
        Sound::Interface::NotifyFailure();
        char message[200];
        std::snprintf(message, sizeof message,
                      "sound: the sample at %u (%u bytes) of pack %d lies outside the pack (%u bytes)", m_Offset,
                      m_Size, m_PackId, pack ? pack->size : 0u);
        FatalErrorScreen(message);
    }
    m_SlotId = static_cast<int16_t>(PeekFreeSlotId());
    SoundDriver::Instance().DefineSample(m_SlotId, pack->address + m_Offset);
    TakeSlotId(m_SlotId);
    m_Defined = true;
    const int duration = GetDuration();
    // For example, 4000 bytes with a duration of 200 at 60 frames a second give 4000 x 3 x 60 /
    // 200 = 3600. A zero duration gives rate 0 instead of a division by zero.
    m_Rate = duration > 0 ? static_cast<float>(m_Size) * 3.0f * static_cast<float>(View::FramesPerSecond()) /
                                static_cast<float>(duration)
                          : 0.0f;
}

ResidentSample::~ResidentSample() {
    if (m_Defined && m_SlotId != -1) {
        SoundDriver::Instance().FreeSample(m_SlotId);
        FreeSlotId(m_SlotId);
    }
}

ResidentSampleSet::~ResidentSampleSet() { Clear(); }

void ResidentSampleSet::Clear() {
    while (!m_Samples.empty()) {
        delete m_Samples.back();
        m_Samples.pop_back();
    }
    m_Last = -1;
}

// Marking the records first makes the destructors run by Clear() skip the driver and the slot map.
void ResidentSampleSet::Forget() {
    for (ResidentSample* sample : m_Samples)
        if (sample != nullptr) sample->Forget();
    Clear();
}

// Appends to what the set already holds, so reading twice without Clear() keeps both lots.
void ResidentSampleSet::Read(const XmlNode* element, const ResidentSample* defaults) {
    SoundDriver::Instance().SendCommands(0);
    XmlNodeList samples;
    const int count = element->SelectNodes("Sample", samples);
    for (int i = 0; i < count; ++i) m_Samples.push_back(new ResidentSample(samples.Item(i), defaults));
    SoundDriver::Instance().SendCommands(0);
}

ResidentSample* ResidentSampleSet::Pick() {
    if (m_Samples.empty()) return nullptr;
    m_Last = m_Samples.size() < 2 ? 0 : static_cast<int>(MathUtil::IntFastRand(static_cast<unsigned>(m_Samples.size())));
    return m_Samples[static_cast<size_t>(m_Last)];
}

ResidentSample* ResidentSampleSet::Get(int i) const {
    return i >= 0 && i < GetCount() ? m_Samples[static_cast<size_t>(i)] : nullptr;
}

ResidentManager::ResidentManager() : SoundModule("RESIDENTMANAGER") { ms_instance = this; }

ResidentManager::~ResidentManager() {
    if (ms_instance == this) ms_instance = nullptr;
}

int ResidentManager::Play(ResidentSampleSet& set, int voice, const Sound::Pan& pan, int faderIndex) {
    if (Sound::Interface::GetOutputMode() == 0) return -1;
    ResidentSample* sample = set.Pick();
    if (sample == nullptr || sample->GetSlotId() == -1) return -1;
    const float level = Sound::FaderSet::Instance().GetLevel(faderIndex);
    const int left = static_cast<int>(static_cast<float>(sample->GetVolume()) * (pan.left * level));
    const int right = static_cast<int>(static_cast<float>(sample->GetVolume()) * (pan.right * level));
    const int attack = sample->GetAttack(), release = sample->GetRelease();
    // Attack goes in the low byte and release in the next: 4 and 16 pack to 0x1004.
    SoundDriver::Instance().PlayResident(sample->GetSlotId(), voice, left, right, sample->GetPitch(),
                                         (attack & 0xFF) | (release & 0xFF) << 8);
    return 0;
}

void ResidentManager::StopAll() {
    SoundDriver& driver = SoundDriver::Instance();
    for (int v = kFirstVoice; v <= kLastVoice; ++v) {
        driver.StopVoice(v);
        driver.SetVoiceLevels(v, 0, 0);
    }
    driver.SendCommands(0);
}
