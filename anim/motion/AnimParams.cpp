/*
 * Turns the parameter chunks of a motion entry into a list of value, min and max words, then
 * adjusts that list and the entry's clip. InitAnimParameterTable has to run first, because
 * BuildParamList finds the parameter for a chunk, and its converter, through gAnimParamTable.
 * BuildParamList also writes the kind of each parameter back into that shared table. The later
 * passes work on the list left in entry.paramList or on the raw chunks, and do nothing when the
 * list, clip or chunk they depend on is absent.
 */
#include "anim/motion/AnimParams.h"

#include <cmath>
#include <initializer_list>

#include "anim/layer/AnimPack.h"
#include "anim/layer/AnimPackFormat.h"
#include "anim/motion/MotionTemplates.h"
#include "anim/motion/ParamProposition.h"
#include "anim/motion/SelectTemplate.h"
#include "platform/ByteOrder.h"
#include "platform/Print.h"

namespace MotionUnit {

// Indexed by parameter id. The chunk ids and functions come from kRows; the kind bits are added
// only as BuildParamList meets chunks.
AnimParamDesc gAnimParamTable[kAnimParamCount];

namespace {

constexpr uint32_t kParamContainer = 18;
constexpr uint32_t kValueContainer = 19;

// One row per parameter, the row's index being its id. value, min and max are the chunk ids that
// carry each word, -1 where there is none: parameter 2 has no value chunk, its min comes from
// chunk 685 and its max from 684.
struct Row {
    bool headingRelative;
    int32_t value, min, max;
    ParamScoreFn evaluator;
    ParamMirrorFn mirror;
};

// Being null itself, it behaves exactly like a plain nullptr in the mirror column:
// InitAnimParameterTable asks MirrorMap for both.
constexpr ParamMirrorFn kMap = nullptr;  // filled from MirrorMap by id

// clang-format off
const Row kRows[kAnimParamCount] = {
    /* 0 */ {false,  -1, 682, 681, ScoreRange,        MirrorScale},
    /* 1 */ {true,  683,  -1,  -1, ScoreAngleRange,   MirrorNegate},
    /* 2 */ {true,   -1, 685, 684, ScoreAngleRange,   MirrorNegate},
    /* 3 */ {false,  -1, 670, 669, ScoreRange,        nullptr},
    /* 4 */ {true,   -1, 672, 671, ScoreAngleRange,   MirrorNegate},
    /* 5 */ {false,  -1, 674, 673, ScoreRange,        MirrorScale},
    /* 6 */ {true,   -1, 676, 675, ScoreAngleRange,   MirrorNegate},
    /* 7 */ {true,   -1, 654, 653, ScoreAngleRange,   MirrorNegate},
    /* 8 */ {true,   -1, 658, 657, ScoreAngleRange,   MirrorNegate},
    /* 9 */ {false,  -1, 666, 665, ScoreRange,        MirrorScale},
    /* 10 */ {true,  -1, 668, 667, ScoreAngleRange,   MirrorNegate},
    /* 11 */ {false, -1, 678, 677, ScoreRange,        nullptr},
    /* 12 */ {false, 688, -1,  -1, ScoreValueLoose,   MirrorScale},
    /* 13 */ {false, 686, -1,  -1, ScoreValue,        MirrorScale},
    /* 14 */ {true,  687, -1,  -1, ScoreAngleSide,    MirrorNegate},
    /* 15 */ {false, 690, -1,  -1, ScoreFrames,       nullptr},
    /* 16 */ {false, 679, -1,  -1, ScoreId,           kMap},
    /* 17 */ {false, 680, -1,  -1, ScoreId,           kMap},
    /* 18 */ {true,  692, 691, 693, ScoreAngleRange,  MirrorNegate},
    /* 19 */ {true,  695, 694, 696, ScoreAngleTurn,   MirrorNegate},
    /* 20 */ {false, -1, 697, 698, ScoreIdRange,      nullptr},
    /* 21 */ {false, -1, 699, 700, ScoreIdRange,      nullptr},
    /* 22 */ {false, 701, -1,  -1, ScoreId,           kMap},
    /* 23 */ {false, 702, -1,  -1, ScoreId,           kMap},
    /* 24 */ {false, 703, -1,  -1, ScoreIdDistance,   nullptr},
    /* 25 */ {false, 704, -1,  -1, ScoreId,           nullptr},
    /* 26 */ {false, 706, -1,  -1, ScoreId,           kMap},
    /* 27 */ {false, 708, 707, 709, ScoreRange,       MirrorScale},
    /* 28 */ {false, 711, 710, 712, ScoreBiasedRange, MirrorScale},
    /* 29 */ {false, 717, 716, 718, ScoreCentredRange, MirrorScale},
    /* 30 */ {false, 714, 713, 715, ScoreRange,       MirrorScale},
    /* 31 */ {false, 723, 722, 724, ScoreRange,       MirrorScale},
    /* 32 */ {false, 719, -1,  -1, ScoreMask,         nullptr},
    /* 33 */ {false, -1,  -1,  -1, nullptr,           nullptr},
    /* 34 */ {false, 720, -1,  -1, ScoreIdTable6,     kMap},
    /* 35 */ {false, 725, -1,  -1, ScoreIdDistance,   nullptr},
    /* 36 */ {false, -1, 656, 655, ScoreAngleRange,   MirrorNegate},
    /* 37 */ {false, -1, 660, 659, ScoreAngleRange,   MirrorNegate},
    /* 38 */ {false, 689, -1,  -1, ScoreId,           nullptr},
    /* 39 */ {false, 705, -1,  -1, ScoreIdDistance,   nullptr},
    /* 40 */ {false, 733, -1,  -1, ScoreIdDistance,   nullptr},
    /* 41 */ {false, -1, 745, 744, ScoreRange,        nullptr},
    /* 42 */ {false, 742, -1,  -1, ScoreId,           kMap},
    /* 43 */ {false, 740, -1,  -1, ScoreId,           kMap},
    /* 44 */ {false, 741, -1,  -1, ScoreId,           nullptr},
    /* 45 */ {false, 743, -1,  -1, ScoreId,           nullptr},
    /* 46 */ {false, 731, -1,  -1, ScoreId,           nullptr},
    /* 47 */ {false, 732, -1,  -1, ScoreIdDistance,   nullptr},
    /* 48 */ {true,  -1, 727, 726, ScoreAngleRange,   MirrorNegate},
    /* 49 */ {false, 728, -1,  -1, ScoreId,           nullptr},
    /* 50 */ {true,  746, 748, 747, ScoreAngleRange,  MirrorNegate},
    /* 51 */ {true,  -1, 730, 729, ScoreAngleRange,   MirrorNegate},
    /* 52 */ {false, -1, 662, 661, ScoreRange,        MirrorScale},
    /* 53 */ {false, -1, 664, 663, ScoreRange,        MirrorScale},
    /* 54 */ {true,  -1, 734, 735, ScoreAngleRange,   MirrorNegate},
    /* 55 */ {true,  738, 737, 739, ScoreAngleRange,  MirrorNegate},
    /* 56 */ {false, 736, -1,  -1, ScoreId,           kMap},
    /* 57 */ {false, 751, -1,  -1, ScoreId,           nullptr},
    /* 58 */ {true,  752, 753, 754, ScoreAngleRange,  MirrorNegate},
    /* 59 */ {true,  756, -1,  -1, ScoreAngleSide,    MirrorNegate},
    /* 60 */ {false, 757, -1,  -1, ScoreValue,        MirrorScale},
    /* 61 */ {false, 749, -1,  -1, ScoreId,           kMap},
    /* 62 */ {false, 750, -1,  -1, ScoreId,           kMap},
    /* 63 */ {false, 755, -1,  -1, ScoreMask,         nullptr},
    /* 64 */ {false, 758, -1,  -1, ScoreIdTable4,     nullptr},
    /* 65 */ {false, 759, -1,  -1, ScoreValue,        nullptr},
    /* 66 */ {true,  -1, 761, 760, ScoreAngleRange,   MirrorNegate},
    /* 67 */ {false, -1, 763, 762, ScoreRange,        nullptr},
    /* 68 */ {false, -1, 765, 764, ScoreRange,        nullptr},
};
// clang-format on

// Heading-relative parameters that keep their numbers when an entry is
// rotated by its heading.
bool KeepsHeading(int32_t id) {
    switch (id) {
        case 1:
        case 2:
        case 7:
        case 8:
        case 14:
        case 48:
        case 54: return true;
        default: return false;
    }
}

// Gives null alike for a null entry, a missing or empty container and an absent id, so callers
// need a single test.
const uint8_t* FindInContainer(const uint8_t* entryChunk, uint32_t container, uint32_t id) {
    const uint8_t* c = entryChunk != nullptr ? AnimChunk::FindChild(entryChunk, container) : nullptr;
    if (c == nullptr || AnimChunk::Count(c) == 0) return nullptr;
    return AnimChunk::FindChild(c, id);
}

// The payload starts 8 bytes into a chunk and is read as little-endian.
ParamWord Word(const uint8_t* chunk) { return platform::ReadU32LE(chunk + 8); }

SParamValueList* ListOf(CSelectTemplate& entry) { return entry.paramList; }

// The kind is tested before the cast, as only these two kinds are treated as clip templates.
// Others give null, and the speed passes then leave the entry alone.
CClipTemplate* ClipOf(CSelectTemplate& entry) {
    CMotionTemplate* t = entry.motionTemplate;
    if (t == nullptr || (t->GetKind() != CMotionTemplate::kClip && t->GetKind() != CMotionTemplate::kDynamic))
        return nullptr;
    return static_cast<CClipTemplate*>(t);
}

void SetAll(SParamValue& slot, ParamWord w) { slot.value = slot.min = slot.max = w; }

// The exit speed by class (chunk 733); other classes keep `speed`.
float SpeedByClass(const uint8_t* entryChunk, float speed, float classZero) {
    // Without a class chunk the clip keeps the speed passed in.
    const uint8_t* c = FindEntryParamChunk(entryChunk, 733);
    if (c == nullptr) return speed;
    // Class 0 is the one case that depends on the caller: the exit pass gives 0, the turn pass 1.
    // Class 2, for instance, gives 5.5 in both.
    switch (static_cast<int32_t>(Word(c))) {
        case 0: return classZero;
        case 1: return 1.2f;
        case 2: return 5.5f;
        case 3: return 7.4f;
        default: return speed;
    }
}

// Opens up a range that is too narrow, leaving the slot's value as it is. With centre set, the
// range becomes the midpoint plus and minus 0.04; otherwise each end moves out by 0.5. A range
// wider than limit is kept.
void Widen(SParamValueList* list, int32_t id, float limit, bool centre) {
    if (list == nullptr) return;
    SParamValue* slot = list->Find(id);
    if (slot == nullptr) return;
    const float lo = WordFloat(slot->min), hi = WordFloat(slot->max);
    if (centre) {
        // The absolute width is compared, so bounds stored in reverse order are judged by their
        // size too, and come out with min below max.
        if (std::fabs(hi - lo) > limit) return;
        const float mid = (lo + hi) * 0.5f;
        slot->min = FloatWord(mid - 0.04f);
        slot->max = FloatWord(mid + 0.04f);
    } else {
        if (hi - lo > limit) return;
        slot->min = FloatWord(lo - 0.5f);
        slot->max = FloatWord(hi + 0.5f);
    }
}

}  // namespace

void InitAnimParameterTable() {
    for (int32_t id = 0; id < kAnimParamCount; ++id) {
        const Row& row = kRows[id];
        AnimParamDesc& d = gAnimParamTable[id];
        // Clears the whole descriptor, so running this again also drops kind bits that
        // BuildParamList had stored.
        d = AnimParamDesc{};
        d.flags = row.headingRelative ? AnimParamDesc::kHeadingRelative : 0u;
        d.valueChunk = row.value;
        d.minChunk = row.min;
        d.maxChunk = row.max;
        d.evaluator = row.evaluator;
        // Parameters whose row names no mirror function take whatever MirrorMap gives for their
        // id.
        d.mirror = row.mirror != nullptr ? row.mirror : MirrorMap(id);
        // Parameter 32 alone has its own converter.
        d.converter = id == 32 ? &ConvertParam32 : &ConvertParam;
        d.reader = &ReadParam;
    }
}

// Writes kind only on a match, so the caller must preset it. The returned name points into the
// definitions block and is valid only as long as that memory is.
const char* FindParamDefinition(const uint8_t* definitions, int16_t key, uint32_t& kind) {
    if (definitions == nullptr) return nullptr;
    AnimChunkIterator it;
    for (const uint8_t* c = AnimChunk::FirstChild(definitions, &it); c != nullptr; c = AnimChunk::NextChild(&it)) {
        const uint8_t* d = c;
        // A definition may sit directly in the list or one level down inside a holder; both forms
        // end up in d, which is null for a holder without one.
        if (AnimChunk::Id(c) == AnimPackFormat::kParamDefinitionHolder)
            d = AnimChunk::FindChild(c, AnimPackFormat::kParamDefinition);
        if (d == nullptr || AnimChunk::Id(d) != AnimPackFormat::kParamDefinition) continue;
        // The pack's check found each definition a leaf holding its key, kind
        // and ended name.
        if (static_cast<int16_t>(platform::ReadU16LE(d + 8)) != key) continue;
        kind = platform::ReadU32LE(d + 12);
        return reinterpret_cast<const char*>(d + 8 + AnimPackFormat::kParamDefinitionName);
    }
    return nullptr;
}

const uint8_t* FindEntryParamChunk(const uint8_t* entryChunk, uint32_t id) {
    return FindInContainer(entryChunk, kParamContainer, id);
}

const uint8_t* FindEntryValueChunk(const uint8_t* entryChunk, uint32_t id) {
    return FindInContainer(entryChunk, kValueContainer, id);
}

// Works in three steps: each chunk's converted word goes into the value, min or max of its
// parameter's slot, the list is trimmed to the slots in use, and missing words are derived from
// those present. The entry gets a list even when it has no parameter container.
int32_t BuildParamList(const ParamBuildContext& context, CSelectTemplate& entry, const uint8_t* entryChunk,
                       int32_t group) {
    const uint8_t* container = AnimChunk::FindChild(entryChunk, kParamContainer);
    const int32_t n = container != nullptr ? AnimChunk::Count(container) : 0;
    // The list comes from the context's arena, so nothing here frees it.
    SParamValueList* list = SParamValueList::Create(*context.arena, SParamValueList::ListCapacity(n), group);
    entry.paramList = list;

    AnimChunkIterator it;
    const uint8_t* c = n > 0 ? AnimChunk::FirstChild(container, &it) : nullptr;
    for (; c != nullptr; c = AnimChunk::NextChild(&it)) {
        const int32_t chunkId = static_cast<int32_t>(AnimChunk::Id(c));
        // `which` picks the target word: 0 value, 1 min, 2 max. Chunk 684, for example, matches
        // the max column of row 2, giving param 2 and which 2.
        int32_t param = -1, which = 0;
        // The search ends at the first row that names the chunk, so a chunk id should appear only
        // once in kRows.
        for (int32_t id = 0; id < kAnimParamCount && param < 0; ++id) {
            const AnimParamDesc& d = gAnimParamTable[id];
            if (d.valueChunk == chunkId)
                param = id, which = 0;
            else if (d.minChunk == chunkId)
                param = id, which = 1;
            else if (d.maxChunk == chunkId)
                param = id, which = 2;
        }
        // Preset to 0 because the lookup leaves it untouched when the chunk has no definition.
        uint32_t kind = 0;
        FindParamDefinition(context.definitions, static_cast<int16_t>(chunkId), kind);
        // Chunks that no row names are passed over and take no slot.
        if (param < 0) continue;
        SParamValue* slot = list->Claim(param);
        if (slot == nullptr) {
            // The list is sized by a rule that counts chunks, not
            // parameters: an entry whose parameters come one chunk each can
            // outgrow it.
            platform::Printf("Motion parameters: entry %s of group %d has no room for parameter %d (chunk %d)\n",
                             entry.motionTemplate != nullptr && entry.motionTemplate->name != nullptr
                                 ? entry.motionTemplate->name
                                 : "?",
                             group, param, chunkId);
            continue;
        }
        AnimParamDesc& d = gAnimParamTable[param];
        ParamWord converted = 0;
        d.converter(Word(c), converted);
        // Keeps the heading bit and replaces the rest with the low 15 bits of the definition's
        // kind. The table is shared by all entries, so the last chunk converted for a parameter
        // decides the kind used from then on.
        d.flags = (d.flags & AnimParamDesc::kHeadingRelative) | (kind & 0x7FFFu);
        (which == 0 ? slot->value : which == 1 ? slot->min : slot->max) = converted;
    }

    // Used slots are packed at the front, so counting stops at the first free one. From here on
    // count is the number of parameters, which the later passes loop over.
    int32_t used = 0;
    while (used < list->count && list->entries[used].id != kNoParam) ++used;
    list->count = used;

    for (int32_t i = 0; i < used; ++i) {
        SParamValue& s = list->entries[i];
        const AnimParamDesc& d = gAnimParamTable[s.id];
        const bool hasValue = s.value != kParamUnset, hasMin = s.min != kParamUnset, hasMax = s.max != kParamUnset;
        // With both bounds but no value, the value becomes the midpoint, computed according to the
        // parameter's kind.
        if (!hasValue && hasMin && hasMax) {
            switch (d.Kind()) {
                case kParamInt:
                    // Integer division drops the fraction: bounds 3 and 6 give 4.
                    s.value = IntWord((static_cast<int32_t>(s.min) + static_cast<int32_t>(s.max)) / 2);
                    break;
                case kParamFloat: s.value = FloatWord((WordFloat(s.min) + WordFloat(s.max)) * 0.5f); break;
                case kParamShort:
                    // Only the low 16 bits are averaged, so 10 and 20 give 15; the upper half of
                    // the value word is kept.
                    s.value = (s.value & 0xFFFF0000u) | (((s.min & 0xFFFFu) + (s.max & 0xFFFFu)) >> 1 & 0xFFFFu);
                    break;
                default: break;
            }
        } else if (hasValue && !hasMin && !hasMax) {
            // A lone value becomes a range of zero width, which the widening passes can open up
            // later.
            s.min = s.max = s.value;
        } else if (hasValue && hasMin && hasMax && d.IsHeadingRelative() && d.Kind() == kParamFloat) {
            // Checks that the arc running up from min to max holds the value. a and b are the
            // distances from min to the value and to max; if max comes first, the ends are the
            // wrong way round and are swapped. Value 0.5 with min 1.0 and max 0.0 gives a about
            // 5.78 and b about 5.28, so the range becomes 0.0 to 1.0.
            const float a = WrapAngle2Pi(WordFloat(s.value) - WordFloat(s.min));
            const float b = WrapAngle2Pi(WordFloat(s.max) - WordFloat(s.min));
            if (a != 0.0f && b != a && b < a) {
                const ParamWord t = s.min;
                s.min = s.max;
                s.max = t;
            }
        }
        // Renamed last, so the steps above still used row 55. Later passes have to look for 66,
        // whose row is heading-relative as well.
        if (s.id == 55) s.id = 66;
    }
    return 1;
}

// Adds the template's start direction to the heading-relative parameters, except those
// KeepsHeading names. The sums are not wrapped, and a second call would add the direction again,
// so run it once per entry.
void RotateEntryParams(CSelectTemplate& entry) {
    SParamValueList* list = ListOf(entry);
    if (list == nullptr || entry.motionTemplate == nullptr) return;
    const float heading = entry.motionTemplate->startDirection;
    for (int32_t i = 0; i < list->count; ++i) {
        SParamValue& s = list->entries[i];
        // The range test must stay ahead of the table access, since the id is used as the index.
        if (s.id < 0 || s.id >= kAnimParamCount || !gAnimParamTable[s.id].IsHeadingRelative() || KeepsHeading(s.id))
            continue;
        s.value = FloatWord(WordFloat(s.value) + heading);
        s.min = FloatWord(WordFloat(s.min) + heading);
        s.max = FloatWord(WordFloat(s.max) + heading);
    }
}

// Sets the clip's speed and heading from the raw chunks, so earlier changes to the list have no
// effect here. Class 1 with a turn of 0.5 and a start direction of 0.25 gives speed 1.2 and
// heading 0.75.
void ApplyExitSpeedClass(const uint8_t* entryChunk, CSelectTemplate& entry) {
    CClipTemplate* clip = ClipOf(entry);
    // Chunk 695 is the value of parameter 19; without it the clip keeps both its values.
    const uint8_t* turn = FindEntryParamChunk(entryChunk, 695);
    if (clip == nullptr || turn == nullptr) return;
    const float speed = SpeedByClass(entryChunk, clip->GetValueA(), 0.0f);
    const float heading = WrapAngle(WordFloat(Word(turn)) + clip->startDirection);
    clip->SetValues(speed, heading);
}

// Takes the heading from parameter 8 in the list, so BuildParamList must have run. The speed and
// heading set on the clip are also stored in parameters 5 and 6, so that list and clip agree.
void ApplyTurnSpeedClass(const uint8_t* entryChunk, CSelectTemplate& entry) {
    CClipTemplate* clip = ClipOf(entry);
    SParamValueList* list = ListOf(entry);
    if (clip == nullptr || list == nullptr) return;
    const float speed = SpeedByClass(entryChunk, clip->GetValueA(), 1.0f);
    const SParamValue* p8 = list->Find(8);
    // An entry without parameter 8 gets heading 0, and that 0 is stored in parameter 6 as well.
    const float heading = p8 != nullptr ? WordFloat(p8->value) : 0.0f;
    clip->SetValues(speed, heading);
    // Value, min and max all get the same word, replacing any range the entry had. If no slot can
    // be claimed, the clip still keeps its new values.
    if (SParamValue* p6 = list->Claim(6)) SetAll(*p6, FloatWord(heading));
    if (SParamValue* p5 = list->Claim(5)) SetAll(*p5, FloatWord(speed));
}

// A single angle of 1.0 becomes the range 0.5 to 1.5. The result is wider than the 0.2 limit, so
// running this again changes nothing.
void WidenNarrowAngles(CSelectTemplate& entry) {
    for (int32_t id : {19, 7, 8}) Widen(ListOf(entry), id, 0.2f, false);
}

// A single value of 2.0 becomes 1.96 to 2.04, and 1.00 to 1.02 becomes 0.97 to 1.05.
void WidenNarrowParam27(CSelectTemplate& entry) { Widen(ListOf(entry), 27, 0.08f, true); }

void WidenNarrowParam12(CSelectTemplate& entry) { Widen(ListOf(entry), 12, 0.08f, true); }

// Either chunk is enough. They live in different containers: 625 among the values, 756 among the
// parameters, where it is the value of parameter 59.
bool HasContactMarkers(const uint8_t* entryChunk) {
    return FindEntryValueChunk(entryChunk, 625) != nullptr || FindEntryParamChunk(entryChunk, 756) != nullptr;
}

bool UsesFrameEventCheck(int32_t group) { return group != 160 && group != 161; }

}  // namespace MotionUnit
