#pragma once
// How a match starts (the first game state, the side that starts and the end
// it defends, the players on each side, the ball for a match started in a set
// piece or open play) and the set pieces' file machinery: the free-kick and
// throw-in zones, and the list of play files each restart draws from. Made
// at AI start-up from the main heap, refreshed at every match start,
// destroyed at shut-down.
#include <cstdint>

#include "ai/framework/ClassRegistry.h"
#include "core/Vector3.h"

class XmlFile;
class XmlNode;

namespace Ai {

class Team;

// One document read asynchronously from the disc: started, polled once a
// frame, then either parsed or given up (a missing file or a failed read
// leaves no document, never a stop).
class AsyncDocument {
public:
    enum State : int32_t { kIdle = 0, kLoading = 1, kDone = 2 };

    AsyncDocument() = default;
    ~AsyncDocument() { Reset(); }
    AsyncDocument(const AsyncDocument&) = delete;
    AsyncDocument& operator=(const AsyncDocument&) = delete;

    // Starts the read; a file the disc lacks ends at once without a document.
    void Start(const char* path);
    // One poll: true once done (with or without a document).
    bool Poll();
    // Drops the document, its buffer and any read still running.
    void Reset();

    int32_t GetState() const { return m_state; }
    XmlNode* Root() const;

private:
    int32_t m_state = kIdle;
    int32_t m_request = -1;
    int32_t m_size = 0;
    void* m_pBuffer = nullptr;
    XmlFile* m_pDocument = nullptr;
    char m_name[96] = {};
};

// The zone count of a zone document ("NUM_ZONES"), clamped to 0 and to the
// room; a count that is no number of zones stops naming the file.
int32_t ReadZoneCount(const XmlNode* root, int32_t room, const char* file);

// The play file of the set-piece list (root: the list document, `file` its
// name for messages) for a restart of the class in the 1-based zone: the
// name in `name` (empty when the list has none for this restart). The index
// is read (-1: draw one) and written.
void ChooseListedPlayFile(const XmlNode* root, const char* file, int32_t stateClassId, int32_t zone, int16_t& index,
                          char* name, int32_t nameSize);

class MatchStartOptions {
public:
    static constexpr int32_t kMaxFreeKickZones = 30;
    static constexpr int32_t kMaxThrowInZones = 10;
    static constexpr int32_t kUnsetField = -1;
    static constexpr const char* kListFile = "ai\\setpieces.cml";
    static constexpr const char* kFreeKickZoneFile = "ai\\freekickzones.xml";
    static constexpr const char* kThrowInZoneFile = "ai\\ThrowInZones.xml";

    static inline MatchStartOptions* m_pInstance = nullptr;

    static void Create() {
        Destroy();
        m_pInstance = new MatchStartOptions;
    }
    static void Destroy() {
        delete m_pInstance;
        m_pInstance = nullptr;
    }

    // The match start: ReadZonesAndOptions.
    void Load() { ReadZonesAndOptions(); }
    void ReadZonesAndOptions();
    // The two zone files, read at once; counts beyond the record's room are
    // clamped (with a warning naming the file).
    void ReadZones();
    // Turns each option text into its value.
    void ParseOptions();

    // The ball position for a match started directly in a set piece.
    Vector3 GetBallPosition(const Vector3& fallback) const;
    Vector3 GetBallPosition() const { return GetBallPosition(m_specified); }

    // The play file for a set piece of the class: 0 while the list is still
    // loading (ask again next frame), else 1 with the file name in `name`
    // (empty when the list has none for this restart). The index is read
    // (-1: draw one) and written.
    int32_t ChoosePlayFile(int32_t stateClassId, const Vector3& ballSpot, const Team* takingTeam, int16_t& index,
                           char* name, int32_t nameSize);
    // 1-based zone numbers; 1 when no zone holds the position.
    int32_t GetFreeKickZone(const Vector3& position, const Team* team) const;
    int32_t GetThrowInZone(const Vector3& position, const Team* team) const;
    int32_t GetFreeKickZoneCount() const { return int32_t(m_freeKickZoneCount); }
    int32_t GetThrowInZoneCount() const { return int32_t(m_throwInZoneCount); }

    int32_t GetStateId() const { return m_stateId; }
    int32_t GetStartingSide() const { return m_homeOrAway; }
    // The team awarded a starting set piece.
    int32_t GetAwardedSide() const { return m_homeOrAway; }
    int32_t GetPlayerCount(int32_t side) const { return m_playerCount[side ? 1 : 0]; }
    bool IsPlayerZeroKeeper(int32_t side) const { return m_keeper[side ? 1 : 0]; }
    // The end the starting side defends (0: negative x).
    int32_t GetStartingSideEnd() const { return m_direction; }
    // The ball-live flag of a match started in normal play.
    uint8_t GetNormalPlayStart() const { return m_normalPlayStart; }
    int32_t GetBallPositionMode() const { return m_ballPositionMode; }
    int32_t GetSide() const { return m_side; }

    // The option texts (constant strings that outlive the record).
    void SetStateText(const char* text) { m_stateText = text; }
    void SetHomeOrAwayText(const char* text) { m_homeOrAwayText = text; }
    void SetDirectionText(const char* text) { m_directionText = text; }
    void SetBallPositionModeText(const char* text) { m_ballModeText = text; }
    void SetSideText(const char* text) { m_sideText = text; }

    // For tests and later start modes: a value set here stands over its text.
    void SetStateId(int32_t id) { m_stateId = id, m_fixed |= kFixedState; }
    void SetStartingSide(int32_t side) { m_homeOrAway = side, m_fixed |= kFixedSide; }
    void SetStartingSideEnd(int32_t end) { m_direction = end, m_fixed |= kFixedEnd; }
    void SetBallPosition(const Vector3& position) {
        m_specified = position;
        m_ballPositionMode = 1;
        m_fixed |= kFixedBall;
    }
    void SetNormalPlayStart(uint8_t live) { m_normalPlayStart = live; }
    void SetPlayerCount(int32_t side, int32_t count) {
        m_playerCount[side ? 1 : 0] = count;
        m_fixed |= side ? kFixedCount1 : kFixedCount0;
    }

private:
    enum : uint32_t {
        kFixedState = 1,
        kFixedSide = 2,
        kFixedEnd = 4,
        kFixedBall = 8,
        kFixedCount0 = 16,
        kFixedCount1 = 32,
    };

    struct FreeKickZone {
        float topX, topZ, bottomX, bottomZ;
    };
    struct ThrowInZone {
        float topX, bottomX;
    };

    float m_freeKickZoneCount = 0.0f;
    FreeKickZone m_freeKickZones[kMaxFreeKickZones] = {};
    float m_throwInZoneCount = 0.0f;
    ThrowInZone m_throwInZones[kMaxThrowInZones] = {};

    int32_t m_stateId = CLASS_GSSTARTOFMATCH;
    int32_t m_playerCount[2] = {11, 11};
    int32_t m_homeOrAway = 0;
    int32_t m_direction = 0;
    int32_t m_flags[2] = {1, 1};
    int32_t m_ballPositionMode = 0;
    int32_t m_side = 1;
    int32_t m_lastFlag = 1;
    int32_t m_unsetFields[6] = {kUnsetField, kUnsetField, kUnsetField, kUnsetField, kUnsetField, kUnsetField};
    int32_t m_constantOne = 1;
    Vector3 m_specified{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 m_second{0.0f, 0.0f, 0.0f, 1.0f};

    const char* m_stateText = "StartOfMatch";
    const char* m_playerCountText[2] = {"11", "11"};
    const char* m_flagText[2] = {"True", "True"};
    const char* m_ballModeText = "Random";
    const char* m_sideText = "Right";
    const char* m_homeOrAwayText = "Random";
    const char* m_directionText = "Random";
    const char* m_lastFlagText = "True";

    bool m_keeper[2] = {true, true};
    uint8_t m_normalPlayStart = 1;
    uint32_t m_fixed = 0;

    AsyncDocument m_list;
};

}  // namespace Ai
