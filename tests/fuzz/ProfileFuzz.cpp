// The user profile, as read from a memory card: any bytes checked as a card
// image and read into a profile; an image that is taken saves to an image
// that is taken again, the same. A card's data is reported and the defaults
// kept, never stopped on: any fatal stop here is a fault.
#include <cstring>
#include <memory>
#include <string>

#include "core/MemCard.h"
#include "data/UserProfile.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::Seeds seeds;
    auto profile = std::make_unique<UserProfile>();
    std::vector<uint8_t> image(kUserProfileImageSize);
    profile->Serialise(image.data());
    seeds.push_back({"defaults", image});
    // A user with trophies, recent teams and head-to-head records.
    UserRecord& r = profile->Record(1);
    r.inUse = 1;
    r.numTrophies = 2;
    r.trophies[0] = {10, 1, 3};
    r.trophies[1] = {32767, 2, 1};
    profile->AddOfflineExhibitionFavourite(3);
    profile->AddOfflineExhibitionFavourite(4);
    profile->Serialise(image.data());
    seeds.push_back({"trophies", image});
    fuzz::SetStopIsFault(true);
    fuzz::WriteSeeds(*argc, *argv, seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    volatile int check = static_cast<int>(CheckMcImage(bytes.data(), bytes.size(), kUserProfileImageSize));
    (void)check;
    auto profile = std::make_unique<UserProfile>();
    std::string error;
    if (!profile->Deserialise(bytes.data(), bytes.size(), &error)) return 0;
    std::vector<uint8_t> saved(kUserProfileImageSize);
    profile->Serialise(saved.data());
    auto again = std::make_unique<UserProfile>();
    if (!again->Deserialise(saved.data(), saved.size(), &error)) __builtin_trap();
    std::vector<uint8_t> resaved(kUserProfileImageSize);
    again->Serialise(resaved.data());
    if (resaved != saved) __builtin_trap();
    return 0;
}
