/*
 * Builds the table of motion groups, entries and templates from two animation packs and answers
 * lookups in it. LoadMotionDatabase loads the packs and the skeleton, then the constructor sizes
 * one arena, reads the animations, builds each group's entries and finally links follow-on names
 * to entries. Everything built is placed in that arena, so the counting pass and the build must
 * agree on what is taken. An entry that cannot be read keeps its slot without a usable template,
 * so indices stay those of the pack. The destructor runs the objects' cleanup by hand before the
 * arena goes.
 */
#include "anim/motion/MotionDatabase.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "anim/layer/AnimPack.h"
#include "anim/layer/AnimPackFormat.h"
#include "anim/layer/SkeletonHierarchy.h"
#include "anim/motion/AnimParams.h"
#include "anim/motion/MotionEntryReaders.h"
#include "anim/motion/MotionGroups.h"
#include "anim/motion/MotionTemplates.h"
#include "anim/motion/ParamProposition.h"
#include "anim/motion/SelectTemplate.h"
#include "core/CrashScreen.h"
#include "platform/ByteOrder.h"
#include "platform/Print.h"

using namespace MotionUnit;

int32_t gMotionFramesPerSecond = -1;
// Both frame values stay at -1 until SetMotionFrameRate is called.
float gMotionSecondsPerFrame = -1.0f;
// The minimum starts above the maximum, which marks a range that holds nothing yet.
float gMotionDynSpeedMin = 1e8f;
float gMotionDynSpeedMax = -1.0f;
MotionDatabase* gMotionDatabase = nullptr;
AnimPack* gMotionAnimPack = nullptr;
SkeletonHierarchy* gMotionSkeleton = nullptr;

// The two values are stored as given and not derived from each other, so the caller must pass a
// matching pair, such as 50 and 0.02.
void SetMotionFrameRate(int32_t framesPerSecond, float secondsPerFrame) {
    gMotionFramesPerSecond = framesPerSecond;
    gMotionSecondsPerFrame = secondsPerFrame;
}

namespace {

// Every take is rounded up to this in the counting pass, so the count bounds
// any alignment the build asks for.
constexpr uint32_t kTakeSlack = 16;

const uint8_t* Directory(const AnimPack& pack, uint32_t id) {
    const uint8_t* d = nullptr;
    return AnimPack::GetDirectoryChild(pack, id, &d) ? d : nullptr;
}

// The group chunk's entry list, or null when the chunk is unfit.
const uint8_t* EntryList(const uint8_t* groupChunk) {
    if (groupChunk == nullptr || !AnimChunk::IsContainer(groupChunk)) return nullptr;
    const uint8_t* list = AnimChunk::FindChild(groupChunk, kEntryList);
    return list != nullptr && AnimChunk::IsContainer(list) ? list : nullptr;
}

const uint8_t* GroupChunkAt(const AnimPack& pack, const uint8_t* directory, int index) {
    // The directory's records start 8 bytes in and are Size bytes apart, so with 12-byte records
    // index 3 lies at offset 44. A record whose first value is the empty mark has no chunk, and
    // both the count and the build pass over it.
    if (platform::ReadS32LE(directory + 8 + size_t(index) * AnimChunk::Size(directory)) == AnimPackFormat::kEmptyEntry)
        return nullptr;
    const uint8_t* chunk = nullptr;
    return AnimPack::GetEntryAddress(pack, &chunk, directory, index) ? chunk : nullptr;
}

class ArenaCount {
public:
    // Rounds up to 16 and adds another 16: 20 bytes count as 32 + 16 = 48, and 0 bytes as 16. The
    // cursor may lose up to 15 bytes to alignment before a take, which the extra 16 covers.
    void Take(uint64_t bytes) { m_bytes += (bytes + kTakeSlack - 1) / kTakeSlack * kTakeSlack + kTakeSlack; }
    void Text(const char* text) { Take(text != nullptr ? std::strlen(text) + 1 : 1); }
    uint64_t Bytes() const { return m_bytes; }

private:
    uint64_t m_bytes = 0;
};

constexpr uint64_t Larger(uint64_t a, uint64_t b) { return a > b ? a : b; }
// The largest motion template an entry makes.
constexpr uint64_t kTemplateBytes = Larger(Larger(sizeof(CClipTemplate), sizeof(CDynamicTemplate)),
                                           Larger(sizeof(CSpeedSetTemplate), sizeof(CBlendTemplate)));

}  // namespace

// Walks the packs as the build does and adds up an upper bound of what it will take. Whatever the
// build newly takes from the arena must be added here as well, or ArenaTake can run out and stop
// the program.
uint32_t MotionDatabase::CountArenaBytes(const AnimPack& animPack, const AnimPack& groupPack) {
    ArenaCount count;
    const uint8_t* animations = Directory(animPack, AnimPackFormat::kAnimationDirectory);
    const uint8_t* groups = Directory(groupPack, AnimPackFormat::kGroupDirectory);
    const int32_t n = animations != nullptr ? AnimChunk::Count(animations) : 0;
    const int32_t g = groups != nullptr ? AnimChunk::Count(groups) : 0;
    // Must stay the same rule as the constructor's m_groupCapacity, because the per-group arrays
    // are sized by it.
    const uint64_t capacity = g > 162 ? uint64_t(g) : uint64_t(kMotionGroupCount);
    count.Take(uint64_t(n) * sizeof(IAL0_Animation));
    count.Take(uint64_t(n) * sizeof(const char*));
    for (int32_t i = 0; i < n; ++i) count.Text(AnimPack::EntryName(animations, i));
    // The six per-group arrays of the constructor. Some hold 4-byte numbers, but all are counted
    // at pointer size, which is at least as much on the usual platforms.
    for (int k = 0; k < 6; ++k) count.Take(capacity * sizeof(void*));
    for (int32_t i = 0; i < g; ++i) {
        const uint8_t* list = EntryList(GroupChunkAt(groupPack, groups, i));
        if (list == nullptr) continue;
        const uint64_t entries = AnimChunk::Count(list);
        // Whether a group has impact entries is settled only in BuildGroup, so the larger entry
        // type is counted for all of them. In the same way the element-move table below is counted
        // for each group, though few kinds have one.
        count.Take(entries * sizeof(CSelectTemplateImpact));
        count.Take(entries * sizeof(void*));  // templates
        count.Take(entries * sizeof(void*));  // follow-on names
        count.Take(entries * sizeof(ElementMoveRecord));
        AnimChunkIterator it;
        for (const uint8_t* e = AnimChunk::FirstChild(list, &it); e != nullptr; e = AnimChunk::NextChild(&it)) {
            if (!AnimChunk::IsContainer(e)) continue;
            // The entry's kind is not looked at here, so the largest of the template types stands
            // for whichever one is made.
            count.Take(kTemplateBytes);
            count.Take(sizeof(ContactTimingRecord));
            const uint8_t* name = AnimChunk::FindChild(e, kEntryName);
            count.Take(name != nullptr ? uint64_t(AnimChunk::Count(name)) * AnimChunk::Size(name) : 1);
            const uint8_t* params = AnimChunk::FindChild(e, kEntryParams);
            const int32_t p = params != nullptr && AnimChunk::IsContainer(params) ? AnimChunk::Count(params) : 0;
            count.Take(sizeof(SParamValueList));
            count.Take(uint64_t(SParamValueList::ListCapacity(p)) * sizeof(SParamValue));
            const uint8_t* sources = AnimChunk::FindChild(e, kEntryAnimations);
            const uint64_t s = sources != nullptr && AnimChunk::IsContainer(sources) ? AnimChunk::Count(sources) : 0;
            count.Take(s * sizeof(void*));
            for (int k = 0; k < 6; ++k) count.Take(s * sizeof(float));
            const uint8_t* followOns = AnimChunk::FindChild(e, kEntryFollowOns);
            const uint64_t f =
                followOns != nullptr && AnimChunk::IsContainer(followOns) ? AnimChunk::Count(followOns) : 0;
            // Two pointer arrays of the same length: the follow-on names that LinkEntries reads
            // and the entry pointers it fills in.
            count.Take(f * sizeof(void*));
            count.Take(f * sizeof(void*));
        }
    }
    // The sum is kept in 64 bits, so a huge count is caught here instead of being cut short by the
    // cast below.
    if (count.Bytes() > 0x7FFFFFFFu) FatalErrorf("MotionDatabase: the packs would need %llu bytes of arena",
                                                 static_cast<unsigned long long>(count.Bytes()));
    return static_cast<uint32_t>(count.Bytes());
}

// The order matters: the arena comes before anything is placed in it, the animations before the
// groups so that FindAnimation has its full table while entries are built, and the linking last
// because a follow-on may name an entry of a later group.
MotionDatabase::MotionDatabase(AnimPack* animPack, const AnimPack* groupPack, uint32_t arenaBytes)
    : m_animPack(animPack), m_groupPack(groupPack) {
    InitAnimParameterTable();
    const uint8_t* animations = Directory(*animPack, AnimPackFormat::kAnimationDirectory);
    const uint8_t* groups = Directory(*groupPack, AnimPackFormat::kGroupDirectory);
    Directory(*groupPack, AnimPackFormat::kGroupDirectoryExtra);
    m_definitions = Directory(*groupPack, AnimPackFormat::kParamDefinitions);
    m_animationCount = animations != nullptr ? AnimChunk::Count(animations) : 0;
    const int32_t groupCount = groups != nullptr ? AnimChunk::Count(groups) : 0;
    m_groupCapacity = groupCount > 162 ? groupCount : kMotionGroupCount;

    // Passing 0 asks for the counted size; any other value is taken as it is and has to be large
    // enough for the whole build.
    m_arenaBytes = arenaBytes != 0 ? arenaBytes : CountArenaBytes(*animPack, *groupPack);
    m_arena = new MotionArena(m_arenaBytes);
    MotionArena& arena = *m_arena;

    const uint32_t animationCount = static_cast<uint32_t>(m_animationCount);
    const uint32_t capacity = static_cast<uint32_t>(m_groupCapacity);
    m_animations = arena.TakeArray<IAL0_Animation>(animationCount);
    // The arena hands out raw memory, so each element is constructed in place before use.
    for (uint32_t i = 0; i < animationCount; ++i) ::new (&m_animations[i]) IAL0_Animation();
    m_animationNames = arena.TakeArray<const char*>(animationCount);
    m_entries = arena.TakeArray<CSelectTemplate*>(capacity);
    m_templates = arena.TakeArray<CMotionTemplate**>(capacity);
    m_entryCounts = arena.TakeArray<int32_t>(capacity);
    m_rangeStart = arena.TakeArray<float>(capacity);
    m_rangeEnd = arena.TakeArray<float>(capacity);
    m_followOnNames = arena.TakeArray<NameList*>(capacity);
    // These values describe an empty group, and a group without a chunk keeps them. The -1 in
    // m_rangeStart is what UpdateGroupRange takes as no range yet, and a null name list makes
    // LinkEntries skip the group.
    for (uint32_t i = 0; i < capacity; ++i) {
        m_entries[i] = nullptr;
        m_templates[i] = nullptr;
        m_entryCounts[i] = 0;
        m_rangeStart[i] = m_rangeEnd[i] = -1.0f;
        m_followOnNames[i] = nullptr;
    }

    for (int32_t i = 0; i < m_animationCount; ++i) {
        AnimPack::ReadAnimationAt(*animPack, &m_animations[i], animations, i);
        // Names and animations share the index i, which FindAnimation relies on to get from one to
        // the other.
        m_animationNames[i] = arena.CopyName(AnimPack::EntryName(animations, i));
    }
    for (int32_t i = 0; i < groupCount; ++i) {
        const uint8_t* chunk = GroupChunkAt(*groupPack, groups, i);
        if (chunk != nullptr) BuildGroup(chunk, AnimPack::EntryName(groups, i));
    }
    // Has to run before the name lists are cleared below, since it reads them.
    LinkEntries();
    // Nothing of the group pack is kept: its owner frees it after the build.
    for (uint32_t i = 0; i < capacity; ++i) m_followOnNames[i] = nullptr;
    // The definitions point into the group pack, so the pointer is dropped here and
    // FindParamDefinition has them only during the build.
    m_definitions = nullptr;
    m_groupPack = nullptr;
    m_animPack = nullptr;
}

// Objects placed in the arena are not destroyed by it, so the entries and templates are taken down
// by hand, group by group. Entries let go of their follow-ons first, then the templates go, then
// the entries themselves, and the arena last because all of them live in its block.
MotionDatabase::~MotionDatabase() {
    for (int32_t g = 0; g < m_groupCapacity; ++g) {
        currentGroup = g;
        const int32_t n = m_entryCounts[g];
        if (n > 0 && m_entries[g] != nullptr)
            for (int32_t i = 0; i < n; ++i) GetEntry(g, i)->ReleaseFollowOns();
        if (m_templates[g] != nullptr)
            for (int32_t i = 0; i < n; ++i)
                if (CMotionTemplate* t = m_templates[g][i]) {
                    t->Clear();
                    t->~CMotionTemplate();
                }
        if (n > 0 && m_entries[g] != nullptr) {
            // Every address first: the stride is asked of the first entry.
            CSelectTemplate* last = GetEntry(g, n - 1);
            // GetEntry asks the first entry for its type, and the loop below destroys that entry
            // first, so the step is worked out beforehand from the last address: with 3 entries it
            // is the distance from first to last divided by 2. A single entry needs no step.
            const size_t stride = n > 1 ? size_t(reinterpret_cast<uint8_t*>(last) -
                                                 reinterpret_cast<uint8_t*>(m_entries[g])) / size_t(n - 1)
                                        : 0;
            for (int32_t i = 0; i < n; ++i)
                reinterpret_cast<CSelectTemplate*>(reinterpret_cast<uint8_t*>(m_entries[g]) + stride * size_t(i))
                    ->~CSelectTemplate();
        }
        m_entries[g] = nullptr;
        m_templates[g] = nullptr;
        m_entryCounts[g] = 0;
    }
    currentGroup = -1;
    delete m_arena;
    m_arena = nullptr;
}

// The entries of a group are all of one type, but the array is held through the base pointer, so
// plain indexing would step by the wrong size for impact entries. Nothing is checked: the group
// must be in range and have entries, since an empty group's pointer is null.
CSelectTemplate* MotionDatabase::GetEntry(int32_t group, int32_t index) const {
    CSelectTemplate* first = m_entries[group];
    const size_t stride = first->IsImpact() == 1 ? sizeof(CSelectTemplateImpact) : sizeof(CSelectTemplate);
    return reinterpret_cast<CSelectTemplate*>(reinterpret_cast<uint8_t*>(first) + stride * size_t(index));
}

// A group number out of range counts as empty, so a caller can loop up to this count without a
// check of its own.
int32_t MotionDatabase::GetEntryCount(int32_t group) const { return InGroups(group) ? m_entryCounts[group] : 0; }

// Null for a group or index out of range and for an entry that never got a template. It can still
// return the template of an entry whose motionTemplate was cleared after a failed read.
CMotionTemplate* MotionDatabase::GetTemplate(int32_t group, int32_t index) const {
    if (!InGroups(group) || index < 0 || index >= m_entryCounts[group] || m_templates[group] == nullptr) return nullptr;
    return m_templates[group][index];
}

// A linear search that ignores case; the first of several equal names is returned. The name must
// not be null.
IAL0_Animation* MotionDatabase::FindAnimation(const char* name) const {
    for (int32_t i = 0; i < m_animationCount; ++i)
        if (strcasecmp(m_animationNames[i], name) == 0) return &m_animations[i];
    return nullptr;
}

const char* MotionDatabase::FindParamDefinition(int16_t key, uint32_t& kind) const {
    return MotionUnit::FindParamDefinition(m_definitions, key, kind);
}

// Groups 2 to 4 map to slots 0 to 2 of m_elementMoves; any other group has no table.
const ElementMoveRecord* MotionDatabase::GetElementMoves(int32_t group) const {
    return group >= 2 && group <= 4 ? m_elementMoves[group - 2] : nullptr;
}

ElementMoveRecord* MotionDatabase::ElementMoves(int32_t group) {
    return group >= 2 && group <= 4 ? m_elementMoves[group - 2] : nullptr;
}

uint32_t MotionDatabase::ArenaBytesUsed() const {
    // end less m_arenaBytes is the start of the block, so the result is the distance the cursor
    // has moved, alignment gaps included. A block at 1000 with 500 bytes and the cursor at 1200
    // gives 200.
    return m_arena != nullptr ? static_cast<uint32_t>(m_arena->cursor() - (m_arena->end() - m_arenaBytes)) : 0;
}

// A chunk whose name is not a known motion group is passed over without a message. One without an
// entry list is reported, and its group keeps a count of 0.
void MotionDatabase::BuildGroup(const uint8_t* groupChunk, const char* name) {
    const int32_t group = FindMotionGroup(name);
    if (group < 0) return;
    const uint8_t* list = EntryList(groupChunk);
    if (list == nullptr) {
        platform::Printf("MotionDatabase: group %s has no entry list (25); it stays empty\n", name);
        return;
    }
    const int32_t count = AnimChunk::Count(list);
    m_entryCounts[group] = count;
    // m_entries stays null for such a group, so GetEntry must not be called on it.
    if (count == 0) return;
    const int32_t kind = kMotionGroups[group].kind;
    AnimChunkIterator it;
    const uint8_t* first = AnimChunk::FirstChild(list, &it);
    // The first entry decides for the whole group, because GetEntry takes one entry size for all
    // of them. Groups of other kinds use the plain entry type whatever they contain.
    const bool impact = (kind == kGroupClip || kind == kGroupElementMove) && first != nullptr &&
                        AnimChunk::IsContainer(first) && HasContactMarkers(first);
    if (kind == kGroupElementMove) {
        ElementMoveRecord* table = m_arena->TakeArray<ElementMoveRecord>(static_cast<uint32_t>(count));
        for (int32_t i = 0; i < count; ++i) ::new (&table[i]) ElementMoveRecord();
        // The slot is group - 2, so the groups of this kind in kMotionGroups must be numbers 2 to
        // 4.
        m_elementMoves[group - 2] = table;
    }
    BuildEntries(group, list, count, impact);
}

// Makes the group's entries and arrays in a cleared state, then fills them one chunk at a time. A
// chunk that fails leaves its entry in place and the loop goes on, so one bad entry does not cost
// the group the rest.
void MotionDatabase::BuildEntries(int32_t group, const uint8_t* list, int32_t count, bool impact) {
    MotionArena& arena = *m_arena;
    const uint32_t n = static_cast<uint32_t>(count);
    if (impact) {
        auto* entries = arena.TakeArray<CSelectTemplateImpact>(n);
        const CSelectTemplateImpact prototype;
        for (uint32_t i = 0; i < n; ++i) ::new (&entries[i]) CSelectTemplateImpact(prototype);
        m_entries[group] = entries;
    } else {
        auto* entries = arena.TakeArray<CSelectTemplate>(n);
        const CSelectTemplate prototype;
        for (uint32_t i = 0; i < n; ++i) ::new (&entries[i]) CSelectTemplate(prototype);
        m_entries[group] = entries;
    }
    m_templates[group] = arena.TakeArray<CMotionTemplate*>(n);
    m_followOnNames[group] = arena.TakeArray<NameList>(n);
    // Entries that fail further down rely on these nulls: the destructor and LinkEntries skip
    // them.
    for (uint32_t i = 0; i < n; ++i) {
        m_templates[group][i] = nullptr;
        m_followOnNames[group][i] = nullptr;
    }

    const int32_t kind = kMotionGroups[group].kind;
    const ParamBuildContext context{m_arena, m_definitions};
    AnimChunkIterator it;
    int32_t index = 0;
    // The index moves on for a faulty chunk too, since continue still runs the loop's increment,
    // so an entry's index equals its place in the list.
    for (const uint8_t* chunk = AnimChunk::FirstChild(list, &it); chunk != nullptr;
         chunk = AnimChunk::NextChild(&it), ++index) {
        CSelectTemplate& entry = *GetEntry(group, index);
        if (const char* fault = CheckEntryChunk(chunk, kind)) {
            // The fault may be that the chunk is no container at all, in which case it must not be
            // searched for a name.
            const char* entryName = AnimChunk::IsContainer(chunk)
                                        ? LeafText(AnimChunk::FindChild(chunk, kEntryName))
                                        : nullptr;
            platform::Printf("MotionDatabase: entry %d (%s) of group %s: %s; it keeps no template\n", index,
                             entryName != nullptr ? entryName : "?", kMotionGroups[group].name, fault);
            ++m_failedEntries;
            // Goes straight to the next chunk, so the entry is not counted as failed a second time
            // at the end of the loop.
            continue;
        }
        int32_t ok = 1;
        if (kind == kGroupDynamic) {
            // The reader gets ok by reference and sets the outcome through it. The parameter list
            // is built and rotated even for a failed entry; only its template pointer is cleared.
            ReadDynamicEntry(*this, chunk, group, index, ok);
            BuildParamList(context, entry, chunk, group);
            RotateEntryParams(entry);
            if (ok == 0) entry.motionTemplate = nullptr;
        } else if (kind == kGroupStep || kind == kGroupLevelTwo) {
            CBlendTemplate* blend = arena.Place(CBlendTemplate());
            // ReadBlendEntry is given just the group and index, so the new template is stored
            // under them before it is called.
            m_templates[group][index] = blend;
            entry.motionTemplate = blend;
            ok = ReadBlendEntry(*this, chunk, group, index);
            BuildParamList(context, entry, chunk, group);
            if (entry.motionTemplate != nullptr) RotateEntryParams(entry);
        } else {
            CClipTemplate* clip = arena.Place(CClipTemplate());
            m_templates[group][index] = clip;
            entry.motionTemplate = clip;
            // Only the names are noted here; they become entry pointers in LinkEntries, once all
            // groups exist.
            ReadFollowOnNames(*this, entry, chunk, m_followOnNames[group][index]);
            const uint8_t* values = ReadClipEntry(*this, entry, *clip, chunk, group, index, impact, ok);
            // The list is built before the steps that rotate and widen it, and widening comes
            // after the rotation, so it works on the rotated values. Clearing a failed entry's
            // template does not stop the widening.
            if (impact) {
                BuildParamList(context, entry, chunk, group);
                // The cast holds because an impact group's entries were made as
                // CSelectTemplateImpact above.
                ReadContactValues(*this, chunk, static_cast<CSelectTemplateImpact&>(entry));
                RotateEntryParams(entry);
                ApplyExitSpeedClass(chunk, entry);
                if (ok == 0) entry.motionTemplate = nullptr;
                WidenNarrowAngles(entry);
                WidenNarrowParam27(entry);
                WidenNarrowParam12(entry);
            } else {
                // A clip entry's list is built even when its clip is
                // missing: selection skips the entry, its numbers stay
                // readable.
                if (kind == kGroupElementMove) {
                    if (ok != 0) RecordElementMove(*this, values, *clip, index, group);
                } else {
                    BuildParamList(context, entry, chunk, group);
                }
                RotateEntryParams(entry);
                // This compares the group's number, not its kind, so the speed class is applied to
                // that one group.
                if (group == kGroupMoveTurn) ApplyTurnSpeedClass(chunk, entry);
                if (ok == 0) entry.motionTemplate = nullptr;
            }
        }
        if (ok == 0) {
            // The name comes from m_templates because the entry's own pointer may have been
            // cleared by now.
            const CMotionTemplate* t = m_templates[group][index];
            platform::Printf("MotionDatabase: entry %s of group %s could not be read; it keeps no template\n",
                             t != nullptr && t->name != nullptr ? t->name : "?", kMotionGroups[group].name);
            ++m_failedEntries;
        }
    }
    // The templates of these kinds carry speeds; groups of the other kinds keep -1 for both ends
    // of the range.
    if (kind == kGroupDynamic || kind == kGroupStep || kind == kGroupLevelTwo) UpdateGroupRange(group);
}

// Widens the group's range to cover the entries that have a template: entries of 1 to 3 and 2 to 5
// give 1 to 5. Gaps between entries do not show in the result.
void MotionDatabase::UpdateGroupRange(int32_t group) {
    for (int32_t i = 0; i < m_entryCounts[group]; ++i) {
        const CMotionTemplate* t = GetEntry(group, i)->motionTemplate;
        if (t == nullptr) continue;
        float low, high;
        switch (t->GetKind()) {
            case CMotionTemplate::kSpeedSet: {
                const auto* set = static_cast<const CSpeedSetTemplate*>(t);
                // An empty set has no last element to read. The continue leaves the switch and
                // goes on with the next entry.
                if (set->count == 0) continue;
                // Takes the first speed as the lowest and the last as the highest, so the set must
                // be in ascending order.
                low = set->speed[0];
                high = set->speed[set->count - 1];
                break;
            }
            case CMotionTemplate::kDynamic: {
                const auto* d = static_cast<const CDynamicTemplate*>(t);
                low = d->GetSpeedLow();
                high = d->GetSpeedHigh();
                break;
            }
            case CMotionTemplate::kBlend: {
                const auto* b = static_cast<const CBlendTemplate*>(t);
                low = b->rangeLow;
                high = b->rangeHigh;
                break;
            }
            default: continue;
        }
        // -1 means that no entry has been counted yet, so the first one sets both ends instead of
        // being compared with the mark.
        if (m_rangeStart[group] == -1.0f) {
            m_rangeStart[group] = low;
            m_rangeEnd[group] = high;
        } else {
            if (low < m_rangeStart[group]) m_rangeStart[group] = low;
            if (high > m_rangeEnd[group]) m_rangeEnd[group] = high;
        }
    }
}

// Compares each follow-on name with the template names of all groups, ignoring case, and stores
// the entry it finds.
void MotionDatabase::LinkEntries() {
    for (int32_t g = 0; g < m_groupCapacity; ++g) {
        if (m_followOnNames[g] == nullptr) continue;
        for (int32_t i = 0; i < m_entryCounts[g]; ++i) {
            CSelectTemplate* entry = GetEntry(g, i);
            const char** names = m_followOnNames[g][i];
            // An entry without a template is skipped, which also means the message below can read
            // the template's name.
            if (names == nullptr || entry->motionTemplate == nullptr) continue;
            for (int32_t k = 0; k < entry->followOnCount; ++k) {
                CSelectTemplate* match = nullptr;
                // A null name skips the search and ends up as unresolved.
                for (int32_t g2 = 0; g2 < m_groupCapacity && names[k] != nullptr; ++g2) {
                    if (m_templates[g2] == nullptr) continue;
                    for (int32_t i2 = 0; i2 < m_entryCounts[g2]; ++i2) {
                        const CMotionTemplate* t = m_templates[g2][i2];
                        // The search does not stop at a match, so the last of several equal names
                        // wins: one in group 9 replaces one in group 5.
                        if (t != nullptr && t->name != nullptr && strcasecmp(t->name, names[k]) == 0)
                            match = GetEntry(g2, i2);
                    }
                }
                // An unresolved follow-on is stored as null and keeps its place, so code that
                // walks followOns has to expect gaps.
                entry->followOns[k] = match;
                if (match == nullptr) {
                    platform::Printf("MotionDatabase: follow-on %s of %s names no entry\n",
                                     names[k] != nullptr ? names[k] : "?", entry->motionTemplate->name);
                    ++m_unresolvedFollowOns;
                }
            }
        }
    }
}

// A second call does nothing while a database exists. The group pack is a local that goes when
// this function returns, which works because the constructor drops its pointers into it; the
// animation pack is kept until UnloadMotionDatabase.
void LoadMotionDatabase() {
    if (gMotionDatabase != nullptr) return;
    gMotionAnimPack = new AnimPack;
    AnimPack groupPack;
    gMotionAnimPack->Load(kMotionDatabasePackFile);
    groupPack.Load(kMotionGroupPackFile);
    // Set before the database is built, so that MotionSkeletonScale gives the skeleton's own scale
    // during the build and not the fallback of 100.
    gMotionSkeleton = GetSkeletonHierarchy(kPlayerSkeletonFile);
    gMotionDatabase = new MotionDatabase(gMotionAnimPack, &groupPack);
}

// The database goes before the animation pack it was built from. The skeleton is only let go of,
// not deleted, as it came from GetSkeletonHierarchy. Calling this twice does no harm, because the
// pointers are null by then.
void UnloadMotionDatabase() {
    delete gMotionDatabase;
    gMotionDatabase = nullptr;
    delete gMotionAnimPack;
    gMotionAnimPack = nullptr;
    gMotionSkeleton = nullptr;
}

namespace MotionUnit {

float MotionSkeletonScale() { return gMotionSkeleton != nullptr ? gMotionSkeleton->scale : 100.0f; }

// Rounds down to whole frames, with a millisecond added so that a time meant to be a whole number
// of frames does not fall one short through float rounding. At 50 frames per second, 0.04 s gives
// 2.05 and so 2 frames, and 0.05 s gives 2.55 and also 2. The frame rate must have been set, or
// the result is negative.
int32_t MotionFrames(float seconds) {
    return static_cast<int32_t>(std::floor((seconds + 0.001f) * static_cast<float>(gMotionFramesPerSecond)));
}

}  // namespace MotionUnit
