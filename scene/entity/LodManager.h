#pragma once
// The level-of-detail manager: once a frame, after the scene is culled, it
// gives every animated entity that registered itself a level of detail, the
// nearest the most detailed, while the entities shown at each type of level
// stay within that type's budget. Entities register while they are
// submitted (AnimEntity::SubmitRenderInstances); the users array keeps its
// storage between frames, so registering costs no allocation once it has
// grown to the frame's crowd.
#include <cstddef>
#include <cstdint>
#include <vector>

class AnimEntity;

class LodManager {
public:
    static constexpr int32_t kTypes = 4;

    // The four type records, limit 0 and count 0 (start-up).
    static void InitLodManager();
    // The limit of one type (the count stays); a type out of range is ignored.
    static void AddLodTypeLimit(int type, short limit);
    // Appends a user for this frame.
    static void Register(AnimEntity* entity);
    // Takes a user out of this frame's array (an entity that goes before
    // the frame's levels are given must not be reached).
    static void Unregister(const AnimEntity* entity);
    // Sorts the users (the greater minimum level first, then the nearer;
    // equal users keep their order of registration, so runs agree), gives
    // each the first level that fits its minimum, its distance and its
    // type's room, and empties the users array.
    static void ProcessAllEntities();
    // Frees the users array's storage.
    static void ShutdownLodManager();

    // A budget apart from the shared one (the crowd's people draw their
    // pictures within their own): the types' limits and the counts the last
    // GiveLevels used up.
    struct Budget {
        short limit[kTypes] = {};
        short count[kTypes] = {};
    };
    // ProcessAllEntities' rule over other users and another budget: the
    // users are sorted and given their levels; they stay in the array.
    static void GiveLevels(std::vector<AnimEntity*>& users, Budget& budget);

    static short GetLimit(int type);
    // The levels of a type given by the last ProcessAllEntities that count.
    static short GetCount(int type);
    static int32_t GetUserCount();
    static size_t GetUserCapacity();

private:
    struct TypeLimit {
        short limit = 0;
        short count = 0;
    };
    static std::vector<AnimEntity*> ms_users;
    static std::vector<TypeLimit> ms_types;
};
