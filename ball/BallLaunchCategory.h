#pragma once
#include <cstdint>
#include <vector>
// The 13 launch categories and the three program-wide sets of launch solvers
// (ground passes, air passes, shots) with their networks.
#include <cstdint>

#include "ball/BallVec.h"
#include "ball/NeuralNet.h"

struct BallLaunchCategory {
    static constexpr int32_t kKindNetworks = 1;
    static constexpr int32_t kKindNoNetwork = 3;

    float speedMin, speedMax, elevationMin, elevationMax;
    float moreSpeedElevation[4];
    BallVec spinMin, spinMax;
    BallVec spin2Min, spin2Max;
    float distanceMin, distanceMax, distanceExtra[2];
    float heightMin, heightMax, heightExtra[2];
    float timeMin, timeMax, timeExtra[2];
    int32_t inputs[4];  // per network 1 to 4
    int32_t outputs[4];
    const char* files[4];  // "" when the category has no such network
    const char* companions[4];
    int32_t kind;
    int32_t id;
};

constexpr int kLaunchCategoryCount = 13;
const BallLaunchCategory& GetLaunchCategory(int id);

struct LaunchSolverEntry {
    NeuralNet* networks[4] = {};
    LaunchNormalisation* normalisations[4] = {};
    const BallLaunchCategory* category = nullptr;

    // Evaluates network n (0 to 3). Stops the program when it is not loaded.
    void Run(int n, const float* inputs, float* outputs) const;
};

// The entry whose category has the id; the first entry when none has.
LaunchSolverEntry* FindLaunchSolver(LaunchSolverEntry* entries, int count, int id);

// The three solver sets. The ball's owner loads them when it builds the ball
// and releases them with it; until then the entries name their categories
// and carry no networks.
class LaunchSolverSets {
public:
    static LaunchSolverSets ms_instance;
    static constexpr int kGroundCount = 6, kAirCount = 4, kShotCount = 2;

    LaunchSolverSets();
    ~LaunchSolverSets() { Release(); }
    LaunchSolverSets(const LaunchSolverSets&) = delete;
    LaunchSolverSets& operator=(const LaunchSolverSets&) = delete;

    // Reads every network of the three sets through the file layer (the
    // disc's pack); a missing or bad file stops the program.
    void Load();
    // The same from a host directory laid out like the disc, for the tools
    // that write the networks before any pack exists.
    void LoadFromDirectory(const char* directory);
    void Release();
    bool Loaded() const { return m_groundLoaded && m_airLoaded && m_shotsLoaded; }

    LaunchSolverEntry ground[kGroundCount];  // categories 0 to 5
    LaunchSolverEntry air[kAirCount];        // categories 6, 9, 8, 7
    LaunchSolverEntry shots[kShotCount];     // categories 10, 11

private:
    // Reads one network file whole; null root: through the file layer.
    using FileReader = bool (*)(const char* root, const char* path, std::vector<uint8_t>* bytes);
    void LoadAll(const char* root, FileReader read);
    void LoadSet(const char* root, FileReader read, LaunchSolverEntry* entries, int count, bool* loaded);
    void ReleaseSet(LaunchSolverEntry* entries, int count, bool* loaded);

    bool m_groundLoaded = false, m_airLoaded = false, m_shotsLoaded = false;
};
