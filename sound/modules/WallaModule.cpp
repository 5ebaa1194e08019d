/*
 * Plays the background crowd noise of a match, with one row of stream slots for each side. Sound
 * events drive it: one loads the samples and the mood table, others start or release the rows, and
 * one runs Update. Update turns the crowd's mood into an index, the mood table maps that to a
 * category, and StartWalla streams a random sample of it. A goal forces a goal mood on the scoring
 * side for a while. Configure must run before the match banks load, because samples and moods are
 * attached to the categories it reads.
 */
#include "sound/modules/WallaModule.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/ballplay/BallPlayEvents.h"
#include "core/CrashScreen.h"
#include "core/EventManager.h"
#include "core/MathUtil.h"
#include "core/Xml.h"
#include "data/MatchData.h"
#include "data/Stadiums.h"
#include "manage/match/MatchAdmin.h"
#include "manage/rewards/RewardHandler.h"
#include "platform/SoundHost.h"
#include "platform/Trace.h"
#include "render/View.h"
#include "scene/crowd/CrowdAi.h"
#include "sound/SoundDriver.h"
#include "sound/SoundEvent.h"
#include "sound/StreamPolicies.h"

namespace {

// Gives an empty string, never null, when the node, the attribute or its value is missing, so
// callers can pass the result straight to the string functions.
const char* Text(const XmlNode* node, const char* attribute) {
    const XmlNode* a = node ? node->GetAttribute(attribute) : nullptr;
    const char* text = a ? a->AttributeValue() : nullptr;
    return text ? text : "";
}

Sound::Pan Scaled(const Sound::Pan& pan, float level) {
    return {pan.left * level, pan.right * level, pan.cornerA * level, pan.cornerB * level};
}

}  // namespace

namespace {
// Attack and release are 0 here because WallaSample answers both from its module instead of from
// the envelope.
constexpr SampleEnvelope kWallaBuiltIn =
    SampleEnvelope::Plain(WallaSample::kDefaultPitch, 0, 0, WallaSample::kDefaultVolume);
}  // namespace

WallaSample::WallaSample(const WallaModule* module) : m_Module(module) { m_Envelope = kWallaBuiltIn; }

// The defaults' envelope is copied before the element is read over it, so replacing the module's
// default record later does not disturb samples already built.
WallaSample::WallaSample(const XmlNode* element, const WallaSample* defaults, const WallaModule* module)
    : SoundSample(element), m_Module(module) {
    m_Envelope = defaults ? defaults->m_Envelope : kWallaBuiltIn;
    m_Envelope.Read(element);
}

// Asks the module at each call, so a new XFader value read by Configure also applies to samples
// that already exist. The module must outlive its samples.
int WallaSample::GetAttack() const { return m_Module->GetAttack(); }

int WallaSample::GetRelease() const { return m_Module->GetRelease(); }

WallaModule::WallaModule(const char* document)
    : SoundModule(kPolicyName), m_Default(std::make_unique<WallaSample>(this)) {
    SetDocument(document);
}

WallaModule::~WallaModule() { Disconnect(); }

// A path too long for the buffer is cut short but still terminated.
void WallaModule::SetDocument(const char* document) {
    std::snprintf(m_Document, sizeof m_Document, "%s", document);
}

void WallaModule::Init() {
    for (Row& row : m_Rows) {
        row.forced = kStartForced;
        row.current = kStartCurrent;
    }
    EventManager& events = EventManager::ms_instance;
    events.Connect(this, &WallaModule::OnSoundEvent);
    events.Connect(this, &WallaModule::OnLostChannel);
    events.Connect(this, &WallaModule::OnShot);
    m_Connected = true;
    Configure();
}

// The flag makes a second call harmless, and lets the destructor call this even if Init never ran.
void WallaModule::Disconnect() {
    if (!m_Connected) return;
    EventManager& events = EventManager::ms_instance;
    events.Disconnect(this, &WallaModule::OnSoundEvent);
    events.Disconnect(this, &WallaModule::OnLostChannel);
    events.Disconnect(this, &WallaModule::OnShot);
    m_Connected = false;
}

void WallaModule::Configure() {
    XmlFile document(m_Document);
    ConfigureFrom(document.RootNode());
}

// Reads only the layout: pans, crossfade times, the default record and the category list. The
// samples themselves are built by ReadSamples when a match loads.
void WallaModule::ConfigureFrom(const XmlNode* root) {
    // The side pans are scaled from their originals, so reading the document
    // again does not scale them twice.
    const XmlNode* faders = root->SelectSingleNode("Faders");
    Sound::FaderSet& set = Sound::FaderSet::Instance();
    m_HomeFader = set.Find(Text(faders, "Home"));
    m_AwayFader = set.Find(Text(faders, "Away"));
    // A negative fader index leaves the pan at full level.
    m_Rows[0].pan = Scaled(Sound::Interface::HomePan(), m_HomeFader >= 0 ? set.GetLevel(m_HomeFader) : 1.0f);
    m_Rows[1].pan = Scaled(Sound::Interface::AwayPan(), m_AwayFader >= 0 ? set.GetLevel(m_AwayFader) : 1.0f);
    const XmlNode* xfader = root->SelectSingleNode("XFader");
    m_Attack = static_cast<int16_t>(xfader ? SoundSample::ReadIntAttribute(xfader, "Attack", 32) : 32);
    m_Release = static_cast<int16_t>(xfader ? SoundSample::ReadIntAttribute(xfader, "Release", 5) : 5);
    // Starts again from the built-in record, so a document without a DEFAULT sample does not keep
    // the one from an earlier read. The first DEFAULT found wins.
    m_Default = std::make_unique<WallaSample>(this);
    XmlNodeList samples;
    root->SelectNodes("Sample", samples);
    for (int i = 0; i < samples.Count(); ++i)
        if (strcasecmp(Text(samples.Item(i), "Name"), "DEFAULT") == 0) {
            m_Default = std::make_unique<WallaSample>(samples.Item(i), nullptr, this);
            break;
        }
    m_Categories.clear();
    const XmlNode* cats = root->SelectSingleNode("WallaCats");
    XmlNodeList list;
    const int count = cats ? cats->SelectNodes("WallaCat", list) : 0;
    int first = 0;
    for (int i = 0; i < count; ++i) {
        const XmlNode* cat = list.Item(i);
        Category c;
        const char* name = Text(cat, "Name");
        // A name of exactly kNameBytes characters is refused too, which keeps one byte for the
        // terminator.
        if (std::strlen(name) >= kNameBytes) {
            char message[200];
            std::snprintf(message, sizeof message, "%s: the walla category name \"%.40s...\" is longer than %d characters",
                          m_Document, name, kNameBytes - 1);
            FatalErrorScreen(message);
        }
        std::memcpy(c.name, name, std::strlen(name));
        c.id = static_cast<int16_t>(SoundSample::ReadIntAttribute(cat, "ID", 0));
        const XmlNode* holder = cat->SelectSingleNode("Samples");
        XmlNodeList inCat;
        c.count = static_cast<int16_t>(holder ? holder->SelectNodes("Sample", inCat) : 0);
        // Each category's samples follow those of the one before: counts of 3 and 2 give first
        // indices 0 and 3.
        c.first = static_cast<int16_t>(first);
        first += c.count;
        m_Categories.push_back(c);
    }
}

// Packs three moods into an index from 0 to 59: happiness gives 0 to 5, excitement adds 0 to 4
// times 6, and any anger that does not truncate to zero adds 30. For example, 37, 25 and 0 give 3
// + 6 x 2 = 15, and the same with anger 1 gives 45. Negative happiness or excitement counts as 0.
int WallaModule::MoodCategory(float a, float b, float c) {
    const int happy = std::max(static_cast<int>(a), 0), excited = std::max(static_cast<int>(b), 0);
    return std::min(happy / 10, 5) + 6 * std::min(excited / 10, 4) + (static_cast<int>(c) != 0 ? 30 : 0);
}

// Uses indices 70 to 74, above the range of MoodCategory. `lead` already includes the new goal.
// With the other side calm, a lead of up to 1 gives 70, 2 or 3 gives 71 and more gives 72;
// otherwise up to 1 gives 73 and more gives 74. An equaliser, lead 0, therefore sounds like a lead
// of one.
int WallaModule::GoalCategory(int lead, bool otherCalm) {
    if (otherCalm) return lead > 3 ? 72 : lead >= 2 ? 71 : 70;
    return lead > 1 ? 74 : 73;
}

// The first test that holds wins, so the stadium's kind or id can override the municipal flag, and
// the farm reward counts only in game type 1 when nothing above it matched. The result selects
// which block of POS values ReadMoods takes.
int WallaModule::MoodOffset(int stadiumKind, int stadiumId, bool municipal, bool farm, int gameType) {
    if (stadiumKind == 0 || stadiumKind == 1 || stadiumId == 19) return 500;
    if (municipal) return 300;
    if (stadiumKind == 2) return 100;
    if (farm && gameType == 1) return 200;
    return 0;
}

// The array is made at each match's banks and given back whole at its end:
// nothing of it outlives the match's heap.
void WallaModule::FreeSamples() { std::vector<std::unique_ptr<WallaSample>>().swap(m_Samples); }

// Walks the categories in the same document order as ConfigureFrom and stops at the number it
// stored. First index and count are written again from the samples built here, so they match
// m_Samples, which StartWalla indexes with them.
void WallaModule::ReadSamples(const XmlNode* root) {
    FreeSamples();
    const XmlNode* cats = root->SelectSingleNode("WallaCats");
    XmlNodeList list;
    const int count = cats ? cats->SelectNodes("WallaCat", list) : 0;
    for (int i = 0; i < count && i < GetCategoryCount(); ++i) {
        const XmlNode* holder = list.Item(i)->SelectSingleNode("Samples");
        XmlNodeList samples;
        const int n = holder ? holder->SelectNodes("Sample", samples) : 0;
        m_Categories[static_cast<size_t>(i)].first = static_cast<int16_t>(m_Samples.size());
        m_Categories[static_cast<size_t>(i)].count = static_cast<int16_t>(n);
        for (int k = 0; k < n; ++k)
            m_Samples.push_back(std::make_unique<WallaSample>(samples.Item(k), m_Default.get(), this));
    }
}

// Returns an index into m_Categories, not an id. With duplicate ids the first one is found.
int WallaModule::FindCategory(int id) const {
    for (size_t i = 0; i < m_Categories.size(); ++i)
        if (m_Categories[i].id == id) return static_cast<int>(i);
    return -1;
}

// Clears the table, then keeps only moods whose POS falls in the block starting at `offset`. With
// offset 300, POS 315 fills entry 15, while POS 15 gives a negative index and is skipped. If two
// moods share a POS, the later one stays.
void WallaModule::ReadMoods(const XmlNode* root, int offset) {
    for (MoodEntry& m : m_Moods) m = MoodEntry();
    m_MoodOffset = offset;
    const XmlNode* moods = root->SelectSingleNode("Moods");
    XmlNodeList list;
    const int count = moods ? moods->SelectNodes("Mood", list) : 0;
    for (int i = 0; i < count; ++i) {
        const XmlNode* mood = list.Item(i);
        const XmlNode* pos = mood->GetAttribute("POS");
        const int index = (pos ? pos->AttributeIntValue() : -1) - offset;
        if (pos == nullptr || index < 0 || index >= kMoods) continue;
        // The id is resolved to a category index here, so the categories must already be read. An
        // id not found stores -1, which StartWalla takes as nothing to play.
        m_Moods[index].category = static_cast<int16_t>(FindCategory(SoundSample::ReadIntAttribute(mood, "CatOne", -1)));
        // The attribute is a percentage: 75 becomes 0.75, and a missing one means full volume.
        const XmlNode* volume = mood->GetAttribute("VolOne");
        m_Moods[index].volume = volume ? static_cast<float>(volume->AttributeIntValue()) / 100.0f : 1.0f;
    }
}

// An override of -1 means the sample's own pitch. Both rows are reset first so that nothing
// carries over from the previous match, and only the first category with the exact name is looked
// at.
void WallaModule::ReadTeamLinks(const XmlNode* teamsRoot, int homeTeam, int awayTeam) {
    m_Rows[0].pitchOverride = m_Rows[1].pitchOverride = -1;
    const XmlNode* cats = teamsRoot ? teamsRoot->SelectSingleNode("TeamCats") : nullptr;
    XmlNodeList list;
    const int count = cats ? cats->SelectNodes("TeamCat", list) : 0;
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(Text(list.Item(i), "Name"), "Asian") != 0) continue;
        const XmlNode* links = list.Item(i)->SelectSingleNode("LinkTeams");
        XmlNodeList teams;
        const int n = links ? links->SelectNodes("Team", teams) : 0;
        bool home = false, away = false;
        for (int k = 0; k < n && !(home && away); ++k) {
            // The fallback of -2 differs from the -1 used elsewhere for no value, so an entry
            // without an ID does not match a team id of -1.
            const int id = SoundSample::ReadIntAttribute(teams.Item(k), "ID", -2);
            if (id == homeTeam) home = true;
            if (id == awayTeam) away = true;
        }
        if (home) m_Rows[0].pitchOverride = kAsianPitch;
        if (away) m_Rows[1].pitchOverride = kAsianPitch;
        return;
    }
}

// Samples and moods come from the same document, opened again here. The mood block depends on the
// picked stadium, the game type and the farm reward, so those must be settled before event 3
// arrives.
void WallaModule::LoadMatchBanks() {
    XmlFile document(m_Document);
    ReadSamples(document.RootNode());
    const PickedStadium& stadium = Stadiums::m_PickedStadium;
    ReadMoods(document.RootNode(),
              MoodOffset(stadium.region, stadium.id, stadium.municipal != 0,
                         gRewardHandler.IsEnabled(RewardNames::FarmSounds), gMatchData.matchType));
    char teamsName[64];
    std::snprintf(teamsName, sizeof teamsName, kTeamsPattern, "/sound/");
    XmlFile teams(teamsName);
    ReadTeamLinks(teams.RootNode(), gMatchData.Team(0).teamId, gMatchData.Team(1).teamId);
}

void WallaModule::ForEachStream(void (StreamChannel::*operation)()) {
    for (Row& row : m_Rows)
        for (Slot& slot : row.slots)
            if (slot.channel) (slot.channel->*operation)();
}

// Gives the channels back at once and empties the slots, unlike Stop in Update, which leaves the
// slot filled until the channel is reported lost.
void WallaModule::ReleaseAll() {
    for (Row& row : m_Rows)
        for (Slot& slot : row.slots) {
            if (slot.channel) slot.channel->Release();
            slot = Slot();
        }
}

// Only marks the rows; the next Update that runs does the actual start. The slots are not touched,
// so a caller that wants silence first has to call ReleaseAll.
void WallaModule::StartRows() {
    for (Row& row : m_Rows) {
        row.hold = 0;
        row.state = kStartNew;
        row.forced = kStartForced;
        row.current = kStartCurrent;
    }
}

// Nothing is handled once the sound interface has failed. Loading, releasing and ending a match
// still work in the silent output mode, so banks are loaded and freed in step whatever the mode.
void WallaModule::OnSoundEvent(const Sound::Event& event) {
    if (Sound::Interface::HasFailed()) return;
    const bool silent = Sound::Interface::GetOutputMode() == 0;
    switch (event.code) {
        case 1:
            if (!silent) ForEachStream(&StreamChannel::Pause);
            return;
        case 2:
            if (!silent) ForEachStream(&StreamChannel::Resume);
            return;
        case 3:
            LoadMatchBanks();
            return;
        case 5:
            if (CrowdAi::m_instance) CrowdAi::m_instance->Start();
            if (!silent && Sound::Interface::IsMatchSoundActive() && HasSamples()) StartRows();
            return;
        case 6:
            if (CrowdAi::m_instance) CrowdAi::m_instance->ResetAi();
            if (!silent) {
                ReleaseAll();
                StartRows();
            }
            return;
        case 7:
            // The channels go back before FreeSamples because StartWalla handed them raw pointers
            // into m_Samples.
            ReleaseAll();
            if (CrowdAi::m_instance) CrowdAi::m_instance->End();
            FreeSamples();
            for (Row& row : m_Rows) row.state = kIdle;
            SoundDriver::Instance().SendCommands(0);
            return;
        case 10:
            ForEachStream(&StreamChannel::Silence);
            ForEachStream(&StreamChannel::ResendLevels);
            return;
        case 11:
            ReleaseAll();
            return;
        case 12:
            if (!silent && Sound::Interface::IsMatchSoundActive() && HasSamples()) StartRows();
            return;
        case 13:
            Update();
            return;
        default:
            return;
    }
}

// Moves each active row through start, switching and steady. It returns early while paused, so the
// hold after a goal does not run down during a pause.
void WallaModule::Update() {
    if (!Sound::Interface::IsMatchSoundActive() || Sound::Interface::IsPaused() ||
        Sound::Interface::GetOutputMode() == 0 || !HasSamples())
        return;
    const CrowdAi* mood = CrowdAi::m_instance;
    for (int r = 0; r < kRows; ++r) {
        Row& row = m_Rows[r];
        if (row.state < 0) continue;
        int target = row.current;
        // While the hold lasts, the forced goal mood replaces the crowd's own. It counts down in
        // the switching state too.
        if (row.hold > 0) {
            --row.hold;
            target = row.forced;
        } else if (mood) {
            target = MoodCategory(mood->GetHappiness(r), mood->GetExcitement(r), mood->GetAnger(r));
        }
        if (row.state == kStartNew || row.state == kSteady) {
            const unsigned draw = MathUtil::IntFastRand(500);
            // An unchanged mood keeps its stream, except that a draw of 1 out of 500 restarts it
            // so that one sample does not run on forever. A row without a playing channel always
            // goes on to try again.
            if (target == row.current && row.slots[kPlaying].channel != nullptr && draw != 1) continue;
            if (Slot& layer = row.slots[kLayer]; layer.channel) layer.channel->Stop();
            // The old stream moves to the replaced slot before it is stopped, which frees the
            // playing slot for StartWalla while the old sound is still ending.
            row.slots[kReplaced] = row.slots[kPlaying];
            row.slots[kPlaying] = Slot();
            if (row.slots[kReplaced].channel) row.slots[kReplaced].channel->Stop();
            row.forced = static_cast<int16_t>(target);
            StartWalla(r);
            row.state = kSwitching;
        } else if (row.state == kSwitching) {
            // These slots are emptied by OnLostChannel once the channels are gone. Until then the
            // row starts nothing new, so quick mood changes do not pile up streams.
            if (row.slots[kReplaced].channel || row.slots[kLayer].channel) continue;
            row.current = row.forced;
            row.state = kSteady;
        }
    }
}

// Looks at both rows and at slots still ending, so the two sides do not play the same recording
// together.
bool WallaModule::SamplePlays(int categoryId, int sample) const {
    for (const Row& row : m_Rows)
        for (const Slot& slot : row.slots)
            if (slot.channel && slot.category == categoryId && slot.sample == sample) return true;
    return false;
}

// Each early return leaves the playing slot empty, so the row stays silent and Update tries again
// once it is back in the steady state.
void WallaModule::StartWalla(int r) {
    Row& row = m_Rows[r];
    if (row.forced < 0 || row.forced >= kMoods) return;
    const int index = m_Moods[row.forced].category;
    if (index < 0) return;
    const Category& cat = m_Categories[static_cast<size_t>(index)];
    if (cat.count <= 0) return;
    StreamPolicies* policies = StreamPolicies::Instance();
    StreamChannel* channel = nullptr;
    const int number = policies ? policies->RequestChannel(kPolicyName, &channel, 0) : -1;
    if (number < 0 || channel == nullptr) return;
    int pick = 0;
    if (cat.count > 1) {
        pick = static_cast<int>(MathUtil::IntFastRand(static_cast<unsigned>(cat.count)));
        // The redraws are limited, to 12 for three samples for example, because all of them may be
        // in use. After that a repeat is accepted.
        for (int tries = 0; tries < 4 * cat.count && SamplePlays(cat.id, pick); ++tries)
            pick = static_cast<int>(MathUtil::IntFastRand(static_cast<unsigned>(cat.count)));
    }
    WallaSample* sample = m_Samples[static_cast<size_t>(cat.first + pick)].get();
    const int voice = channel->Play(sample, row.pan, 0, row.pitchOverride, false);
    if (voice < 0) {
        // A sample without a slot keeps the row silent until the next try.
        channel->Release();
        return;
    }
    // The category id and sample number are kept beside the channel for SamplePlays to compare.
    row.slots[kPlaying] = Slot{channel, cat.id, static_cast<int16_t>(pick)};
    platform::Tracef(platform::kTraceCrowd,
                     "crowd: walla row %d mood %d category %d (%s) sample %d on channel %d at pitch %d at sound frame "
                     "%llu\n",
                     r, row.forced, cat.id, cat.name, pick, number,
                     row.pitchOverride != -1 ? row.pitchOverride : sample->GetBasePitch(),
                     static_cast<unsigned long long>(platform::HostSoundFrames()));
}

// Clears the slot so that the row no longer uses a channel it does not hold. Losing the playing
// stream asks for a new start, while losing a replaced one lets Update finish its switch.
void WallaModule::OnLostChannel(const Sound::LostStreamChannel& lost) {
    if (std::strcmp(lost.holder, kPolicyName) != 0) return;
    StreamPolicies* policies = StreamPolicies::Instance();
    if (policies == nullptr || lost.channel < 0 || lost.channel >= StreamPolicies::kChannels) return;
    const StreamChannel* channel = &policies->Channel(lost.channel);
    for (Row& row : m_Rows)
        for (int s = 0; s < kSlots; ++s) {
            if (row.slots[s].channel != channel) continue;
            row.slots[s] = Slot();
            if (s == kPlaying && row.state >= 0) row.state = kStartNew;
        }
}

void WallaModule::OnShot(const ShotEvent& event) {
    // Every goal: an own goal is the other side's. The shot comes before the
    // match administration counts the goal, so the lead counts it here.
    const bool goal = event.outcome == 2 || event.outcome == 8 || event.outcome == 9;
    // Outcome 1 is credited to the opposite side below, so `side` has to be 0 or 1 for that to
    // give a valid row.
    if ((!goal && event.outcome != 1) || (event.side != 0 && event.side != 1)) return;
    const int side = event.outcome == 1 ? 1 - event.side : event.side;
    Row& row = m_Rows[side];
    if (row.state < 0) return;
    // Released rather than stopped, so the goal sound does not wait for the old stream to end.
    if (Slot& playing = row.slots[kPlaying]; playing.channel) {
        playing.channel->Release();
        playing = Slot();
    }
    row.state = kStartNew;
    const int goals = side == 0 ? gMatchAdmin.m_homeGoals : gMatchAdmin.m_awayGoals;
    const int others = side == 0 ? gMatchAdmin.m_awayGoals : gMatchAdmin.m_homeGoals;
    const CrowdAi* mood = CrowdAi::m_instance;
    // Anger is truncated, so 0.6 still counts as calm, and so does a match without a crowd object.
    const bool otherCalm = mood == nullptr || static_cast<int>(mood->GetAnger(1 - side)) == 0;
    // At 1-1 a home goal gives 1 + 1 - 1 = 1, so the mood is 70 with a calm away crowd and 73
    // otherwise. Update uses this value for as long as `hold` is above zero.
    row.forced = static_cast<int16_t>(GoalCategory(goals + 1 - others, otherCalm));
    row.hold = static_cast<int16_t>(kGoalHoldSeconds * View::FramesPerSecond());
    platform::Tracef(platform::kTraceCues, "cues: walla row %d goal at sound frame %llu\n", side, static_cast<unsigned long long>(platform::HostSoundFrames()));
    platform::Tracef(platform::kTraceCrowd, "crowd: walla row %d goal at sound frame %llu: mood %d for %d frames\n",
                     side, static_cast<unsigned long long>(platform::HostSoundFrames()), row.forced, row.hold);
}
