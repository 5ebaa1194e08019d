/*
 * Turns a text description of a cutscene clip into the XML of its parts. Parse reads statements
 * line by line into a ClipText, sending each one to the latest part and, where it applies, the
 * latest actor or prop. PartXml then renders one part: it samples the sparse camera and prop keys
 * once a frame through Sample, and converts event times to frame numbers. Curve points take
 * another route, being packed into words and printed as hex bytes. Parse has to succeed first,
 * since PartXml does not repeat its checks.
 */
#include "tools/mkcutscene/CutsceneText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace mkcutscene {

// The position of a row is also the index into an actor's curves array, in Parse and PartXml
// alike, so the order matters. The number is the count of tracks, and Parse accepts 0 up to one
// less.
const CurveElementText kCurveElements[5] = {{"face", "FACESCRIPT", 17},
                                            {"lefthandmid", "LEFTHANDMIDSCRIPT", 4},
                                            {"lefthandhigh", "LEFTHANDHIGHSCRIPT", 12},
                                            {"righthandmid", "RIGHTHANDMIDSCRIPT", 4},
                                            {"righthandhigh", "RIGHTHANDHIGHSCRIPT", 12}};

// Builds a four-word header with the point count in its third word, then three words for each
// point: two points give 4 + 6 = 10 words. The points are taken by value, so sorting leaves the
// caller's order alone.
std::vector<uint32_t> CurveScriptWords(std::vector<CurvePoint> points) {
    std::stable_sort(points.begin(), points.end(), [](const CurvePoint& a, const CurvePoint& b) {
        return a.track != b.track ? a.track < b.track : a.seconds < b.seconds;
    });
    std::vector<uint32_t> words = {0, 0, uint32_t(points.size()), 0};
    // Copies the bit pattern of the float; a plain conversion to uint32_t would drop the fraction.
    auto bits = [](float f) {
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    };
    for (const CurvePoint& p : points) words.insert(words.end(), {uint32_t(p.track), bits(p.seconds), bits(p.curveTime)});
    return words;
}

// Reverses CurveScriptWords, and also accepts points that start later: the second header word
// counts the words to skip after the header. On false the points are left empty.
bool ReadCurveScript(const std::vector<uint32_t>& words, std::vector<CurvePoint>& points) {
    points.clear();
    if (words.size() < 4) return false;
    const uint64_t start = 4 + uint64_t(words[1]), count = words[2];
    // The sums are 64-bit, so large header values cannot wrap around and pass the test.
    if (start + 3 * count > words.size()) return false;
    for (uint64_t i = 0; i < count; ++i) {
        CurvePoint p;
        p.track = int32_t(words[start + 3 * i]);
        std::memcpy(&p.seconds, &words[start + 3 * i + 1], 4);
        std::memcpy(&p.curveTime, &words[start + 3 * i + 2], 4);
        points.push_back(p);
    }
    return true;
}

// Prints the low byte of each word first, whatever the host's byte order: 0x3f800000, the float
// 1.0, becomes "00 00 80 3f".
std::string HexBytes(const std::vector<uint32_t>& words) {
    std::string out;
    char buffer[4];
    for (uint32_t w : words)
        for (int b = 0; b < 4; ++b) {
            std::snprintf(buffer, sizeof buffer, "%02x", unsigned((w >> (8 * b)) & 0xFF));
            if (!out.empty()) out += ' ';
            out += buffer;
        }
    return out;
}

namespace {

// Splits a line into words; "double quotes" keep spaces.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        // A '#' starts a comment only where a word would begin; inside a word or quotes it is an
        // ordinary character.
        if (i >= line.size() || line[i] == '#') break;
        std::string word;
        if (line[i] == '"') {
            // A quote that is never closed runs to the end of the line. An empty pair of quotes
            // still gives a word, an empty one.
            size_t end = line.find('"', i + 1);
            if (end == std::string::npos) end = line.size();
            word = line.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
        }
        out.push_back(word);
    }
    return out;
}

// The whole word must be a finite number: "2s", an empty word, "inf" and "nan" are refused, which
// keeps the later range tests and roundings meaningful.
bool Number(const std::string& word, float& out) {
    char* end = nullptr;
    out = std::strtof(word.c_str(), &end);
    return end && *end == '\0' && !word.empty() && std::isfinite(out);
}

// Expects the statement in word 0, the time in word 1 and the values after it. A camera key with
// three values therefore needs exactly five words. Optional values left out keep the defaults of
// the key passed in.
bool ReadKey(const std::vector<std::string>& w, size_t values, size_t optional, Key& key) {
    if (w.size() < 2 + values || w.size() > 2 + values + optional) return false;
    if (!Number(w[1], key.seconds) || key.seconds < 0.0f) return false;
    for (size_t i = 2; i < w.size(); ++i)
        if (!Number(w[i], key.v[i - 2])) return false;
    return true;
}

std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

// Rounds to the nearest frame, halves upward for the times used here: 1.5 s at 25 frames a second
// is 37.5 and becomes 38.
int Frames(float seconds, int fps) { return int(std::lround(double(seconds) * fps)); }

// Writes the events in the order given, without sorting. With no events the SCRIPT element is
// still written, empty.
std::string Script(const std::vector<Event>& events, int fps, const char* indent) {
    std::string out = std::string(indent) + "<SCRIPT>\n";
    for (const Event& e : events)
        out += std::string(indent) + "  <EVENT><TIME>" + std::to_string(Frames(e.seconds, fps)) + "</TIME><NAME>" +
               Escape(e.name) + "</NAME></EVENT>\n";
    out += std::string(indent) + "</SCRIPT>\n";
    return out;
}

// Two decimals are kept, so movements finer than 0.01 do not show in the output.
std::string FloatList(const std::vector<float>& values) {
    std::string out;
    char buffer[32];
    for (size_t i = 0; i < values.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, "%s%.2f", i ? " " : "", double(values[i]));
        out += buffer;
    }
    return out;
}

}  // namespace

// Interpolates linearly between the keys around the asked time, and holds the first or last key
// outside their range. With keys at 0 and 2 s, a time of 0.5 gives t = 0.25. The keys must be in
// ascending time, because the walk stops at the first one that is not earlier. No keys give zeros.
void Sample(const std::vector<Key>& keys, float seconds, int components, float* out) {
    for (int c = 0; c < components; ++c) out[c] = 0.0f;
    if (keys.empty()) return;
    const Key* before = &keys.front();
    const Key* after = &keys.front();
    for (const Key& k : keys) {
        if (k.seconds <= seconds) before = &k;
        after = &k;
        if (k.seconds >= seconds) break;
    }
    const float span = after->seconds - before->seconds;
    // The span is zero on an exact hit and outside the keys' range, where both pointers name the
    // same key; the test avoids dividing by it.
    const float t = span > 0.0f ? (seconds - before->seconds) / span : 0.0f;
    for (int c = 0; c < components; ++c) out[c] = before->v[c] + (after->v[c] - before->v[c]) * t;
}

// Fills clip as it reads, so a failure leaves it partly filled. Parts are appended to those
// already there, so clip should come in empty.
bool Parse(const std::string& text, ClipText& clip, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // Where "event" and "at" lines go: the part's master locator, the last
    // actor or the last prop.
    enum { kMaster, kActor, kProp } context = kMaster;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        const std::vector<std::string> w = Words(line);
        if (w.empty()) continue;
        const std::string& s = w[0];
        float f = 0.0f;
        if (s == "clip") {
            if (w.size() != 3 || !Number(w[2], f) || f < 1 || f > 99) return fail("clip NAME SET");
            clip.name = w[1];
            clip.set = int(f);
            continue;
        }
        if (s == "pack") {
            // Refuses ".." anywhere in the name, even in the middle of a word such as "a..b".
            if (w.size() != 2 || w[1].find("..") != std::string::npos) return fail("pack FILE (no \"..\")");
            clip.pack = w[1];
            continue;
        }
        if (s == "part") {
            if (w.size() != 3 || !Number(w[2], f) || f <= 0.0f || f > 60.0f) return fail("part TYPE SECONDS");
            PartText part;
            part.type = w[1];
            part.seconds = f;
            clip.parts.push_back(part);
            // Events that follow a new part belong to its master locator until an actor or prop
            // line changes that.
            context = kMaster;
            continue;
        }
        // Clip and pack lines are handled above and may stand anywhere; the statements from here
        // on need a part to attach to.
        if (clip.parts.empty()) return fail("\"" + s + "\" before the first part");
        PartText& part = clip.parts.back();
        Key key;
        if (s == "camera" || s == "look") {
            if (!ReadKey(w, 3, 0, key)) return fail(s + " SECONDS X Y Z");
            (s == "camera" ? part.camera : part.look).push_back(key);
        } else if (s == "focal") {
            if (!ReadKey(w, 1, 0, key)) return fail("focal SECONDS F");
            part.focal.push_back(key);
        } else if (s == "actor") {
            if (w.size() != 3) return fail("actor \"ROLE\" ANIMATION");
            ActorText actor;
            actor.role = w[1];
            actor.animation = w[2];
            part.actors.push_back(actor);
            context = kActor;
        } else if (s == "lookat") {
            if (context != kActor || w.size() != 2) return fail("lookat ANIMATION after an actor");
            part.actors.back().lookAt = w[1];
        } else if (s == "curve") {
            // Ends at 5 when no row has the word. With no second word it stays at 0, and the word
            // count test below catches that.
            size_t element = 0;
            while (element < 5 && w.size() > 1 && w[1] != kCurveElements[element].word) ++element;
            float track = 0.0f, seconds = 0.0f, time = 0.0f;
            // The word count is tested before w[2] to w[4] are read, and the value 5 is turned
            // away before the track test uses element as an index.
            if (context != kActor || w.size() != 5 || element == 5 || !Number(w[2], track) || !Number(w[3], seconds) ||
                !Number(w[4], time) || seconds < 0.0f || time < 0.0f)
                return fail("curve face|lefthandmid|lefthandhigh|righthandmid|righthandhigh TRACK SECONDS TIME after an actor");
            // Tracks are read as floats, so fractions have to be refused: face takes 0 to 16, and
            // 3.5 is an error.
            if (track < 0.0f || track >= float(kCurveElements[element].tracks) || track != std::floor(track))
                return fail("curve track " + w[2] + " is not one of 0 to " + std::to_string(kCurveElements[element].tracks - 1));
            part.actors.back().curves[element].push_back(CurvePoint{int32_t(track), seconds, time});
        } else if (s == "master") {
            context = kMaster;
        } else if (s == "prop") {
            if (w.size() != 2) return fail("prop TYPE");
            part.props.push_back(PropText{w[1], {}, {}});
            context = kProp;
        } else if (s == "at") {
            // One to three of the angles may be given; those left out keep the defaults of a fresh
            // Key.
            if (context != kProp || !ReadKey(w, 3, 3, key)) return fail("at SECONDS X Y Z [RX RY RZ] after a prop");
            part.props.back().keys.push_back(key);
        } else if (s == "event") {
            if (w.size() != 3 || !Number(w[1], f) || f < 0.0f) return fail("event SECONDS \"NAME\"");
            const Event event{f, w[2]};
            if (context == kActor) part.actors.back().events.push_back(event);
            else if (context == kProp) part.props.back().events.push_back(event);
            else part.master.push_back(event);
        } else {
            return fail("unknown statement \"" + s + "\"");
        }
    }
    // These checks need the whole text, so their errors carry the number of the last line.
    if (clip.name.empty()) return fail("no clip statement");
    if (clip.parts.empty()) return fail("no part");
    // Without keys Sample would put the camera or its target at the origin. Focal keys may be
    // missing, since PartXml has a default for them.
    for (const PartText& part : clip.parts)
        if (part.camera.empty() || part.look.empty()) return fail("a part without a camera or look key");
    return true;
}

// Parts are counted from 1 in names: the first part of clip "goal" in set 2 is "goal_2_1".
std::string PartName(const ClipText& clip, size_t index) {
    return clip.name + "_" + std::to_string(clip.set) + "_" + std::to_string(index + 1);
}

// The index must be that of an existing part and fps must be above zero, as the frame times are
// divided by it.
std::string PartXml(const ClipText& clip, size_t index, int fps) {
    const PartText& part = clip.parts[index];
    const int frames = Frames(part.seconds, fps);
    const std::string tag = "cs_" + PartName(clip, index);
    std::vector<float> positions, angles, focals;
    // A part of 2 s at 25 frames a second gives 50 samples, the last at 1.96 s; the end time
    // itself is not sampled.
    for (int frame = 0; frame < frames; ++frame) {
        const float t = float(frame) / float(fps);
        float p[3], q[3], focal = 3.5f;
        Sample(part.camera, t, 3, p);
        Sample(part.look, t, 3, q);
        // Sample writes zeros when there are no keys, which would wipe out the default of 3.5.
        if (!part.focal.empty()) Sample(part.focal, t, 1, &focal);
        // The camera's yaw is 180 looking along +z and 90 along -x; its
        // pitch is negative looking down.
        const float dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2];
        const float yaw = std::atan2(-dx, -dz) * 57.29578f;
        // Measures the height difference against the horizontal distance: a target one unit ahead
        // and one below gives -45 degrees. With atan2 a camera straight above its target needs no
        // special case.
        const float pitch = std::atan2(dy, std::sqrt(dx * dx + dz * dz)) * 57.29578f;
        positions.insert(positions.end(), {p[0], p[1], p[2]});
        angles.insert(angles.end(), {pitch, yaw, 0.0f});
        focals.push_back(focal);
    }
    std::string x = "<?xml version=\"1.0\"?>\n<!-- Generated by mkcutscene from " + Escape(clip.name) +
                    "'s description: part " + std::to_string(index + 1) + " at " + std::to_string(fps) +
                    " frames a second. -->\n<PART>\n";
    x += "  <CAMERATAG>" + Escape(tag) + "</CAMERATAG>\n";
    x += "  <TYPE>" + Escape(part.type) + "</TYPE>\n";
    x += "  <CAMERAS>\n    <CAMERA name=\"900\">\n      <Dynamics>\n";
    // The lists are flat, with three numbers a frame for positions and angles and one for the
    // focal list. NUMFRAMES below comes from the same count, so they agree in length.
    x += "        <Crane><AnimPosList><POSLIST xmlc:type=\"floats\">" + FloatList(positions) +
         "</POSLIST></AnimPosList></Crane>\n";
    x += "        <Pan><AnimPanList><ANGLIST xmlc:type=\"floats\">" + FloatList(angles) +
         "</ANGLIST></AnimPanList></Pan>\n";
    x += "        <Truck><AnimFocalList><FOCALLIST xmlc:type=\"floats\">" + FloatList(focals) +
         "</FOCALLIST></AnimFocalList></Truck>\n";
    x += "      </Dynamics>\n    </CAMERA>\n  </CAMERAS>\n";
    x += "  <NUMFRAMES>" + std::to_string(frames) + "</NUMFRAMES>\n";
    if (!clip.pack.empty()) x += "  <ANIMATION xmlc:file=\"" + Escape(clip.pack) + "\"/>\n";
    x += "  <ACTORS>\n";
    for (const ActorText& actor : part.actors) {
        x += "    <ACTOR>\n      <TYPE>" + Escape(actor.role) + "</TYPE>\n      <ANIMATIONNAME>" +
             Escape(actor.animation) + "</ANIMATIONNAME>\n";
        x += Script(actor.events, fps, "      ");
        if (!actor.lookAt.empty()) x += "      <LOOKATANIM>" + Escape(actor.lookAt) + "</LOOKATANIM>\n";
        // A curve element is written only for a set that has points, unlike SCRIPT, which each
        // actor gets.
        for (size_t e = 0; e < 5; ++e)
            if (!actor.curves[e].empty())
                x += std::string("      <") + kCurveElements[e].element + " xmlc:type=\"bytes\">" +
                     HexBytes(CurveScriptWords(actor.curves[e])) + "</" + kCurveElements[e].element + ">\n";
        x += "    </ACTOR>\n";
    }
    x += "  </ACTORS>\n  <MASTERLOCATOR>\n" + Script(part.master, fps, "    ") + "  </MASTERLOCATOR>\n";
    x += "  <OBJECTS>\n";
    for (const PropText& prop : part.props) {
        std::vector<float> ps, as;
        for (int frame = 0; frame < frames; ++frame) {
            float v[6];
            // Uses the same frame times as the camera, so props and camera stay in step. The first
            // three values are the position and the last three the angles; a prop without keys
            // rests at zero.
            Sample(prop.keys, float(frame) / float(fps), 6, v);
            ps.insert(ps.end(), {v[0], v[1], v[2]});
            as.insert(as.end(), {v[3], v[4], v[5]});
        }
        x += "    <OBJECT>\n      <TYPE>" + Escape(prop.type) + "</TYPE>\n";
        x += "      <POSLIST xmlc:type=\"floats\">" + FloatList(ps) + "</POSLIST>\n";
        x += "      <ANGLIST xmlc:type=\"floats\">" + FloatList(as) + "</ANGLIST>\n";
        x += Script(prop.events, fps, "      ");
        x += "    </OBJECT>\n";
    }
    x += "  </OBJECTS>\n</PART>\n";
    return x;
}

}  // namespace mkcutscene
