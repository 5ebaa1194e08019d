// Injuries, suspensions, card counts and player notices of the season
// statistics, and what a fixture's processing does with them.
#include <algorithm>
#include <climits>

#include "data/MatchData.h"
#include "data/StatsDatabase.h"
#include "core/MathUtil.h"
#include "manage/competitions/CompDesc.h"
#include "manage/competitions/Competition.h"
#include "manage/match/MatchManager.h"
#include "manage/season/News.h"
#include "manage/season/SeasonAdmin.h"
#include "manage/season/SeasonStatistics.h"
#include "manage/season/SquadSlots.h"
#include "menu/text/TextTable.h"

namespace {

// INJURY_RESISTANCE among the 26 abilities.
constexpr int kInjuryResistance = 21;

int16_t SideTeam(int side) { return side == 0 ? gMatchData.HomeTeam().teamId : gMatchData.AwayTeam().teamId; }

template <class Entry>
int LowerBound(const Entry* entries, int count, int16_t player) {
    // The binary search needs the entries in ascending player order. InsertSorted and RemoveAt
    // keep that order; an entry appended at the end by other means could hide its neighbours from
    // the look-ups.
    return int(std::lower_bound(entries, entries + count, player,
                                [](const Entry& e, int16_t id) { return e.player < id; }) -
               entries);
}

template <class Entry>
int FindFirst(const Entry* entries, int count, int16_t player) {
    // A player may have several entries in one list. The search lands on the first of them, which
    // is the one added last, because InsertSorted puts a newcomer ahead of its equals.
    const int at = LowerBound(entries, count, player);
    return at < count && entries[at].player == player ? at : -1;
}

// Inserts before the first entry of a higher or equal player id; a full list
// drops its last entry first.
template <class Entry>
Entry& InsertSorted(Entry* entries, int& count, int capacity, const Entry& entry) {
    // This loses the highest player id, not the oldest entry. With a capacity of 3 and ids 4, 9,
    // 12, adding 7 leaves 4, 7, 9 and adding 20 leaves 4, 9, 20.
    if (count >= capacity) count = capacity - 1;
    const int at = LowerBound(entries, count, entry.player);
    std::move_backward(entries + at, entries + count, entries + count + 1);
    entries[at] = entry;
    ++count;
    return entries[at];
}

template <class Entry>
void RemoveAt(Entry* entries, int& count, int at) {
    // Closing the gap keeps the list sorted. A reference to this position then shows the next
    // entry, so callers must finish with it first.
    std::move(entries + at + 1, entries + count, entries + at);
    --count;
}

void PostTeamStory(void (*build)(NewsStory&, int16_t, int32_t), int16_t player, int32_t value) {
    NewsManager::Post<TeamAndCompNewsStory>([&](NewsStory& story) { build(story, player, value); });
}

}  // namespace

// ---- Injury ----

void Injury::GetDurationRange(int32_t kind, int32_t& minimum, int32_t& maximum) {
    // Both tables are indexed by kind, and row 0 just fills the gap below kind 1. The spread
    // counts the possible durations: kind 8 has base 5 and spread 13, so it runs from 5 to 5 + 13
    // - 1 = 17 days.
    static constexpr int32_t kBase[10] = {0, 1, 1, 1, 5, 5, 7, 7, 5, 9};
    static constexpr int32_t kSpread[10] = {0, 4, 6, 6, 5, 7, 5, 7, 13, 9};
    if (kind < 1 || kind > 9) {
        minimum = maximum = 0;
        return;
    }
    minimum = kBase[kind];
    maximum = kBase[kind] + kSpread[kind] - 1;
}

void Injury::CalculateReturnDate() {
    int32_t minimum = 0, maximum = 0;
    GetDurationRange(m_kind, minimum, maximum);
    int32_t days = 0;
    // The + 1 makes the range inclusive: kind 4 runs from 5 to 9 and asks for one of 5 values. An
    // unknown kind has maximum 0, skips the draw and returns on the current date, which HasEnded
    // already counts as recovered.
    if (maximum > 0) days = minimum + int32_t(MathUtil::IntFastRand(unsigned(maximum - minimum + 1)));
    m_returnDate = Date(uint16_t(gpSeason->GetCurrentDate() + days));
}

bool Injury::HasEnded() const { return m_returnDate <= gpSeason->GetCurrentDate(); }

UnicodeString Injury::GetInjuryDurationText() const { return GetInjuryDurationText(m_kind); }

UnicodeString Injury::GetInjuryDurationText(int32_t kind) {
    // Row 0 belongs to kind 6, so kind 8 reads row 2 and shows 1 to 4. A kind outside 1 to 9 gives
    // an empty text.
    static constexpr const char* kRange[4][2] = {{"1", "3"}, {"2", "3"}, {"1", "4"}, {"2", "4"}};
    UnicodeString text;
    if (kind == 1) {
        text = GetText(1464);
    } else if (kind >= 2 && kind <= 5) {
        text = GetText(1465);
    } else if (kind >= 6 && kind <= 9) {
        text = GetText(1466);
        UnicodeString minimum, maximum;
        minimum.BuildFromAsciiString(kRange[kind - 6][0]);
        maximum.BuildFromAsciiString(kRange[kind - 6][1]);
        text.Replace("%minimum", minimum);
        text.Replace("%maximum", maximum);
    }
    return text;
}

// ---- Rules ----

int SeasonStatistics::GetInjuryLimit(int resistance, bool human) {
    const uint32_t mode = gpSeason->GetMode();
    if (mode == 6 || mode == 7) return resistance < 50 ? 2 : 1;
    // A human team gets one injury less up to resistance 79: 45 gives 3, or 2 when human. From 80
    // the limit is already 1 and stays there, since 0 would make the check in ProcessInjuries stop
    // at once.
    int limit = resistance < 30 ? 4 : resistance < 60 ? 3 : resistance <= 79 ? 2 : 1;
    if (human && resistance <= 79) --limit;
    return limit;
}

int32_t SeasonStatistics::ChooseInjuryType(uint32_t raw, int16_t player) {
    // The cases keep base + spread at 9 or below, the last kind GetDurationRange knows. A raw
    // value outside 1 to 8 leaves spread at 0 and so gives kind 4.
    int spread = 0, base = 4;
    switch (raw) {
        case 1: spread = 3, base = 1; break;
        case 2: spread = 3, base = 2; break;
        case 3:
        case 4: spread = 3, base = 3; break;
        case 5: spread = 2, base = 5; break;
        case 6: spread = 2, base = 6; break;
        case 7:
        case 8: spread = 2, base = 7; break;
        default: break;
    }
    const float resistance = float(gStatsDatabase.GetPlayerAbilityStats(player).abilities[kInjuryResistance]) / 100.0f;
    const int x = int(MathUtil::IntFastRand(unsigned(2 * spread)));
    const int y = int(MathUtil::IntFastRand(unsigned(2 * spread)));
    int v = 0;
    if (spread != 0) {
        // Two draws are added and resistance takes some off. Raw 1 with resistance 50: draws of 5
        // and 4 give 2 + 1 = 3, minus int(2.8 * 0.5 + 0.1) = 1, so v is 2 and the kind is 3. The
        // clamp is needed because the sum can reach 4 and the deduction can push it below 0.
        v = x % spread + y % spread - int((float(spread) - 0.2f) * resistance + 0.1f);
        v = std::clamp(v, 0, spread);
    }
    return base + v;
}

// ---- Look-ups ----

int SeasonStatistics::FindInjury(int16_t player) const {
    const Injury* end = m_injuries + m_numInjuries;
    const Injury* at = std::lower_bound(m_injuries, end, player,
                                        [](const Injury& e, int16_t id) { return e.GetPlayerId() < id; });
    return at != end && at->GetPlayerId() == player ? int(at - m_injuries) : -1;
}

int SeasonStatistics::FindSuspension(int16_t player, SuspensionList list) const {
    return FindFirst(Suspensions(list), m_numSuspensions[list], player);
}

int SeasonStatistics::FindCupCardCount(int16_t player) const { return FindFirst(m_cupCards, m_numCupCards, player); }

int SeasonStatistics::GetBookingScope(uint16_t competition) {
    const Competition* c = gpSeason->GetCompetition(competition);
    return c && c->GetDescription() ? c->GetDescription()->bookingScope : 1;
}

SuspensionList SeasonStatistics::GetSuspensionList(uint16_t competition) const {
    // Scope 3 has a list to itself. The other scopes share the season list, so a ban earned under
    // scope 1 also keeps a player out under scopes 2 and 4.
    return GetBookingScope(competition) == 3 ? kCupSuspensionList : kSeasonSuspensionList;
}

bool SeasonStatistics::IsPlayerInjured(int16_t player) const { return FindInjury(player) >= 0; }

bool SeasonStatistics::IsPlayerSuspended(int16_t player, uint16_t competition) const {
    return FindSuspension(player, GetSuspensionList(competition)) >= 0;
}

const Injury* SeasonStatistics::GetPlayerInjury(int16_t player) const {
    const int at = FindInjury(player);
    return at >= 0 ? &m_injuries[at] : nullptr;
}

const SuspensionEntry* SeasonStatistics::GetSuspension(int16_t player, SuspensionList list) const {
    const int at = FindSuspension(player, list);
    return at >= 0 ? &Suspensions(list)[at] : nullptr;
}

int SeasonStatistics::GetNumInjuredPlayers(uint16_t team) const {
    int count = 0;
    for (int slot = 0; slot < kSquadSlots; ++slot) {
        const int16_t player = SquadSlots::Player(team, slot);
        if (player >= 0 && IsPlayerInjured(player)) ++count;
    }
    return count;
}

int SeasonStatistics::GetNumSuspendedPlayers(uint16_t team, uint16_t competition) const {
    const SuspensionList list = GetSuspensionList(competition);
    int count = 0;
    for (int slot = 0; slot < kSquadSlots; ++slot) {
        const int16_t player = SquadSlots::Player(team, slot);
        if (player >= 0 && FindSuspension(player, list) >= 0) ++count;
    }
    return count;
}

int16_t SeasonStatistics::GetPlayerWithEarliestReturn(uint16_t team) const {
    Date best(2070, 12, 31);
    // 0 is returned when nobody qualifies, yet 0 also passes as a player id, so the callers here
    // look the player up again before acting. Equal return dates go to the lower slot.
    int16_t found = 0;
    for (int slot = 0; slot < kSquadSlots; ++slot) {
        const int16_t player = SquadSlots::Player(team, slot);
        const Injury* injury = player >= 0 ? GetPlayerInjury(player) : nullptr;
        if (injury && injury->GetReturnDate() < best) {
            best = injury->GetReturnDate();
            found = player;
        }
    }
    return found;
}

int16_t SeasonStatistics::GetPlayerWithShortestSuspension(uint16_t team, uint16_t competition) const {
    const SuspensionList list = GetSuspensionList(competition);
    int best = INT_MAX;
    int16_t found = 0;
    for (int slot = 0; slot < kSquadSlots; ++slot) {
        const int16_t player = SquadSlots::Player(team, slot);
        const SuspensionEntry* ban = player >= 0 ? GetSuspension(player, list) : nullptr;
        if (ban && ban->matches < best) {
            best = ban->matches;
            found = player;
        }
    }
    return found;
}

void SeasonStatistics::GetCupCardCounts(int16_t player, uint32_t& yellowCards, uint32_t& sendingsOff) const {
    const int at = FindCupCardCount(player);
    yellowCards = at >= 0 ? m_cupCards[at].yellowCards : 0;
    sendingsOff = at >= 0 ? m_cupCards[at].sendingsOff : 0;
}

int SeasonStatistics::GetPlayerCardPoints(int16_t player) const {
    const BasicPlayerMatchStats* basic = GetBasicPlayerMatchStats(player);
    if (!basic) return 0;
    uint32_t yc = 0, sc = 0;
    GetCupCardCounts(player, yc, sc);
    // Scope 3 cards also sit in the season totals, so they are taken out here. With 4 yellows and
    // 1 sending-off in total, of which 1 yellow is a cup card, the result is 4 + 2 - 1 = 5.
    return int(basic->GetYellowCardCount() + 2 * basic->GetRedCardCount()) - int(yc + 2 * sc);
}

int SeasonStatistics::GetTeamCardPoints(uint16_t team) const {
    int points = 0;
    for (int slot = 0; slot < kSquadSlots; ++slot) {
        const int16_t player = SquadSlots::Player(team, slot);
        if (player >= 0) points += GetPlayerCardPoints(player);
    }
    return points;
}

// ---- Changes ----

void SeasonStatistics::AddInjury(int16_t player, int32_t kind) {
    Injury injury(player, kind);
    injury.CalculateReturnDate();
    // An earlier injury of the same player is not replaced: the new one goes in ahead of it, and
    // he stays injured until both are removed. When the list is full, the highest player id is
    // lost.
    if (m_numInjuries >= kMaxInjuries) m_numInjuries = kMaxInjuries - 1;
    Injury* end = m_injuries + m_numInjuries;
    Injury* at = std::lower_bound(m_injuries, end, player,
                                  [](const Injury& e, int16_t id) { return e.GetPlayerId() < id; });
    std::move_backward(at, end, end + 1);
    *at = injury;
    ++m_numInjuries;
}

void SeasonStatistics::RemoveInjury(int16_t player) {
    const int at = FindInjury(player);
    if (at >= 0) RemoveAt(m_injuries, m_numInjuries, at);
}

void SeasonStatistics::RemoveSuspension(int16_t player, SuspensionList list) {
    const int at = FindSuspension(player, list);
    if (at >= 0) RemoveAt(Suspensions(list), m_numSuspensions[list], at);
}

CupCardCount& SeasonStatistics::AddCupCardCount(int16_t player) {
    CupCardCount entry;
    entry.player = player;
    return InsertSorted(m_cupCards, m_numCupCards, kMaxCupCardCounts, entry);
}

void SeasonStatistics::AddPlayerNotice(int kind, int16_t player, int value) {
    if (m_numNotices >= kUsableNotices) return;
    PlayerNotice& notice = m_notices[m_numNotices++];
    notice.player = player;
    notice.kind = uint8_t(kind & 0xF);
    notice.value = uint8_t(value & 0xF);
    notice.countdown = 3;
}

void SeasonStatistics::PostRecovery(int16_t player, int32_t kind) {
    PostTeamStory([](NewsStory& s, int16_t p, int32_t) { s.SetRecoveryText(p); }, player, 0);
    AddPlayerNotice(PlayerNotice::kBackFromInjury, player, kind);
}

void SeasonStatistics::HealPlayer(int16_t player, bool human, bool clearSuspension, uint16_t competition) {
    const Injury* injury = GetPlayerInjury(player);
    if (!injury) return;
    // The kind has to be read before RemoveInjury, which can shift another injury into the place
    // the pointer shows. The competition matters just when clearSuspension is set, so other
    // callers pass 0.
    if (human) PostRecovery(player, injury->GetKind());
    RemoveInjury(player);
    if (clearSuspension) RemoveSuspension(player, GetSuspensionList(competition));
}

void SeasonStatistics::ProcessRecoveries(uint16_t team) {
    const bool human = gpSeason->IsHumanTeam(team);
    for (int slot = 0; slot < kSquadSlots; ++slot) {
        const int16_t player = SquadSlots::Player(team, slot);
        const Injury* injury = player >= 0 ? GetPlayerInjury(player) : nullptr;
        if (injury && injury->HasEnded()) HealPlayer(player, human, false, 0);
    }
}

void SeasonStatistics::ServeSuspensions(uint16_t team, uint16_t competition) {
    const bool human = gpSeason->IsHumanTeam(team);
    const SuspensionList list = GetSuspensionList(competition);
    const int scope = GetBookingScope(competition);
    for (int slot = 0; slot < kSquadSlots; ++slot) {
        const int16_t player = SquadSlots::Player(team, slot);
        const int at = player >= 0 ? FindSuspension(player, list) : -1;
        if (at < 0) continue;
        SuspensionEntry& ban = Suspensions(list)[at];
        // A ban of 2 drops to 1 at the first fixture and is removed at the second. The reference
        // must not be used after RemoveAt, as it may then show another player's ban.
        if (ban.matches > 1) {
            --ban.matches;
            continue;
        }
        RemoveAt(Suspensions(list), m_numSuspensions[list], at);
        if (human) {
            PostTeamStory([](NewsStory& s, int16_t p, int32_t sc) { s.SetSuspensionOverText(p, sc); }, player, scope);
            AddPlayerNotice(list == kSeasonSuspensionList ? PlayerNotice::kSeasonBanServed : PlayerNotice::kCupBanServed,
                            player, 0);
        }
    }
}

void SeasonStatistics::ExpirePlayerNotices(int side, uint16_t competition) {
    const std::vector<int16_t> played = gMatchManager.GetTeamManager(side).GetPlayersWhoPlayed();
    const SuspensionList list = GetSuspensionList(competition);
    int gone = 0;
    for (int i = 0; i < m_numNotices; ++i) {
        PlayerNotice& notice = m_notices[i];
        if (std::find(played.begin(), played.end(), notice.player) == played.end()) continue;
        bool goes = true;
        if (notice.kind == PlayerNotice::kSeasonBanServed) {
            goes = list == kSeasonSuspensionList;
        } else if (notice.kind == PlayerNotice::kCupBanServed) {
            goes = list == kCupSuspensionList;
        } else if (notice.kind == PlayerNotice::kBackFromInjury) {
            // A notice with value 2 starts at countdown 3, drops to 2, 1 and 0 over three matches
            // the player takes part in, and goes at the fourth. Other injury kinds go after the
            // first match.
            goes = notice.value != 2 || notice.countdown == 0;
            if (!goes) --notice.countdown;
        }
        if (goes) {
            notice.player = Injury::kNoPlayer;
            ++gone;
        }
    }
    // Notices to drop carry kNoPlayer, and the count then cuts that many entries off the end, so
    // this depends on kNoPlayer sorting above the real ids. The stable sort keeps several notices
    // of one player in their order of arrival.
    std::stable_sort(m_notices, m_notices + m_numNotices,
                     [](const PlayerNotice& a, const PlayerNotice& b) { return a.player < b.player; });
    m_numNotices -= gone;
}

void SeasonStatistics::ProcessInjuries(PlayerMatchStats* records, int side) {
    const uint16_t team = uint16_t(SideTeam(side));
    const bool human = gpSeason->IsHumanTeam(team);
    int count = 0;
    for (int i = 0; i < kRecordsPerSide; ++i) {
        PlayerMatchStats& record = records[i];
        const int16_t player = record.GetPlayerId();
        if (uint16_t(player) == PlayerMatchStats::kNoPlayer) continue;
        const uint32_t raw = record.GetStat(PlayerMatchStats::kInjury);
        if (raw == 0) continue;
        const int limit = GetInjuryLimit(gStatsDatabase.GetPlayerAbilityStats(player).abilities[kInjuryResistance], human);
        // A player already at his limit ends the side's injuries for this match.
        if (int(GetPlayerMatchStats(player, team).GetStat(PlayerMatchStats::kInjury)) >= limit) return;
        if (count >= (human ? 8 : 10)) return;
        // Room is made before the new injury is added: a human squad with 4 injured first gets
        // back the one due earliest, other squads do so at 5. A suspension of the healed player
        // stays in force.
        if (GetNumInjuredPlayers(team) == (human ? 4 : 5)) HealPlayer(GetPlayerWithEarliestReturn(team), human, false, 0);
        const int32_t kind = ChooseInjuryType(raw, player);
        // The raw value has served to choose the kind. The record keeps 1 from here, in line with
        // the limit check above, which reads this stat as a number of injuries.
        record.SetStat(PlayerMatchStats::kInjury, 1);
        AddInjury(player, kind);
        if (human) PostTeamStory([](NewsStory& s, int16_t p, int32_t k) { s.SetInjuryText(p, k); }, player, kind);
        ++count;
    }
}

void SeasonStatistics::ProcessBookings(const PlayerMatchStats* records, uint16_t competition, int side) {
    const int scope = GetBookingScope(competition);
    const bool notify = gpSeason->IsHumanTeam(uint16_t(SideTeam(side)));
    for (int i = 0; i < kRecordsPerSide; ++i) {
        const PlayerMatchStats& record = records[i];
        const int16_t player = record.GetPlayerId();
        if (uint16_t(player) == PlayerMatchStats::kNoPlayer) continue;
        const uint32_t yellows = record.GetStat(PlayerMatchStats::kYellows);
        const uint32_t reds = record.GetStat(PlayerMatchStats::kReds) + record.GetStat(PlayerMatchStats::kSecondYellowReds);
        if (yellows == 0 && reds == 0) continue;
        BasicPlayerMatchStats* basic = GetBasicPlayerMatchStats(player);
        if (!basic) continue;
        // The ban is worked out before the counters below are raised, because AddSuspension reads
        // them as the state before this match. Reds from a second yellow are left out of the
        // points, as the two yellows already make 2. A yellow plus a straight red makes 3.
        AddSuspension(player, int(yellows + 2 * record.GetStat(PlayerMatchStats::kReds)), scope, notify);
        if (yellows == 1) {
            basic->SetYellowCardCount(std::min<uint32_t>(basic->GetYellowCardCount() + 1, 63));
            if (scope == 3) {
                const int at = FindCupCardCount(player);
                CupCardCount& cup = at >= 0 ? m_cupCards[at] : AddCupCardCount(player);
                if (cup.yellowCards < 255) ++cup.yellowCards;
            }
        }
        // Two yellows count as one sending-off and add nothing to the yellow count, whereas a
        // yellow plus a straight red raises both counters.
        if (yellows == 2 || reds == 1) {
            basic->SetRedCardCount(std::min<uint32_t>(basic->GetRedCardCount() + 1, 15));
            if (scope == 3) {
                const int at = FindCupCardCount(player);
                CupCardCount& cup = at >= 0 ? m_cupCards[at] : AddCupCardCount(player);
                if (cup.sendingsOff < 255) ++cup.sendingsOff;
            }
        }
    }
}

void SeasonStatistics::AddSuspension(int16_t player, int points, int scope, bool notify) {
    const BasicPlayerMatchStats* basic = GetBasicPlayerMatchStats(player);
    if (!basic) return;
    const int y = int(basic->GetYellowCardCount()), s = int(basic->GetRedCardCount());
    uint32_t ycu = 0, scu = 0;
    GetCupCardCounts(player, ycu, scu);
    const int yc = int(ycu), sc = int(scu);
    int before = 0, prior = 0, step = 0, cap = 3;
    switch (scope) {
        // Scopes 1 and 2 look at the cards earned outside scope 3, with a step of 5 points. Scope
        // 3 looks at its own cards and scope 4 at the total, both with a step of 2. Another scope
        // has no step, so it bans just for 2 points or more, and for one match.
        case 1:
        case 2: before = (y + 2 * s) - (yc + 2 * sc), prior = s - sc, step = 5, cap = 3; break;
        case 3: before = yc + 2 * sc, prior = sc, step = 2, cap = 2; break;
        case 4: before = y + 2 * s, prior = s, step = 2, cap = 1; break;
        default: break;
    }
    before = std::max(before, 0);
    prior = std::max(prior, 0);
    int base = step ? prior + before / step : 0;
    int ban = 0;
    // A ban for collected points falls due when a step is crossed. Under scope 1, 4 points plus 1
    // more give 4 / 5 = 0 against 5 / 5 = 1, so base 0 turns into a ban of 1.
    if (step && before / step < (before + points) / step) {
        ban = base + 1;
        base = ban;
    }
    // A sending-off adds 1 plus base on top. Under scope 1 a first one costs 1 match. After an
    // earlier one and no yellows, prior 1 makes it 1 + 1 = 2. With 4 yellows before it, the step
    // is crossed as well: 1 + 1 + 1 = 3.
    if (points >= 2) ban = ban + 1 + base;
    if (ban == 0) return;
    ban = std::min(ban, cap);
    const SuspensionList list = scope == 3 ? kCupSuspensionList : kSeasonSuspensionList;
    // An earlier ban in the same list is not merged with this one. The new ban goes in front and
    // is served first, then the old one.
    SuspensionEntry entry;
    entry.player = player;
    entry.matches = uint8_t(ban);
    // A full list drops its last entry to take the ban.
    InsertSorted(Suspensions(list), m_numSuspensions[list], SuspensionCapacity(list), entry);
    if (notify)
        NewsManager::Post<TeamAndCompNewsStory>([&](NewsStory& story) { story.SetSuspensionText(player, ban, scope); });
}

bool SeasonStatistics::MakePlayersAvailable(uint16_t team, uint16_t competition, int available) {
    const int needed = gMatchData.squadSize;
    // The result is true when the squad is still too small, and false once there are enough
    // players, including when nothing had to be done.
    if (available >= needed) return false;
    const bool human = gpSeason->IsHumanTeam(team);
    while (GetNumInjuredPlayers(team) > 0) {
        const int16_t player = GetPlayerWithEarliestReturn(team);
        if (!IsPlayerInjured(player)) break;  // no return date before the calendar's end
        // The suspension for this competition goes together with the injury, because a healed but
        // banned player would still be missing. With 14 available and 16 needed, two returns end
        // the loop.
        HealPlayer(player, human, true, competition);
        if (++available >= needed) return false;
    }
    const SuspensionList list = GetSuspensionList(competition);
    const int scope = GetBookingScope(competition);
    while (GetNumSuspendedPlayers(team, competition) > 0) {
        const int16_t player = GetPlayerWithShortestSuspension(team, competition);
        // The finder gives 0 when it finds nobody, so a player without a ban ends the loop instead
        // of letting it run on with nothing removed.
        if (FindSuspension(player, list) < 0) break;
        RemoveSuspension(player, list);
        if (human) {
            PostTeamStory([](NewsStory& s, int16_t p, int32_t sc) { s.SetSuspensionOverText(p, sc); }, player, scope);
            AddPlayerNotice(list == kSeasonSuspensionList ? PlayerNotice::kSeasonBanServed : PlayerNotice::kCupBanServed,
                            player, 0);
        }
        if (++available >= needed) return false;
    }
    return true;
}
