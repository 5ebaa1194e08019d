/*
 * Turns a numbered crowd trigger into a sound for one side of the stadium. The match-start event
 * picks a reward and a crowd table; Configure then resolves each trigger to one XML category and
 * marks it streamed, resident or empty, and playing acts on that mark alone. Streamed triggers
 * share two stream slots, one for each side parity, and a slot stays taken until its channel is
 * reported lost or the streams are released. Resident triggers rotate over three voices for each
 * parity instead. Until the first Configure every trigger is empty, so a request makes no sound.
 */
#include "sound/modules/CrowdReactionModule.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "ai/framework/AiInterface.h"
#include "ai/framework/ClassRegistry.h"
#include "core/EventManager.h"
#include "core/MathUtil.h"
#include "core/Xml.h"
#include "data/MatchData.h"
#include "data/Stadiums.h"
#include "manage/rewards/RewardHandler.h"
#include "platform/SoundHost.h"
#include "platform/Trace.h"
#include "render/View.h"
#include "sound/SoundEvent.h"
#include "sound/StreamPolicies.h"
#include "sound/modules/ChantModule.h"
#include "sound/modules/GameSfxModule.h"
#include "sound/modules/MiniPakManager.h"

namespace {

// The categories by trigger and crowd table (normal, municipal, school,
// jungle); null where the table has none.
const char* const kTables[CrowdReactionModule::kTriggers][4] = {
    {"OLE", "MUN_OLE", "SCH_OLE", nullptr},
    {"SMALLCHEER", "MUN_SMALLCHEER", "SCH_SMALLCHEER", "JUN_SMALLCHEER"},
    {"GOALSCORED1", "MUN_GOALSCORED", "SCH_GOALSCORED", "JUN_GOALSCORED"},
    {"GOALSCORED2", "MUN_GOALSCORED", "SCH_GOALSCORED", "JUN_GOALSCORED"},
    {"GOALSCORED3", "MUN_GOALSCORED", "SCH_GOALSCORED", "JUN_GOALSCORED"},
    {"OOH", "MUN_OOH", "SCH_OOH", "JUN_OOH"},
    {"LIGHTAPPEAL", "MUN_LIGHTAPPEAL", "SCH_LIGHTAPPEAL", "JUN_LIGHTAPPEAL"},
    {"SHORTGROAN", "MUN_SHORTGROAN", "SCH_SHORTGROAN", "JUN_SHORTGROAN"},
    {"SHORTGASPS", "MUN_SHORTGASPS", "SCH_SHORTGASPS", "JUN_SHORTGASPS"},
    {"YEAHOOH", "MUN_YEAHOOH", "SCH_YEAHOOH", "JUN_YEAHOOH"},
    {"SHORTEXCITE", "MUN_SHORTEXCITE", "SCH_SHORTEXCITE", "JUN_SHORTEXCITE"},
    {"BADDECISION", "MUN_BADDECISION", "SCH_BADDECISION", "JUN_BADDECISION"},
    {"CHEERDECISION", "MUN_CHEERDECISION", "SCH_CHEERDECISION", nullptr},
    {"LIGHTAPPLAUSE", "MUN_LIGHTAPPLAUSE", "SCH_LIGHTAPPLAUSE", nullptr},
    {"FAIRDECISION", "MUN_FAIRDECISION", "SCH_FAIRDECISION", nullptr},
    {"PENALTYGIVEN", "MUN_PENALTYGIVEN", "SCH_PENALTYGIVEN", nullptr},
    {"LIGHTWHISTLES", "MUN_LIGHTWHISTLES", "SCH_LIGHTWHISTLES", "JUN_LIGHTWHISTLES"},
    {"PUTOFFPENALTY", "MUN_PUTOFFPENALTY", "SCH_PUTOFFPENALTY", nullptr},
    {"SLOWCLAP", "MUN_SLOWCLAP", "SCH_SLOWCLAP", nullptr},
    {"UNHAPPYENDGAME", "MUN_UNHAPPYENDGAME", "SCH_UNHAPPYENDGAME", nullptr},
    {"GOALKICK", "MUN_GOALKICK", "SCH_GOALKICK", nullptr},
    {"TunnelBoots", "MUN_TUNNEL", "SCH_TUNNEL", nullptr},
    {"RED_CARD", nullptr, nullptr, nullptr},
    {"YELLOW_CARD", nullptr, nullptr, nullptr},
    {"FOUL_GIVEN", nullptr, nullptr, nullptr},
    {"REDCARD_SPOT", nullptr, nullptr, nullptr},
};

// The farm reward's own categories; the other triggers use the tables.
const char* FarmCategory(int trigger) {
    // Null here tells CategoryName to fall back to the tables, not to stay silent: trigger 12 has
    // no farm category, so a farm match on the normal table still gets CHEERDECISION. The three
    // goal triggers share one name.
    switch (trigger) {
        case 1: return "FRM_SMALLCHEER";
        case 2: case 3: case 4: return "FRM_GOALSCORED";
        case 5: return "FRM_OOH";
        case 6: return "FRM_LIGHTAPPEAL";
        case 7: return "FRM_SHORTGROAN";
        case 8: return "FRM_SHORTGASPS";
        case 9: return "FRM_YEAHOOH";
        case 10: return "FRM_SHORTEXCITE";
        case 11: return "FRM_BADDECISION";
        case 16: return "FRM_LIGHTWHISTLES";
        default: return nullptr;
    }
}

// A missing attribute and one without a value both come back as an empty string, so callers can
// compare the result or look it up without a null test.
const char* AttributeText(const XmlNode* element, const char* name) {
    const XmlNode* a = element->GetAttribute(name);
    return a != nullptr && a->AttributeValue() != nullptr ? a->AttributeValue() : "";
}

bool IsDefaultElement(const XmlNode* element) { return strcasecmp(AttributeText(element, "Name"), "DEFAULT") == 0; }

}  // namespace

namespace Sound {

// The facade's door to the module; nothing before it exists.
void PlayCrowdReaction(int side, int trigger) {
    // Traced before the module is looked up, so the log shows a cue that was asked for even when
    // there is no module or the reaction is dropped further down.
    platform::Tracef(platform::kTraceCues, "cues: crowd reaction %d for side %d asked at sound frame %llu\n", trigger,
                     side, static_cast<unsigned long long>(platform::HostSoundFrames()));
    if (CrowdReactionModule* module = CrowdReactionModule::Instance()) module->Play(side, trigger);
}

}  // namespace Sound

namespace {
constexpr SampleEnvelope kReactionBuiltIn =
    SampleEnvelope::Plain(CrowdReactionSample::kDefaultPitch, CrowdReactionSample::kDefaultAttack,
                          CrowdReactionSample::kDefaultRelease, CrowdReactionSample::kDefaultVolume);
}  // namespace

CrowdReactionSample::CrowdReactionSample() { m_Envelope = kReactionBuiltIn; }

CrowdReactionSample::CrowdReactionSample(const XmlNode* element, const CrowdReactionSample* defaults)
    : SoundSample(element) {
    m_Envelope = kReactionBuiltIn;
    const bool isDefault = IsDefaultElement(element);
    // The order of these steps matters: copying the defaults overwrites the whole envelope, so the
    // element's own attributes must be read after it or they would be lost.
    if (!isDefault && m_SlotId != -1 && defaults != nullptr) m_Envelope = defaults->m_Envelope;
    m_Envelope.Read(element);
    // The value of GetDuration() serves as the byte rate. The DEFAULT record and records without a
    // slot id get no rate here, as they only carry values and are not played.
    if (!isDefault && m_SlotId != -1) m_Rate = RateOf(m_Size, View::FramesPerSecond(), GetDuration());
}

// The division is done in integers, so the fraction is dropped before the conversion: 100000 bytes
// at 50 frames a second and a byte rate of 16000 give 15000000 / 16000 = 937.5, returned as 937.
// The guard also turns away negative inputs, which would become huge once cast to unsigned.
float CrowdReactionSample::RateOf(uint32_t size, int framesPerSecond, int byteRate) {
    if (byteRate <= 0 || framesPerSecond <= 0) return 0.0f;
    return static_cast<float>(uint64_t{size} * 3u * static_cast<uint64_t>(framesPerSecond) /
                              static_cast<uint64_t>(byteRate));
}

void CrowdSampleList::Read(const XmlNode* category, const CrowdReactionSample* defaults) {
    Clear();
    XmlNodeList samples;
    // The cap keeps indices within 0..254, so they fit in m_Last and none can equal 0xFF, its mark
    // for "no pick yet".
    const int count = std::min(category->SelectNodes("Sample", samples), 255);
    for (int i = 0; i < count; ++i) m_Samples.push_back(new CrowdReactionSample(samples.Item(i), defaults));
}

// The list owns its records, so pointers handed out by Pick end here. m_Last is reset with them
// because an old index means nothing in the next category.
void CrowdSampleList::Clear() {
    for (CrowdReactionSample* s : m_Samples) delete s;
    m_Samples.clear();
    m_Last = 0xFF;
}

CrowdReactionSample* CrowdSampleList::Pick() {
    const unsigned count = static_cast<unsigned>(m_Samples.size());
    if (count == 0) return nullptr;
    // A single record must return before the loop: once m_Last held 0, the only index that can be
    // drawn would be refused for ever.
    if (count == 1) return m_Samples[0];
    unsigned index;
    // With three records and m_Last at 1, a draw of 1 is thrown away and 0 or 2 is kept. On the
    // first pick m_Last is 0xFF, so the first draw stands.
    do {
        index = MathUtil::IntFastRand(count);
    } while (index == m_Last);
    m_Last = static_cast<uint8_t>(index);
    return m_Samples[index];
}

CrowdReactionModule::CrowdReactionModule() : SoundModule(kModuleName) {
    m_BasePans[0] = Sound::Interface::HomePan();
    m_BasePans[1] = Sound::Interface::AwayPan();
    m_BasePans[2] = Sound::Interface::CrowdPan();
    std::copy(m_BasePans, m_BasePans + 3, m_Pans);
    ms_instance = this;
}

CrowdReactionModule::~CrowdReactionModule() {
    ReleaseAll();
    // Another module may have registered itself since; its pointer must survive the end of this
    // one.
    if (ms_instance == this) ms_instance = nullptr;
}

// Connects the handlers and reads no XML: the reward and table that name the categories are not
// known until event 5 starts a match.
void CrowdReactionModule::Init() {
    EventManager::ms_instance.Connect(this, &CrowdReactionModule::OnSoundEvent);
    EventManager::ms_instance.Connect(this, &CrowdReactionModule::OnLostStreamChannel);
}

// The first match wins: the farm's own name, then, for goals only, circus, toilet and stadium 19,
// and last the table. With the circus reward on the jungle table, trigger 3 gives CIR_GoalScored
// but trigger 5 gives JUN_OOH.
const char* CrowdReactionModule::CategoryName(int trigger, int reward, int table) {
    if (trigger < 0 || trigger >= kTriggers) return nullptr;
    if (reward == kFarm && FarmCategory(trigger) != nullptr) return FarmCategory(trigger);
    if (IsGoalTrigger(trigger)) {
        if (reward == kCircus) return "CIR_GoalScored";
        if (reward == kToilet) return "TOI_GoalScored";
        if (table == kStadium19) return "WIN_GoalScored";
    }
    // Stadium 19 has a name of its own for goals only and borrows the municipal column for the
    // rest, so trigger 5 gives MUN_OOH. Without this its value 4 would fail the range test below
    // and yield null.
    if (table == kStadium19) table = kMunicipal;
    return table >= 0 && table < 4 ? kTables[trigger][table] : nullptr;
}

// The order of the tests sets the priority: kind 2 wins over id 19, and id 19 over the municipal
// flag, which in turn turns a kind 0 stadium municipal instead of school. Only the low byte of the
// id counts, so 0x113 matches 19 as well.
int CrowdReactionModule::ChooseTable(int stadiumKind, int stadiumId, bool municipal) {
    if (stadiumKind == 2) return kJungle;
    if ((stadiumId & 0xFF) == 19) return kStadium19;
    if (municipal || stadiumKind == 1) return kMunicipal;
    if (stadiumKind == 0) return kSchool;
    return kNormal;
}

int CrowdReactionModule::ChooseReward(int gameType, bool farm, bool comedy, bool toilet) {
    if (gameType != 1) return kNoReward;
    return farm ? kFarm : comedy ? kCircus : toilet ? kToilet : kNoReward;
}

// Rebuilds all that depends on m_Reward and m_Table, so both must be set before the call. It may
// run again for each match: old records are cleared as the new ones are read.
void CrowdReactionModule::Configure() {
    XmlFile document(kDocument);
    const XmlNode* root = document.RootNode();
    const Sound::FaderSet& faders = Sound::FaderSet::Instance();
    const XmlNode* faderNode = root->SelectSingleNode("Faders");
    const char* names[2] = {faderNode ? AttributeText(faderNode, "Home") : "",
                            faderNode ? AttributeText(faderNode, "Away") : ""};
    for (int side = 0; side < 2; ++side) {
        m_Faders[side] = static_cast<uint8_t>(faders.Find(names[side]));
        // With a fader at 0.5, two configurations in a row both give half the made pan; scaling
        // m_Pans itself would give a quarter the second time.
        m_Pans[side] = GameSfxModule::Scale(m_BasePans[side], faders.GetLevel(m_Faders[side]));
    }
    // The pan for both ends belongs to neither side's fader, so it is copied unscaled.
    m_Pans[2] = m_BasePans[2];

    delete m_Default;
    delete m_ResidentDefault;
    // Setting this to null also arms the search below, which stops as soon as m_Default is set.
    m_Default = nullptr;
    m_ResidentDefault = nullptr;
    XmlNodeList samples;
    const int count = root->SelectNodes("Sample", samples);
    // The first DEFAULT element wins. It feeds both kinds of default, because whether a trigger is
    // streamed or resident is known only once its pack is found.
    for (int i = 0; i < count && m_Default == nullptr; ++i)
        if (IsDefaultElement(samples.Item(i))) {
            m_Default = new CrowdReactionSample(samples.Item(i), nullptr);
            m_ResidentDefault = new ResidentSample(samples.Item(i), nullptr);
        }
    if (m_Default == nullptr) m_Default = new CrowdReactionSample();

    const XmlNode* categories = root->SelectSingleNode("Categories");
    const MiniPakManager* packs = MiniPakManager::Instance();
    for (int t = 0; t < kTriggers; ++t) {
        Trigger& trigger = m_Triggers[t];
        // Cleared and marked empty before any lookup, so each early continue below leaves the
        // trigger silent and not with the last match's samples.
        trigger.streamed.Clear();
        trigger.resident.Clear();
        trigger.kind = kEmpty;
        const char* name = CategoryName(t, m_Reward, m_Table);
        const XmlNode* category =
            name != nullptr && categories != nullptr ? categories->SelectNodeByAttribute("Category", "Name", name) : nullptr;
        if (category == nullptr || packs == nullptr) continue;
        XmlNodeList list;
        const int n = category->SelectNodes("Sample", list);
        const MiniPak* pack = nullptr;
        bool known = true;
        // One sample with an unknown pack stops the loop and leaves the whole trigger empty; a
        // category without samples ends with a null pack and is skipped too. Otherwise the pack of
        // the last sample decides whether the category is streamed or resident.
        for (int i = 0; i < n && known; ++i) {
            pack = packs->Find(SoundSample::ReadIntAttribute(list.Item(i), "MiniPak", 0));
            known = pack != nullptr;
        }
        if (!known || pack == nullptr) continue;
        if (pack->resident == 0) {
            trigger.kind = kStreamed;
            trigger.streamed.Read(category, m_Default);
        } else {
            trigger.kind = kResident;
            trigger.resident.Read(category, m_ResidentDefault);
        }
    }
}

void CrowdReactionModule::Play(int side, int trigger) {
    // With no AI interface there is no game state to read, so 0 is passed in its place.
    PlayInState(side, trigger, Ai::Interface::m_pInstance != nullptr ? Ai::Interface::m_pInstance->GetStateId() : 0);
}

void CrowdReactionModule::PlayInState(int side, int trigger, int stateId) {
    // The one range check for both paths: PlayStreamed and the voice code below index m_Pans by
    // side without testing it again.
    if (trigger < 0 || trigger >= kTriggers || side < 0 || side > 2) return;
    if (Sound::Interface::IsMatchSoundActive() && stateId == Ai::CLASS_GSAUTOREPLAY) return;
    Trigger& t = m_Triggers[trigger];
    if (t.kind == kStreamed) {
        PlayStreamed(t, side, trigger);
    } else if (t.kind == kResident && ResidentManager::Instance() != nullptr) {
        // Side 2 counts with side 0. The counter moves before it is used, so from a fresh start
        // side 0 gets voices 18, 19, 17 and then 18 again; a reaction can ring on while the next
        // one starts.
        const int parity = side & 1;
        m_VoiceCounters[parity] = static_cast<uint8_t>((m_VoiceCounters[parity] + 1) % 3);
        const int voice = 17 + 2 * parity + m_VoiceCounters[parity];
        ResidentManager::Instance()->Play(t.resident, voice, m_Pans[side], 0);
        platform::Tracef(platform::kTraceCues, "cues: crowd reaction %d for side %d starts at sound frame %llu\n",
                         trigger, side, static_cast<unsigned long long>(platform::HostSoundFrames()));
        platform::Tracef(platform::kTraceSound, "sound: crowd reaction %d for side %d on voice %d at sound frame %llu\n",
                         trigger, side, voice, static_cast<unsigned long long>(platform::HostSoundFrames()));
    }
}

void CrowdReactionModule::PlayStreamed(Trigger& t, int side, int number) {
    Stream& stream = m_Streams[side & 1];
    if (Sound::Interface::GetOutputMode() == 0) return;
    // A busy slot drops the new reaction; it neither queues it nor cuts the old one off. Sides 0
    // and 2 share a slot, so a reaction for both ends also blocks the home side. Testing this
    // before Pick keeps a dropped request from changing which record comes next.
    if (stream.channel != nullptr) {
        platform::Tracef(platform::kTraceSound,
                         "sound: crowd reaction %d for side %d dropped: the side's reaction %d still plays\n", number,
                         side, stream.trigger);
        return;
    }
    CrowdReactionSample* sample = t.streamed.Pick();
    // These tests come before the channel request, so returning here leaves no channel to give
    // back.
    if (sample == nullptr || sample->GetSlotId() == -1 || StreamPolicies::Instance() == nullptr) return;
    StreamChannel* channel = nullptr;
    // The module's name goes along with the request; OnLostStreamChannel compares the reported
    // holder with it to know its own channels.
    const int index = StreamPolicies::Instance()->RequestChannel(kModuleName, &channel, 0);
    if (index < 0 || channel == nullptr) return;
    Sound::Pan pan = m_Pans[side];
    // OnLostStreamChannel resumes the chants under the same condition, so the two tests must be
    // changed together.
    if (m_Reward == kCircus && IsGoalTrigger(number)) {
        ChantModule::PauseForCrowdReaction();
        pan = Sound::Interface::FullPan();
    }
    // A channel granted but never started would hold the side's slot for
    // good: nothing would ever report its end.
    if (channel->Play(sample, pan, 0, -1, false) < 0) {
        channel->Release();
        return;
    }
    // The slot is filled only once the channel plays. The index is what a lost-channel report is
    // matched against, and the trigger tells that handler whether chants were paused.
    stream.channel = channel;
    stream.index = index;
    stream.trigger = static_cast<int16_t>(number);
    platform::Tracef(platform::kTraceCues, "cues: crowd reaction %d for side %d starts at sound frame %llu\n", number,
                     side, static_cast<unsigned long long>(platform::HostSoundFrames()));
    platform::Tracef(platform::kTraceSound,
                     "sound: crowd reaction %d for side %d on stream channel %d at sound frame %llu\n", number, side,
                     index, static_cast<unsigned long long>(platform::HostSoundFrames()));
}

void CrowdReactionModule::ReleaseStreams() {
    for (Stream& s : m_Streams) {
        if (s.channel != nullptr) s.channel->Release();
        // Resetting the whole record frees the slot and drops its index, so a late loss report for
        // the same channel no longer matches it.
        s = Stream();
    }
}

// Afterwards every trigger is empty, so requests between matches do nothing until the next
// Configure. The pans, reward and table keep their values.
void CrowdReactionModule::ReleaseAll() {
    for (Trigger& t : m_Triggers) {
        t.streamed.Clear();
        t.resident.Clear();
        t.kind = kEmpty;
    }
    delete m_Default;
    delete m_ResidentDefault;
    m_Default = nullptr;
    m_ResidentDefault = nullptr;
}

void CrowdReactionModule::StartMatch() {
    for (Stream& s : m_Streams) s.trigger = 0;
    const PickedStadium& stadium = Stadiums::m_PickedStadium;
    // Reward and table are fixed here for the whole match: a reward switched on later has no
    // effect until the next event 5. Both must be stored before Configure, which names the
    // categories from them.
    m_Reward = static_cast<uint8_t>(ChooseReward(gMatchData.matchType, gRewardHandler.IsEnabled(RewardNames::FarmSounds),
                                                 gRewardHandler.IsEnabled(RewardNames::ComedySounds),
                                                 gRewardHandler.IsEnabled(RewardNames::ToiletSounds)));
    m_Table = static_cast<uint8_t>(ChooseTable(stadium.region, stadium.id, stadium.municipal != 0));
    Configure();
}

void CrowdReactionModule::OnSoundEvent(const Sound::Event& event) {
    if (Sound::Interface::HasFailed()) return;
    const bool active = Sound::Interface::IsMatchSoundActive();
    switch (event.code) {
        case 1:
            for (Stream& s : m_Streams)
                if (s.channel != nullptr) s.channel->Pause();
            return;
        case 2:
            for (Stream& s : m_Streams)
                if (s.channel != nullptr) s.channel->Resume();
            return;
        case 5:
            StartMatch();
            return;
        case 6:
            // Stopping does not empty the slot; that is left to the lost-channel report or to a
            // later release.
            for (Stream& s : m_Streams)
                if (s.channel != nullptr) s.channel->Stop();
            return;
        case 7:
            // The channels first: they still point at the records.
            ReleaseStreams();
            ReleaseAll();
            return;
        case 10:
            if (!active) return;
            for (Stream& s : m_Streams)
                if (s.channel != nullptr) {
                    s.channel->Silence();
                    s.channel->ResendLevels();
                }
            return;
        case 11:
            // Only the channels go; the samples stay configured, so reactions can play again
            // without another Configure.
            if (active) ReleaseStreams();
            return;
        default:
            return;
    }
}

void CrowdReactionModule::OnLostStreamChannel(const Sound::LostStreamChannel& lost) {
    // Losses are announced for other holders too, so those are filtered out first, by the text of
    // the name and not by its pointer.
    if (lost.holder == nullptr || std::strcmp(lost.holder, kModuleName) != 0) return;
    for (Stream& s : m_Streams) {
        if (s.channel == nullptr) continue;
        if (m_Reward == kCircus && IsGoalTrigger(s.trigger)) ChantModule::ResumeAfterCrowdReaction();
        // The index stored when the reaction started finds the slot; emptying it lets that side
        // parity react again.
        if (lost.channel == s.index) {
            s = Stream();
            return;
        }
    }
}
