/*
 * Gives samples their driver slot ids, reads their values from XML and runs the module list that
 * feeds the sound driver. A sample record peeks an id from a bitmap shared by all samples;
 * whatever loads the slot must then call TakeSlotId, or the next record peeks the same id. Start
 * brings up the driver, the stream policies and the faders before it connects the handler, which
 * from then on closes and sends the driver's commands at event code 13.
 */
#include "sound/SoundModule.h"

#include <algorithm>
#include <cstring>

#include "core/EventManager.h"
#include "core/MathUtil.h"
#include "core/Xml.h"
#include "sound/SoundDriver.h"
#include "sound/SoundEvent.h"
#include "sound/SoundInterface.h"
#include "sound/StreamPolicies.h"

SoundModule::SoundModule(const char* name) {
    // The copy leaves out the terminator: m_Name starts zeroed and at most 31 of its 32 bytes are
    // written, so the last one stays 0. The name must not be null.
    const size_t length = std::min(std::strlen(name), size_t(kNameBytes - 1));
    std::memcpy(m_Name, name, length);
}

SoundSample::SoundSample() : m_SlotId(static_cast<int16_t>(PeekFreeSlotId())) {}

SoundSample::SoundSample(const XmlNode* element) {
    m_PackId = static_cast<uint8_t>(ReadIntAttribute(element, "MiniPak", 0));
    const XmlNode* size = element->GetAttribute("Size");
    const XmlNode* offset = element->GetAttribute("Offset");
    // Size and Offset bypass ReadIntAttribute, which narrows to 16 bits: 100000 would come back as
    // -31072.
    m_Size = size ? static_cast<uint32_t>(size->AttributeIntValue()) : 0;
    m_Offset = offset ? static_cast<uint32_t>(offset->AttributeIntValue()) : 0;
    // The pack has to be known before its samples are read; otherwise the id stays -1 and
    // StreamChannel::Play refuses the sample. With no id free, 65535 narrows to the same -1.
    if (KnowsPack(m_PackId)) m_SlotId = static_cast<int16_t>(PeekFreeSlotId());
}

int SoundSample::GetParameters(int* pitch, int* attack, int* release, int* volume) {
    *pitch = GetPitch();
    *attack = GetAttack();
    *release = GetRelease();
    *volume = GetVolume();
    return m_SlotId;
}

// Works from the plain pitch, without its random spread: 4096 gives 25190.
int SoundSample::GetDuration() const { return static_cast<int>(static_cast<float>(m_Envelope.pitch) * 6.15f); }

void SampleEnvelope::Read(const XmlNode* element) {
    pitch = SoundSample::ReadIntAttribute(element, "Pitch", pitch);
    pitchRand = static_cast<int16_t>(SoundSample::ReadIntAttribute(element, "PitchRand", pitchRand));
    attack = static_cast<uint8_t>(SoundSample::ReadIntAttribute(element, "Attack", attack));
    attackRand = static_cast<uint8_t>(SoundSample::ReadIntAttribute(element, "AttackRand", attackRand));
    release = static_cast<uint8_t>(SoundSample::ReadIntAttribute(element, "Release", release));
    releaseRand = static_cast<uint8_t>(SoundSample::ReadIntAttribute(element, "ReleaseRand", releaseRand));
    volume = static_cast<int16_t>(SoundSample::ReadIntAttribute(element, "Volume", volume));
    volRand = static_cast<int16_t>(SoundSample::ReadIntAttribute(element, "VolRand", volRand));
}

int SoundSample::ReadIntAttribute(const XmlNode* node, const char* name, int fallback) {
    const XmlNode* attribute = node->GetAttribute(name);
    // An absent attribute becomes -1 so that one test covers both cases; a document therefore
    // cannot set -1 over another value.
    const int value = attribute != nullptr ? attribute->AttributeIntValue() : -1;
    return static_cast<int16_t>(value == -1 ? fallback : value);
}

int SoundSample::Vary(int value, int variation) {
    return variation < 1 ? value : value + static_cast<int>(MathUtil::IntFastRand(static_cast<unsigned>(variation)));
}

bool SoundSample::IsSlotIdTaken(int id) {
    // Eight ids share a byte: id 19 is bit 3 of byte 2. An id out of range reads as not taken.
    return id >= 0 && id < kSlotIds && (ms_taken[id / 8] & (1u << (id % 8))) != 0;
}

int SoundSample::PeekFreeSlotId() {
    // No id below the mark is free, so the search can start there.
    for (int id = ms_mark; id < kNoSlotId; ++id)
        if (!IsSlotIdTaken(id)) {
            ms_mark = static_cast<uint16_t>(id);
            return id;
        }
    ms_mark = kNoSlotId;
    return kNoSlotId;
}

void SoundSample::TakeSlotId(int id) {
    if (id < 0 || id >= kNoSlotId) return;
    ms_taken[id / 8] |= static_cast<uint8_t>(1u << (id % 8));
    if (id == ms_mark) PeekFreeSlotId();
}

void SoundSample::FreeSlotId(int id) {
    if (id < 0 || id >= kNoSlotId) return;
    ms_taken[id / 8] &= static_cast<uint8_t>(~(1u << (id % 8)));
    // The search runs upward from the mark, so an id freed below it would not be found again
    // unless the mark moved back.
    if (id < ms_mark) ms_mark = static_cast<uint16_t>(id);
}

void SoundSample::ClearSlotIds() {
    std::memset(ms_taken, 0, sizeof ms_taken);
    ms_mark = 0;
}

bool SoundSample::KnowsPack(int packId) {
    return SamplePacks::Instance() != nullptr && SamplePacks::Instance()->SlotOf(packId) >= 0;
}

SoundModuleList& SoundModuleList::Instance() {
    static SoundModuleList list;
    return list;
}

void SoundModuleList::Add(SoundModule* module) {
    // The list keeps the bare pointer, and the module is already counted when its Init runs.
    m_Modules.push_back(module);
    module->Init();
}

void SoundModuleList::Start() {
    SoundDriver& driver = SoundDriver::Instance();
    // A failed bind is ignored: the sends then fail alike.
    driver.Bind();
    driver.Init();
    driver.SendCommands(0);
    driver.SendCommands(0);
    StreamPolicies::Create();
    XmlFile rack(kRackDocument);
    Sound::FaderSet::Instance().Read(rack.RootNode(), kRackDocument);
    EventManager::ms_instance.Connect(this, &SoundModuleList::OnSoundEvent);
    m_LastSend = 0;
    m_Started = true;
}

void SoundModuleList::OnSoundEvent(const Sound::Event& event) {
    if (event.code != 13) return;
    SoundDriver& driver = SoundDriver::Instance();
    // After a send that found the driver busy, the kept buffer still holds
    // that frame's closing command.
    if (m_LastSend != -1) driver.EndFrame(driver.GetEventId());
    m_LastSend = driver.SendCommands(1);
}

void SoundModuleList::ResetForTests() {
    // Start is what connects the handler, so before it there is nothing to disconnect.
    if (m_Started) EventManager::ms_instance.Disconnect(this, &SoundModuleList::OnSoundEvent);
    m_Modules.clear();
    m_Started = false;
    m_LastSend = 0;
}

