/*
 * Turns a text description of motion groups into the bytes of a group pack, and lists what the
 * motion database makes of such a pack. ParseDescription fills a Description whose items remember
 * their source lines, CheckDescription tests it against the parameter table and the animation
 * pack, MeasureDescription adds values taken from the clips, and WriteGroupPack serialises the
 * result. That order matters: the writer looks up definitions without testing for null and ignores
 * parse failures, so it relies on the check having passed and on measured texts having been
 * replaced by numbers. Parameters and values stay as text until they are written, which lets
 * measured and hand-written numbers share one path.
 */
#include "tools/grouptool/GroupSource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <strings.h>

#include "anim/layer/AnimPack.h"
#include "anim/layer/AnimPackFormat.h"
#include "anim/layer/JointTransform.h"
#include "anim/layer/QuatAnimationCard.h"
#include "anim/motion/AnimParams.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/MotionEntryReaders.h"
#include "anim/motion/MotionGroups.h"
#include "anim/motion/MotionVector.h"
#include "anim/motion/ParamProposition.h"
#include "anim/motion/SelectTemplate.h"
#include "platform/ByteOrder.h"
#include "tools/animtool/ClipGen.h"

namespace grouptool {

using namespace MotionUnit;
using AnimPackFormat::MakeTag;

namespace {

// Chunk ids of the layout the database reads.
constexpr uint32_t kGroupChunk = 24;
constexpr uint32_t kEntryChunk = 23;
constexpr uint32_t kNameLeaf = 22;
constexpr uint32_t kDefinitionLeaf = 29;
// The one value chunk stored as a 16-bit integer; the others are written as floats. The check and
// the writer both branch on it and must agree.
constexpr uint32_t kPhaseValue = 621;

// Ignores case, so a source or follow-on may be spelled in another case than the entry it names.
bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Base 0 accepts prefixes: "0x10" gives 16 and "010" gives 8. The whole string has to be consumed,
// so "12a" fails, and *out may have been written even when the result is false.
bool ParseInt(const std::string& s, long long* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    *out = std::strtoll(s.c_str(), &end, 0);
    return end != nullptr && *end == '\0';
}

// The finite test also refuses "inf", "nan" and numbers too large for a float, which strtof itself
// would accept or turn into infinity.
bool ParseFloat(const std::string& s, float* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    *out = std::strtof(s.c_str(), &end);
    return end != nullptr && *end == '\0' && std::isfinite(*out);
}

// Copies the bit pattern and does not convert the value: 1.0f becomes 0x3F800000.
uint32_t FloatWord(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

// The first table row reading the chunk id (value before minimum before
// maximum), as the list builder finds it; -1 when none.
int32_t ParamOfChunk(uint32_t id) {
    // The table has to be filled first, which CheckDescription does at its start. Ids of the same
    // row give the same index, so a minimum and a maximum chunk count as one parameter.
    for (int32_t p = 0; p < kAnimParamCount; ++p) {
        const AnimParamDesc& d = gAnimParamTable[p];
        if (d.valueChunk == int32_t(id) || d.minChunk == int32_t(id) || d.maxChunk == int32_t(id)) return p;
    }
    return -1;
}

// The key is a signed 16-bit number, so it passes through uint16_t before the comparison to avoid
// sign extension. The result points into the description's vector and goes stale if definitions
// are added.
const Definition* FindDefinition(const Description& d, uint32_t id) {
    for (const Definition& def : d.definitions)
        if (uint32_t(uint16_t(def.key)) == id) return &def;
    return nullptr;
}

// ---- bytes ----

class Bytes {
public:
    // The 8 bytes in front of every chunk: tag at 0, count at 2, size at 4. In a leaf the size is
    // that of one element without the header; in a container it is the whole length including the
    // header.
    static void Header(std::vector<uint8_t>& c, uint16_t tag, uint16_t count, uint32_t size) {
        platform::WriteU16LE(c.data(), tag);
        platform::WriteU16LE(c.data() + 2, count);
        platform::WriteU32LE(c.data() + 4, size);
    }
    // A leaf of one element of `data` bytes, padded to 8.
    static std::vector<uint8_t> Leaf(uint32_t id, const void* data, uint32_t bytes) {
        // Rounds header and data up to a multiple of 8: 4 bytes of data give (8 + 4 + 7) / 8 * 8 =
        // 16. The header keeps the unpadded size, so the real length of the data is not lost.
        std::vector<uint8_t> c((8 + bytes + 7) / 8 * 8, 0);
        Header(c, MakeTag(id, false), 1, bytes);
        std::memcpy(c.data() + 8, data, bytes);
        return c;
    }
    static std::vector<uint8_t> Word(uint32_t id, uint32_t word) {
        uint8_t b[4];
        platform::WriteU32LE(b, word);
        return Leaf(id, b, 4);
    }
    static std::vector<uint8_t> Half(uint32_t id, uint16_t half) {
        uint8_t b[2];
        platform::WriteU16LE(b, half);
        return Leaf(id, b, 2);
    }
    // The terminating zero is counted and stored, so a reader can use the text in place as a C
    // string.
    static std::vector<uint8_t> Text(uint32_t id, const std::string& text) {
        return Leaf(id, text.c_str(), uint32_t(text.size() + 1));
    }
    static std::vector<uint8_t> Container(uint32_t id, const std::vector<std::vector<uint8_t>>& children) {
        // Reserves room for the header, which can only be filled in once the children are appended
        // and the total size is known. Children are already padded to 8, so each one starts on an
        // 8-byte boundary.
        std::vector<uint8_t> c(8, 0);
        for (const auto& child : children) c.insert(c.end(), child.begin(), child.end());
        Header(c, MakeTag(id, true), uint16_t(children.size()), uint32_t(c.size()));
        return c;
    }
};

// A parameter value the build measures: the time to the contact event,
// optionally moved by a signed number of seconds ("contact-0.1").
const char* const kMeasuredContactTime = "contact";

// "contact" gives an offset of 0 and "contact-0.1" gives -0.1, as the sign is parsed with the
// number. "contacts" and "contact+" are refused. The offset is set to 0 as soon as the prefix
// matches, even if the rest then fails.
bool MeasuredContactOffset(const std::string& text, float* offset) {
    const size_t n = std::strlen(kMeasuredContactTime);
    if (text.compare(0, n, kMeasuredContactTime) != 0) return false;
    *offset = 0.0f;
    if (text.size() == n) return true;
    return (text[n] == '+' || text[n] == '-') && ParseFloat(text.substr(n), offset);
}

// A parameter's raw word by its definition's kind.
uint32_t ParamWord(const Definition& def, const std::string& text) {
    // Parse results are not looked at here: text that is no number would be written as 0.
    // CheckDescription has to accept the text first, and a "contact" has to be replaced by its
    // measured time.
    if (def.kind == kParamFloat) {
        float f = 0.0f;
        ParseFloat(text, &f);
        return FloatWord(f);
    }
    long long v = 0;
    ParseInt(text, &v);
    // A 16-bit kind fills only the low half of the word. Other integers keep their sign, so -1
    // becomes 0xFFFFFFFF.
    return def.kind == kParamShort ? uint32_t(v) & 0xFFFFu : uint32_t(int32_t(v));
}

// Builds one entry as parameters, values, animations, optional follow-ons and the name, in that
// order. Every parameter chunk needs a definition, because the lookup result is dereferenced
// directly.
std::vector<uint8_t> EntryBytes(const Description& d, const Group& g, const Entry& e) {
    std::vector<std::vector<uint8_t>> params, values, names, followOns;
    for (const Chunk& c : e.params) params.push_back(Bytes::Word(c.id, ParamWord(*FindDefinition(d, c.id), c.text)));
    for (const Chunk& c : e.values) {
        if (c.id == kPhaseValue) {
            long long v = 0;
            ParseInt(c.text, &v);
            values.push_back(Bytes::Half(c.id, uint16_t(v)));
        } else {
            float f = 0.0f;
            ParseFloat(c.text, &f);
            values.push_back(Bytes::Word(c.id, FloatWord(f)));
        }
    }
    // Clip groups store a single clip name under its own leaf id, while the other kinds store a
    // list of source entry names under the general name leaf.
    const int32_t kind = MotionGroupKindOf(g.id);
    if (kind == kGroupClip || kind == kGroupElementMove)
        names.push_back(Bytes::Text(kEntryClipName, e.clip));
    else
        for (const std::string& s : e.sources) names.push_back(Bytes::Text(kNameLeaf, s));
    for (const std::string& f : e.followOns) followOns.push_back(Bytes::Text(kNameLeaf, f));
    std::vector<std::vector<uint8_t>> children = {Bytes::Container(kEntryParams, params),
                                                  Bytes::Container(kEntryValues, values),
                                                  Bytes::Container(kEntryAnimations, names)};
    // Only this container is left out when empty; the parameter, value and animation containers
    // are written even without children.
    if (!followOns.empty()) children.push_back(Bytes::Container(kEntryFollowOns, followOns));
    children.push_back(Bytes::Text(kEntryName, e.name));
    return Bytes::Container(kEntryChunk, children);
}

// ---- measuring ----

struct RootSample {
    // The order z, x, yaw is relied on by the braces in SampleRoot; swapping two fields would
    // still compile and mix up the axes.
    float z = 0.0f, x = 0.0f, yaw = 0.0f;
};

RootSample SampleRoot(const AL0_QuatAnimationCard& card, float frame) {
    const JointTransform s = card.SampleRoot(frame);
    return {s.translation.z * 0.0001f, s.translation.x * 0.0001f, JointTransform::GetYaw(s)};
}

bool LoadClip(const AnimPack& pack, const std::string& name, IAL0_Animation* a) {
    return AnimPack::LoadAnimationByName(pack, a, name.c_str());
}

// Also serves as the test for a hand-written value: measuring adds a chunk only where this returns
// false, so the description's own numbers win.
bool HasChunk(const std::vector<Chunk>& chunks, uint32_t id) {
    return std::any_of(chunks.begin(), chunks.end(), [&](const Chunk& c) { return c.id == id; });
}

// Measured numbers go back into the description as text with six significant digits, so 1/3
// becomes "0.333333", and the writer parses them like typed ones.
std::string Fmt(float f) {
    char b[32];
    std::snprintf(b, sizeof b, "%.6g", double(f));
    return b;
}

std::string Where(const Description& d, int line) { return d.path + ":" + std::to_string(line) + ": "; }

}  // namespace

// Reads one statement a line and stops at the first error, leaving *out partly filled. Results are
// appended, so the caller should pass an empty description. Only the form is judged here; names
// and references are left to CheckDescription, as they may point further down the text.
bool ParseDescription(const std::string& text, const std::string& path, Description* out, std::string* error) {
    out->path = path;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    Group* group = nullptr;
    Entry* entry = nullptr;
    auto fail = [&](const std::string& why) {
        *error = path + ":" + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        // A # cuts the line wherever it stands, even inside a word, so no name or value can
        // contain one.
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty()) continue;
        const std::string& op = w[0];
        if (op == "param") {
            long long key = 0, kind = 0;
            if (w.size() != 4 || !ParseInt(w[1], &key) || !ParseInt(w[2], &kind) || key < 0 || key > 0x7FFF)
                return fail("param takes CHUNK KIND NAME");
            // The key was limited to 0x7FFF above, so the narrowing to 16 bits loses nothing. The
            // kind is stored as given and judged in CheckDescription.
            out->definitions.push_back({int16_t(key), uint32_t(kind), w[3], number});
        } else if (op == "group") {
            if (w.size() != 2) return fail("group takes a name");
            out->groups.push_back({w[1], FindMotionGroup(w[1].c_str()), {}, number});
            // push_back may move the groups, so the pointer is taken again after each one. The
            // open entry is dropped, or the next statement would still land in the previous group.
            // An unknown group name keeps its negative id until the check reports it.
            group = &out->groups.back();
            entry = nullptr;
        } else if (op == "entry") {
            if (group == nullptr) return fail("an entry outside a group");
            if (w.size() != 2) return fail("entry takes a name");
            group->entries.push_back({});
            entry = &group->entries.back();
            entry->name = w[1];
            entry->line = number;
        } else if (op == "end") {
            // Closes only the entry. The group stays open, so further entries can follow without
            // naming it again.
            entry = nullptr;
        } else {
            if (entry == nullptr) return fail("'" + op + "' outside an entry");
            if (op == "clip" && w.size() == 2) {
                if (!entry->clip.empty()) return fail("a second clip");
                entry->clip = w[1];
            } else if (op == "source" && w.size() == 2) {
                entry->sources.push_back(w[1]);
            } else if (op == "contact" && w.size() <= 2) {
                // Without a word the joint stays 0, which MeasureContact later replaces by the
                // left or right foot. An explicit 0 is refused, so the marker cannot be confused
                // with a joint number.
                long long joint = 0;
                if (w.size() == 2 && w[1] == "hands")
                    joint = kContactBetweenHands;
                else if (w.size() == 2 && (!ParseInt(w[1], &joint) || joint < 1 || joint > 31))
                    return fail("contact takes a joint from 1 to 31, hands, or none for the striking foot");
                entry->contactJoint = int(joint);
            } else if (op == "follow" && w.size() == 2) {
                entry->followOns.push_back(w[1]);
            } else if ((op == "p" || op == "v") && w.size() == 3) {
                long long id = 0;
                if (!ParseInt(w[1], &id) || id <= 0 || id > 0x7FFF) return fail("a chunk id from 1 to 32767");
                (op == "p" ? entry->params : entry->values).push_back({uint32_t(id), w[2], number});
            } else {
                return fail("unknown statement or wrong word count: " + op);
            }
        }
    }
    return true;
}

// Stops at the first broken rule and changes nothing in the description. It runs on the complete
// description, so an entry may refer to another that is written later in the text.
bool CheckDescription(const Description& d, const AnimPack& animations, std::string* error) {
    // ParamOfChunk searches this table, so it has to be set up before any entry is looked at.
    InitAnimParameterTable();
    auto fail = [&](int line, const std::string& why) {
        *error = Where(d, line) + why;
        return false;
    };
    std::set<int32_t> keys;
    for (const Definition& def : d.definitions) {
        if (def.kind != kParamInt && def.kind != kParamFloat && def.kind != kParamShort)
            return fail(def.line, "definition " + std::to_string(def.key) + ": kind " + std::to_string(def.kind) +
                                      " is none of 3 (integer), 4 (float), 6 (16-bit)");
        if (!keys.insert(def.key).second) return fail(def.line, "definition " + std::to_string(def.key) + " twice");
    }
    std::set<int32_t> ids;
    for (const Group& g : d.groups) {
        if (g.id < 0) return fail(g.line, "group " + g.name + ": not in the catalogue");
        if (!ids.insert(g.id).second) return fail(g.line, "group " + g.name + ": described twice");
    }
    // Searches the entries of those groups the accept test lets through. Each rule below passes
    // its own test, so a name found only in a group of the wrong kind counts as missing.
    auto findEntry = [&](const std::string& name, auto accept) {
        for (const Group& g : d.groups)
            if (accept(g))
                for (const Entry& e : g.entries)
                    if (SameName(e.name, name)) return true;
        return false;
    };
    for (const Group& g : d.groups) {
        const int32_t kind = MotionGroupKindOf(g.id);
        std::vector<int32_t> firstOrder;
        bool firstImpact = false;
        for (size_t k = 0; k < g.entries.size(); ++k) {
            const Entry& e = g.entries[k];
            auto bad = [&](const std::string& rule) {
                return fail(e.line, "group " + g.name + ", entry " + e.name + ": " + rule);
            };
            const bool clipGroup = kind == kGroupClip || kind == kGroupElementMove;
            if (clipGroup) {
                if (e.clip.empty()) return bad("a clip entry without its clip");
                if (!e.sources.empty()) return bad("sources in a clip group");
                IAL0_Animation a;
                if (!LoadClip(animations, e.clip, &a)) return bad("clip " + e.clip + " is not in the animation pack");
            } else {
                if (!e.clip.empty()) return bad("a clip in a group of sources");
                if (e.sources.empty()) return bad("no sources");
                if (!e.followOns.empty()) return bad("follow-ons in a group that does not read them");
            }
            if (kind == kGroupDynamic) {
                if (int32_t(e.sources.size()) > kMaxDynamicSources) return bad("a speed set over five element moves");
                for (const std::string& s : e.sources)
                    if (!findEntry(s, [](const Group& o) { return MotionGroupKindOf(o.id) == kGroupElementMove; }))
                        return bad("element move " + s + " is no entry of an element-move group");
            }
            if (kind == kGroupStep || kind == kGroupLevelTwo) {
                if (int32_t(e.sources.size()) > kMaxBlendSources) return bad("a blend over three sources");
                // The lower number matters because WriteGroupPack orders groups by id: a dynamic
                // group named here then comes before the blend that uses it. An entry of the right
                // name in a higher-numbered group is refused.
                for (const std::string& s : e.sources)
                    if (!findEntry(s, [&](const Group& o) {
                            return MotionGroupKindOf(o.id) == kGroupDynamic && o.id < g.id;
                        }))
                        return bad("blend source " + s + " is no entry of a lower-numbered dynamic group");
            }
            for (const std::string& f : e.followOns)
                if (!findEntry(f, [](const Group&) { return true; })) return bad("follow-on " + f + " names no entry");
            if (HasChunk(e.values, 614) && !HasChunk(e.values, 615)) return bad("value 614 without 615");
            for (const Chunk& c : e.values) {
                float f;
                long long v;
                // The phase value has to be an integer from 0 to 65535 to fit its 16-bit leaf; any
                // other value has to parse as a finite float.
                if (c.id == kPhaseValue ? !ParseInt(c.text, &v) || v < 0 || v > 0xFFFF : !ParseFloat(c.text, &f))
                    return bad("value " + std::to_string(c.id) + ": '" + c.text + "' is not a " +
                               (c.id == kPhaseValue ? "16-bit count" : "number"));
            }
            // Collects the distinct parameters in the order they first appear. If chunks for a
            // minimum and a maximum belong to one table row, the two add a single index.
            std::vector<int32_t> order;
            for (const Chunk& c : e.params) {
                const Definition* def = FindDefinition(d, c.id);
                if (def == nullptr) return bad("parameter chunk " + std::to_string(c.id) + " has no definition");
                const int32_t p = ParamOfChunk(c.id);
                if (p < 0) return bad("no parameter reads chunk " + std::to_string(c.id));
                float f;
                long long v;
                // "contact": a float the build measures, the time to the
                // entry's contact.
                float offset = 0.0f;
                // The word is accepted only for a float parameter of an entry with a contact
                // statement, because only MeasureContact replaces it by a number, and it runs for
                // no other entries.
                const bool measured = MeasuredContactOffset(c.text, &offset) && def->kind == kParamFloat &&
                                      e.contactJoint >= 0;
                const bool fits = measured || (def->kind == kParamFloat
                                                   ? ParseFloat(c.text, &f)
                                                   : ParseInt(c.text, &v) &&
                                                         (def->kind != kParamShort || (v >= 0 && v <= 0xFFFF)));
                if (!fits)
                    return bad("parameter chunk " + std::to_string(c.id) + ": '" + c.text + "' is not of kind " +
                               std::to_string(def->kind) + " (" + def->name + ")");
                if (std::find(order.begin(), order.end(), p) == order.end()) order.push_back(p);
            }
            // The capacity follows from the number of chunks, while the demand is the number of
            // distinct parameters, so the two are compared and not assumed equal.
            const int32_t capacity = SParamValueList::ListCapacity(int32_t(e.params.size()));
            if (int32_t(order.size()) > capacity)
                return bad(std::to_string(order.size()) + " parameters in " + std::to_string(e.params.size()) +
                           " chunks: a list holds " + std::to_string(capacity));
            // A contact statement counts as impact although 625 may be absent from the text, since
            // MeasureContact adds that value later.
            const bool impact = HasChunk(e.values, 625) || HasChunk(e.params, 756) || e.contactJoint >= 0;
            if (e.contactJoint >= 0 && !clipGroup) return bad("a contact outside a clip group");
            if (k == 0) {
                firstOrder = order;
                firstImpact = impact;
            } else {
                // The first entry sets the order for the whole group. With parameters 3 and 7
                // first, an entry giving 7 and then 3 fails even though the set is the same.
                if (order != firstOrder) return bad("parameters in another order than the group's first entry");
                // The rule works one way: a group that starts with an impact entry may hold others
                // without impact, but not the reverse.
                if (impact && !firstImpact && clipGroup)
                    return bad("an impact entry in a group whose first entry lacks 625 and 756");
            }
        }
    }
    return true;
}

namespace {

// The first contact event (type 0 or 1) of a clip: its frame, or -1. A
// clip without one whose foot meets the ball at a release (a tackle's knock,
// type 2) is measured there.
int32_t ContactFrame(const IAL0_Animation& a) {
    const uint8_t* events =
        a.header != nullptr ? AnimChunk::FindChild(a.header, AnimPackFormat::kContactEvents) : nullptr;
    // Each record has to be long enough to contain the 4-byte type, or the reads below would run
    // past it. A clip without events gives -1 as well.
    if (events == nullptr || AnimChunk::Size(events) < AnimPackFormat::kContactTypeOffset + 4) return -1;
    int32_t release = -1;
    for (uint32_t i = 0; i < AnimChunk::Count(events); ++i) {
        // Records follow the 8-byte chunk header and are spaced by the size the chunk states. The
        // frame number is the first word of a record.
        const uint8_t* r = events + 8 + size_t(i) * AnimChunk::Size(events);
        const int32_t type = platform::ReadS32LE(r + AnimPackFormat::kContactTypeOffset);
        // Returns the first match in stored order, even if a release was seen earlier; the first
        // release is used only when no event of type 0 or 1 exists.
        if (type == 0 || type == 1) return platform::ReadS32LE(r);
        if (type == 2 && release < 0) release = platform::ReadS32LE(r);
    }
    return release;
}

// The last event of a clip where the ball is met or leaves (hold 0, strike
// 1, release 2, drop 4): its frame, or -1. A keeper's throw holds the ball
// from its start and is timed by its release, a drop kick by its strike.
int32_t LastBallEventFrame(const IAL0_Animation& a) {
    const uint8_t* events =
        a.header != nullptr ? AnimChunk::FindChild(a.header, AnimPackFormat::kContactEvents) : nullptr;
    if (events == nullptr || AnimChunk::Size(events) < AnimPackFormat::kContactTypeOffset + 4) return -1;
    int32_t last = -1;
    for (uint32_t i = 0; i < AnimChunk::Count(events); ++i) {
        const uint8_t* r = events + 8 + size_t(i) * AnimChunk::Size(events);
        const int32_t type = platform::ReadS32LE(r + AnimPackFormat::kContactTypeOffset);
        // Takes the highest frame, so the order of the records does not matter. Events of type 3
        // are passed over.
        if (type == 0 || type == 1 || type == 2 || type == 4) last = std::max(last, platform::ReadS32LE(r));
    }
    return last;
}

// Joints of the player skeleton: the left and right foot and hand.
constexpr int kLeftFoot = 22;
constexpr int kRightFoot = 26;
constexpr int kLeftHand = 10;
constexpr int kRightHand = 16;

// Finds where and when the clip meets the ball and writes that into the entry as values, then
// replaces "contact" parameters by a time. The position comes from evaluating the skeleton at the
// contact frame.
bool MeasureContact(const Description& d, const Group& g, Entry& e, const AnimPack& animations,
                    animtool::ClipEvaluator& evaluator, std::string* error) {
    auto fail = [&](const std::string& why) {
        *error = Where(d, e.line) + "group " + g.name + ", entry " + e.name + ": " + why;
        return false;
    };
    IAL0_Animation a;
    // The result is not tested because MeasureDescription has loaded the same clip just before
    // this call.
    LoadClip(animations, e.clip, &a);
    const int32_t frame = ContactFrame(a);
    // The negative case is tested first, since the conversion to unsigned would turn -1 into a
    // huge number.
    if (frame < 0 || uint32_t(frame) >= a.frameCount) return fail("clip " + e.clip + " has no contact event");
    int joint = e.contactJoint;
    // No joint was named: the right foot is taken unless parameter 701 is present with the value
    // 1, which selects the left.
    if (joint == 0) {
        joint = kRightFoot;
        for (const Chunk& c : e.params) {
            long long v = 0;
            if (c.id == 701 && ParseInt(c.text, &v) && v == 1) joint = kLeftFoot;
        }
    }
    animtool::ClipFrames frames;
    if (!evaluator.Evaluate(animations, e.clip, &frames, error)) return false;
    const bool hands = joint == kContactBetweenHands;
    // The right hand has the higher index, 16 against 10, so this one comparison covers both
    // hands.
    if (hands ? kRightHand >= frames.joints : joint >= frames.joints)
        return fail(hands ? std::string("the skeleton has no hands")
                          : "joint " + std::to_string(joint) + " is not in the skeleton");
    // A two-handed hold meets the ball between the hands.
    Vector3 p = hands ? frames.Pos(frame, kLeftHand) : frames.Pos(frame, joint);
    if (hands) {
        const Vector3 r = frames.Pos(frame, kRightHand);
        p = Vector3((p.x + r.x) * 0.5f, (p.y + r.y) * 0.5f, (p.z + r.z) * 0.5f);
    }
    // The same point fills two sets of values: x goes to 625 and 628, z to 627 and 630, y only to
    // 629. 636 is the contact time in seconds, so frame 30 at 60 frames a second gives 0.5.
    const std::pair<uint32_t, float> kValues[] = {{625, p.x}, {627, p.z}, {628, p.x},
                                                  {629, p.y}, {630, p.z}, {636, float(frame) / a.framesPerSecond}};
    for (const auto& [id, v] : kValues)
        if (!HasChunk(e.values, id)) e.values.push_back({id, Fmt(v), e.line});
    // Not the frame used for the position: parameters are timed by the last ball event.
    // ContactFrame has found an event of type 0, 1 or 2 by now, so this cannot be -1.
    const int32_t last = LastBallEventFrame(a);
    // With the last event at frame 30 of a 60 frames a second clip, "contact-0.1" becomes "0.4".
    // An offset reaching before the start of the clip is held at 0.
    for (Chunk& c : e.params)
        if (float offset = 0.0f; MeasuredContactOffset(c.text, &offset))
            c.text = Fmt(std::max(0.0f, float(last) / a.framesPerSecond + offset));
    return true;
}

}  // namespace

// Fills in what the clips can tell and the description leaves out. The skeleton bytes may be null
// as long as no entry asks for a contact. On failure the entries handled so far keep their added
// values.
bool MeasureDescription(Description* d, const AnimPack& animations, const std::vector<uint8_t>* hir,
                        std::string* error) {
    // Built at most once, and only if some entry has a contact. Doing this in a pass of its own
    // reports a missing skeleton before any entry has been changed.
    std::unique_ptr<animtool::ClipEvaluator> evaluator;
    for (Group& g : d->groups)
        for (Entry& e : g.entries)
            if (e.contactJoint >= 0 && evaluator == nullptr) {
                if (hir == nullptr) {
                    *error = Where(*d, e.line) + "a contact to measure needs the player skeleton";
                    return false;
                }
                evaluator = std::make_unique<animtool::ClipEvaluator>(*hir, "PLAYER01_SKEL.hir", error);
                if (!evaluator->Ok()) return false;
            }
    for (Group& g : d->groups) {
        const int32_t kind = MotionGroupKindOf(g.id);
        // Entries made of sources have no clip of their own to measure.
        if (kind != kGroupClip && kind != kGroupElementMove) continue;
        for (Entry& e : g.entries) {
            IAL0_Animation a;
            if (!LoadClip(animations, e.clip, &a)) {
                *error = Where(*d, e.line) + "group " + g.name + ", entry " + e.name + ": clip " + e.clip +
                         " is not in the animation pack";
                return false;
            }
            AL0_QuatAnimationCard card;
            card.SetAnimation(&a, 100.0f);
            // Frames count from 0, so a clip of 61 frames ends at frame 60 and lasts one second at
            // 60 frames a second.
            const float last = float(a.frameCount) - 1.0f;
            const float duration = last / a.framesPerSecond;
            const RootSample first = SampleRoot(card, 0.0f), end = SampleRoot(card, last);
            // Travel is the straight line from the first to the last root position in the x-z
            // plane, not the length of the path. A clip of one frame has no duration and gets
            // speed 0 instead of a division by zero.
            if (kind == kGroupElementMove) {
                // A cycle's speed: its root travel over its duration.
                const float speed = duration > 0.0f ? std::hypot(end.z - first.z, end.x - first.x) / duration : 0.0f;
                if (!HasChunk(e.values, 618)) e.values.push_back({618, Fmt(speed), e.line});
                if (!HasChunk(e.values, kPhaseValue)) e.values.push_back({kPhaseValue, "1", e.line});
            } else {
                // Leaving: the root's speed over the last sixth of a second
                // and the heading it faces at the end.
                const float back = std::min(last, std::round(a.framesPerSecond / 6.0f));
                // At 60 frames a second the step back is 10 frames, so a travel of 0.5 gives 0.5 /
                // (10 / 60) = 3 a second. In a clip of 5 frames it is held to 4, so the sample
                // does not fall before frame 0.
                const RootSample before = SampleRoot(card, last - back);
                const float dt = back / a.framesPerSecond;
                const float speed = dt > 0.0f ? std::hypot(end.z - before.z, end.x - before.x) / dt : 0.0f;
                if (!HasChunk(e.values, 633)) e.values.push_back({633, Fmt(speed), e.line});
                if (!HasChunk(e.values, 622)) e.values.push_back({622, Fmt(WrapAngle(end.yaw)), e.line});
            }
            // The evaluator exists here because the first pass built it for any entry with a
            // contact.
            if (e.contactJoint >= 0 && !MeasureContact(*d, g, e, animations, *evaluator, error)) return false;
        }
    }
    return true;
}

// Lays out the directories first and the group chunks behind them, in ascending id. It returns no
// error, so the description has to have passed the check and the measuring.
std::vector<uint8_t> WriteGroupPack(const Description& d) {
    std::vector<const Group*> groups;
    for (const Group& g : d.groups) groups.push_back(&g);
    // Sorts pointers only, leaving the description in the order it was written.
    std::stable_sort(groups.begin(), groups.end(), [](const Group* a, const Group* b) { return a->id < b->id; });

    std::vector<std::vector<uint8_t>> definitions;
    // Only definitions whose chunk some entry uses as a parameter are written; the rest of the
    // description's list is dropped.
    std::set<uint32_t> used;
    for (const Group* g : groups)
        for (const Entry& e : g->entries)
            for (const Chunk& c : e.params) used.insert(c.id);
    for (const Definition& def : d.definitions) {
        if (!used.count(uint32_t(uint16_t(def.key)))) continue;
        // The key takes 2 bytes, 2 zero bytes follow, the kind stands at 4 and the name with its
        // terminator at 8.
        std::vector<uint8_t> data(8 + def.name.size() + 1, 0);
        platform::WriteU16LE(data.data(), uint16_t(def.key));
        platform::WriteU32LE(data.data() + 4, def.kind);
        std::memcpy(data.data() + 8, def.name.c_str(), def.name.size() + 1);
        definitions.push_back(Bytes::Leaf(kDefinitionLeaf, data.data(), uint32_t(data.size())));
    }

    std::vector<std::vector<uint8_t>> groupChunks;
    for (const Group* g : groups) {
        std::vector<std::vector<uint8_t>> entries;
        for (const Entry& e : g->entries) entries.push_back(EntryBytes(d, *g, e));
        groupChunks.push_back(Bytes::Container(kGroupChunk, {Bytes::Container(kEntryList, entries)}));
    }

    size_t longest = 0;
    for (const Group* g : groups) longest = std::max(longest, g->name.size());
    // A row is a 4-byte offset and a name with its terminator, rounded up to 4. A longest name of
    // 10 letters gives (4 + 10 + 1 + 3) / 4 * 4 = 16, and shorter names are padded with zeros.
    const uint32_t stride = uint32_t((4 + longest + 1 + 3) / 4 * 4);
    std::vector<uint8_t> directory((8 + groups.size() * stride + 7) / 8 * 8, 0);
    // Written by hand and not through Leaf, because this leaf has one element a group and its size
    // field is the row stride.
    Bytes::Header(directory, MakeTag(AnimPackFormat::kGroupDirectory, false), uint16_t(groups.size()), stride);
    const std::vector<uint8_t> top =
        Bytes::Container(AnimPackFormat::kDirectories,
                         {Bytes::Container(AnimPackFormat::kGroupDirectoryExtra, {}), directory,
                          Bytes::Container(AnimPackFormat::kParamDefinitions, definitions)});
    // The directory sits after the header of chunk 6 and the empty chunk 12.
    const size_t directoryAt = 8 + 8;
    std::vector<uint8_t> out = top;
    // Offsets count from the start of the pack, and the rows could not be filled earlier because
    // they depend on the size of the directories. If those take 200 bytes and the first group 120,
    // the first two rows hold 200 and 320.
    uint32_t offset = uint32_t(top.size());
    for (size_t i = 0; i < groups.size(); ++i) {
        uint8_t* row = out.data() + directoryAt + 8 + i * stride;
        platform::WriteU32LE(row, offset);
        std::memcpy(row + 4, groups[i]->name.c_str(), groups[i]->name.size() + 1);
        offset += uint32_t(groupChunks[i].size());
    }
    // Has to follow the same order as the loop above, or the offsets would point at other groups.
    for (const auto& c : groupChunks) out.insert(out.end(), c.begin(), c.end());
    return out;
}

std::string DumpGroupPack(const uint8_t* groupBytes, uint32_t groupSize, const uint8_t* animBytes, uint32_t animSize) {
    AnimPack groups, animations;
    groups.SetBuffer(groupBytes, groupSize, "group pack");
    animations.SetBuffer(animBytes, animSize, "animation pack");
    // A rate already set is left alone; 60 is only the fallback, and it has to be in place before
    // the database is built.
    if (gMotionFramesPerSecond <= 0) SetMotionFrameRate(60, 1.0f / 60.0f);
    // The listing comes from the loaded database and not from the raw bytes, so it shows which
    // entries were really built.
    MotionDatabase db(&animations, &groups);
    std::string out;
    char line[256];
    for (int32_t g = 0; g < db.GetGroupCapacity(); ++g) {
        // The database may hold more groups than the catalogue names, so the index is tested
        // before the table is read.
        const char* name = g < kMotionGroupCount ? kMotionGroups[g].name : "-";
        const int32_t kind = MotionGroupKindOf(g);
        const int32_t n = db.GetEntryCount(g);
        int32_t built = 0;
        // Counts the entries that received a template; a number below the entry count shows that
        // some could not be built.
        for (int32_t i = 0; i < n; ++i) built += db.GetEntry(g, i)->motionTemplate != nullptr ? 1 : 0;
        // The impact mark is read from the first entry alone, the same entry CheckDescription
        // takes as the measure for its group.
        std::snprintf(line, sizeof line, "%3d %-44s %-9s entries %3d built %3d range %.3f %.3f%s\n", g, name,
                      MotionGroupKindName(kind), n, built, double(db.GetRangeStart(g)), double(db.GetRangeEnd(g)),
                      n > 0 && db.GetEntry(g, 0)->IsImpact() ? " impact" : "");
        out += line;
    }
    std::snprintf(line, sizeof line,
                  "%d animations; arena %u of %u bytes; %d entries without a template; %d unresolved follow-ons\n",
                  db.GetAnimationCount(), db.ArenaBytesUsed(), db.ArenaBytes(), db.GetFailedEntryCount(),
                  db.GetUnresolvedFollowOnCount());
    out += line;
    return out;
}

}  // namespace grouptool
