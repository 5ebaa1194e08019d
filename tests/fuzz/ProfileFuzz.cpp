// The user profile, as read from a memory card: any bytes read as the
// profile's image and, for some inputs, put on a card as the profile's save
// and loaded, as they are and with a sealed header (so that the image itself
// is read); an image that is taken is saved, loaded again and must read the
// same. A card's data is reported and the defaults
// kept, never stopped on: any fatal stop here is a fault.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "core/MemCard.h"
#include "data/UserProfile.h"
#include "platform/MemCard.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// A card of the run's own in a temporary directory, removed at exit.
std::string gCardDirectory;

const platform::MemCard& Card() {
    static const platform::MemCard* card = [] {
        const char* tmp = std::getenv("TMPDIR");
        gCardDirectory = std::string(tmp != nullptr ? tmp : "/tmp") + "/fuzz_profile_XXXXXX";
        if (mkdtemp(gCardDirectory.data()) == nullptr) std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(gCardDirectory, ignored);
        });
        return new platform::MemCard(gCardDirectory);
    }();
    return *card;
}

std::vector<uint8_t> Image(const UserProfile& profile) {
    std::vector<uint8_t> image(kUserProfileImageSize);
    profile.Serialise(image.data());
    return image;
}

// Loads the bytes from the card into a fresh profile; when they are taken,
// saves and loads them again.
void LoadFromCard(const std::vector<uint8_t>& bytes) {
    std::string error;
    if (!Card().Write(kUserProfileFileName, bytes.data(), bytes.size(), &error)) std::abort();
    auto profile = std::make_unique<UserProfile>();
    if (profile->Load(Card()) != McLoadResult::Loaded) return;
    const std::vector<uint8_t> loaded = Image(*profile);
    if (!profile->Save(Card())) __builtin_trap();
    auto again = std::make_unique<UserProfile>();
    if (again->Load(Card()) != McLoadResult::Loaded || Image(*again) != loaded) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::Seeds seeds;
    auto profile = std::make_unique<UserProfile>();
    seeds.push_back({"defaults", Image(*profile)});
    // A user with trophies, recent teams and head-to-head records.
    UserRecord& r = profile->Record(1);
    r.inUse = 1;
    r.numTrophies = 2;
    r.trophies[0] = {10, 1, 3};
    r.trophies[1] = {32767, 2, 1};
    profile->AddOfflineExhibitionFavourite(3);
    profile->AddOfflineExhibitionFavourite(4);
    seeds.push_back({"trophies", Image(*profile)});
    fuzz::SetStopIsFault(true);
    fuzz::WriteSeeds(*argc, *argv, seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    // The image read directly, as the card path reads it once its header is
    // right: quick, so most of the run goes here.
    auto profile = std::make_unique<UserProfile>();
    std::string error;
    if (profile->Deserialise(bytes.data(), bytes.size(), &error)) {
        const std::vector<uint8_t> image = Image(*profile);
        auto again = std::make_unique<UserProfile>();
        if (!again->Deserialise(image.data(), image.size(), &error) || Image(*again) != image) __builtin_trap();
    }
    // Through the card for about one input in eight (chosen by the byte the
    // sealed header overwrites anyway): files are slow.
    if (size <= 4 || data[4] % 8 == 1) {
        LoadFromCard(bytes);
        if (bytes.size() == kUserProfileImageSize) {
            McChecksumFile header;
            header.Seal(bytes.data(), bytes.size());
            LoadFromCard(bytes);
        }
    }
    return 0;
}
