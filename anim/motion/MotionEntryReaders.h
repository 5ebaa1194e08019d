#pragma once
// The readers that turn an entry chunk of the group pack into a selection
// template and its motion template while the motion database is built, one
// by the group's kind. They take their numbers from the entry's containers
// and from the animation itself (frame count, frame rate, frame events, root
// motion) and apply the timing corrections that make motions hand over
// cleanly. Everything they allocate comes from the database arena.
//
// An entry chunk's children: 18 parameters, 19 values (a float at offset 8;
// 621 a uint16), 20 animation names (a clip's in child 22), 21 follow-on
// names, 26 the entry's name; texts at offset 8.
#include <cstdint>

class MotionDatabase;
struct ElementMoveRecord;

namespace MotionUnit {

class CClipTemplate;
class CSelectTemplate;
class CSelectTemplateImpact;

// Entry-chunk children and the value chunks the readers use.
constexpr uint32_t kEntryParams = 18;
constexpr uint32_t kEntryValues = 19;
constexpr uint32_t kEntryAnimations = 20;
constexpr uint32_t kEntryFollowOns = 21;
constexpr uint32_t kEntryClipName = 22;
constexpr uint32_t kEntryList = 25;
constexpr uint32_t kEntryName = 26;
// A dynamic move blends at most five element moves, a blend three sources.
constexpr int32_t kMaxDynamicSources = 5;
constexpr int32_t kMaxBlendSources = 3;

// The text of a leaf (at offset 8), or null when the leaf is missing, a
// container, or its text does not end inside it.
const char* LeafText(const uint8_t* leaf);
// Null when the entry chunk is sound for a group of this kind, else what is
// wrong with it (static text). The group pack is outside input: an entry
// that fails keeps no template.
const char* CheckEntryChunk(const uint8_t* entryChunk, int32_t groupKind);

// Clip entries (kinds 0 and 1, impact groups): the clip template's animation,
// name, timing and values. `ok` becomes 0 when the animation is missing or
// its frame events are unfit. Returns the value container.
const uint8_t* ReadClipEntry(MotionDatabase& db, CSelectTemplate& entry, CClipTemplate& clip,
                             const uint8_t* entryChunk, int32_t group, int32_t index, bool checkEvents,
                             int32_t& ok);
// Impact entries: contact vector, offset and time, and the timing record.
int32_t ReadContactValues(MotionDatabase& db, const uint8_t* entryChunk, CSelectTemplateImpact& entry);
// Element moves (kind 1): the clip's phase and values, and the entry's
// element-move record.
int32_t RecordElementMove(MotionDatabase& db, const uint8_t* valueContainer, CClipTemplate& clip, int32_t index,
                          int32_t group);
// The entry's follow-on array (all null) and, in `names`, one name text per
// slot (null for none) for MotionDatabase::LinkEntries. Returns 1.
int32_t ReadFollowOnNames(MotionDatabase& db, CSelectTemplate& entry, const uint8_t* entryChunk,
                          const char**& names);
// Step and level-two groups (kinds 3, 4): the blend's sources from the
// dynamic groups of lower id. 0 when a source is missing (the entry and its
// templates-array slot lose the template).
int32_t ReadBlendEntry(MotionDatabase& db, const uint8_t* entryChunk, int32_t group, int32_t index);
// Dynamic groups (kind 2): a speed set over the named element moves, sorted
// by speed, or one dynamic move. `ok` becomes 0 when a name is missing.
int32_t ReadDynamicEntry(MotionDatabase& db, const uint8_t* entryChunk, int32_t group, int32_t index, int32_t& ok);
// 0 when equal, 1 when a is faster, -1 otherwise.
int32_t CompareSpeeds(const ElementMoveRecord& a, const ElementMoveRecord& b);

}  // namespace MotionUnit
