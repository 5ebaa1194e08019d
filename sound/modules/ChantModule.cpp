/*
 * Chooses and plays the crowd's chants during a match, one at a time, on a stream channel obtained
 * through StreamPolicies. Sound event 15 reads the triggers, groups and samples for the two teams,
 * event 5 starts the match, event 13 runs Update and event 7 drops the data. Match event handlers
 * adjust two moods, a shared timer, a goal lock and a pending special, and Update turns that state
 * into a call of PlayGroup. While m_Record holds a channel no new chant starts. m_Current points
 * into m_Groups, so the channel is given up before the groups are rebuilt or cleared.
 */
#include "sound/modules/ChantModule.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "ai/ballplay/BallPlayEvents.h"
#include "ai/framework/MatchEvents.h"
#include "core/CrashScreen.h"
#include "core/EventManager.h"
#include "core/MathUtil.h"
#include "core/Xml.h"
#include "data/MatchData.h"
#include "data/Stadiums.h"
#include "manage/match/MatchAdmin.h"
#include "manage/rewards/RewardHandler.h"
#include "platform/Print.h"
#include "platform/SoundHost.h"
#include "platform/Trace.h"
#include "render/View.h"
#include "scene/crowd/CrowdManager.h"
#include "sound/SoundDriver.h"
#include "sound/SoundEvent.h"
#include "sound/StreamPolicies.h"
#include "sound/commentary/AttackWatch.h"
#include "sound/modules/GameSfxModule.h"

namespace {

// Indexed by the Trigger enum, so both must keep the same order. ReadChants looks these texts up
// as the Name of the document's Trigger elements.
const char* const kTriggerNames[ChantModule::kTriggers] = {
    "GoalWin4", "GoalWin3", "GoalWin2",   "GoalWin1",   "GoalDraw",  "GoalLoose1",  "GoalLoose2", "GoalLoose3",
    "GoalLoose4", "Pressure", "NearMiss", "BoxTackle", "MissedEasy", "MissedPen", "ChantPlayed", "Pass"};

// The special chants' ids. Nothing asks for 0 to 3, 7, 8 and 10; 9 answers a
// rival's taunt.
const char* const kSpecialIds[ChantModule::kSpecials] = {
    "StarOne",        "StarTwo",         "StarThree",      "StarFour",       "RefsAW",         "NotSing",
    "NotBMoved",      "StandUp",         "StarFive",       "AnswerBack",     "BounceAlong",    "4Nil",
    "2Nil",           "SackBoard",       "ScoredLoop",     "Tunnel",         "CIR_CHANT",      "CASTLE_AMBIENCE",
    "CASTLE_DOGS",    "CASTLE_PLANE",    "ANTHEM_BELGIAN", "ANTHEM_ENGLISH", "ANTHEM_FRENCH",  "ANTHEM_GERMAN",
    "ANTHEM_ITALIAN", "ANTHEM_SPANISH",  "ANTHEM_PORTUGUESE", "ANTHEM_KOREAN", "ANTHEM_JAPANESE", "ANTHEM_NORWEGIAN",
    "ANTHEM_AUSTRALIA", "ANTHEM_USA"};

// Chant team id and special of each team with an anthem.
const struct {
    int teamId;
    // An index into kSpecialIds, so reordering those ids would give the teams other anthems.
    int special;
} kAnthems[] = {{555, 20}, {571, 21}, {574, 22}, {576, 23}, {586, 24}, {614, 25},
                {602, 26}, {605, 27}, {589, 28}, {598, 29}, {553, 30}, {22, 31}};

// The two chant team ids whose taunts the other side answers.
bool IsTauntingTeam(int id) { return id == 300 || id == 665; }

// A missing attribute or value reads as "", so callers can pass the result straight to strcasecmp
// or strlen.
const char* AttributeText(const XmlNode* element, const char* name) {
    const XmlNode* a = element->GetAttribute(name);
    return a != nullptr && a->AttributeValue() != nullptr ? a->AttributeValue() : "";
}

// A team's 16-bit name against a document's 8-bit one, character for character.
bool SameName(const uint16_t* name, int length, const char* text) {
    for (int i = 0; i < length; ++i) {
        const uint16_t c = name[i];
        const unsigned char t = static_cast<unsigned char>(text[i]);
        // A text shorter than the name fails here at its terminator, so nothing past its end is
        // read.
        if (c != t) return false;
        if (c == 0) return true;
    }
    // The name used its whole length without a terminator, so the text has to end at exactly that
    // length as well.
    return text[length] == '\0';
}

// Callers rely on this not returning: the ChantSample constructor would otherwise go on to divide
// by a byte rate of zero.
[[noreturn]] void StopLoad(const char* fileName, const char* what) {
    char message[240];
    std::snprintf(message, sizeof message, "%s: %s", fileName, what);
    FatalErrorScreen(message);
}

int Goals(int side) { return side == 0 ? gMatchAdmin.m_homeGoals : gMatchAdmin.m_awayGoals; }

}  // namespace

namespace {
constexpr SampleEnvelope kChantBuiltIn = SampleEnvelope::Plain(
    ChantSample::kDefaultPitch, ChantSample::kDefaultAttack, ChantSample::kDefaultRelease, ChantSample::kDefaultVolume);
}  // namespace

ChantSample::ChantSample() { m_Envelope = kChantBuiltIn; }

ChantSample::ChantSample(const XmlNode* element, const ChantSample& defaults, const char* fileName)
    : SoundSample(element) {
    m_Envelope = kChantBuiltIn;
    const bool isDefault = strcasecmp(AttributeText(element, "Name"), "DEFAULT") == 0;
    if (!isDefault) {
        m_Envelope = defaults.m_Envelope;
        m_MaxLoop = defaults.m_MaxLoop;
    }
    m_Envelope.Read(element);
    // The value held so far is the fallback. The result is cut to a byte, so a MaxLoop of 256
    // would become 0, which GetLoopCount treats as one play.
    m_MaxLoop = static_cast<uint8_t>(ReadIntAttribute(element, "MaxLoop", m_MaxLoop));
    // The DEFAULT element just carries values for other samples to copy, so it needs no valid byte
    // rate and gets no play length.
    if (isDefault) return;
    const int byteRate = GetDuration();
    if (byteRate <= 0) {
        char what[120];
        std::snprintf(what, sizeof what, "the chant sample at offset %u of pack %d has pitch %d, which plays nothing",
                      m_Offset, m_PackId, m_Envelope.pitch);
        StopLoad(fileName, what);
    }
    // Bytes times frames per second, divided by bytes per second, gives frames: 160000 bytes at
    // 16000 a second and 60 frames a second make 600. The product is taken in 64 bits because a
    // large sample would overflow 32, and the integer division drops a part frame.
    m_Rate = static_cast<float>(uint64_t{m_Size} * static_cast<uint64_t>(View::FramesPerSecond()) /
                                static_cast<uint64_t>(byteRate));
}

void ChantGroup::Reset() {
    probability = baseProbability;
    plays = 0;
    coolDown = 0;
    cursor = 0;
}

// Asking has a side effect, so call this once per pick. The cool-down counts refused asks, not
// frames: after a play sets it to 10, the next ten asks of this group are refused and the eleventh
// can pass. The play limit is a strict comparison, so with maxPlays 2 the refusals begin when
// plays reaches 3.
bool ChantGroup::CanPlay() {
    if (maxPlays != 255 && plays > maxPlays) return false;
    if (coolDown > 0) {
        --coolDown;
        return false;
    }
    return true;
}

int ChantGroup::NextSample() {
    // In int: 15 - 5 x 6 would wrap in the byte to a near-certain chance.
    int chance = probability - 5 * plays;
    while (chance < 10) chance += 10;
    // The lowered chance is stored and is the start for the next call, so the drop grows with each
    // play. From 80, successive calls leave 80, 75, 65, 50, 30 and then 15, where 30 - 25 = 5 was
    // lifted by 10.
    probability = static_cast<uint8_t>(std::min(chance, 255));
    if (plays < 255) ++plays;
    coolDown = 10;
    // The cursor moves before it is used, so a fresh group of three plays its samples in the order
    // 1, 2, 0. A group of one stays on 0.
    cursor = static_cast<int8_t>(cursor + 1 >= sampleCount ? 0 : cursor + 1);
    return firstSample + cursor;
}

ChantModule::ChantModule() : SoundModule(kModuleName) {
    m_BaseLevels[0] = Sound::Interface::HomePan();
    m_BaseLevels[1] = Sound::Interface::AwayPan();
    m_BaseLevels[2] = Sound::Interface::CrowdPan();
    std::copy(m_BaseLevels, m_BaseLevels + 3, m_Levels);
    ms_instance = this;
}

// The check keeps a later module registered if an older one is destroyed after it was made.
ChantModule::~ChantModule() {
    if (ms_instance == this) ms_instance = nullptr;
}

const char* ChantModule::TriggerName(int trigger) {
    return trigger >= 0 && trigger < kTriggers ? kTriggerNames[trigger] : "";
}

const char* ChantModule::SpecialId(int special) {
    return special >= 0 && special < kSpecials ? kSpecialIds[special] : "";
}

// These two handlers stay connected between matches, since they bring the load, start and end
// events themselves. The handlers for play are added and removed by Connect.
void ChantModule::Init() {
    Configure();
    EventManager::ms_instance.Connect(this, &ChantModule::OnSoundEvent);
    EventManager::ms_instance.Connect(this, &ChantModule::OnLostStreamChannel);
}

void ChantModule::Configure() {
    XmlFile document(kDocument);
    const XmlNode* root = document.RootNode();
    const Sound::FaderSet& faders = Sound::FaderSet::Instance();
    const XmlNode* faderNode = root->SelectSingleNode("Faders");
    for (int side = 0; side < 2; ++side)
        m_Faders[side] = static_cast<uint8_t>(
            faderNode ? faders.Find(AttributeText(faderNode, side == 0 ? "Home" : "Away")) : -1);
    // From the levels as made, so a second configuration scales nothing twice.
    m_Levels[0] = GameSfxModule::Scale(m_BaseLevels[0], faders.GetLevel(m_Faders[0]));
    m_Levels[1] = GameSfxModule::Scale(m_BaseLevels[1], faders.GetLevel(m_Faders[1]));
    // The level for both ends together follows the home fader, as there are just two faders.
    m_Levels[2] = GameSfxModule::Scale(m_BaseLevels[2], faders.GetLevel(m_Faders[0]));
    const XmlNode* byDefault = root->SelectNodeByAttribute("Sample", "Name", "DEFAULT");
    // Loaded samples copied the default's values when they were made, so a new default reaches
    // them at the next ReadChants.
    if (byDefault != nullptr) m_Default = ChantSample(byDefault, ChantSample(), kDocument);
}

// The flag is static and is set even when no module exists. It is not a counter: a second pause
// changes nothing, and a single resume ends the bracket. While it is set, OnSoundEvent ignores its
// own pause and resume codes, so an ordinary resume can't bring a chant back under the roar.
void ChantModule::PauseForCrowdReaction() {
    if (ms_reactionPause != 0) return;
    ms_reactionPause = 1;
    if (ms_instance != nullptr) ms_instance->Pause();
}

void ChantModule::ResumeAfterCrowdReaction() {
    if (ms_reactionPause == 0) return;
    ms_reactionPause = 0;
    if (ms_instance != nullptr) ms_instance->Resume();
}

void ChantModule::Pause() {
    if (m_Record != nullptr) m_Record->Pause();
}

void ChantModule::Resume() {
    if (Sound::Interface::GetOutputMode() == 0) return;
    if (m_Record != nullptr) m_Record->Resume();
}

// Forgets the channel without releasing it, for when it is already lost. The timer goes to 0, so a
// delay meant to follow must be applied after this call.
void ChantModule::ClearChannel() {
    m_Channel = -1;
    m_Record = nullptr;
    m_Current = nullptr;
    m_Timer = 0;
}

// The release has to come first, because ClearChannel drops the pointer it needs.
void ChantModule::ReleaseChannel() {
    if (m_Record != nullptr) m_Record->Release();
    ClearChannel();
}

// Asks the channel to stop but keeps m_Record, so new chants stay blocked until
// OnLostStreamChannel or ReleaseChannel clears it.
void ChantModule::FadeOut() {
    if (m_Record != nullptr) m_Record->Stop();
}

// Nothing plays if the team is not in the table, if no group for the anthem was loaded for this
// side, or if another chant still holds the channel.
void ChantModule::PlayAnthem(int side) {
    if (side < 0 || side > 1) return;
    for (const auto& a : kAnthems)
        if (a.teamId == m_TeamIds[side]) {
            PlaySpecial(side, a.special);
            return;
        }
}

bool ChantModule::TeamHasAnthem(int side) const {
    if (side < 0 || side > 1) return false;
    for (const auto& a : kAnthems)
        if (a.teamId == m_TeamIds[side]) return true;
    return false;
}

void ChantModule::StopAnthem() { FadeOut(); }

// Works out both chant team ids before reading the groups, because GroupPass selects groups by
// those ids. The groups are loaded even when chants are off: that flag stops Update and the match
// handlers, while a direct call such as PlayAnthem can still find its group.
void ChantModule::LoadMatchChants() {
    // A side whose name is not found keeps -1 and gets general chants just from groups marked
    // Generic.
    m_TeamIds[0] = m_TeamIds[1] = -1;
    const PickedStadium& stadium = Stadiums::m_PickedStadium;
    m_ChantsOff = gRewardHandler.IsEnabled(RewardNames::FarmSounds) || stadium.region == 0 || stadium.region == 1 ||
                  stadium.region == 2 || stadium.municipal != 0;
    char path[64];
    std::snprintf(path, sizeof path, kTeamsPattern, kSoundFolder);
    {
        // The inner block ends this document's life before the chant document is opened.
        XmlFile teams(path);
        const XmlNode* list = teams.RootNode()->SelectSingleNode("Teams");
        XmlNodeList entries;
        const int count = list != nullptr ? list->SelectNodes("Team", entries) : 0;
        const StaticTeamData* sides[2] = {&gMatchData.HomeTeam(), &gMatchData.AwayTeam()};
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < count; ++i) {
                const XmlNode* team = entries.Item(i);
                if (!SameName(sides[side]->fullName, StaticTeamData::kNameChars, AttributeText(team, "Name"))) continue;
                const XmlNode* id = team->GetAttribute("Id");
                m_TeamIds[side] = id != nullptr ? id->AttributeIntValue() : -1;
                break;
            }
    }
    XmlFile document(kDocument);
    ReadChants(document.RootNode(), kDocument);
    platform::Printf("sound: chants for teams %d and %d: %d groups, %d samples%s\n", m_TeamIds[0], m_TeamIds[1],
                     GetGroupCount(), static_cast<int>(m_Samples.size()), m_ChantsOff ? ", chants off" : "");
}

void ChantModule::ReadChants(const XmlNode* root, const char* fileName) {
    // The groups are read afresh: nothing may still point into them.
    ReleaseChannel();
    const XmlNode* triggers = root->SelectSingleNode("Triggers");
    for (int t = 0; t < kTriggers; ++t) {
        const XmlNode* e = triggers ? triggers->SelectNodeByAttribute("Trigger", "Name", kTriggerNames[t]) : nullptr;
        // Reset first, so a trigger missing from the document has no effect on mood and no delay,
        // instead of keeping values from an earlier read.
        m_Triggers[t] = ChantTrigger();
        if (e == nullptr) continue;
        m_Triggers[t].team = static_cast<int8_t>(SoundSample::ReadIntAttribute(e, "Team", 0));
        m_Triggers[t].opposition = static_cast<int8_t>(SoundSample::ReadIntAttribute(e, "Opposition", 0));
        m_Triggers[t].delay = static_cast<int16_t>(SoundSample::ReadIntAttribute(e, "Delay", 0));
    }
    std::memset(m_SpecialPresent, 0, sizeof m_SpecialPresent);
    std::memset(m_SpecialIndex, 0, sizeof m_SpecialIndex);
    m_General[0].clear();
    m_General[1].clear();
    m_Groups.clear();
    m_Samples.clear();
    const XmlNode* chants = root->SelectSingleNode("Chants");
    // The counting pass sizes everything, so the filling pass never moves a
    // group or a sample it has handed out.
    GroupPass(chants, false, fileName);
    GroupPass(chants, true, fileName);
}

// Both passes must skip and accept the same elements, or the reserved sizes would not match what
// is filled in. The errors are found while counting, before a group or sample is added.
void ChantModule::GroupPass(const XmlNode* chants, bool fill, const char* fileName) {
    XmlNodeList elements;
    const int count = chants != nullptr ? chants->SelectNodes("ChantGroup", elements) : 0;
    size_t groups = 0, samples = 0, general[2] = {0, 0};
    for (int i = 0; i < count; ++i) {
        const XmlNode* element = elements.Item(i);
        const char* name = AttributeText(element, "Name");
        if (std::strlen(name) >= kNameBytes) {
            char what[120];
            std::snprintf(what, sizeof what, "the chant group name \"%.40s\" is longer than %d characters", name,
                          kNameBytes - 1);
            StopLoad(fileName, what);
        }
        bool serves[2] = {false, false};
        // A generic group serves both sides and its Teams list is not looked at.
        if (SoundSample::ReadIntAttribute(element, "Generic", 0) > 0) {
            serves[0] = serves[1] = true;
        } else if (const XmlNode* teams = element->SelectSingleNode("Teams")) {
            XmlNodeList list;
            const int n = teams->SelectNodes("Team", list);
            for (int k = 0; k < n && !(serves[0] && serves[1]); ++k) {
                const XmlNode* id = list.Item(k)->GetAttribute("ID");
                if (id == nullptr) continue;
                const int value = id->AttributeIntValue();
                // The test for 0 or more keeps a side without an id from matching a listed -1.
                for (int side = 0; side < 2; ++side)
                    if (m_TeamIds[side] >= 0 && value == m_TeamIds[side]) serves[side] = true;
            }
        }
        int special = -1;
        for (int s = 0; s < kSpecials && special < 0; ++s)
            if (strcasecmp(name, kSpecialIds[s]) == 0) special = s;
        // A special group that serves neither side is still stored, but no side's index is set, so
        // PlaySpecial can't reach it.
        if (!serves[0] && !serves[1] && special < 0) continue;
        const XmlNode* sampleList = element->SelectSingleNode("Samples");
        XmlNodeList sampleElements;
        const int n = sampleList != nullptr ? sampleList->SelectNodes("Sample", sampleElements) : 0;
        // A group without samples would play its neighbour's, or read past
        // the last sample.
        if (n == 0) {
            // Reported in the filling pass alone, so the message appears once per group.
            if (fill) platform::Printf("%s: the chant group \"%s\" has no Sample and is skipped\n", fileName, name);
            continue;
        }
        // The limits come from the fields: sampleCount is a byte and firstSample a signed 16-bit
        // index. With 32700 samples taken, a group of 100 would reach 32800 and stops the load.
        if (n > 255 || samples + static_cast<size_t>(n) > 32767) {
            char what[120];
            std::snprintf(what, sizeof what, "the chant group \"%s\" takes the chants past 32767 samples or has over "
                          "255", name);
            StopLoad(fileName, what);
        }
        const int groupIndex = static_cast<int>(groups);
        if (fill) {
            for (int side = 0; side < 2; ++side) {
                if (special >= 0 && serves[side]) {
                    // If two groups carry the same special id for a side, the later one in the
                    // document replaces the earlier.
                    m_SpecialIndex[special][side] = static_cast<int16_t>(groupIndex);
                    m_SpecialPresent[special][side] = 1;
                } else if (special < 0 && serves[side]) {
                    m_General[side].push_back(static_cast<int16_t>(groupIndex));
                }
            }
            for (int k = 0; k < n; ++k) m_Samples.emplace_back(sampleElements.Item(k), m_Default, fileName);
            ChantGroup& group = m_Groups.emplace_back();
            group.baseProbability = static_cast<uint8_t>(SoundSample::ReadIntAttribute(element, "Probability", 80));
            group.maxPlays = static_cast<uint8_t>(SoundSample::ReadIntAttribute(element, "MaxPlay", 255));
            // `samples` still excludes this group's own, so groups of 3, 2 and 4 samples start at
            // 0, 3 and 5.
            group.firstSample = static_cast<int16_t>(samples);
            group.sampleCount = static_cast<uint8_t>(n);
            // Copies the base probability just read into the working one, so it must follow those
            // assignments.
            group.Reset();
        } else {
            for (int side = 0; side < 2; ++side)
                if (special < 0 && serves[side]) ++general[side];
        }
        samples += static_cast<size_t>(n);
        ++groups;
    }
    if (!fill) {
        // With the room reserved, the emplace_back calls of the filling pass don't reallocate, and
        // addresses of groups and samples stay valid.
        m_Groups.reserve(groups);
        m_Samples.reserve(samples);
        m_General[0].reserve(general[0]);
        m_General[1].reserve(general[1]);
    }
}

// Moves both moods from one event: with team 5 and opposition -3, moods of 18 and 2 become 20 and
// 0. Any side other than 0 or 1 is ignored.
void ChantModule::ApplyTrigger(int trigger, int side) {
    if (side < 0 || side > 1 || trigger < 0 || trigger >= kTriggers) return;
    const ChantTrigger& t = m_Triggers[trigger];
    m_Mood[side] = static_cast<int16_t>(std::clamp(m_Mood[side] + t.team, 0, kTopMood));
    m_Mood[1 - side] = static_cast<int16_t>(std::clamp(m_Mood[1 - side] + t.opposition, 0, kTopMood));
    // A delay can lengthen the wait but not shorten it: a timer at 300 is left alone by a delay of
    // 60.
    if (m_Timer < t.delay) m_Timer = t.delay;
}

// Makes one random pick per call and does not try another group if that one refuses, so null is an
// ordinary result. Update asks again on a later call, which is also what wears the cool-down off.
ChantGroup* ChantModule::PickGroup(int side) {
    const std::vector<int16_t>& list = m_General[side & 1];
    if (list.empty()) return nullptr;
    ChantGroup& group = m_Groups[static_cast<size_t>(list[MathUtil::IntFastRand(static_cast<unsigned>(list.size()))])];
    // CanPlay comes first, so a resting group is refused without a chance draw. A probability of
    // 80 accepts the draws 0 to 79.
    if (group.CanPlay() && static_cast<int>(MathUtil::IntFastRand(100)) < group.probability) return &group;
    return nullptr;
}

// Takes a channel, picks the sample, sets the timer and starts the crowd's performance. Side 2
// stands for both ends together. m_LastSide is set even when no channel was given or the play
// failed.
void ChantModule::PlayGroup(ChantGroup* group, int side) {
    if (m_Record != nullptr || group == nullptr) return;
    m_Current = group;
    StreamChannel* channel = nullptr;
    const int index =
        StreamPolicies::Instance() ? StreamPolicies::Instance()->RequestChannel(kModuleName, &channel, 0) : -1;
    if (index < 0 || channel == nullptr) {
        m_Current = nullptr;
        m_LastSide = static_cast<int16_t>(side);
        return;
    }
    m_Channel = static_cast<int8_t>(index);
    m_Record = channel;
    // NextSample counts a play and starts the cool-down, so it waits until a channel is in hand; a
    // refused request costs the group nothing.
    ChantSample& sample = m_Samples[static_cast<size_t>(group->NextSample())];
    const int loops = sample.GetLoopCount();
    // With -1, Update starts no timed fade. Samples that play once and chants of both ends begin
    // this way.
    int timer = -1;
    if (loops >= 2 && side != 2) {
        const int n = static_cast<int>(MathUtil::IntFastRand(static_cast<unsigned>(loops)));
        // Picks a length in steps of half a play: at 600 frames, a draw of 2 gives 0.5 x 600 x 3 =
        // 900. The cap keeps the value within the 16-bit timer.
        timer = std::min(static_cast<int>(sample.GetRate() * 0.5f * static_cast<float>(n + 1)), 32767);
        // The fade-out's release is taken off the play time. One draw serves
        // the test and the amount: separate draws could shift by a count
        // outside the tested range.
        const int release = sample.GetRelease();
        // The release counts as a power of two: 15 takes 1 << 9 = 512 frames, turning 900 into
        // 388. A release that would use up the whole time is not subtracted.
        if (release >= 6 && release <= 25 && (1 << (release - 6)) < timer) timer -= 1 << (release - 6);
    }
    m_Timer = static_cast<int16_t>(timer);
    if (channel->Play(&sample, m_Levels[side == 2 ? 2 : side & 1], 0, -1, false) < 0) {
        ReleaseChannel();
        m_LastSide = static_cast<int16_t>(side);
        return;
    }
    // A chant of both ends starts no crowd performance.
    if ((side == 0 || side == 1) && CrowdManager::m_pInstance != nullptr) CrowdManager::m_pInstance->PlayChant(side, -1);
    m_LastSide = static_cast<int16_t>(side);
    platform::Tracef(platform::kTraceSound,
                     "sound: chant group %d (sample %d) for side %d on stream channel %d at sound frame %llu, "
                     "timer %d\n",
                     static_cast<int>(group - m_Groups.data()), group->firstSample + group->cursor, side, index,
                     static_cast<unsigned long long>(platform::HostSoundFrames()), m_Timer);
}

// Gives up while a channel is held, so a caller that wants to cut in must release it first.
// m_LastSpecial is set even if the group is absent or did not start, and Update's answer to a
// taunt relies on that.
void ChantModule::PlaySpecial(int side, int special) {
    if (m_Record != nullptr || m_Groups.empty() || special < 0 || special >= kSpecials) return;
    if (side == 0 || side == 1) {
        // The present flag must be tested first: an unset index is 0, which is also a real group.
        if (m_SpecialPresent[special][side]) PlayGroup(&m_Groups[static_cast<size_t>(m_SpecialIndex[special][side])], side);
    } else if (side == 2 && m_SpecialPresent[special][0] && m_SpecialPresent[special][1]) {
        // Both sides must have the special, and the home side's group is the one played.
        PlayGroup(&m_Groups[static_cast<size_t>(m_SpecialIndex[special][0])], 2);
    }
    m_LastSpecial = static_cast<int16_t>(special);
}

// `side` has just scored and its goal must already be in the score, so the difference is seen from
// the scorer. It picks the trigger and perhaps a special, which waits in m_PendingSpecial for
// Update.
void ChantModule::ScoreGoal(int side) {
    const int other = 1 - side;
    const int d = Goals(side) - Goals(other);
    int trigger;
    if (d >= 4) {
        // Limited to exactly 4-0: a fifth goal, or 5-1, still uses the trigger for four or more
        // but no special.
        if (d == 4 && Goals(other) == 0) m_PendingSpecial = kFourNil;
        trigger = kGoalWin4;
    } else if (d == 3) {
        trigger = kGoalWin3;
    } else if (d == 2) {
        // Remembers that the other side was two behind. If it later scores to lead by one, as from
        // 0-2 to 3-2, the flag selects kNotSing.
        m_TwoDown[other] = 1;
        if (Goals(other) == 0) m_PendingSpecial = kTwoNil;
        trigger = kGoalWin2;
    } else if (d == 1) {
        if (m_TwoDown[side]) m_PendingSpecial = kNotSing;
        trigger = kGoalWin1;
    } else if (d == 0) {
        trigger = kGoalDraw;
    } else if (d == -1) {
        trigger = kGoalLoose1;
    } else if (d == -2) {
        trigger = kGoalLoose2;
    } else if (d == -3) {
        trigger = kGoalLoose3;
    } else {
        trigger = kGoalLoose4;
    }
    ApplyTrigger(trigger, side);
}

void ChantModule::Update() {
    // Done before the checks below, so a goal still changes the moods while the sound is paused or
    // the goal lock is on.
    if (m_GoalSide >= 0) {
        ScoreGoal(m_GoalSide);
        m_GoalSide = -1;
    }
    if (!Sound::Interface::IsMatchSoundActive() || Sound::Interface::IsPaused() ||
        Sound::Interface::GetOutputMode() == 0 || m_GoalLock || m_ChantsOff)
        return;
    if (gRewardHandler.IsEnabled(RewardNames::ComedySounds)) {
        // Started again whenever the channel is free. The return keeps moods, timer and ordinary
        // chants out of it.
        if (m_Record == nullptr) PlaySpecial(2, kComedyChant);
        return;
    }
    if ((Stadiums::m_PickedStadium.id & 0xFF) == 19) {
        if (m_Record == nullptr) PlaySpecial(2, kCastleAmbience);
        return;
    }
    // Limits trigger delays and chant lengths alike, so a chant given 1288 frames is cut to 1200.
    m_Timer = static_cast<int16_t>(std::min<int>(m_Timer, kMaxTimer));
    // One timer serves two uses: with a channel held it is the time left before the fade,
    // otherwise the wait before the next chant.
    if (m_Timer > 0) {
        --m_Timer;
        return;
    }
    if (m_Record != nullptr && m_Current != nullptr) {
        if (m_Timer == 0) {
            FadeOut();
            // Moves the timer off 0, so later updates don't ask for the same fade again while the
            // channel is still held.
            m_Timer = -1;
        }
        return;
    }
    if (m_PendingSpecial >= 0) {
        PlaySpecial(m_PendingSide, m_PendingSpecial);
        // Dropped whether or not it played, so a special without a group can't hold up the
        // ordinary chants.
        m_PendingSpecial = -1;
        return;
    }
    // The side check comes first because m_LastSide may be 2, which is outside m_TeamIds.
    // PlaySpecial then sets m_LastSpecial to kAnswer, which is not in the list, so the taunt is
    // answered once.
    if ((m_LastSide == 0 || m_LastSide == 1) && IsTauntingTeam(m_TeamIds[m_LastSide]) &&
        !IsTauntingTeam(m_TeamIds[1 - m_LastSide]) &&
        (m_LastSpecial == 5 || m_LastSpecial == 7 || m_LastSpecial == 10 || m_LastSpecial == 11)) {
        PlaySpecial(1 - m_LastSide, kAnswer);
        return;
    }
    // If both moods are at the top, the home side is chosen.
    const int side = m_Mood[0] == kTopMood ? 0 : m_Mood[1] == kTopMood ? 1 : -1;
    if (side < 0) return;
    // A side four or more goals behind stays silent, whatever its mood.
    if (Goals(1 - side) - Goals(side) >= 4) return;
    PlayGroup(PickGroup(side), side);
}

void ChantModule::Connect(bool on) {
    // Guards against connecting a handler twice, and lets EndMatch disconnect when StartMatch
    // connected nothing.
    if (on == m_Connected) return;
    EventManager& events = EventManager::ms_instance;
    if (on) {
        events.Connect(this, &ChantModule::OnPeriodStart);
        events.Connect(this, &ChantModule::OnShot);
        events.Connect(this, &ChantModule::OnRefereeIncident);
        events.Connect(this, &ChantModule::OnStrike);
        events.Connect(this, &ChantModule::OnBallKicked);
        events.Connect(this, &ChantModule::OnAttackKind);
    } else {
        events.Disconnect(this, &ChantModule::OnPeriodStart);
        events.Disconnect(this, &ChantModule::OnShot);
        events.Disconnect(this, &ChantModule::OnRefereeIncident);
        events.Disconnect(this, &ChantModule::OnStrike);
        events.Disconnect(this, &ChantModule::OnBallKicked);
        events.Disconnect(this, &ChantModule::OnAttackKind);
    }
    m_Connected = on;
}

// Expects LoadMatchChants to have run. The comedy and castle cases leave the match handlers
// unconnected, so moods and the goal lock are not driven by play there.
void ChantModule::StartMatch() {
    m_TwoDown[0] = m_TwoDown[1] = 0;
    m_PendingSpecial = -1;
    m_PendingSide = 0;
    m_Timer = 0;
    m_LastSpecial = -1;
    m_LastSide = 0;
    m_Mood[0] = m_Mood[1] = 10;
    m_GoalSide = -1;
    for (ChantSample& sample : m_Samples) sample.FindSlot();
    if (gRewardHandler.IsEnabled(RewardNames::ComedySounds)) {
        // PlaySpecial would return at once if a chant were still holding the channel.
        ReleaseChannel();
        PlaySpecial(2, kComedyChant);
    } else if ((Stadiums::m_PickedStadium.id & 0xFF) == 19) {
        ReleaseChannel();
        PlaySpecial(2, kCastleAmbience);
    } else if (!m_ChantsOff) {
        Connect(true);
    }
}

// The channel goes first because UnloadChants clears the groups and samples it was playing from.
void ChantModule::EndMatch() {
    ReleaseChannel();
    Connect(false);
    UnloadChants();
}

void ChantModule::UnloadChants() {
    m_General[0].clear();
    m_General[1].clear();
    m_Samples.clear();
    m_Groups.clear();
    std::memset(m_SpecialPresent, 0, sizeof m_SpecialPresent);
    SoundDriver& driver = SoundDriver::Instance();
    driver.EndFrame(driver.GetEventId());
    driver.SendCommands(0);
}

// Returns to neutral moods and drops anything pending, but keeps the loaded groups and the
// connected handlers.
void ChantModule::StopAll() {
    m_Mood[0] = m_Mood[1] = 10;
    m_PendingSpecial = -1;
    m_PendingSide = 0;
    m_TwoDown[0] = m_TwoDown[1] = 0;
    m_GoalSide = -1;
    ReleaseChannel();
}

void ChantModule::OnSoundEvent(const Sound::Event& event) {
    if (Sound::Interface::HasFailed()) return;
    switch (event.code) {
        case 1:
            if (!ms_reactionPause) Pause();
            return;
        case 2:
            if (!ms_reactionPause) Resume();
            return;
        case 5:
            StartMatch();
            return;
        case 6:
            StopAll();
            return;
        case 7:
            EndMatch();
            return;
        case 10:
            if (m_Record != nullptr) {
                m_Record->Silence();
                m_Record->ResendLevels();
            }
            return;
        case 11:
            ReleaseChannel();
            return;
        case 13:
            Update();
            return;
        case 15:
            LoadMatchChants();
            return;
        default:
            return;
    }
}

void ChantModule::OnLostStreamChannel(const Sound::LostStreamChannel& lost) {
    // The holder's name is compared as text and the index must match too, so another module's
    // loss, or that of a different channel, is ignored.
    if (lost.holder == nullptr || std::strcmp(lost.holder, m_Name) != 0 || m_Channel < 0 || lost.channel != m_Channel)
        return;
    ClearChannel();
    // Must follow ClearChannel, which zeroes the timer; the other way round the trigger's delay
    // would be lost. A chant of both ends changes no mood.
    if (m_LastSide != 2) ApplyTrigger(kChantPlayed, m_LastSide);
}

void ChantModule::OnPeriodStart(const MatchPhaseEvent& event) {
    if (event.kind == 0 || event.kind == 2 || event.kind == 4 || event.kind == 6) {
        m_GoalLock = 0;
        m_FirstKickPending = 1;
    }
}

void ChantModule::OnBallKicked(const BallKickedEvent& event) {
    if (event.kickKind != 9) return;
    // The first kick of this kind after a period start lifts the kicking team straight to the top
    // mood, so its supporters become ready to sing. Later ones just end the goal lock.
    if (m_FirstKickPending && (event.team == 0 || event.team == 1)) m_Mood[event.team] = kTopMood;
    m_FirstKickPending = 0;
    m_GoalLock = 0;
}

void ChantModule::OnAttackKind(const AttackKindEvent& event) {
    if (event.kind == 3) ApplyTrigger(kPressure, event.side);
}

void ChantModule::OnStrike(const PlayerStrikeEvent& event) {
    // The trigger goes to the side of the previous strike, not to the player striking now.
    if (event.previousKind == 0) ApplyTrigger(kPass, event.previousSide);
}

void ChantModule::OnRefereeIncident(const RefereeIncidentEvent& event) {
    // A chant in progress is faded and the special is skipped; it plays just when the channel was
    // free.
    if (m_Record != nullptr)
        FadeOut();
    else if (event.cause == 2)
        PlaySpecial(event.side, kRefsAW);
}

void ChantModule::OnShot(const ShotEvent& event) {
    if (event.side != 0 && event.side != 1) return;
    if (event.outcome == 3 || event.outcome == 4) {
        FadeOut();
        ApplyTrigger(kNearMiss, event.side);
        return;
    }
    int side;
    // Outcome 9 credits the shooting side and outcome 1 the opposite one, so outcome 1 from side 0
    // counts for side 1.
    if (event.outcome == 9) side = event.side;
    else if (event.outcome == 1) side = 1 - event.side;
    else return;
    // An older special must not follow the new goal; ScoreGoal may set a fresh one. The channel is
    // released at once instead of faded, and the lock holds back chants until a kick of kind 9 or
    // a period start clears it.
    m_PendingSpecial = -1;
    ReleaseChannel();
    m_GoalLock = 1;
    m_PendingSide = static_cast<int16_t>(side);
    // Left for the next Update, which passes it to ScoreGoal and sets it back to -1.
    m_GoalSide = static_cast<int8_t>(side);
}
