/*
 * Hands out runs of consecutive raw elements and takes them back by the address of the first. Two
 * state bits per slot mark where a run ends, so freeing needs no length. A search starts at the
 * cursor, left just past the last run taken, then tries the slots before it. When the pool is
 * nearly full or no run fits, the request passes to the next pool in the chain, made on demand.
 */
#include "anim/layer/ObjectPool.h"

#include <cstring>

#include "core/CrashScreen.h"

namespace {

// Both used states, 01 and 11, have the low bit of their pair set and a free slot does not, so
// this mask tests sixteen slots at once.
constexpr uint32_t kWordFull = 0x55555555u;

}  // namespace

void AL0_NoPool(const char* className) {
    FatalErrorf("%s: no object pool (the animation layer is not initialised)", className);
}

AL0_Pool::AL0_Pool(uint32_t requested, size_t elementSize, DestroyElement destroy, int32_t* firstArrayElement)
    : m_capacity(CapacityFor(requested)),
      m_elementSize(elementSize),
      m_destroy(destroy),
      m_firstArrayElement(firstArrayElement) {
    m_elements = new uint8_t[m_capacity * elementSize];
    m_slotBits = new uint32_t[m_capacity / 16];
    std::memset(m_slotBits, 0, m_capacity / 16 * sizeof(uint32_t));
}

AL0_Pool::~AL0_Pool() {
    delete[] m_elements;
    delete[] m_slotBits;
    delete m_nextPool;
}

bool AL0_Pool::Holds(const void* p) const {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return b >= m_elements && b < m_elements + size_t(m_capacity) * m_elementSize;
}

void AL0_Pool::SetState(uint32_t i, uint32_t state) {
    uint32_t& word = m_slotBits[i / 16];
    const uint32_t shift = 2 * (i % 16);
    word = (word & ~(3u << shift)) | (state << shift);
}

// The first run of n free slots starting in [from, to) that lies wholly in
// the pool; -1 when none.
int64_t AL0_Pool::FindRun(uint32_t from, uint32_t to, uint32_t n) const {
    uint32_t i = from;
    while (i < to) {
        if (i % 16 == 0 && (m_slotBits[i / 16] & kWordFull) == kWordFull) {
            i += 16;  // every slot of the word in use
            continue;
        }
        if (SlotState(i) != 0) {
            ++i;
            continue;
        }
        if (uint64_t(i) + n > m_capacity) return -1;  // runs do not wrap round
        uint32_t j = i + 1;
        while (j < i + n && SlotState(j) == 0) ++j;
        if (j == i + n) return i;
        i = j + 1;  // the occupied slot met
    }
    return -1;
}

// A run of 3 at slot 5 marks slots 5 and 6 with 3 and slot 7 with 1, and leaves the cursor on slot
// 8.
void* AL0_Pool::TakeRun(uint32_t first, uint32_t n) {
    const uint32_t last = first + n - 1;
    for (uint32_t i = first; i < last; ++i) SetState(i, 3);
    SetState(last, 1);
    m_used += n;
    const uint32_t next = last + 1;
    if (next >= m_capacity) {
        m_cursorWord = 0;
        m_cursorMask = 3;
    } else {
        m_cursorWord = next / 16;
        m_cursorMask = 3u << (2 * (next % 16));
    }
    return ElementAt(first);
}

void* AL0_Pool::Allocate(uint32_t n) {
    if (n == 0) n = 1;
    // Never fill a pool entirely: searched only while used < capacity - n.
    if (int64_t(m_used) < int64_t(m_capacity) - int64_t(n)) {
        uint32_t start = m_cursorWord * 16;
        if (m_cursorMask == 0) {
            start += 16;
        } else {
            while ((m_cursorMask & (3u << (2 * (start % 16)))) == 0) ++start;
        }
        if (start >= m_capacity) start = 0;
        int64_t run = FindRun(start, m_capacity, n);
        // Only the start of the run is bounded here: the run itself may reach across the cursor.
        if (run < 0 && start > 0) run = FindRun(0, start, n);
        if (run >= 0) return TakeRun(static_cast<uint32_t>(run), n);
    }
    if (m_nextPool == nullptr) {
        // The new pool is larger than n even when n equals this capacity, so its first search
        // succeeds. From a capacity of 32, a small n asks for 32 and gets 48, while n = 40 asks
        // for 120 and gets 128.
        const uint32_t requested = m_capacity < n ? 3 * n : m_capacity;
        m_nextPool = new AL0_Pool(requested, m_elementSize, m_destroy, m_firstArrayElement);
    }
    return m_nextPool->Allocate(n);
}

void AL0_Pool::Free(void* object) {
    AL0_Pool* pool = this;
    while (pool != nullptr && !pool->Holds(object)) pool = pool->m_nextPool;
    if (pool == nullptr) return;
    const size_t offset = static_cast<uint8_t*>(object) - pool->m_elements;
    if (offset % m_elementSize != 0) return;  // not an element's start
    uint32_t i = static_cast<uint32_t>(offset / m_elementSize);
    if (pool->SlotState(i) == 0) return;  // already free: nothing to give back twice
    *m_firstArrayElement = 0;
    uint32_t count = 0;
    for (;;) {
        const uint32_t state = pool->SlotState(i);
        pool->SetState(i, 0);
        // The first element's destructor has already run when its operator delete calls in here.
        // The others are deleted now, with the flag at 0 so that they do not come back into Free.
        if (count > 0) m_destroy(pool->ElementAt(i));
        ++count;
        if (state != 3 || ++i >= pool->m_capacity) break;
    }
    pool->m_used -= count;
    *m_firstArrayElement = 1;
}
