/*
 * Runs the commentary voice: it loads the current language's bank and phrase tables, holds a
 * stream channel for the match and plays one phrase's byte range at a time. Init connects the
 * handlers and runs Configure, which has to come before a match because StartMatch looks the
 * squads' names up in the director's tables. From then on the sound events drive it: code 5 starts
 * a match, code 13 asks the director for a phrase when nothing is being spoken, and code 7 lets
 * the match go. A null channel record means no channel is held, and the next phrase asks for one.
 */
#include "sound/commentary/CommentaryModule.h"

#include <cstdio>
#include <cstring>

#include "core/EventManager.h"
#include "core/FrameCount.h"
#include "core/Xml.h"
#include "data/MatchData.h"
#include "platform/SoundHost.h"
#include "platform/Trace.h"
#include "sound/SoundDriver.h"
#include "sound/SoundEvent.h"
#include "sound/StreamPolicies.h"
#include "sound/commentary/Commentary.h"
#include "sound/commentary/CommentaryDirector.h"
#include "sound/commentary/CommentaryTriggers.h"

namespace {

// Gives an empty string for a null node, a missing attribute or a missing value, so callers can
// print it or test its first character without a null check.
const char* Text(const XmlNode* node, const char* attribute) {
    const XmlNode* a = node ? node->GetAttribute(attribute) : nullptr;
    const char* text = a ? a->AttributeValue() : nullptr;
    return text ? text : "";
}

}  // namespace

CommentaryBank::~CommentaryBank() { Unload(); }

void CommentaryBank::Load(const XmlNode* element) {
    m_Envelope = SampleEnvelope::Plain(kDefaultPitch, kDefaultAttack, kDefaultRelease, kDefaultVolume);
    m_Envelope.Read(element);
    SoundDriver& driver = SoundDriver::Instance();
    const int slot = PeekFreeSlotId();
    // With no free slot the bank stays unloaded: the slot id is -1 and the size 0 after Unload,
    // and PlaySpeech turns phrases away on both.
    if (slot == kNoSlotId) return;
    m_SlotId = static_cast<int16_t>(slot);
    driver.EndFrame(driver.GetEventId());
    driver.SendCommands(0);
    driver.LoadBank(slot, 0, 0, Text(element, "Name"));
    // Peeking did not reserve the slot; from here on no one else is given it.
    TakeSlotId(slot);
    m_Loaded = true;
    driver.SendCommands(0);
    // The load's status comes with the reply of the next send.
    driver.EndFrame(driver.GetEventId());
    driver.SendCommands(0);
    m_BankSize = driver.GetBankStatus().lastBankSize;
}

void CommentaryBank::Unload() {
    // A start-up that cleared the slot ids took the slot back already (and
    // may have given it to another): then there is nothing of ours to free.
    if (m_Loaded && IsSlotIdTaken(m_SlotId)) {
        SoundDriver::Instance().FreeBank(m_SlotId);
        FreeSlotId(m_SlotId);
    }
    // With the flag cleared and the slot id at -1, a second Unload does nothing.
    m_Loaded = false;
    m_SlotId = -1;
    m_BankSize = 0;
}

CommentaryModule::CommentaryModule(const char* document) : SoundModule(kModuleName) {
    std::snprintf(m_Document, sizeof m_Document, "%s", document);
    ms_instance = this;
}

CommentaryModule::~CommentaryModule() {
    // The handlers go first, so that no event reaches the module while its bank is being freed.
    Disconnect();
    m_Bank.Unload();
    if (ms_instance == this) ms_instance = nullptr;
}

void CommentaryModule::Init() {
    EventManager& events = EventManager::ms_instance;
    events.Connect(this, &CommentaryModule::OnSoundEvent);
    events.Connect(this, &CommentaryModule::OnLostStreamChannel);
    m_Connected = true;
    Configure();
}

void CommentaryModule::Disconnect() {
    // The triggers go even when the module's own handlers were never connected; the flag below
    // covers only those two.
    if (m_Triggers) m_Triggers->Disconnect();
    m_Triggers.reset();
    if (!m_Connected) return;
    EventManager& events = EventManager::ms_instance;
    events.Disconnect(this, &CommentaryModule::OnSoundEvent);
    events.Disconnect(this, &CommentaryModule::OnLostStreamChannel);
    m_Connected = false;
}

// The label "fr" gives "bfr" in version 3 and plain "fr" in version 4; versions 2 and 8 ignore the
// label.
void CommentaryModule::FolderName(int gameVersion, const char* label, char* out, int outBytes) {
    const size_t bytes = static_cast<size_t>(outBytes);
    if (gameVersion == 2)
        std::snprintf(out, bytes, "english");
    else if (gameVersion == 8)
        std::snprintf(out, bytes, "arabic");
    else if (gameVersion == 3)
        std::snprintf(out, bytes, "b%s", label);
    else
        std::snprintf(out, bytes, "%s", label);
}

void CommentaryModule::Configure() {
    CommentaryDirector& director = CommentaryDirector::GetInstance();
    // The old tables and bank go before the new language is looked up, so a language without an
    // element is left with neither rather than with the previous language's.
    director.Clear();
    m_Bank.Unload();
    char folder[48];
    FolderName(Commentary::GetGameVersion(), Commentary::GetLanguageLabel(), folder, sizeof folder);
    XmlFile document(m_Document);
    const XmlNode* root = document.RootNode();
    m_Fader = Sound::FaderSet::Instance().Find(Text(root->SelectSingleNode("FADER"), "value"));
    const XmlNode* element = root->SelectNodeByAttribute("COMMENTARY", "Language", folder);
    // A language without a bank stays silent.
    if (element == nullptr) return;
    m_Bank.Load(element);
    // A folder that shares another's bank reads that one's tables too.
    const char* tablesFolder = *Text(element, "Tables") != '\0' ? Text(element, "Tables") : folder;
    char path[96];
    // The folder is cut at 40 characters, so the path needs at most 7 + 40 + 14 = 61 of its 96
    // bytes.
    std::snprintf(path, sizeof path, "%s%.40sCommentary.xml", kSoundDirectory, tablesFolder);
    XmlFile tables(path);
    director.Load(tables.RootNode(), path);
    const XmlNode* pak = tables.RootNode()->SelectSingleNode("MiniPak");
    const XmlNode* size = pak ? pak->GetAttribute("Size") : nullptr;
    // A differing size is only traced. PlaySpeech checks each range against the size the driver
    // reported, not the one in the document.
    if (size != nullptr && static_cast<uint32_t>(size->AttributeIntValue()) != m_Bank.GetBankSize())
        platform::Tracef(platform::kTraceCommentary, "commentary: the bank %s is %u bytes, %s says %d\n",
                         Text(element, "Name"), m_Bank.GetBankSize(), path, size->AttributeIntValue());
}

void CommentaryModule::RequestChannel() {
    StreamPolicies* policies = StreamPolicies::Instance();
    StreamChannel* record = nullptr;
    const int channel = policies ? policies->RequestChannel(GetName(), &record, 1) : -1;
    // A refused request leaves the members as they were, so the next phrase simply asks again.
    if (channel < 0) return;
    m_ChannelRecord = record;
    m_Channel = channel;
}

// A phrase that cannot be played is dropped, not kept for later. In a bank of 1000 bytes, offset
// 900 with size 100 plays and with size 101 does not.
void CommentaryModule::PlaySpeech(const CommentaryPhrase& phrase) {
    if (Sound::Interface::GetOutputMode() == 0) return;
    if (m_ChannelRecord == nullptr) RequestChannel();
    // Worked in 64 bits: a range near 4 GB must not wrap into the bank.
    if (uint64_t{phrase.offset} + uint64_t{phrase.size} > uint64_t{m_Bank.GetBankSize()}) return;
    if (m_ChannelRecord == nullptr || m_Bank.GetSlotId() < 0) return;
    SoundDriver::Instance().SetStreamSource(m_Bank.GetSlotId(), phrase.offset, phrase.size);
    if (m_ChannelRecord->Play(&m_Bank, m_Levels, m_Fader, m_Pitch, true) < 0) return;
    platform::Tracef(platform::kTraceCues, "cues: phrase %d of list %d at sound frame %llu\n", phrase.id,
                     CommentaryDirector::GetInstance().GetLastListNumber(), static_cast<unsigned long long>(platform::HostSoundFrames()));
    platform::Tracef(platform::kTraceCommentary, "commentary: list %d phrase %d at frame %u (sound frame %llu)\n",
                     CommentaryDirector::GetInstance().GetLastListNumber(), phrase.id,
                     static_cast<unsigned>(gFrameNum),
                     static_cast<unsigned long long>(platform::HostSoundFrames()));
}

// A channel that is still stopping counts as speaking, so the next phrase waits for its end.
bool CommentaryModule::IsSpeaking() const {
    if (m_ChannelRecord == nullptr) return false;
    const int state = m_ChannelRecord->GetState();
    return state == StreamChannel::kPlaying || state == StreamChannel::kStopping;
}

void CommentaryModule::StopSpeech() {
    if (Sound::Interface::GetOutputMode() == 0 || m_ChannelRecord == nullptr) return;
    if (m_ChannelRecord->GetState() == StreamChannel::kPlaying) m_ChannelRecord->Stop();
}

void CommentaryModule::SetPan(float x, float y) {
    if (Sound::Interface::GetOutputMode() == 0) return;
    // Levels arrive in percent, so 50 is kept as 0.5. They are stored even without a channel, and
    // the next Play uses them.
    m_Levels = {x / 100.0f, y / 100.0f, 0.0f, 0.0f};
    if (m_ChannelRecord != nullptr && m_ChannelRecord->GetState() != StreamChannel::kGranted)
        m_ChannelRecord->SetPan(m_Levels);
}

void CommentaryModule::StartMatch() {
    CommentaryDirector& director = CommentaryDirector::GetInstance();
    director.ResetQueue();
    // The same seed at each start makes the commentary's draws repeat from match to match.
    director.Seed(1);
    Commentary::ForgetPlayers();
    for (int side = 0; side < 2; ++side) {
        const StaticTeamData& team = gMatchData.Team(side);
        int16_t players[CommentaryDirector::kNameEntries];
        // Places beyond the squad's slots get -1, which ends the side's names early.
        for (int i = 0; i < CommentaryDirector::kNameEntries; ++i)
            players[i] = i < kNumSquadSlots ? team.players[i].playerId : int16_t{-1};
        director.SetNames(side, team.teamId, players, CommentaryDirector::kNameEntries);
    }
    if (m_Triggers) m_Triggers->Disconnect();
    // A new object gives the per-match notes their starting values. The old one is disconnected
    // first, or both would hear the events.
    m_Triggers = std::make_unique<CommentaryTriggers>();
    m_Triggers->Connect();
}

void CommentaryModule::EndMatch() {
    if (m_Triggers) m_Triggers->Disconnect();
    m_Triggers.reset();
    CommentaryDirector::GetInstance().ResetQueue();
}

void CommentaryModule::OnSoundEvent(const Sound::Event& event) {
    if (Sound::Interface::HasFailed()) return;
    const bool active = Sound::Interface::IsMatchSoundActive();
    switch (event.code) {
        case 1:
            if (active && m_ChannelRecord != nullptr) m_ChannelRecord->Release();
            return;
        // A match start also does the work of code 12: full levels, and a channel if none is held.
        case 5:
            StartMatch();
            m_Pitch = -1;
            [[fallthrough]];
        case 12:
            m_Levels = {1.0f, 1.0f, 0.0f, 0.0f};
            if (active && m_ChannelRecord == nullptr) RequestChannel();
            return;
        case 6:
            if (m_ChannelRecord != nullptr) {
                m_ChannelRecord->Resume();
                m_ChannelRecord->Release();
            }
            Sound::Interface::Update();
            m_Levels = {1.0f, 1.0f, 0.0f, 0.0f};
            return;
        case 7:
            EndMatch();
            if (m_ChannelRecord != nullptr) {
                m_ChannelRecord->Release();
                if (StreamPolicies::Instance()) StreamPolicies::Instance()->ReleaseChannel(m_Channel);
            }
            m_ChannelRecord = nullptr;
            return;
        case 11:
            if (active) SetPan(0.0f, 0.0f);
            return;
        case 13:
            // While a phrase plays, the director is not asked; requests wait in the ring, where
            // they can go stale.
            if (!active || IsSpeaking()) return;
            if (const CommentaryPhrase* phrase = CommentaryDirector::GetInstance().NextSpeech()) PlaySpeech(*phrase);
            return;
        default:
            return;
    }
}

void CommentaryModule::OnLostStreamChannel(const Sound::LostStreamChannel& lost) {
    // Losses of other holders are ignored by name. Only the record is cleared, which is enough for
    // PlaySpeech to request a new channel.
    if (lost.holder != nullptr && std::strcmp(lost.holder, GetName()) == 0) m_ChannelRecord = nullptr;
}
