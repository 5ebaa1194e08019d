/*
 * Turns the entry chunks of the group pack into the database's filled-in templates.
 * CheckEntryChunk has to pass first, because the readers fetch values from the chunk bytes without
 * measuring them again. ReadClipEntry fills a clip; RecordElementMove, ReadContactValues and
 * ReadFollowOnNames then build on what it left. Later entries find earlier ones by name:
 * ReadDynamicEntry copies from the element-move tables and ReadBlendEntry takes the templates of
 * dynamic entries as children, so the groups must be read in that order. Copied names and the
 * templates made here live in the database's arena, while the dynamic speed range is kept in two
 * globals.
 */
#include "anim/motion/MotionEntryReaders.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "anim/layer/AnimPack.h"
#include "anim/layer/AnimPackFormat.h"
#include "anim/layer/QuatAnimationCard.h"
#include "anim/motion/AnimParams.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/MotionGroups.h"
#include "anim/motion/MotionTemplates.h"
#include "anim/motion/ParamProposition.h"
#include "anim/motion/SelectTemplate.h"
#include "platform/ByteOrder.h"
#include "platform/Print.h"

namespace MotionUnit {

namespace {

// Seconds. It is both the cut from the end of a clip without follow-ons and the distance from the
// end within which a contact moves the blend-out time.
constexpr float kEarlyEnd = 1.0f / 12.0f;
// Applied to the difference of two root samples, which are still in card units: a travel of 20000
// becomes 2 m.
constexpr float kCardToMetres = 0.0001f;

// Widened before multiplying, so a large count times a large element size cannot wrap at 32 bits
// and pass for a short leaf.
uint64_t LeafBytes(const uint8_t* leaf) { return uint64_t(AnimChunk::Count(leaf)) * AnimChunk::Size(leaf); }

// A value chunk's float, or the fallback when the container lacks it.
float Value(const uint8_t* entryChunk, uint32_t id, float fallback = 0.0f) {
    // Data starts 8 bytes into a chunk. Reading four bytes there relies on CheckValueLeaves; 621
    // is only guaranteed two, so it must not be read through this function.
    const uint8_t* c = FindEntryValueChunk(entryChunk, id);
    return c != nullptr ? platform::ReadF32LE(c + 8) : fallback;
}

bool HasValue(const uint8_t* entryChunk, uint32_t id) { return FindEntryValueChunk(entryChunk, id) != nullptr; }

// A leaf's count is its number of data elements, not of children, so a leaf gives 0 just as a
// missing chunk does.
int32_t ChildCount(const uint8_t* entryChunk, uint32_t id) {
    const uint8_t* c = AnimChunk::FindChild(entryChunk, id);
    return c != nullptr && AnimChunk::IsContainer(c) ? AnimChunk::Count(c) : 0;
}

// The i-th child's text of one of the entry's name containers.
const char* ChildText(const uint8_t* entryChunk, uint32_t container, int32_t i) {
    const uint8_t* c = AnimChunk::FindChild(entryChunk, container);
    if (c == nullptr) return nullptr;
    // Children can only be reached by walking from the first, so each call costs i steps. An index
    // past the last child ends the walk and gives null.
    AnimChunkIterator it;
    int32_t k = 0;
    for (const uint8_t* p = AnimChunk::FirstChild(c, &it); p != nullptr; p = AnimChunk::NextChild(&it), ++k)
        if (k == i) return LeafText(p);
    return nullptr;
}

const char* EntryName(const uint8_t* entryChunk) { return LeafText(AnimChunk::FindChild(entryChunk, kEntryName)); }

// Every child of the container is a leaf of at least `bytes` data bytes (621
// needs two).
const char* CheckValueLeaves(const uint8_t* container, const char* fault) {
    // Like the other checks here, returns null when all is well and otherwise the fault text it
    // was handed.
    AnimChunkIterator it;
    for (const uint8_t* p = AnimChunk::FirstChild(container, &it); p != nullptr; p = AnimChunk::NextChild(&it)) {
        if (AnimChunk::IsContainer(p)) return fault;
        const uint64_t need = AnimChunk::Id(p) == 621 ? 2 : 4;
        if (LeafBytes(p) < need) return fault;
    }
    return nullptr;
}

const char* CheckNameLeaves(const uint8_t* container, const char* fault) {
    AnimChunkIterator it;
    for (const uint8_t* p = AnimChunk::FirstChild(container, &it); p != nullptr; p = AnimChunk::NextChild(&it))
        if (LeafText(p) == nullptr) return fault;
    return nullptr;
}

// The root's ground position (z, x) in metres at a frame position.
void SampleRootGround(const AL0_QuatAnimationCard& card, float framePosition, float& z, float& x) {
    // The values come back unscaled; ReadClipEntry subtracts two samples and scales the
    // difference.
    const JointTransform s = card.SampleRoot(framePosition);
    z = s.translation.z;
    x = s.translation.x;
}

}  // namespace

// Gives a pointer into the chunk itself, not a copy, so the text lives only as long as the pack.
// The terminator must lie within the leaf's own bytes, which keeps later string calls from running
// past it; an empty string passes, a leaf without data does not.
const char* LeafText(const uint8_t* leaf) {
    if (leaf == nullptr || AnimChunk::IsContainer(leaf)) return nullptr;
    const uint64_t bytes = LeafBytes(leaf);
    const char* text = reinterpret_cast<const char*>(leaf + 8);
    return bytes > 0 && std::memchr(text, 0, bytes) != nullptr ? text : nullptr;
}

// Returns null for an entry the readers can take, otherwise the first fault found. The two
// containers are checked before anything looks inside them, since the value lookups that follow
// depend on their shape.
const char* CheckEntryChunk(const uint8_t* entry, int32_t groupKind) {
    if (!AnimChunk::IsContainer(entry)) return "the entry is a leaf";
    const uint8_t* params = AnimChunk::FindChild(entry, kEntryParams);
    const uint8_t* values = AnimChunk::FindChild(entry, kEntryValues);
    if (params == nullptr || !AnimChunk::IsContainer(params)) return "no parameter container (18)";
    if (values == nullptr || !AnimChunk::IsContainer(values)) return "no value container (19)";
    if (const char* e = CheckValueLeaves(params, "a parameter chunk shorter than its word")) return e;
    if (const char* e = CheckValueLeaves(values, "a value chunk shorter than its word")) return e;
    // ReadClipEntry takes the facing turn from 615 whenever 614 is present, so the pair has to be
    // complete.
    if (HasValue(entry, 614) && !HasValue(entry, 615)) return "value 614 without 615";
    if (EntryName(entry) == nullptr) return "no name (26)";
    const uint8_t* names = AnimChunk::FindChild(entry, kEntryAnimations);
    // The list may be absent. That counts as zero sources here, and it is left to the readers to
    // clear ok for an entry that needs a clip.
    if (names != nullptr) {
        if (!AnimChunk::IsContainer(names)) return "an animation list (20) that is a leaf";
        if (const char* e = CheckNameLeaves(names, "an animation name without its end")) return e;
    }
    const int32_t sources = ChildCount(entry, kEntryAnimations);
    // The dynamic and blend readers keep their sources in local arrays of these sizes. They also
    // clamp the count, but an entry over the limit is refused here rather than silently shortened.
    if (groupKind == kGroupDynamic && sources > kMaxDynamicSources) return "more than five element moves";
    if ((groupKind == kGroupStep || groupKind == kGroupLevelTwo) && sources > kMaxBlendSources)
        return "more than three blend sources";
    if (const uint8_t* followOns = AnimChunk::FindChild(entry, kEntryFollowOns)) {
        if (!AnimChunk::IsContainer(followOns)) return "a follow-on list (21) that is a leaf";
        if (const char* e = CheckNameLeaves(followOns, "a follow-on name without its end")) return e;
    }
    return nullptr;
}

// Fills the clip from its animation and the entry's value chunks, and returns the value container,
// the form in which RecordElementMove takes it. ok is only ever cleared, so the caller sets it
// beforehand. A missing animation clears it but does not stop the reading: name and directions are
// still filled, while duration, blend-out time and root travel stay as they were.
const uint8_t* ReadClipEntry(MotionDatabase& db, CSelectTemplate& entry, CClipTemplate& clip, const uint8_t* chunk,
                             int32_t group, int32_t, bool checkEvents, int32_t& ok) {
    entry.motionTemplate = &clip;
    const uint8_t* names = AnimChunk::FindChild(chunk, kEntryAnimations);
    const char* animationName = names != nullptr ? LeafText(AnimChunk::FindChild(names, kEntryClipName)) : nullptr;
    IAL0_Animation* animation = animationName != nullptr ? db.FindAnimation(animationName) : nullptr;
    clip.SetAnimation(animation);
    if (animation == nullptr) ok = 0;
    clip.name = db.Arena().CopyName(EntryName(chunk));

    if (animation != nullptr) {
        const uint8_t* header = animation->header;
        const uint8_t* phase = header != nullptr ? AnimChunk::FindChild(header, AnimPackFormat::kLoopFlag) : nullptr;
        // The byte is widened as signed, so 0xFF gives -1 and not 255. Without the chunk the clip
        // does not loop.
        clip.SetLooping(phase != nullptr ? static_cast<int16_t>(static_cast<int8_t>(phase[8])) : int16_t(0));
        const float rate = animation->framesPerSecond;
        // Frames are samples at both ends of the clip, so there is one interval fewer than frames:
        // 31 frames at 30 per second last 1.0 s.
        const float duration = (static_cast<float>(animation->frameCount) - 1.0f) / rate;
        clip.SetDuration(duration);
        // With follow-ons the clip plays to its end; without them it ends 1/12 s early, so 1.0 s
        // gives 0.917 s. A clip shorter than the cut, or a group flagged for the full end time,
        // goes back to the whole duration.
        float end = ChildCount(chunk, kEntryFollowOns) > 0 ? duration : duration - kEarlyEnd;
        if (end < 0.0f || (kMotionGroups[group].flags & kGroupFullEndTime) != 0) end = duration;

        if (checkEvents && UsesFrameEventCheck(group) && header != nullptr) {
            const uint8_t* events = AnimChunk::FindChild(header, AnimPackFormat::kContactEvents);
            if (events != nullptr) {
                const uint32_t count = AnimChunk::Count(events), stride = AnimChunk::Size(events);
                // The ball clip's name sits beside the header in the
                // animation's chunk (where the ball carrier reads it).
                const bool marker =
                    AnimChunk::FindChild(header, AnimPackFormat::kBallAnimationName) != nullptr ||
                    (animation->chunk != nullptr && BallAnimationName(animation->chunk) != nullptr);
                // An event chunk without records fails the entry; having no event chunk at all
                // does not.
                if (count == 0) ok = 0;
                // A record shorter than its type word cannot be read.
                const bool readable = stride >= AnimPackFormat::kContactTypeOffset + 4;
                if (count > 0 && !readable) ok = 0;
                const float framesPerSecond = static_cast<float>(gMotionFramesPerSecond);
                for (uint32_t i = 0; readable && i < count; ++i) {
                    const uint8_t* record = events + 8 + size_t(i) * stride;
                    const float t = static_cast<float>(platform::ReadS32LE(record)) / rate;
                    const int32_t type = platform::ReadS32LE(record + AnimPackFormat::kContactTypeOffset);
                    // The factor is 1/1.3. An event that falls, with two frames added, in the last
                    // part before the end time moves that end. For a 1.0 s clip ending at 0.917 s,
                    // at 30 frames per second, the limit is 0.705 s. An event at 0.5 s changes
                    // nothing; one at 0.7 s gives late = 0.767 s, and as 1.3 x 0.767 is just under
                    // 1.0 the end becomes 0.767 s; one at 0.8 s gives the full 1.0 s. The next
                    // record is tested against the moved end.
                    if (end * 0.7692308f <= t + 2.0f / framesPerSecond) {
                        const float late = t + 2.0f * gMotionSecondsPerFrame;
                        end = duration > 1.3f * late ? late : duration;
                    }
                    // Types run from 0 to 5, and type 0 also needs the ball clip's name. A bad
                    // record fails the entry, but the remaining records are still read.
                    if (type < 0 || type > 5) ok = 0;
                    if (type == 0 && !marker) ok = 0;
                }
            }
        }
        clip.SetBlendOutTime(end);
    }

    const uint8_t* values = AnimChunk::FindChild(chunk, kEntryValues);
    // Without values every field is written as zero, so nothing the clip held before can remain.
    if (values == nullptr || AnimChunk::Count(values) == 0) {
        clip.startDirection = 0.0f;
        clip.SetFacingTurn(0.0f);
        clip.endDirection = 0.0f;
        clip.SetEndValue(0.0f);
        clip.SetValues(0.0f, 0.0f);
    } else {
        // 615 counts only beside 614; on its own it is ignored and the facing turn is 0.
        const bool heading = HasValue(chunk, 614);
        clip.startDirection = Value(chunk, 614);
        clip.SetFacingTurn(heading ? Value(chunk, 615) : 0.0f);
        clip.endDirection = Value(chunk, 635);
        clip.SetEndValue(Value(chunk, 634));
        clip.SetValues(Value(chunk, 633), Value(chunk, 622));
    }

    if (animation != nullptr) {
        // The root's travel from the start to the end time, on the ground.
        AL0_QuatAnimationCard card;
        card.SetAnimation(animation, MotionSkeletonScale());
        float z0, x0, z1, x1;
        SampleRootGround(card, 0.0f, z0, x0);
        const float last = static_cast<float>(animation->frameCount) - 1.0f;
        // Needs the blend-out time set above. The frame position may fall between frames (0.917 s
        // x 30 = 27.5) and is held to the last frame, so rounding cannot sample past the clip.
        SampleRootGround(card, std::min(clip.GetBlendOutTime() * animation->framesPerSecond, last), z1, x1);
        MotionVector d = MotionVector::Cartesian(z1 - z0, x1 - x0);
        d.Scale(kCardToMetres);
        d.Resolve();
        clip.rootDisplacement = d;
    }
    return values;
}

// Runs after the entry's template and parameter list are in place, because it may correct both;
// either may be null. Value 625 decides whether the contact comes from the value chunks or from
// two parameter chunks. Always returns 1.
int32_t ReadContactValues(MotionDatabase& db, const uint8_t* chunk, CSelectTemplateImpact& entry) {
    auto* clip = static_cast<CClipTemplate*>(entry.motionTemplate);
    if (HasValue(chunk, 625)) {
        entry.contactVector = MotionVector::Cartesian(Value(chunk, 627), Value(chunk, 625));
        entry.contactVector.Resolve();
        entry.contactOffset[0] = Value(chunk, 628);
        entry.contactOffset[1] = Value(chunk, 629);
        entry.contactOffset[2] = Value(chunk, 630);
        entry.contactTime = Value(chunk, 636);
        const char* name = clip != nullptr ? clip->name : nullptr;
        // Two clips whose contact chunk is known to be wrong.
        float fixed = -1.0f;
        if (name != nullptr && strcasecmp(name, "apt0133") == 0) fixed = 3.1333334f;
        if (name != nullptr && strcasecmp(name, "apt0134") == 0) fixed = 0.2f;
        // -1 marks a clip without a correction. The contact time and parameter 15 are changed
        // together, with the parameter's range closed to that single time, so selection and
        // playback agree on it.
        if (fixed >= 0.0f) {
            entry.contactTime = fixed;
            if (entry.paramList != nullptr)
                if (SParamValue* p = entry.paramList->Claim(15))
                    p->value = p->min = p->max = std::bit_cast<ParamWord>(fixed);
        }
        // A contact in the last 1/12 s leaves no room for the usual early end, so the blend-out
        // moves to one frame after the contact: duration 1.0 s and contact 0.95 s give 0.983 s at
        // 30 frames per second. It uses the corrected contact time, hence its place after the
        // corrections.
        if (clip != nullptr && ChildCount(chunk, kEntryFollowOns) == 0 && clip->GetKind() == CMotionTemplate::kClip &&
            clip->GetDuration() - entry.contactTime < kEarlyEnd)
            clip->SetBlendOutTime(entry.contactTime + gMotionSecondsPerFrame);
    } else {
        // Without 625 the ground offset comes from parameter chunks 756 and 757, and parameters 59
        // and 60, where the list has them, receive its angle and length. Chunks of 3 and 4 give
        // the offset (3, 0, 4) and a length of 5. There is no contact time or contact vector in
        // this case.
        const uint8_t* p59 = FindEntryParamChunk(chunk, 756);
        const uint8_t* p60 = FindEntryParamChunk(chunk, 757);
        const float y = p59 != nullptr ? platform::ReadF32LE(p59 + 8) : 0.0f;
        const float x = p60 != nullptr ? platform::ReadF32LE(p60 + 8) : 0.0f;
        MotionVector v = MotionVector::Cartesian(x, y);
        v.Resolve();
        entry.contactOffset[0] = y;
        entry.contactOffset[1] = 0.0f;
        entry.contactOffset[2] = x;
        entry.contactTime = 0.0f;
        entry.contactVector = MotionVector(0.0f, 0.0f, 0.0f, 0.0f);
        if (entry.paramList != nullptr) {
            if (SParamValue* s = entry.paramList->Find(59)) s->value = std::bit_cast<ParamWord>(v.angle);
            if (SParamValue* s = entry.paramList->Find(60)) s->value = std::bit_cast<ParamWord>(v.length);
        }
    }
    if (HasValue(chunk, 641)) {
        ContactTimingRecord r;
        r.firstHeight = Value(chunk, 642);
        r.value645 = Value(chunk, 645);
        r.secondHeight = Value(chunk, 639);
        r.value644 = Value(chunk, 644);
        r.firstVector = MotionVector::Cartesian(Value(chunk, 643), Value(chunk, 641));
        r.secondVector = MotionVector::Cartesian(Value(chunk, 640), Value(chunk, 638));
        r.endHeight = Value(chunk, 626);
        r.closeFlag = std::fabs(r.firstHeight - r.secondHeight) < 0.1f ? 1 : 0;
        // The record is kept only when its heights tell something apart. With heights 1.0 and 1.05
        // and an end height of 0.3 it is kept and closeFlag is 1; a second height of 0.35 lies
        // within 0.1 of the end and drops it. A missing 642 or 639 reads as 0 and drops it too.
        // The contact offset must already be set, since its middle component is tested.
        const bool drop = std::fabs(r.firstHeight) < 0.0001f || std::fabs(r.secondHeight) < 0.0001f ||
                          std::fabs(entry.contactOffset[1] - 0.16f) < 0.02f ||
                          std::fabs(r.firstHeight - r.endHeight) < 0.1f || std::fabs(r.secondHeight - r.endHeight) < 0.1f;
        if (!drop) entry.contactTiming = db.Arena().Place(r);
    }
    return 1;
}

// Runs after ReadClipEntry, whose duration the stride needs, and replaces the directions set
// there. index must be a valid entry index of the group.
int32_t RecordElementMove(MotionDatabase& db, const uint8_t* values, CClipTemplate& clip, int32_t index,
                          int32_t group) {
    // An element move has to loop. The flag is also set on the animation itself, which other clips
    // may share; value 621 below can still change the clip's own looping, but not the animation's.
    if (clip.GetLooping() == 0) {
        clip.SetLooping(1);
        if (clip.GetAnimation() != nullptr) clip.GetAnimation()->loopFlag = 1;
    }
    auto value = [&](uint32_t id) {
        const uint8_t* c = values != nullptr ? AnimChunk::FindChild(values, id) : nullptr;
        return c != nullptr ? platform::ReadF32LE(c + 8) : 0.0f;
    };
    clip.startDirection = value(620);
    clip.endDirection = value(619);
    const uint8_t* phase = values != nullptr ? AnimChunk::FindChild(values, 621) : nullptr;
    if (phase != nullptr) clip.SetLooping(static_cast<int16_t>(platform::ReadU16LE(phase + 8)));
    ElementMoveRecord* table = db.ElementMoves(group);
    // Groups without an element-move table keep the changes to the clip and record nothing.
    if (table == nullptr) return 1;
    ElementMoveRecord& r = table[index];
    r.speed = value(618);
    // The distance covered in one pass of the clip: 1.5 m/s over 1.2 s gives 1.8 m.
    r.stride = r.speed * clip.GetDuration();
    r.clip = &clip;
    r.entryIndex = index;
    return 1;
}

// Only reserves the follow-on slots and hands back the names, as the named entries may not be
// built yet. The array is in the arena, but its strings point into the group pack, which must stay
// loaded until the names are resolved. names is null when there are none.
int32_t ReadFollowOnNames(MotionDatabase& db, CSelectTemplate& entry, const uint8_t* chunk, const char**& names) {
    names = nullptr;
    const int32_t n = ChildCount(chunk, kEntryFollowOns);
    if (n <= 0) return 1;
    entry.AllocFollowOns(db.Arena(), n);
    names = db.Arena().TakeArray<const char*>(static_cast<uint32_t>(n));
    for (int32_t i = 0; i < n; ++i) names[i] = ChildText(chunk, kEntryFollowOns, i);
    return 1;
}

// The entry must already hold a CBlendTemplate. Returns 0, leaving the entry without a template,
// unless every listed source is found.
int32_t ReadBlendEntry(MotionDatabase& db, const uint8_t* chunk, int32_t group, int32_t index) {
    CSelectTemplate& entry = *db.GetEntry(group, index);
    auto* blend = static_cast<CBlendTemplate*>(entry.motionTemplate);
    blend->name = db.Arena().CopyName(EntryName(chunk));
    const int32_t n = std::min(ChildCount(chunk, kEntryAnimations), kMaxBlendSources);
    const int32_t param = group == kGroupLevelTwoFast || group == kGroupLevelTwoSlow ? 66 : kNoParam;
    blend->blendParam = param;

    const char* sources[kMaxBlendSources] = {};
    bool found[kMaxBlendSources] = {};
    int32_t remaining = n;
    for (int32_t i = 0; i < n; ++i) sources[i] = ChildText(chunk, kEntryAnimations, i);
    // Only dynamic entries of groups with a lower id are searched, so those must have been read
    // before. Entries whose template was taken away are skipped. The first match fills a slot, and
    // one candidate can fill several if its name is listed more than once.
    for (int32_t g = 0; g < group && remaining > 0; ++g) {
        if (MotionGroupKindOf(g) != kGroupDynamic) continue;
        for (int32_t k = 0; k < db.GetEntryCount(g) && remaining > 0; ++k) {
            const CSelectTemplate* candidate = db.GetEntry(g, k);
            const CMotionTemplate* t = candidate->motionTemplate;
            if (t == nullptr || t->name == nullptr) continue;
            for (int32_t i = 0; i < n; ++i) {
                if (found[i] || sources[i] == nullptr || strcasecmp(sources[i], t->name) != 0) continue;
                float value = 0.0f;
                if (candidate->paramList != nullptr)
                    if (const SParamValue* s = candidate->paramList->Find(param))
                        value = std::bit_cast<float>(s->value);
                blend->SetChild(i, candidate->motionTemplate, 0);
                blend->blendValues[i] = value;
                found[i] = true;
                --remaining;
            }
        }
    }
    if (remaining == 0 && n > 1) {
        // Sorts by rising blend value, moving child, flag and value together: 0.5, -0.2, 0.1
        // becomes -0.2, 0.1, 0.5. A pair is ordered by the wrapped difference instead, so that it
        // stays right across the half turn: 0.45 and -0.45 of a turn differ by -0.9, which wraps
        // to +0.1, and they keep their order.
        for (int32_t j = 1; j < n; ++j) {
            for (int32_t i = 0; i < j; ++i) {
                float d = blend->blendValues[j] - blend->blendValues[i];
                if (n == 2) d = WrapAngle(d);
                if (d < 0.0f) {
                    std::swap(blend->children[i], blend->children[j]);
                    std::swap(blend->childFlags[i], blend->childFlags[j]);
                    std::swap(blend->blendValues[i], blend->blendValues[j]);
                }
            }
        }
    }
    // Both the entry and the database's slot are cleared, so neither way of asking for the
    // template returns a half-filled blend.
    if (remaining > 0) {
        entry.motionTemplate = nullptr;
        db.TemplateSlot(group, index) = nullptr;
        return 0;
    }
    blend->SetChildCount(n);
    // The blend starts and ends like its lowest child, so this has to follow the sort.
    if (n > 0 && blend->children[0] != nullptr) {
        blend->startDirection = blend->children[0]->startDirection;
        blend->endDirection = blend->children[0]->endDirection;
    }
    blend->UpdateRange();
    return 1;
}

int32_t CompareSpeeds(const ElementMoveRecord& a, const ElementMoveRecord& b) {
    if (a.speed == b.speed) return 0;
    return a.speed > b.speed ? 1 : -1;
}

// Two or more sources make a speed set, fewer a single dynamic move. Always returns 1; failure
// shows only in ok, which may already be 0 on entry. The template is installed before its sources
// are looked up, so on failure it is still there, unfilled, for the caller to deal with.
int32_t ReadDynamicEntry(MotionDatabase& db, const uint8_t* chunk, int32_t group, int32_t index, int32_t& ok) {
    CSelectTemplate& entry = *db.GetEntry(group, index);
    const char* name = db.Arena().CopyName(EntryName(chunk));
    const int32_t n = std::min(ChildCount(chunk, kEntryAnimations), kMaxDynamicSources);
    CSpeedSetTemplate* set = nullptr;
    CDynamicTemplate* single = nullptr;
    CMotionTemplate* made;
    if (n >= 2)
        made = set = db.Arena().Place(CSpeedSetTemplate());
    else
        made = single = db.Arena().Place(CDynamicTemplate());
    made->name = name;
    db.TemplateSlot(group, index) = made;
    entry.motionTemplate = made;

    ElementMoveRecord list[kMaxDynamicSources];
    for (int32_t i = 0; i < n; ++i) {
        const char* wanted = ChildText(chunk, kEntryAnimations, i);
        bool matched = false;
        // The element-move tables must be filled by now. Records not yet written have a null clip
        // and are passed over; the first match in group order wins.
        for (int32_t g = 0; g < kMotionGroupCount && !matched; ++g) {
            if (MotionGroupKindOf(g) != kGroupElementMove) continue;
            const ElementMoveRecord* records = db.GetElementMoves(g);
            for (int32_t k = 0; records != nullptr && k < db.GetEntryCount(g) && !matched; ++k) {
                const CMotionTemplate* t = records[k].clip;
                if (t != nullptr && t->name != nullptr && wanted != nullptr && strcasecmp(wanted, t->name) == 0) {
                    list[i] = records[k];
                    matched = true;
                }
            }
        }
        if (!matched) ok = 0;
    }
    // Puts the slowest move first and the fastest last, which the range update below relies on.
    // Equal speeds keep the order in which the entry lists them.
    std::stable_sort(list, list + n,
                     [](const ElementMoveRecord& a, const ElementMoveRecord& b) { return CompareSpeeds(a, b) < 0; });

    if (set != nullptr) {
        set->Allocate(db.Arena(), n);
        // One unmatched source spoils the whole set: its record still has a null clip and zero
        // speed. Leaving here also keeps it out of the global speed range.
        if (ok == 0) return 1;
        for (int32_t i = 0; i < n; ++i)
            if (list[i].clip != nullptr && list[i].clip->GetAnimation() != nullptr)
                set->SetMember(i, list[i].clip, list[i].clip->GetLooping(), list[i].stride);
        set->Finish();
        gMotionDynSpeedMin = std::min(gMotionDynSpeedMin, set->speed[0]);
        gMotionDynSpeedMax = std::max(gMotionDynSpeedMax, set->speed[n - 1]);
    } else if (ok != 0 && n > 0) {
        const CClipTemplate& from = *list[0].clip;
        single->startDirection = from.startDirection;
        single->endDirection = from.endDirection;
        single->rootDisplacement = from.rootDisplacement;
        single->exitVelocity = from.exitVelocity;
        single->SetAnimation(from.GetAnimation());
        single->SetBlendOutTime(from.GetBlendOutTime());
        single->SetDuration(from.GetDuration());
        single->SetEndValue(from.GetEndValue());
        single->SetFacingTurn(from.GetFacingTurn());
        single->SetLooping(from.GetLooping());
        const float speed = list[0].speed;
        // A single move covers a quarter either side of its own speed: 4 m/s serves 3 to 5 m/s.
        // These bounds, not the speed itself, widen the global range.
        single->SetDynamicValues(from.GetLooping(), list[0].stride, speed, 0.75f * speed, 1.25f * speed);
        gMotionDynSpeedMin = std::min(gMotionDynSpeedMin, single->GetSpeedLow());
        gMotionDynSpeedMax = std::max(gMotionDynSpeedMax, single->GetSpeedHigh());
    } else if (n == 0) {
        // An entry that lists no element moves has nothing to play. Every other way to fail has
        // already cleared ok.
        ok = 0;
    }
    return 1;
}

}  // namespace MotionUnit
