#pragma once
// The records of player availability the season statistics keep: injuries
// with their return dates, bans still to serve, the cup-scope card counts
// and the short notices that tell the human club's screens who is back.
#include <cstdint>

#include "manage/season/Date.h"
#include "menu/text/UnicodeString.h"

class Injury {
public:
    static constexpr int16_t kNoPlayer = 0x7FFF;

    Injury() = default;
    Injury(int16_t player, int32_t kind) : m_player(player), m_kind(kind) {}

    // The return date: the season's current date plus a draw of days by
    // the kind (kind 1: 1-4, 2 and 3: 1-6, 4: 5-9, 5: 5-11, 6: 7-11, 7:
    // 7-13, 8: 5-17, 9: 9-17, any other 0).
    void CalculateReturnDate();
    // The return date is on or before the season's current date.
    bool HasEnded() const;
    // The expected absence as the text table words it (empty for a kind
    // outside 1-9).
    UnicodeString GetInjuryDurationText() const;
    static UnicodeString GetInjuryDurationText(int32_t kind);
    // The fewest and most days a kind lasts.
    static void GetDurationRange(int32_t kind, int32_t& minimum, int32_t& maximum);

    Date GetReturnDate() const { return m_returnDate; }
    void SetReturnDate(Date date) { m_returnDate = date; }
    int16_t GetPlayerId() const { return m_player; }
    int32_t GetKind() const { return m_kind; }

private:
    Date m_returnDate;
    int16_t m_player = kNoPlayer;
    int32_t m_kind = 0;
};

// One ban: the matches the player still has to serve.
struct SuspensionEntry {
    int16_t player = 0x7FFF;
    uint8_t matches = 0;
};

// A player's cards in competitions of booking scope 3.
struct CupCardCount {
    int16_t player = 0x7FFF;
    uint8_t yellowCards = 0;
    uint8_t sendingsOff = 0;
};

// A short-lived message about a player for the human club's screens.
struct PlayerNotice {
    enum Kind : uint8_t { kBackFromInjury = 2, kSeasonBanServed = 3, kCupBanServed = 4 };
    int16_t player = 0x7FFF;
    uint8_t kind = 0;       // 4 bits
    uint8_t value = 0;      // 4 bits: the injury kind for kind 2
    uint8_t countdown = 0;  // starts at 3
};

// The two suspension lists: a competition of booking scope 3 keeps its bans
// in the cup list, every other scope in the season list.
enum SuspensionList : int32_t { kSeasonSuspensionList = 0, kCupSuspensionList = 1 };
