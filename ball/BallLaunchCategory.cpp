/*
 * Holds the constant table of launch categories, each with its limits and network files, and the
 * solver sets that tie loaded networks to its rows. The global instance points its entries at rows
 * when constructed; Load or LoadFromDirectory then fills in the networks along one shared path
 * that differs only in the reader function. After that, FindLaunchSolver picks an entry by
 * category id and Run evaluates one of its networks. Entries own their networks and
 * normalisations, which Release deletes while the category pointers stay, so the sets can be
 * loaded again.
 */
#include "ball/BallLaunchCategory.h"

#include <cstring>

#include "core/CrashScreen.h"
#include "core/FileSystem.h"
#include "core/MemPool.h"
#include "platform/HostFile.h"

namespace {

constexpr BallVec kNoSpin{};
constexpr BallVec kBounceMax{0.0001f, 0.0f, 0.0001f};
constexpr BallVec kAirMin{0.0f, -100.0f, -100.0f}, kAirMax{0.0f, 100.0f, 100.0f};
constexpr BallVec kShotMin{0.0f, -125.0f, -250.0f}, kShotMax{0.0f, 125.0f, 250.0f};

// The aggregate is filled by position, so the values below must follow the field order of
// BallLaunchCategory exactly. A row made here has one network: the other three slots get zero
// counts and empty file names, which LoadSet takes as absent.
constexpr BallLaunchCategory Category(int id, const char* file, int32_t kind, int32_t in, int32_t out, float dMin,
                                      float dMax, float hMin, float hMax, float tMin, float tMax, BallVec spinMin,
                                      BallVec spinMax, float sMin, float sMax, float eMin, float eMax) {
    return BallLaunchCategory{sMin,   sMax,   eMin,
                              eMax,   {},     spinMin,
                              spinMax, {},    {},
                              dMin,   dMax,   {},
                              hMin,   hMax,   {},
                              tMin,   tMax,   {},
                              {in, 0, 0, 0}, {out, 0, 0, 0},
                              {file, "", "", ""}, {"", "", "", ""},
                              kind,   id};
}

constexpr int32_t kNets = BallLaunchCategory::kKindNetworks;
constexpr int32_t kNone = BallLaunchCategory::kKindNoNetwork;

// Slot 1 keeps its empty file name, so the three networks sit at indices 0, 2 and 3, and Run must
// be asked for them by those numbers.
constexpr BallLaunchCategory ShotOmni() {
    BallLaunchCategory c = Category(10, "ball/BallAirShot_omni.nnf", kNets, 3, 1, 5, 50, 0.1f, 7, 0.5f, 2, kShotMin,
                                    kShotMax, 10, 40, 0.01f, 1);
    c.inputs[2] = 2, c.outputs[2] = 1, c.files[2] = "ball/BallAirShot_maxDistance.nnf";
    c.inputs[3] = 3, c.outputs[3] = 1, c.files[3] = "ball/BallAirShot_Deflection.nnf";
    return c;
}

// GetLaunchCategory uses the id as the index, so a row must stand at the position equal to its id.
// The ground distances of categories 0 to 5 join end to end: 0.01 to 0.15, 0.15 to 5, 5 to 12 and
// so on up to 65.
constexpr BallLaunchCategory kCategories[kLaunchCategoryCount] = {
    Category(0, "ball/BallGroundPass_VeryShort.nnf", kNone, 2, 1, 0.01f, 0.15f, 0, 0, 0.1666f, 1.5f, kNoSpin, kNoSpin,
             0.1f, 5, 0, 0),
    Category(1, "ball/BallGroundPass_Short.nnf", kNets, 2, 1, 0.15f, 5, 0, 0, 0.15f, 2.5f, kNoSpin, kNoSpin, 0.5f, 20,
             0, 0),
    Category(2, "ball/BallGroundPass_1Bounce.nnf", kNets, 2, 1, 5, 12, 0, 0, 0.5f, 3,
             BallVec(0.0f, 0.0f, -50.0f), BallVec(0.0001f, 0.0f, 0.0f), 5, 30, 0.2f, 0.2f),
    Category(3, "ball/BallGroundPass_2Bounce.nnf", kNets, 2, 1, 12, 19, 0, 0, 0.7f, 5, kNoSpin, kBounceMax, 10, 60,
             0.25f, 0.25f),
    Category(4, "ball/BallGroundPass_3Bounce.nnf", kNets, 2, 1, 19, 36, 0, 0, 0.88f, 5, kNoSpin, kBounceMax, 10, 37,
             0.3f, 0.3f),
    Category(5, "ball/BallGroundPass_4Bounce.nnf", kNets, 2, 1, 36, 65, 0, 0, 1.3f, 5, kNoSpin, kBounceMax, 10, 60,
             0.5f, 0.5f),
    Category(6, "ball/BallAirPass_Temporal.nnf", kNets, 2, 2, 5, 70, 0, 0, 0.3f, 5, BallVec(0.0f, -100.0f, -50.0f),
             BallVec(0.0f, 100.0f, 50.0f), 1, 60, 0.1f, 1.5f),
    Category(7, "ball/BallAirPass_OverTemporal.nnf", kNets, 3, 2, 5, 70, 0.2f, 3, 0.3f, 5, kAirMin, kAirMax, 1, 31,
             0.1f, 1.5f),
    Category(8, "ball/BallAirPass_UnderShortTemporal.nnf", kNets, 3, 2, 0.5f, 7, -3, -0.2f, 0.1f, 3, kAirMin, kAirMax,
             1, 14, -1.55f, 1),
    Category(9, "ball/BallAirPass_UnderTemporal.nnf", kNets, 3, 2, 0.1f, 70, -3, -0.2f, 0.3f, 5, kAirMin, kAirMax, 1,
             32, 0.1f, 1.5f),
    ShotOmni(),
    Category(11, "ball/BallAirShot_omniIndirect.nnf", kNets, 3, 1, 1, 40, -4, 7, 0.5f, 2, kShotMin, kShotMax, 1, 40,
             -1.5f, 0.7f),
    Category(12, "ball/BallGroundPass_Long.nnf", kNone, 2, 1, 5, 20, 0, 0, 0.5f, 2, kNoSpin, kNoSpin, 0, 0, 0, 0),
};

}  // namespace

// The id is not checked and must lie in 0 to 12.
const BallLaunchCategory& GetLaunchCategory(int id) { return kCategories[id]; }

LaunchSolverSets LaunchSolverSets::ms_instance;

LaunchSolverSets::LaunchSolverSets() {
    for (int i = 0; i < kGroundCount; ++i) ground[i].category = &kCategories[i];
    const int airIds[kAirCount] = {6, 9, 8, 7};
    for (int i = 0; i < kAirCount; ++i) air[i].category = &kCategories[airIds[i]];
    for (int i = 0; i < kShotCount; ++i) shots[i].category = &kCategories[10 + i];
}

// The search goes by id, not position: in the air set id 9 is found at index 1, while an id the
// set lacks, such as 3, yields index 0, category 6. The count must be at least 1 for that fallback
// to exist.
LaunchSolverEntry* FindLaunchSolver(LaunchSolverEntry* entries, int count, int id) {
    for (int i = 0; i < count; ++i)
        if (entries[i].category->id == id) return &entries[i];
    return &entries[0];
}

// Testing the network alone is enough, because LoadSet creates it together with its normalisation
// and ReleaseSet clears both. Category 0 has no networks even after loading, so running it stops
// here.
void LaunchSolverEntry::Run(int n, const float* inputs, float* outputs) const {
    if (!networks[n]) FatalErrorf("Launch network %d of category %d is not loaded", n + 1, category->id);
    RunNeuralNet(*networks[n], *normalisations[n], inputs, outputs);
}

namespace {

// The game's read: the file layer stops on a missing file or a failed read,
// naming it.
bool ReadThroughFileLayer(const char*, const char* path, std::vector<uint8_t>* bytes) {
    int size = 0;
    void* data = LoadFile_func(nullptr, path, &size);
    bytes->assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    // The bytes were copied out above because this buffer has to go back through Free, while the
    // directory reader's goes through delete[].
    Free(data);
    return true;
}

bool ReadFromDirectory(const char* root, const char* path, std::vector<uint8_t>* bytes) {
    size_t size = 0;
    uint8_t* data = platform::ReadFileUnder(root, path, &size);
    if (!data) return false;
    bytes->assign(data, data + size);
    delete[] data;
    return true;
}

}  // namespace

void LaunchSolverSets::LoadSet(const char* root, FileReader read, LaunchSolverEntry* entries, int count,
                               bool* loaded) {
    // Dropping the old networks first keeps a reload from leaking them, and leaves *loaded false
    // until the whole set has been read.
    ReleaseSet(entries, count, loaded);
    for (int e = 0; e < count; ++e) {
        LaunchSolverEntry& entry = entries[e];
        const BallLaunchCategory& c = *entry.category;
        if (c.kind != BallLaunchCategory::kKindNetworks) continue;
        for (int n = 0; n < 4; ++n) {
            // Network 0 is not optional for this kind: its name goes to the reader even when
            // empty, whereas later slots with an empty name are skipped.
            if (n != 0 && c.files[n][0] == '\0') continue;
            std::vector<uint8_t> bytes;
            if (!read(root, c.files[n], &bytes)) FatalErrorf("Cannot read launch network \"%s\"", c.files[n]);
            entry.networks[n] = new NeuralNet();
            entry.normalisations[n] = new LaunchNormalisation();
            ReadLaunchNetworkImage(c.files[n], bytes.data(), bytes.size(), c.inputs[n], c.outputs[n],
                                   entry.networks[n], entry.normalisations[n]);
        }
    }
    *loaded = true;
}

// Clearing the pointers makes a repeated call harmless, since delete does nothing on null.
// LoadSet, Release and, through it, the destructor all rely on that.
void LaunchSolverSets::ReleaseSet(LaunchSolverEntry* entries, int count, bool* loaded) {
    for (int e = 0; e < count; ++e)
        for (int n = 0; n < 4; ++n) {
            delete entries[e].networks[n];
            delete entries[e].normalisations[n];
            entries[e].networks[n] = nullptr;
            entries[e].normalisations[n] = nullptr;
        }
    *loaded = false;
}

void LaunchSolverSets::LoadAll(const char* root, FileReader read) {
    LoadSet(root, read, ground, kGroundCount, &m_groundLoaded);
    LoadSet(root, read, air, kAirCount, &m_airLoaded);
    LoadSet(root, read, shots, kShotCount, &m_shotsLoaded);
}

void LaunchSolverSets::Load() { LoadAll(nullptr, ReadThroughFileLayer); }

void LaunchSolverSets::LoadFromDirectory(const char* directory) { LoadAll(directory, ReadFromDirectory); }

void LaunchSolverSets::Release() {
    ReleaseSet(ground, kGroundCount, &m_groundLoaded);
    ReleaseSet(air, kAirCount, &m_airLoaded);
    ReleaseSet(shots, kShotCount, &m_shotsLoaded);
}
