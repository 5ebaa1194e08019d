#pragma once
// Memory that belongs to the host, not the game: the global operator new
// takes the game's arena, so what stands in for the console's other chips
// (the sound processor's memory) or serves only the host (frame shots,
// pictures read back for comparison) comes from the C library instead and
// never changes what the game has left.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace platform {

template <class T>
struct HostAllocator {
    using value_type = T;
    HostAllocator() = default;
    template <class U>
    HostAllocator(const HostAllocator<U>&) {}
    T* allocate(size_t n) {
        void* p = std::malloc(n * sizeof(T));
        if (p == nullptr) std::abort();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { std::free(p); }
    template <class U>
    bool operator==(const HostAllocator<U>&) const { return true; }
};

using HostBytes = std::vector<uint8_t, HostAllocator<uint8_t>>;

}  // namespace platform
