/*
 * Lets the sandbox try out how a plan turns into a motion request. BuildGroupDatabase makes a
 * motion database from a group description, PlanFromWords writes a script's KEY=VALUE words into a
 * plan record and its options, and PrintPlanRequest builds the request from both, selects an entry
 * and prints the outcome. The options carry what decides the builder, so the words must be read
 * before the request is printed.
 */
#include "tools/football-motion/PlanRequests.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "anim/motion/AnimationRequest.h"
#include "anim/motion/MotionGroups.h"
#include "anim/motion/MotionTemplates.h"
#include "anim/motion/MotionTrack.h"
#include "anim/motion/ParamProposition.h"
#include "anim/motion/RequestBuilders.h"
#include "anim/motion/SelectTemplate.h"
#include "tools/grouptool/GroupSource.h"

using namespace MotionUnit;

namespace sandbox {

namespace {

// Succeeds only if the whole string is a decimal number, and leaves out alone otherwise.
// PlanFromWords relies on this to tell "f38" from "form".
bool ToInt(const std::string& s, int32_t& out) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0') return false;
    out = static_cast<int32_t>(v);
    return true;
}

bool ToFloat(const std::string& s, float& out) {
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    return !s.empty() && *end == '\0';
}

// The range check also covers -1, which PrintPlanRequest passes when there is no proposition.
const char* GroupName(int32_t group) {
    return group >= 0 && group < kMotionGroupCount ? kMotionGroups[group].name : "none";
}

}  // namespace

std::unique_ptr<GroupDatabase> BuildGroupDatabase(const std::string& path, AnimPack& animations, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return nullptr;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    grouptool::Description d;
    // The order matters: the text is parsed into d, then checked against the animations, then
    // measured, and the first step to fail ends the chain with a null result.
    if (!grouptool::ParseDescription(text, path, &d, &error) || !grouptool::CheckDescription(d, animations, &error) ||
        !grouptool::MeasureDescription(&d, animations, nullptr, &error))
        return nullptr;
    auto g = std::make_unique<GroupDatabase>();
    // The bytes are stored in g before their address is handed on, and g lives on the heap, so
    // returning the pointer moves neither the pack nor the bytes.
    g->bytes = grouptool::WriteGroupPack(d);
    g->groupPack.SetBuffer(g->bytes.data(), static_cast<uint32_t>(g->bytes.size()), path.c_str());
    g->database = std::make_unique<MotionDatabase>(&animations, &g->groupPack);
    return g;
}

// Words are applied in order, so a later one replaces an earlier one with the same key. On failure
// the words before the bad one have already changed plan and options.
bool PlanFromWords(int32_t type, const std::vector<std::string>& words, CQueryPlanRecord& plan, PlanOptions& options,
                   std::string& error) {
    plan.SetInt(0, type);
    for (const std::string& w : words) {
        const size_t eq = w.find('=');
        if (eq == std::string::npos) {
            error = "\"" + w + "\" is not KEY=VALUE";
            return false;
        }
        const std::string key = w.substr(0, eq), value = w.substr(eq + 1);
        int32_t id = -1, n = 0;
        float f = 0.0f;
        bool ok = true;
        // A key counts as a parameter only if digits alone follow its letter. "form" begins with
        // f, but "orm" is no number, so it falls through to the named keys below.
        if (key.size() > 1 && (key[0] == 'p' || key[0] == 'f' || key[0] == 'v') && ToInt(key.substr(1), id)) {
            if (key[0] == 'p') {
                ok = ((id >= 0 && id <= 24) || (id >= 47 && id <= 57)) && ToInt(value, n);
                if (ok) plan.SetInt(id, n);
            } else if (key[0] == 'f') {
                ok = id >= 37 && id <= 46 && ToFloat(value, f);
                if (ok) plan.SetFloat(id, f);
            } else {
                float xyz[3] = {};
                size_t at = 0;
                for (int32_t i = 0; ok && i < 3; ++i) {
                    // The first two numbers end at a comma and the third takes the rest. "1,2,3"
                    // gives the pieces 1, 2 and 3; "1,2" fails for want of a second comma, and
                    // "1,2,3,4" fails because "3,4" is no number.
                    const size_t comma = i < 2 ? value.find(',', at) : value.size();
                    ok = comma != std::string::npos && ToFloat(value.substr(at, comma - at), xyz[i]);
                    at = comma + 1;
                }
                ok = ok && id >= 25 && id <= 32;
                if (ok) plan.SetVector(id, xyz[0], xyz[1], xyz[2]);
            }
        } else if (key == "other") {
            options.other = value;
        } else if (key == "group") {
            options.callerGroup = value;
            // An unknown group is refused here, so the later lookup by the same name need not
            // handle it.
            ok = FindMotionGroup(value.c_str()) >= 0;
        } else if (key == "form") {
            ok = ToInt(value, options.form) && options.form >= 0 && options.form <= kMoveStand;
        } else if (key == "variation") {
            ok = ToInt(value, plan.variation);
        } else if (key == "kind") {
            const char* kinds[] = {"outfield", "keeper", "referee", "linesman"};
            ok = false;
            for (int32_t k = 0; k < 4; ++k)
                if (value == kinds[k]) plan.characterKind = k, ok = true;
        } else {
            ok = false;
        }
        if (!ok) {
            error = "cannot use \"" + w + "\"";
            return false;
        }
    }
    return true;
}

// Returns true only if an entry was selected; false covers both a plan that yields no request and
// a request that finds nothing.
bool PrintPlanRequest(const std::string& name, CQueryPlanRecord& plan, const PlanOptions& options,
                      const SMotionRecord& handOver, IMotionGroups* groups) {
    plan.groups = groups;
    PlanApproachHeading(plan, handOver);
    const char* builder = "none";
    CParamIdList* r = nullptr;
    // A movement form takes precedence over a caller's group, and that group leads to a strike
    // request only for types 0 to 3 and 9. In the other cases the plan's type settles the builder.
    if (options.form >= 0) {
        builder = "BuildMovementRequest";
        r = BuildMovementRequest(plan, handOver, options.form);
    } else if (!options.callerGroup.empty() && plan.Type() >= 0 && (plan.Type() <= 3 || plan.Type() == 9)) {
        builder = "BuildStrikeRequest";
        r = BuildStrikeRequest(plan, handOver, FindMotionGroup(options.callerGroup.c_str()));
    } else {
        r = BuildRequestForPlan(plan, handOver, builder);
    }
    std::printf("plan %s type %d: %s", name.c_str(), plan.Type(), builder);
    if (r == nullptr) {
        std::printf(", the plan does not fit: no request\n");
        return false;
    }
    // Holds the request while it is used; the Release at the end matches this. The early return
    // above needs none, as there is no request then.
    r->AddReference();
    // Targets taken from the plan's own motion need a track with a record, so a plan without one
    // skips this and goes straight to the refresh.
    if (plan.track != nullptr && plan.track->GetRecord() != nullptr)
        r->ComputeTargetsFromMotion(*plan.track->GetRecord());
    r->RefreshTargets();
    r->SelectFromGroup(1);
    const CParamIdProposition* p = r->GetCurrentProposition();
    const int32_t group = p != nullptr ? p->GetGroup() : -1;
    std::printf(", group %s (%d criteria)", GroupName(group), p != nullptr ? p->GetCount() : 0);
    const CSelectTemplate* e = r->selectedEntry;
    int32_t index = -1;
    // Finds the entry's number by comparing addresses within the group. It stays -1 if there are
    // no groups or the entry is not among them.
    for (int32_t i = 0; e != nullptr && groups != nullptr && i < groups->GetEntryCount(group); ++i)
        if (groups->GetEntry(group, i) == e) index = i;
    if (e != nullptr && e->motionTemplate != nullptr && e->motionTemplate->name != nullptr)
        std::printf(", entry %d %s%s", index, e->motionTemplate->name, r->selectedMirrored ? " mirrored" : "");
    else
        std::printf(", entry: nothing selected");
    // The estimate needs the target in vector parameter 25. Float parameter 38 is optional and
    // counts as 1.0 when the script leaves it out.
    if (plan.HasParam(25) && (plan.Type() == 5 || plan.Type() == 12)) {
        const float t = EstimateTimeToDistance(plan, plan.VectorParam(25), 0, plan.FloatOr(38, 1.0f));
        std::printf(", %.2f s to the target", t);
    }
    std::printf("\n");
    // Noted before the Release, after which neither e nor p may be relied on.
    const bool chosen = e != nullptr;
    r->Release();
    return chosen;
}

}  // namespace sandbox
