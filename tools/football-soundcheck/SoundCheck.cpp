/*
 * Turns a run's printed log into lists of cues, turns its WAV into one loudness value per frame,
 * and judges the one against the other. ParseCues and ReadFrameLoudness fill the two inputs
 * independently, and Check then hands both to the single checks, which change neither. What ties
 * them together is the frame number: a cue's sound frame is used directly as an index into the
 * loudness vector, so the samplesPerFrame given to the reader has to be the frame length the log
 * counts in. Each check returns a verdict and a detail text that mostly names only the first
 * failure.
 */
#include "tools/football-soundcheck/SoundCheck.h"

#include <sys/stat.h>

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/ByteOrder.h"

namespace soundcheck {
namespace {

constexpr const char* kPrefix = "cues: ";

// The search may match at position 0 only, so a long line without the prefix is not scanned to its
// end.
bool StartsWith(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

// One cue line into `cues`; false when it is a cue of a form not known.
bool ParseCue(const std::string& line, Cues* cues) {
    // Each form is tried in turn and has to match whole: the count proves that every number was
    // read, and %n, which sscanf leaves out of that count, gives the offset where reading stopped.
    // Requiring the line to end there refuses trailing text, even a carriage return. A failed
    // attempt may leave values in the shared variables, but a form that succeeds has overwritten
    // all those it uses.
    const char* s = line.c_str();
    int a = 0, b = 0, n = 0;
    long long frame = 0;
    unsigned tape = 0, live = 0;
    // Room for the 15 characters that %15s may store and the terminator; the two must change
    // together.
    char word[16] = {};
    if (std::sscanf(s, "cues: voice %d slot %d starts at sound frame %lld%n", &a, &b, &frame, &n) == 3 &&
        s[n] == '\0') {
        cues->voices.push_back({a, b, false, frame});
    } else if (std::sscanf(s, "cues: voice %d slot %d starts a stream at sound frame %lld%n", &a, &b, &frame, &n) ==
                   3 &&
               s[n] == '\0') {
        cues->voices.push_back({a, b, true, frame});
    } else if (std::sscanf(s, "cues: whistle kind %d at sound frame %lld%n", &a, &frame, &n) == 2 &&
               (s[n] == '\0' || std::strcmp(s + n, ", swallowed") == 0)) {
        // The only form allowed a tail: after the number comes either the end of the line or
        // exactly ", swallowed", so a character other than the terminator at n means swallowed.
        cues->whistles.push_back({a, s[n] != '\0', frame});
    } else if (std::sscanf(s, "cues: kick kind %d at sound frame %lld%n", &a, &frame, &n) == 2 && s[n] == '\0') {
        // The kind has to be present for the line to be accepted, but only the frame is kept,
        // since the kick check needs nothing else.
        cues->kicks.push_back(frame);
    } else if (std::sscanf(s, "cues: goal %d for side %d at sound frame %lld%n", &a, &b, &frame, &n) == 3 &&
               s[n] == '\0') {
        cues->goals.push_back({a, b, frame});
    } else if (std::sscanf(s, "cues: crowd reaction %d for side %d %15s at sound frame %lld%n", &a, &b, word, &frame,
                           &n) == 4 &&
               s[n] == '\0' && (std::strcmp(word, "asked") == 0 || std::strcmp(word, "starts") == 0)) {
        (word[0] == 'a' ? cues->reactionsAsked : cues->reactionsStarted).push_back({a, b, frame});
    } else if (std::sscanf(s, "cues: walla row %d goal at sound frame %lld%n", &a, &frame, &n) == 2 && s[n] == '\0') {
        cues->wallaGoals.emplace_back(a, frame);
    } else if (std::sscanf(s, "cues: phrase %d of list %d at sound frame %lld%n", &a, &b, &frame, &n) == 3 &&
               s[n] == '\0') {
        cues->phrases.push_back(frame);
    } else if (std::sscanf(s, "cues: mode %d -> %d at sound frame %lld%n", &a, &b, &frame, &n) == 3 && s[n] == '\0') {
        cues->modes.push_back({a, b, frame});
    } else if (std::sscanf(s, "cues: automatic replay starts at sound frame %lld%n", &frame, &n) == 1 &&
               s[n] == '\0') {
        cues->replayStarts.push_back(frame);
    } else if (std::sscanf(s, "cues: automatic replay ends at sound frame %lld, tape at %u of %u%n", &frame, &tape,
                           &live, &n) == 3 &&
               s[n] == '\0') {
        cues->replayEnds.push_back({frame, tape, live});
    } else if (std::sscanf(s, "cues: match sound starts at sound frame %lld%n", &frame, &n) == 1 && s[n] == '\0') {
        // A match's live play starts in play mode.
        cues->modes.push_back({0, 1, frame});
    } else if (std::sscanf(s, "cues: match sound ends at sound frame %lld%n", &frame, &n) == 1 && s[n] == '\0') {
        cues->matchSoundEnd = frame;
        // Closes any live span still open, because LivePlay ends one at a change to a mode other
        // than 1. The log line names no earlier mode, hence -1 as the mode left.
        cues->modes.push_back({-1, 0, frame});
    } else {
        return false;
    }
    return true;
}

// Declared apart from its definition because GCC does not take the attribute on a definition. It
// lets the compiler check the arguments from the second on against the format.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    // Longer results are cut to 511 characters and stay terminated, which is why quoted log lines
    // are limited with %.200s by the caller.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// The first voice start on `voice` from `from` to `to` (frames), or null.
const VoiceStart* StartOn(const Cues& cues, int voice, int64_t from, int64_t to) {
    // Both ends of the range count, and the first match in log order wins, not the nearest. The
    // pointer leads into cues.voices and holds only as long as that vector is unchanged.
    for (const VoiceStart& v : cues.voices)
        if (v.voice == voice && v.frame >= from && v.frame <= to) return &v;
    return nullptr;
}

// frameOf gives the frame of an item; a caller can also use it to rule an item out by returning a
// frame outside the range.
template <typename T, typename Frame>
bool AnyWithin(const std::vector<T>& items, Frame frameOf, int64_t from, int64_t to) {
    for (const T& item : items)
        if (frameOf(item) >= from && frameOf(item) <= to) return true;
    return false;
}

double Loudness(const std::vector<double>& rms, int64_t frame) {
    // A root mean square is never negative, so -1 can stand for a frame the WAV does not have.
    return frame >= 0 && frame < int64_t(rms.size()) ? rms[size_t(frame)] : -1.0;
}

// The live-play frames: those in play mode (1) while the match's sound runs.
std::vector<std::pair<int64_t, int64_t>> LivePlay(const Cues& cues) {
    // Spans are half open: changes to mode 1 at frame 100 and to mode 0 at frame 250 give 100 to
    // 250, with 250 itself left out. A repeated change to mode 1 keeps the earlier start, and a
    // span still open after the last change is not returned.
    std::vector<std::pair<int64_t, int64_t>> spans;
    int64_t start = -1;
    for (const ModeChange& m : cues.modes) {
        if (m.to == 1 && start < 0) start = m.frame;
        else if (m.to != 1 && start >= 0) {
            // Play left in the frame it was entered adds no empty span.
            if (m.frame > start) spans.emplace_back(start, m.frame);
            start = -1;
        }
    }
    return spans;
}

// Passes only if at least one whistle was blown, each blown one has a voice start next to it, and
// each of those is seen to rise in the WAV. Swallowed whistles are counted for the text but need
// no sound.
CheckResult Whistles(const Cues& cues, const std::vector<double>& rms, const Settings& s) {
    int blown = 0, swallowed = 0, heard = 0, rose = 0;
    std::string missed;
    for (const Whistle& w : cues.whistles) {
        if (w.swallowed) {
            ++swallowed;
            continue;
        }
        ++blown;
        const VoiceStart* start = StartOn(cues, kWhistleVoice, w.frame - 1, w.frame + 1);
        if (start == nullptr) {
            if (missed.empty()) missed = Format("; none at sound frame %" PRId64, w.frame);
            continue;
        }
        ++heard;
        // Measured from the voice's own start, which may lie a frame off the cue. With the default
        // factor 1.02 and 1000 before, one of the next two frames must exceed 1020. A start at
        // frame 0 has no frame before it, gets -1 and does not count as rising.
        const double before = Loudness(rms, start->frame - 1);
        const double after = std::max(Loudness(rms, start->frame), Loudness(rms, start->frame + 1));
        if (before >= 0.0 && after > before * s.whistleRise) ++rose;
        else if (missed.empty())
            missed = Format("; no rise at sound frame %" PRId64 " (%.0f then %.0f)", start->frame, before, after);
    }
    const bool ok = blown > 0 && heard == blown && rose == blown;
    return {"whistles", ok,
            Format("%d blown (%d swallowed), %d started within one frame, %d rising in the WAV%s", blown, swallowed,
                   heard, rose, blown == 0 ? "; no whistle in the log" : missed.c_str())};
}

// Needs only the log, not the WAV. A run without kicks fails, as it shows nothing about them.
CheckResult Kicks(const Cues& cues) {
    int heard = 0;
    std::string missed;
    for (const int64_t frame : cues.kicks) {
        if (StartOn(cues, kKickVoice, frame - 1, frame + 1)) ++heard;
        else if (missed.empty()) missed = Format("; none at sound frame %" PRId64, frame);
    }
    const int kicks = int(cues.kicks.size());
    return {"kicks", kicks > 0 && heard == kicks,
            Format("%d kicks, %d sounded within one frame%s", kicks, heard,
                   kicks == 0 ? "; no kick in the log" : missed.c_str())};
}

CheckResult Walla(const Cues& cues, const std::vector<double>& rms, const Settings& s) {
    int64_t frames = 0, inBand = 0, beyond = 0;
    // Frames past the end of the WAV are counted apart from quiet or loud ones, since a single one
    // fails the check whatever the share. With 1000 live frames and the default share of 0.95, 950
    // in the band are just enough.
    for (const auto& [from, to] : LivePlay(cues))
        for (int64_t f = from; f < to; ++f) {
            ++frames;
            const double r = Loudness(rms, f);
            if (r < 0.0) ++beyond;
            else if (r >= s.wallaLow && r <= s.wallaHigh) ++inBand;
        }
    const double share = frames > 0 ? double(inBand) / double(frames) : 0.0;
    return {"walla", frames > 0 && beyond == 0 && share >= s.wallaShare,
            Format("%.2f %% of %" PRId64 " live-play frames with loudness %.0f to %.0f (at least %.0f %% wanted)%s",
                   100.0 * share, frames, s.wallaLow, s.wallaHigh, 100.0 * s.wallaShare,
                   frames == 0 ? "; no live play in the log"
                   : beyond > 0 ? "; the WAV ends before the live play does"
                                : "")};
}

CheckResult Goals(const Cues& cues, const Settings& s) {
    // Two seconds to either side: at 50 frames a second the window is 100 frames, so a goal at
    // frame 1000 accepts cues from 900 to 1100.
    const int64_t window = 2 * int64_t(s.framesPerSecond);
    int complete = 0;
    std::string missed;
    for (const Goal& g : cues.goals) {
        const int64_t from = g.frame - window, to = g.frame + window;
        // A roar from the other row is mapped to INT64_MIN, which lies before the window, so only
        // the scoring side's row counts. The reaction and the phrase below are accepted for either
        // side.
        const bool walla = AnyWithin(
            cues.wallaGoals,
            [&](const std::pair<int, int64_t>& w) { return w.first == g.side ? w.second : INT64_MIN; }, from, to);
        const bool reaction =
            AnyWithin(cues.reactionsAsked, [](const CrowdReaction& r) { return r.frame; }, from, to);
        const bool phrase = AnyWithin(cues.phrases, [](int64_t f) { return f; }, from, to);
        if (walla && reaction && phrase) {
            ++complete;
        } else if (missed.empty()) {
            missed = Format("; goal %d of side %d at sound frame %" PRId64 " lacks%s%s%s", g.number, g.side, g.frame,
                            walla ? "" : " its row's goal walla", reaction ? "" : " a crowd reaction",
                            phrase ? "" : " a phrase");
        }
    }
    // Without goals this passes, 0 of 0, unlike whistles and kicks, which have to occur.
    return {"goals", complete == int(cues.goals.size()),
            Format("%d goals, %d with the scoring row's goal walla, a crowd reaction and a phrase within 2 s%s",
                   int(cues.goals.size()), complete, missed.c_str())};
}

CheckResult ReactionsInReplays(const Cues& cues) {
    int inside = 0;
    std::string first;
    // Starts and ends are paired by position, so both lists must be in log order. A replay without
    // an end runs to INT64_MAX, and later reactions then count as inside it. A reaction on the
    // very frame of a start or end does not.
    for (size_t i = 0; i < cues.replayStarts.size(); ++i) {
        const int64_t from = cues.replayStarts[i];
        const int64_t to = i < cues.replayEnds.size() ? cues.replayEnds[i].frame : INT64_MAX;
        for (const CrowdReaction& r : cues.reactionsStarted)
            if (r.frame > from && r.frame < to) {
                if (inside++ == 0) first = Format("; reaction %d at sound frame %" PRId64, r.reaction, r.frame);
            }
    }
    return {"replay crowd", inside == 0,
            Format("%d crowd reactions started during %d automatic replays%s", inside, int(cues.replayStarts.size()),
                   first.c_str())};
}

CheckResult ReplayEnds(const Cues& cues) {
    int atLive = 0;
    std::string first;
    for (const ReplayEnd& e : cues.replayEnds) {
        // Equal positions mean the tape had caught up with the live end when the replay finished.
        if (e.tape == e.live) ++atLive;
        else if (first.empty())
            first = Format("; the one ending at sound frame %" PRId64 " stands at %u of %u", e.frame, e.tape, e.live);
    }
    const int started = int(cues.replayStarts.size()), ended = int(cues.replayEnds.size());
    // Appended, not assigned, so that a replay ending short of the live end is still named.
    if (ended < started) first += Format("; %d never ended", started - ended);
    return {"replay ends", ended == started && atLive == ended,
            Format("%d automatic replays, %d ended at the live end%s", started, atLive, first.c_str())};
}

CheckResult WavLength(const Cues& cues, const std::vector<double>& rms) {
    int64_t last = cues.matchSoundEnd;
    for (const VoiceStart& v : cues.voices) last = std::max(last, v.frame);
    const int64_t frames = int64_t(rms.size());
    // Frames count from 0, so a last cue at frame 99 needs at least 100 frames in the WAV.
    bool ok = last < frames;
    std::string detail = Format("%" PRId64 " frames, the last cue at sound frame %" PRId64, frames, last);
    // The run's own total is compared only if the log held it; -1 marks a log without that line.
    if (cues.framesMixed >= 0) {
        ok = ok && cues.framesMixed == frames;
        detail += Format("; the run mixed %" PRId64 " frames", cues.framesMixed);
    }
    return {"wav", ok, detail};
}

}  // namespace

bool ParseCues(const std::string& output, Cues* cues, std::string* error) {
    *cues = Cues();
    std::istringstream in(output);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        long long frames = 0, bytes = 0;
        // Tried before the prefix test because this line does not begin with "cues: ". It is not
        // counted as a cue line, so a log holding nothing else still fails below.
        if (std::sscanf(line.c_str(), "Sound: %lld frames mixed, %lld bytes", &frames, &bytes) == 2) {
            cues->framesMixed = frames;
            cues->bytesMixed = bytes;
            continue;
        }
        if (!StartsWith(line, kPrefix)) continue;
        if (!ParseCue(line, cues)) {
            *error = Format("line %d is not a cue: %.200s", number, line.c_str());
            return false;
        }
        ++cues->lines;
    }
    // An empty log would otherwise reach the checks as a run in which nothing happened, and some
    // of them accept that.
    if (cues->lines == 0) {
        *error = "no cue lines: run the game with --trace cues";
        return false;
    }
    return true;
}

std::vector<double> FrameLoudness(const int16_t* pairs, size_t count, int samplesPerFrame) {
    std::vector<double> rms;
    // At least one pair per frame, as a step of 0 would keep the loop from ending.
    const size_t per = size_t(std::max(samplesPerFrame, 1));
    // Only whole frames are measured: 5 pairs at 2 per frame give two values and the last pair is
    // dropped. Samples are interleaved, so pair `at` begins at index 2 * at, and one pair of 300
    // and 400 gives the root of 250000 / 2, about 354.
    for (size_t at = 0; at + per <= count; at += per) {
        double sum = 0.0;
        for (size_t i = 0; i < 2 * per; ++i) sum += double(pairs[2 * at + i]) * double(pairs[2 * at + i]);
        rms.push_back(std::sqrt(sum / double(2 * per)));
    }
    return rms;
}

bool ReadFrameLoudness(const std::string& path, int samplesPerFrame, std::vector<double>* rms, std::string* error) {
    rms->clear();
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        *error = "the WAV " + path + " cannot be read";
        return false;
    }
    // Checked before opening, since opening a pipe could block and its size says nothing about its
    // data.
    if (!S_ISREG(st.st_mode)) {
        *error = "the WAV " + path + " is not a regular file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    uint8_t header[44];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) {
        *error = "the WAV " + path + " is shorter than its header";
        return false;
    }
    // The fields are read at fixed offsets: format tag 1 (PCM), two channels, 16 bits, and the
    // data chunk right after the 16-byte format chunk. A WAV with another chunk in between is
    // refused.
    const bool pcm = std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "WAVEfmt ", 8) == 0 &&
                     platform::ReadU16LE(header + 20) == 1 && platform::ReadU16LE(header + 22) == 2 &&
                     platform::ReadU16LE(header + 34) == 16 && std::memcmp(header + 36, "data", 4) == 0;
    if (!pcm) {
        *error = "the WAV " + path + " is not 16-bit stereo PCM as the game writes it";
        return false;
    }
    const uint64_t dataBytes = platform::ReadU32LE(header + 40);
    // Bytes after the data are allowed; only a file shorter than its header promises is refused.
    // The sum is made in 64 bits, so a size near the 32-bit limit cannot wrap.
    if (uint64_t(st.st_size) < 44 + dataBytes) {
        *error = Format("the WAV %s is cut short: %" PRIu64 " data bytes in its header, %" PRIu64 " in the file",
                        path.c_str(), dataBytes, uint64_t(st.st_size) - 44);
        return false;
    }
    // Two channels of two bytes each make 4 bytes a pair, so 960 samples per frame need 3840
    // bytes. One frame is held at a time, whatever the WAV's length.
    const size_t frameBytes = size_t(std::max(samplesPerFrame, 1)) * 4;
    std::vector<uint8_t> bytes(frameBytes);
    std::vector<int16_t> pairs(frameBytes / 2);
    for (uint64_t left = dataBytes; left >= frameBytes; left -= frameBytes) {
        if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(frameBytes))) {
            *error = "the WAV " + path + " could not be read to its end";
            return false;
        }
        for (size_t i = 0; i < pairs.size(); ++i) pairs[i] = int16_t(platform::ReadU16LE(bytes.data() + 2 * i));
        // The vector holds single samples, hence the half for the count of pairs. That is exactly
        // one frame under the same lower limit of 1, so there is one result for front() to take.
        rms->push_back(FrameLoudness(pairs.data(), pairs.size() / 2, samplesPerFrame).front());
    }
    return true;
}

// Each check runs whatever the others found, and the results keep this order.
std::vector<CheckResult> Check(const Cues& cues, const std::vector<double>& rms, const Settings& settings) {
    return {WavLength(cues, rms),   Whistles(cues, rms, settings), Kicks(cues),
            Walla(cues, rms, settings), Goals(cues, settings),     ReactionsInReplays(cues),
            ReplayEnds(cues)};
}

}  // namespace soundcheck
