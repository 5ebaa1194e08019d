// Stadium collision sets: any bytes read as a set and made into the faces the
// ball searches. A set that does not hold together, or that describes more
// than its bytes hold, is refused naming it; a sanitizer report, a hang or
// running out of memory is a fault.
#include "ball/CollisionSet.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::Seeds seeds;
    for (const std::string& path : fuzz::DiscFiles("collisions.bin")) seeds.push_back({path, fuzz::ReadDiscFile(path)});
    CollisionSetDesc desc;
    desc.regions.resize(2);
    desc.regions[0].footprint = {0, 0, 100, 0, 100, 100};
    desc.regions[0].faceLists = {{{{0, 0, 0}, {100, 0, 0}, {100, 100, 0}}, {{0, 0, 0}, {0, 50, 50}, {0, 0, 50}}}};
    desc.regions[1].footprint = {-5, -5, 5, -5, 0, 5};
    seeds.push_back({"handmade", WriteCollisionSet(desc)});
    // Every offset at the same records.
    std::vector<uint8_t> shared;
    const uint32_t n = 4, region = 4 + 4 * n, list = region + 8 + 4 * n, face = list + 4 + 4 * n;
    fuzz::PutU32(shared, n);
    for (uint32_t i = 0; i < n; ++i) fuzz::PutU32(shared, region);
    fuzz::PutU32(shared, n);
    for (uint32_t i = 0; i < n; ++i) fuzz::PutU32(shared, list);
    fuzz::PutU32(shared, 0);
    fuzz::PutU32(shared, n);
    for (uint32_t i = 0; i < n; ++i) fuzz::PutU32(shared, face);
    fuzz::PutU32(shared, 0), fuzz::PutU32(shared, 0), fuzz::PutU32(shared, 3);
    shared.resize(shared.size() + 24, 1);
    seeds.push_back({"handmade-shared", shared});
    fuzz::WriteSeeds(*argc, *argv, seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    fuzz::Run([&] {
        CollisionSet set = CollisionSet::FromBytes(bytes.data(), bytes.size(), "stadiums/fuzz/collisions.bin");
        volatile size_t faces = set.FaceCount();
        (void)faces;
    });
    return 0;
}
