#pragma once
// Small blocks for strings, containers and list nodes: sixteen size classes
// of 8 to 128 bytes with singly linked free lists, carved from 2048-byte
// pages that come from the main heap. Blocks carry no header: the caller
// gives the size back when it frees. Larger requests go to Malloc and Free.
//
// Two sets of page list and free lists exist. The first serves start-up; the
// program manager switches to the second, which is trimmed (ReleasePages)
// and refilled (AddPages) at every phase change.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class SmallBlockHeap {
public:
    static constexpr unsigned int kMaxBlock = 128;
    static constexpr unsigned int kClassCount = 16;
    static constexpr unsigned int kPageBytes = 2048;     // bytes of blocks per page
    static constexpr unsigned int kPageHeaderBytes = 16;

    constexpr SmallBlockHeap() = default;
    // Gives every page of both sets back to the main heap.
    ~SmallBlockHeap();
    SmallBlockHeap(const SmallBlockHeap&) = delete;
    SmallBlockHeap& operator=(const SmallBlockHeap&) = delete;

    // Never null; size 0 is served as 1.
    void* Alloc(unsigned int size);
    // The size must round to the class given to Alloc. Null is ignored.
    void Free(void* p, unsigned int size);

    // Appends pages covering the bytes to the second set's page list.
    void AddPages(unsigned int bytes);
    // Gives the current set's wholly free pages back to the main heap; with
    // keep set it only inspects them.
    void ReleasePages(bool keep);
    void SwitchToSecondFreeLists() { SelectSet(1); }
    void SwitchToFirstFreeLists() { SelectSet(0); }

    // Inspection.
    unsigned int PageCount(int set) const;
    unsigned int FreeBlockCount(unsigned int size) const;  // of the current set's class
    void* FreeListHead(unsigned int size) const;

private:
    struct Page;
    struct PageList {
        uint32_t first = 0;  // arena offsets of page headers
        uint32_t last = 0;
        uint32_t current = 0;
    };
    void SelectSet(int set);
    void* AllocLocked(unsigned int size);
    void Push(uint32_t block, uint32_t rounded);
    uint32_t CarvePage(Page* page, uint32_t rounded);
    uint32_t Carve(uint32_t rounded);
    Page* NewPage(PageList& list);
    void MoveCurrentForward(PageList& list);
    void ReleasePagesLocked(bool keep);
    int64_t PageOf(const uint64_t* order, uint32_t count, uint32_t block, uint32_t& start) const;
    Page* P(uint32_t offset) const;

    uint8_t* arenaBase_ = nullptr;
    uint32_t heads_[2][kClassCount] = {};
    PageList pages_[2];
    int current_ = 0;
    std::mutex lock_;
};

// The program's small-block allocator: one SmallBlockHeap for the whole run.
class SmallBlockAllocator {
public:
    static SmallBlockHeap& Heap();

    static void* Alloc(unsigned int size);
    static void OutlineFree(void* p, unsigned int size);
    static void Free(void* p, unsigned int size) { OutlineFree(p, size); }
    static void AddPages(unsigned int bytes) { Heap().AddPages(bytes); }
    static void ReleasePages(bool keep) { Heap().ReleasePages(keep); }
    static void SwitchToSecondFreeLists() { Heap().SwitchToSecondFreeLists(); }
    static void SwitchToFirstFreeLists() { Heap().SwitchToFirstFreeLists(); }

    // Raised by the display's vertical-blank wait thread while it waits; the
    // semaphore is then signalled after every large allocation.
    static std::atomic<int> m_bUseSemaphore;
    static int m_nSemaphore;
};

// A request beyond any heap: stops with "Out of memory!".
[[noreturn]] void SmallBlockRequestTooLarge();

// Standard allocator over the small-block allocator, for the program's
// strings and containers.
template <class T>
struct SmallBlockAllocTemplate {
    static_assert(alignof(T) <= 16, "small blocks are aligned to at most 16 bytes");
    using value_type = T;

    SmallBlockAllocTemplate() noexcept = default;
    template <class U>
    SmallBlockAllocTemplate(const SmallBlockAllocTemplate<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > UINT32_MAX / sizeof(T)) SmallBlockRequestTooLarge();
        return static_cast<T*>(SmallBlockAllocator::Alloc(static_cast<unsigned int>(n * sizeof(T))));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        SmallBlockAllocator::OutlineFree(p, static_cast<unsigned int>(n * sizeof(T)));
    }

    template <class U>
    bool operator==(const SmallBlockAllocTemplate<U>&) const noexcept {
        return true;
    }
};

using SmallBlockString = std::basic_string<char, std::char_traits<char>, SmallBlockAllocTemplate<char>>;
template <class T>
using SmallBlockVector = std::vector<T, SmallBlockAllocTemplate<T>>;
