/*
 * Builds a motion database in memory, so that selection can be tested without loading one.
 * SelectionWorld makes templates, entries and parameter lists and files the entries under their
 * group numbers in HandGroups, which a request then reads through the IMotionGroups interface.
 * PlainTrack supplies the motion state that an entry is started from. The groups and requests hold
 * plain pointers into the world, so it must outlive the requests and selections made from it.
 */
#pragma once
// Small hand-made motion groups for the selection and request tests: clip
// and speed-set entries with parameter lists, groups over them, and a plain
// track.
#include <deque>
#include <vector>

#include "anim/motion/AnimParams.h"
#include "anim/motion/AnimationRequest.h"
#include "anim/motion/AnimationSelection.h"
#include "anim/motion/MotionTrack.h"
#include "anim/motion/ParamProposition.h"
#include "anim/motion/SelectTemplate.h"
#include "tests/anim/MotionFixture.h"

namespace test {

// A track that answers from plain fields.
struct PlainTrack : MotionUnit::ISelectionTrack {
    const MotionUnit::CMotionTrack* GetInstanceTrack() const override { return &instanceTrack; }
    // The getters hand out the track's own members, so changes made through these pointers stay on
    // the track.
    MotionUnit::SMotionRecord* GetMotionRecord() override { return &record; }
    MotionUnit::CMotionState* GetCurrentState() override { return &state; }
    float GetStateTime() const override { return time; }
    MotionUnit::CSelectAnim* GetRunningSelection() override { return running; }
    MotionUnit::ISelectionTrack* GetPairedTrack() override { return paired; }
    bool GetStateTargetPoint(MotionUnit::MotionVector& out) override {
        // Without a target, out is left untouched.
        if (!hasTarget) return false;
        out = target;
        return true;
    }

    MotionUnit::CMotionTrack instanceTrack;
    // One unit vector along x, at angle 0; the other three are zero.
    MotionUnit::SMotionRecord record{MotionUnit::MotionVector(0.0f, 0.0f, 0.0f, 0.0f),
                                     MotionUnit::MotionVector(0.0f, 0.0f, 0.0f, 0.0f),
                                     MotionUnit::MotionVector(1.0f, 0.0f, 1.0f, 0.0f),
                                     MotionUnit::MotionVector(0.0f, 0.0f, 0.0f, 0.0f)};
    KindState state;  // a root-motion state of the kind a test chooses
    // Nothing here advances the time; it stays at what the test sets.
    float time = 0.0f;
    MotionUnit::CSelectAnim* running = nullptr;
    MotionUnit::ISelectionTrack* paired = nullptr;
    bool hasTarget = false;
    MotionUnit::MotionVector target;
};

struct HandGroups : MotionUnit::IMotionGroups {
    // Valid groups are 0 to 162.
    static constexpr int32_t kGroupCount = 163;
    int32_t GetEntryCount(int32_t group) const override {
        // A group out of range counts as empty rather than being an error.
        return group >= 0 && group < kGroupCount ? static_cast<int32_t>(groups[group].size()) : 0;
    }
    MotionUnit::CSelectTemplate* GetEntry(int32_t group, int32_t index) const override {
        // No range check here: callers keep the index below GetEntryCount for the same group.
        return groups[group][static_cast<size_t>(index)];
    }
    std::vector<MotionUnit::CSelectTemplate*> groups[kGroupCount];
};

struct SelectionWorld {
    SelectionWorld() { MotionUnit::InitAnimParameterTable(); }
    ~SelectionWorld() {
        // Impact entries are built by placement new in the arena, so their destructors must be
        // called by hand. This body runs before the members go, while the arena still exists.
        for (auto* e : impacts) e->~CSelectTemplateImpact();
    }

    // A parameter list of (id, value, min, max) rows for the group.
    MotionUnit::SParamValueList* List(int32_t group, const std::vector<MotionUnit::SParamValue>& rows) {
        // The list is created one entry longer than the rows, so three rows ask for four; the loop
        // leaves the last as Create made it.
        MotionUnit::SParamValueList* list =
            MotionUnit::SParamValueList::Create(clips.arena, static_cast<int32_t>(rows.size()) + 1, group);
        for (size_t i = 0; i < rows.size(); ++i) list->entries[i] = rows[i];
        return list;
    }
    MotionUnit::CClipTemplate* Clip(float duration, bool looping = true) {
        // The clip lives in the arena of the world, so callers must not delete it.
        auto* clip = new (clips.arena.ArenaTake(sizeof(MotionUnit::CClipTemplate), 16)) MotionUnit::CClipTemplate;
        clip->SetDuration(duration);
        clip->SetLooping(looping ? 1 : 0);
        return clip;
    }
    // An entry of the group playing the template, appended to the group.
    MotionUnit::CSelectTemplate& Entry(int32_t group, MotionUnit::CMotionTemplate* t,
                                       const std::vector<MotionUnit::SParamValue>& rows = {}) {
        entries.emplace_back();
        MotionUnit::CSelectTemplate& e = entries.back();
        e.motionTemplate = t;
        // An entry without rows still gets a list of its own.
        e.paramList = List(group, rows);
        Add(group, &e);
        return e;
    }
    MotionUnit::CSelectTemplateImpact& Impact(int32_t group, MotionUnit::CMotionTemplate* t,
                                              const std::vector<MotionUnit::SParamValue>& rows = {}) {
        // Built in the arena because the deque holds plain CSelectTemplate objects and has no room
        // for the derived part.
        auto* e = new (clips.arena.ArenaTake(sizeof(MotionUnit::CSelectTemplateImpact), 16))
            MotionUnit::CSelectTemplateImpact;
        impacts.push_back(e);
        e->motionTemplate = t;
        e->paramList = List(group, rows);
        Add(group, e);
        return *e;
    }
    void Add(int32_t group, MotionUnit::CSelectTemplate* e) { db.groups[group].push_back(e); }
    // A request set up on this database with one proposition over the group
    // with `criteria` criteria.
    MotionUnit::CParamIdList* Request(int32_t group, int32_t criteria = 0, float bodyScale = 1.0f) {
        auto* r = new MotionUnit::CParamIdList;
        // The caller owns this reference and must Release it before the world goes, since the
        // request is set up with the address of db.
        r->AddReference();
        r->Setup(1, &db, 0, bodyScale);
        r->GetCurrentProposition()->Init(criteria, group);
        return r;
    }

    MotionUnitUp up;
    ClipSet clips{{}};
    // A deque, because adding at its end never moves existing elements; the groups and the tests
    // keep pointers to them.
    std::deque<MotionUnit::CSelectTemplate> entries;
    std::vector<MotionUnit::CSelectTemplateImpact*> impacts;
    HandGroups db;
};

// Value, minimum and maximum are all v, so the row's range is that single value.
inline MotionUnit::SParamValue Value(int32_t id, MotionUnit::ParamWord v) { return {id, v, v, v}; }

}  // namespace test
