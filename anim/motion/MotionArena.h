#pragma once
// The motion database's arena: one block reserved before the build, from
// which every template, array and copied name is taken in turn. Nothing is
// given back piecemeal; the block goes with the database. A counting cursor
// sizes a build before the block exists.
#include <cstddef>
#include <cstdint>
#include <new>

namespace MotionUnit {

class MotionArena {
public:
    MotionArena() = default;
    // Takes the block from the main heap.
    explicit MotionArena(uint32_t bytes);
    // Works in a block its owner keeps.
    MotionArena(void* block, size_t bytes);
    ~MotionArena();
    MotionArena(const MotionArena&) = delete;
    MotionArena& operator=(const MotionArena&) = delete;

    // Advances the counting cursor to the alignment and then by the size;
    // returns it.
    uintptr_t CountBytes(uint32_t size, uint32_t alignment);
    // Aligns the allocation cursor, returns it and advances it by the size.
    // A build that outgrows the block stops the program.
    void* ArenaTake(uint32_t size, uint32_t alignment);
    void* ArenaTakeArray(uint32_t count, uint32_t elementSize, uint32_t alignment);
    template <class T>
    T* TakeArray(uint32_t count) {
        return static_cast<T*>(ArenaTakeArray(count, sizeof(T), alignof(T)));
    }
    // A copy of a constructed prototype, placed in the arena (templates are
    // built this way; the arena never runs their destructors for them).
    template <class T>
    T* Place(const T& prototype) {
        return ::new (ArenaTake(sizeof(T), alignof(T))) T(prototype);
    }
    // A private copy of a name, terminator included.
    const char* CopyName(const char* name);

    uintptr_t countCursor() const { return m_countCursor; }
    uintptr_t cursor() const { return m_cursor; }
    uintptr_t end() const { return m_end; }

private:
    void* m_block = nullptr;
    bool m_owned = false;
    uintptr_t m_countCursor = 0;
    uintptr_t m_cursor = 0;
    uintptr_t m_end = 0;
};

}  // namespace MotionUnit
