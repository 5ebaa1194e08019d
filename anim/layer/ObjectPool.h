#pragma once
// Per-class object pools of the animation layer (and, later, the motion
// unit): a fixed array of elements with two bits of state per element,
// searched first-fit from a cursor, handing out runs of consecutive elements
// for arrays, and chained to a further pool when it runs out.
//
// One pool type serves every class: it is parameterised by the element size
// and by the function that destroys an element of a run being freed. Slot
// states: 00 free, 01 the last (or only) element of a run, 11 an element of a
// run that continues with the next one.
#include <cstddef>
#include <cstdint>

class AL0_Pool {
public:
    using DestroyElement = void (*)(void* element);

    // (requested / 16 + 1) x 16: a full 16 more when the request is a
    // multiple of 16 already.
    static uint32_t CapacityFor(uint32_t requested) { return (requested / 16 + 1) * 16; }

    // `firstArrayElement` is the class's flag: its operator delete gives an
    // object back only while the flag is 1.
    AL0_Pool(uint32_t requested, size_t elementSize, DestroyElement destroy, int32_t* firstArrayElement);
    // Frees the storage (no element destructors run) and the chained pools.
    ~AL0_Pool();
    AL0_Pool(const AL0_Pool&) = delete;
    AL0_Pool& operator=(const AL0_Pool&) = delete;

    // The first of n consecutive elements (n >= 1), chaining a new pool when
    // no run is free here or further down the chain.
    void* Allocate(uint32_t n);
    // Gives back the run that starts at the object: the elements after the
    // first are destroyed. An address that no pool holds, or a slot that is
    // not the start of an allocated run, is left alone.
    void Free(void* object);

    // Inspection.
    uint32_t used() const { return m_used; }
    uint32_t capacity() const { return m_capacity; }
    AL0_Pool* nextPool() const { return m_nextPool; }
    uint32_t cursorWord() const { return m_cursorWord; }
    uint32_t cursorMask() const { return m_cursorMask; }
    // The two state bits of element i.
    uint32_t SlotState(uint32_t i) const { return (m_slotBits[i / 16] >> (2 * (i % 16))) & 3u; }
    uint8_t* ElementAt(uint32_t i) const { return m_elements + i * m_elementSize; }
    bool Holds(const void* p) const;

private:
    void SetState(uint32_t i, uint32_t state);
    int64_t FindRun(uint32_t from, uint32_t to, uint32_t n) const;
    void* TakeRun(uint32_t first, uint32_t n);

    uint32_t m_used = 0;
    uint32_t m_capacity;
    uint8_t* m_elements;
    uint32_t* m_slotBits;
    uint32_t m_cursorWord = 0;
    uint32_t m_cursorMask = 3;
    AL0_Pool* m_nextPool = nullptr;
    size_t m_elementSize;
    DestroyElement m_destroy;
    int32_t* m_firstArrayElement;
};

// The class statics of a pooled class: its first pool, the flag that keeps a
// run's members from returning themselves while the run is freed, and the
// class's operator new and delete. A class derives from AL0_Pooled<Class>.
// Objects of run members are destroyed with their deleting destructor, whose
// operator delete does nothing while the flag is 0.
template <class T>
class AL0_Pooled {
public:
    static inline AL0_Pool* g_Pool = nullptr;
    static inline int32_t g_bFirstArrayElement = 1;

    static void CreatePool(uint32_t requested) {
        g_Pool = new AL0_Pool(requested, sizeof(T), &DestroyElement, &g_bFirstArrayElement);
    }
    static void DestroyPool() {
        delete g_Pool;
        g_Pool = nullptr;
    }
    static T* PoolAllocate(uint32_t n) { return static_cast<T*>(Pool()->Allocate(n)); }

    static void* operator new(size_t) { return Pool()->Allocate(1); }
    static void operator delete(void* p) {
        if (g_bFirstArrayElement == 1 && g_Pool != nullptr) g_Pool->Free(p);
    }

private:
    static AL0_Pool* Pool();
    static void DestroyElement(void* element) { delete static_cast<T*>(element); }
};

// Stops the program: a pooled class was used before InitAnimationLayer made
// its pool.
[[noreturn]] void AL0_NoPool(const char* className);

template <class T>
AL0_Pool* AL0_Pooled<T>::Pool() {
    if (g_Pool == nullptr) AL0_NoPool(T::kPoolName);
    return g_Pool;
}
