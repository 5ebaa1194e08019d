/*
 * Builds up to five music tracks from two documents and steps the current one frame by frame. Read
 * joins the two: a track's loops and playlists come from the music document, the samples they name
 * from the effects document. Requests to start or stop are only noted in m_State; sound event 13
 * then carries them out on the track that the static ms_track selects. Starting also needs the
 * static ms_allowed, which MiniPakManager turns on once the front end's banks are in. Init finds
 * the fader, reads the tracks and connects the handlers, so no event reaches the module before it.
 */
#include "sound/modules/MenuMusicModule.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/CrashScreen.h"
#include "core/EventManager.h"
#include "core/MathUtil.h"
#include "core/Xml.h"
#include "platform/SoundHost.h"
#include "platform/Trace.h"
#include "render/View.h"
#include "sound/SoundDriver.h"
#include "sound/SoundEvent.h"
#include "sound/modules/GameSfxModule.h"

namespace {

// The category of each track's samples in the effects document.
const char* const kCategories[MenuMusicModule::kTracks] = {"MenuMusic03", "MenuMusic05", "MenuMusic06",
                                                          "MenuMusic07", "MenuMusic08"};
// Our five tracks, as the music document names them.
const char* const kTrackNames[MenuMusicModule::kTracks] = {"Kickabout", "Terrace Lights", "Sunday League",
                                                          "Floodlit", "Extra Time"};

// The first sample with a matching Id wins and those without an Id are passed over; null when none
// matches.
const XmlNode* SampleById(const XmlNode* category, int id) {
    XmlNodeList samples;
    const int count = category->SelectNodes("Sample", samples);
    for (int i = 0; i < count; ++i) {
        const XmlNode* a = samples.Item(i)->GetAttribute("Id");
        if (a && a->AttributeIntValue() == id) return samples.Item(i);
    }
    return nullptr;
}

// The fallback stands in only for an absent attribute; one that is present is used whatever its
// value.
int Attribute(const XmlNode* node, const char* name, int fallback) {
    const XmlNode* a = node->GetAttribute(name);
    return a ? a->AttributeIntValue() : fallback;
}

}  // namespace

// Beats times 60 over the tempo gives seconds, times fps gives frames, and the fraction is cut: 4
// beats at 110 bpm and 50 fps are 12000 / 110 = 109 frames. A tempo of zero or less gives 0, which
// also avoids the division.
uint32_t MenuMusicTrack::LoopFrames(int fps, int beats, int bpm) {
    return bpm > 0 ? static_cast<uint32_t>(static_cast<float>(fps) * static_cast<float>(beats) * 60.0f /
                                           static_cast<float>(bpm))
                   : 0;
}

// Expects a newly made track: loops the document leaves out keep their defaults, and with a
// sampleId of -1 they get no sample. The samples come last because ReadSamples looks them up by
// the ids filled in here.
void MenuMusicTrack::Read(const XmlNode* track, const XmlNode* category, const ResidentSample* defaults, int fader,
                          const char* file) {
    const XmlNode* index = track->SelectSingleNode("Index");
    XmlNodeList loops;
    const int count = index ? index->SelectNodes("Loop", loops) : 0;
    // Turns the document's 1-based Index into an array position, so 64 becomes 63. A missing Index
    // reads as 0 and is refused like any other value out of range.
    auto indexOf = [&](const XmlNode* loop) {
        const int i = Attribute(loop, "Index", 0);
        if (i < 1 || i > kLoops) {
            char message[200];
            std::snprintf(message, sizeof message, "%s: a Loop Index of %d is outside 1..%d", file, i, kLoops);
            FatalErrorScreen(message);
        }
        return i - 1;
    };
    for (int k = 0; k < count; ++k) {
        const XmlNode* loop = loops.Item(k);
        Loop& entry = m_Loops[indexOf(loop)];
        entry.bpm = Attribute(loop, "BPM", 0);
        entry.beats = Attribute(loop, "NUMBEATS", 4);
        entry.sampleId = Attribute(loop, "Id", -1);
    }
    // This is the number of Loop elements, not the highest Index. PlayNext replaces entries at or
    // above it with loop 0, so the indexes have to run from 1 without gaps for each loop to be
    // reachable.
    m_LoopCount = count;
    const char* const sections[2] = {"PlaylistLow", "PlaylistHigh"};
    for (int s = 0; s < 2; ++s) {
        const XmlNode* list = track->SelectSingleNode(sections[s]);
        XmlNodeList entries;
        const int n = list ? list->SelectNodes("Loop", entries) : 0;
        // Entries past the 64th are dropped. An empty or absent list leaves length 0 and a zeroed
        // first entry, so PlayNext plays loop 0 once for that section and moves on.
        for (int k = 0; k < n && k < kLoops; ++k) m_Sections[s][k] = static_cast<uint8_t>(indexOf(entries.Item(k)));
        m_SectionLength[s] = static_cast<uint8_t>(n < kLoops ? n : kLoops);
    }
    m_Pan = {1, 1, 1, 1};
    m_Fader = static_cast<uint8_t>(fader);
    ReadSamples(category, defaults);
}

// Keeps m_Samples parallel to m_Loops, with null where a loop has no id or the category lacks its
// sample. The playing position is untouched, so the samples can be replaced without reading the
// playlists again.
void MenuMusicTrack::ReadSamples(const XmlNode* category, const ResidentSample* defaults) {
    Clear();
    m_Samples.assign(kLoops, nullptr);
    for (int i = 0; i < kLoops; ++i) {
        if (m_Loops[i].sampleId < 0) continue;
        const XmlNode* sample = SampleById(category, m_Loops[i].sampleId);
        if (sample) m_Samples[static_cast<size_t>(i)] = new ResidentSample(sample, defaults);
    }
}

// Returns the sample of m_Current, which PlayNext sets before it hands this set to the
// ResidentManager. Null when the loop has no sample or none have been read.
ResidentSample* MenuMusicTrack::Pick() {
    return m_Current >= 0 && m_Current < static_cast<int>(m_Samples.size()) ? m_Samples[static_cast<size_t>(m_Current)]
                                                                            : nullptr;
}

// Section 1 is PlaylistHigh, so playback opens with the high section.
void MenuMusicTrack::Start() {
    m_Position = 0;
    m_Section = 1;
    m_Current = 0;
    m_EndFrame = 0;
    PlayNext();
}

// Plays the entry at the current position and moves the position on at once, so m_Position already
// names the following loop. With a section of three, the third call raises it from 2 to 3, which
// resets it to 0 and switches sections.
void MenuMusicTrack::PlayNext() {
    const int entry = m_Sections[m_Section][m_Position];
    m_Current = entry < m_LoopCount ? entry : 0;
    if (++m_Position >= m_SectionLength[m_Section]) {
        m_Position = 0;
        m_Section = static_cast<uint8_t>(1 - m_Section);
    }
    const int played = ResidentManager::Instance() ? ResidentManager::Instance()->Play(*this, kVoice, m_Pan, m_Fader) : -1;
    const Loop& loop = m_Loops[m_Current];
    platform::Tracef(platform::kTraceSound, "sound: music loop %d on voice %d at sound frame %llu for %u frames%s\n",
                     m_Current + 1, kVoice, static_cast<unsigned long long>(platform::HostSoundFrames()),
                     LoopFrames(View::FramesPerSecond(), loop.beats, loop.bpm), played < 0 ? ", not played" : "");
    // The end is set even when nothing was played, so a missing sample leaves a silence of the
    // loop's length and the playlist goes on. It counts from the present frame, so a late update
    // delays the loops after it too.
    m_EndFrame = View::InternalFrameNum() + LoopFrames(View::FramesPerSecond(), loop.beats, loop.bpm);
}

void MenuMusicTrack::Update() {
    // At or past the end, not just equal to it, so a skipped frame number can't leave the playlist
    // stuck.
    if (View::InternalFrameNum() >= m_EndFrame) PlayNext();
}

// Works on the shared voice 21, whichever track started it. With atOnce both levels go to zero
// before the voice is stopped.
void MenuMusicTrack::Stop(bool atOnce) {
    SoundDriver& driver = SoundDriver::Instance();
    if (atOnce) driver.SetVoiceLevels(kVoice, 0, 0);
    driver.StopVoice(kVoice);
    m_Position = 0;
    m_Section = 1;
    m_Current = 0;
    m_EndFrame = 0;
}

// The flag is static, so making a module withdraws the permission for all; AllowMusic(true) has to
// come afterwards. The document name is cut to 63 characters.
MenuMusicModule::MenuMusicModule(const char* document) {
    std::snprintf(m_Document, sizeof m_Document, "%s", document);
    ms_allowed = false;
}

MenuMusicModule::~MenuMusicModule() {
    for (MenuMusicTrack*& t : m_Tracks) {
        delete t;
        t = nullptr;
    }
    delete m_Default;
}

const char* MenuMusicModule::TrackName(int i) { return i >= 0 && i < kTracks ? kTrackNames[i] : ""; }

void MenuMusicModule::Init() {
    // A module made earlier in the process starts again as one just made:
    // the list's start initialised the driver again and cleared the slot
    // map, so its earlier tracks' samples are no longer the driver's (freeing
    // them would free slots the new samples hold), and no music is asked for.
    for (MenuMusicTrack*& track : m_Tracks) {
        if (track != nullptr) track->Forget();
        delete track;
        track = nullptr;
    }
    m_State = kIdle;
    // Has to come before Configure, which passes m_Fader on to each track it reads.
    m_Fader = static_cast<uint8_t>(Sound::FaderSet::Instance().Find("MENUMUSIC"));
    Configure();
    EventManager::ms_instance.Connect(this, &MenuMusicModule::OnSoundEvent);
    EventManager::ms_instance.Connect(this, &MenuMusicModule::OnMenuEvent);
}

void MenuMusicModule::Configure() { Read(false); }

// With `again` false, builds the default sample and the tracks anew. With it true, keeps both,
// along with the loops and playlists, and only reads the tracks' samples again.
void MenuMusicModule::Read(bool again) {
    XmlFile effects(GameSfxModule::kDocument);
    XmlFile music(m_Document);
    const XmlNode* categories = effects.RootNode()->SelectSingleNode("Categories");
    if (!again) {
        delete m_Default;
        m_Default = nullptr;
        XmlNodeList samples;
        const int count = effects.RootNode()->SelectNodes("Sample", samples);
        // The first sample named DEFAULT, in either case, is taken; without one m_Default stays
        // null.
        for (int i = 0; i < count && m_Default == nullptr; ++i) {
            const XmlNode* name = samples.Item(i)->GetAttribute("Name");
            if (name && name->AttributeValue() && strcasecmp(name->AttributeValue(), "DEFAULT") == 0)
                m_Default = new ResidentSample(samples.Item(i), nullptr);
        }
    }
    for (int i = 0; i < kTracks; ++i) {
        const XmlNode* category =
            categories ? categories->SelectNodeByAttribute("Category", "Name", kCategories[i]) : nullptr;
        // A track without its category or its Track element is skipped, so m_Tracks can hold nulls
        // and users must check.
        if (category == nullptr) continue;
        if (again) {
            if (m_Tracks[i]) m_Tracks[i]->ReadSamples(category, m_Default);
            continue;
        }
        const XmlNode* track = music.RootNode()->SelectNodeByAttribute("Track", "Name", kTrackNames[i]);
        if (track == nullptr) continue;
        delete m_Tracks[i];
        m_Tracks[i] = new MenuMusicTrack;
        m_Tracks[i]->Read(track, category, m_Default, m_Fader, m_Document);
    }
}

// Only notes the request. A second cue 7 during play therefore restarts the playlist from its
// beginning at the next event 13.
void MenuMusicModule::OnMenuEvent(const Sound::MenuEvent& event) {
    if (event.cue == 7) m_State = kStartRequested;
    else if (event.cue == 8) m_State = kStopRequested;
}

void MenuMusicModule::OnSoundEvent(const Sound::Event& event) {
    if (Sound::Interface::HasFailed()) return;
    switch (event.code) {
        case 7:
            SetTrackIndex(static_cast<int>(MathUtil::IntFastRand(kTracks)));
            return;
        case 10:
            if (Sound::Interface::GetOutputMode() != 0) {
                // Both sides get the fader's level scaled to 12288: a level of 0.5 gives 6144.
                const int level =
                    static_cast<int>(Sound::FaderSet::Instance().GetLevel(m_Fader) * static_cast<float>(12288));
                SoundDriver::Instance().SetVoiceLevels(MenuMusicTrack::kVoice, level, level);
            }
            return;
        case 11:
            m_State = kStopNow;
            return;
        case 12:
            // The samples are replaced before the start is asked for, so the music begins with
            // those of the banks now loaded.
            Read(true);
            m_State = kStartRequested;
            return;
        case 13:
            break;
        default:
            return;
    }
    MenuMusicTrack* track = m_Tracks[ms_track % kTracks];
    switch (m_State) {
        case kStartRequested:
            // The request is kept, not dropped, so the music starts at the first event 13 after
            // permission is given.
            if (!ms_allowed) return;
            m_State = kPlaying;
            if (track) track->Start();
            return;
        case kPlaying:
            if (track) track->Update();
            return;
        case kStopRequested:
            if (track) track->Stop(false);
            m_State = kIdle;
            return;
        case kStopNow:
            if (track) track->Stop(true);
            m_State = kIdle;
            return;
        default:
            return;
    }
}
