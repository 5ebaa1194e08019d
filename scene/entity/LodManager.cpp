/*
 * Shares out a limited number of detail levels among the entities registered for a frame. Limits
 * are set per type after InitLodManager; entities then register, and ProcessAllEntities copies the
 * limits into a budget, hands out levels, stores the counts and empties the list. GiveLevels does
 * the work on its arguments alone, so it can also serve a separate list and budget.
 */
#include "scene/entity/LodManager.h"

#include <algorithm>

#include "scene/character/AnimEntity.h"

std::vector<AnimEntity*> LodManager::ms_users;
std::vector<LodManager::TypeLimit> LodManager::ms_types;

// Until this runs the table is empty and AddLodTypeLimit has no effect; running it again resets
// the limits to 0.
void LodManager::InitLodManager() { ms_types.assign(kTypes, TypeLimit{}); }

void LodManager::AddLodTypeLimit(int type, short limit) {
    if (type >= 0 && size_t(type) < ms_types.size()) ms_types[size_t(type)].limit = limit;
}

void LodManager::Register(AnimEntity* entity) { ms_users.push_back(entity); }

// Removes every entry of the entity, should it have registered twice.
void LodManager::Unregister(const AnimEntity* entity) {
    ms_users.erase(std::remove(ms_users.begin(), ms_users.end(), entity), ms_users.end());
}

void LodManager::ProcessAllEntities() {
    Budget budget;
    for (size_t t = 0; t < ms_types.size() && t < size_t(kTypes); ++t) budget.limit[t] = ms_types[t].limit;
    GiveLevels(ms_users, budget);
    for (size_t t = 0; t < ms_types.size() && t < size_t(kTypes); ++t) ms_types[t].count = budget.count[t];
    // clear keeps the capacity for the next frame's registrations.
    ms_users.clear();
}

// Tries each user's levels in order and stops at the first that fits. With a limit of 2 for a
// type, a third visible user moves on to its later levels, and gets no DrawLevel call if none
// fits.
void LodManager::GiveLevels(std::vector<AnimEntity*>& users, Budget& budget) {
    for (short& count : budget.count) count = 0;
    // An insertion sort: stable (equal users keep their order of
    // registration, so every run gives the same levels) and, unlike
    // std::stable_sort, without a buffer to allocate every frame; a frame
    // has a few dozen users.
    for (size_t i = 1; i < users.size(); ++i) {
        AnimEntity* user = users[i];
        size_t j = i;
        for (; j > 0 && AnimEntity::CompareForLod(user, users[j - 1]); --j) users[j] = users[j - 1];
        users[j] = user;
    }
    for (AnimEntity* user : users) {
        const int32_t minimum = user->GetMinimumLodLevel();
        const float distance = user->GetLodDistance();
        for (int32_t level = 0; level < user->GetLodCount(); ++level) {
            if (level < minimum) continue;
            const LodDescriptor& descriptor = *user->GetLodLevel(level).descriptor;
            // The distance range counts only when the minimum is -1; any other minimum picks by
            // level number and room alone.
            if (minimum == -1 && (distance < descriptor.least || distance > descriptor.greatest)) continue;
            if (descriptor.type < 0 || descriptor.type >= kTypes) continue;
            if (budget.count[descriptor.type] >= budget.limit[descriptor.type]) continue;
            user->DrawLevel(level);
            // A hidden user gets its level without using up room.
            if (user->IsVisible()) ++budget.count[descriptor.type];
            break;
        }
    }
}

// Swapping with an empty temporary releases the storage, which clear would keep.
void LodManager::ShutdownLodManager() { std::vector<AnimEntity*>().swap(ms_users); }

short LodManager::GetLimit(int type) {
    return type >= 0 && size_t(type) < ms_types.size() ? ms_types[size_t(type)].limit : 0;
}

short LodManager::GetCount(int type) {
    return type >= 0 && size_t(type) < ms_types.size() ? ms_types[size_t(type)].count : 0;
}

int32_t LodManager::GetUserCount() { return int32_t(ms_users.size()); }

size_t LodManager::GetUserCapacity() { return ms_users.capacity(); }
