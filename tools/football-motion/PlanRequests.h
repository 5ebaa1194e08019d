#pragma once
// The sandbox's plans: a plan record made from a script's words, its
// request built with the builder of its type, a selection from its group,
// and a line naming the builder, group and entry chosen. And a group pack
// built from a description on the disc's animations, for plans to choose
// from instead of the disc's groups (a test pack of strikes, say).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "anim/layer/AnimPack.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/QueryPlanRecord.h"

namespace sandbox {

// A group pack built from a description, and the database over it.
struct GroupDatabase {
    std::vector<uint8_t> bytes;
    AnimPack groupPack;
    std::unique_ptr<MotionDatabase> database;
};

// Null with the reason in `error` when the description is bad.
std::unique_ptr<GroupDatabase> BuildGroupDatabase(const std::string& path, AnimPack& animations, std::string& error);

// What a plan statement says besides its parameters.
struct PlanOptions {
    std::string other;       // the character of parameter 34
    std::string callerGroup; // strikes: the caller's group
    int32_t form = -1;       // movement form, -1: the type's builder
};

// Fills the plan from the words; false with the bad word in `error`.
bool PlanFromWords(int32_t type, const std::vector<std::string>& words, MotionUnit::CQueryPlanRecord& plan,
                   PlanOptions& options, std::string& error);

// Builds the plan's request from the hand-over record, selects, and prints
// "plan NAME type T: BUILDER, group G, entry E". Answers whether an entry
// was chosen.
bool PrintPlanRequest(const std::string& name, MotionUnit::CQueryPlanRecord& plan, const PlanOptions& options,
                      const MotionUnit::SMotionRecord& handOver, MotionUnit::IMotionGroups* groups);

}  // namespace sandbox
