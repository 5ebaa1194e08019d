#pragma once
// The arena: one contiguous host region standing in for the console's main
// memory. Wherever the game keeps an address in a 32-bit word (a fixed-up
// word of a loaded file, a DMA tag, a sort key, an id made from an address)
// the host keeps the target's offset from the arena base instead. Offset 0 is
// null: the main heap starts a page above the base, so no object has it.
#include <cstddef>
#include <cstdint>

namespace platform {

// Default and largest arena sizes. The largest is the reach of the DMA
// address form. FOOTBALL_ARENA_MB in the environment chooses another size
// (read before main, because the heap is built during static initialisation).
constexpr size_t kArenaDefaultBytes = size_t(192) << 20;
constexpr size_t kArenaMaxBytes = size_t(256) << 20;
// The smallest arena accepted: a whole run (start-up, front end, a match,
// frame shots, the front end again) no longer fits in 16 MiB since the
// match composes its kits on the real kit templates, nor in 20 MiB since
// the characters load their own resources and the in-game menus draw over
// the match (21 MiB runs it); the floor leaves room for what the match
// still lacks.
constexpr size_t kArenaMinBytes = size_t(24) << 20;
constexpr size_t kArenaAlignment = 4096;

// Reserves the arena on first call; later calls return the same region.
uint8_t* ArenaBase();
size_t ArenaSize();

// True when [p, p + bytes) lies wholly inside the arena.
bool InArena(const void* p, size_t bytes = 1);

// Checked conversions. A null pointer gives 0 and 0 gives null; a pointer
// outside the arena, or an offset at or beyond its end, is a fatal stop: a
// 32-bit address word must never hold anything else.
uint32_t ArenaOffset(const void* p);
void* ArenaPtr(uint32_t offset);

template <class T>
T* ArenaPtrAs(uint32_t offset) {
    return static_cast<T*>(ArenaPtr(offset));
}

// Parses a FOOTBALL_ARENA_MB value: whole MiB in decimal digits, 24 to 256.
// Returns 0 for a value that is missing or unusable. Reserving the arena
// takes the default for a missing or empty value and stops the program with
// status 64 for an unusable one, naming the variable and its range.
size_t ParseArenaMegabytes(const char* text);

}  // namespace platform
