/*
 * Packs and unpacks fixture records, sets up their links to other legs or replays, and works out
 * who won. All fixtures live in gAllMatches, and a fixture's index is its position there, which is
 * what links store. CreateMatch takes the next unused record and fills it with Set, which also
 * wipes any link, so legs and replays must be linked afterwards. Winner queries may then travel
 * along those links.
 */
#include "manage/competitions/Match.h"

#include "core/CrashScreen.h"
#include "manage/season/SeasonAdmin.h"
#include "platform/ByteOrder.h"

using platform::ReadU16LE;
using platform::WriteU16LE;

AllMatches gAllMatches;

// A stored record takes 14 bytes, with 16-bit words in little-endian order. Encode must mirror
// this layout exactly, including the away shootout score coming before the home one.
void Match::Decode(const uint8_t* b) {
    m_compId = b[0];
    m_homeGoals = b[1];
    m_word2 = ReadU16LE(b + 2);
    m_word4 = ReadU16LE(b + 4);
    m_word6 = ReadU16LE(b + 6);
    m_word8 = ReadU16LE(b + 8);
    m_awayShootout = b[10];
    m_homeShootout = b[11];
    m_word12 = ReadU16LE(b + 12);
}

void Match::Encode(uint8_t* b) const {
    b[0] = m_compId;
    b[1] = m_homeGoals;
    WriteU16LE(b + 2, m_word2);
    WriteU16LE(b + 4, m_word4);
    WriteU16LE(b + 6, m_word6);
    WriteU16LE(b + 8, m_word8);
    b[10] = m_awayShootout;
    b[11] = m_homeShootout;
    WriteU16LE(b + 12, m_word12);
}

void Match::Set(uint16_t day, uint16_t home, uint16_t away, uint8_t compId, uint8_t round, uint8_t group) {
    m_compId = compId;
    // The day takes the low 9 bits and the group the top 5; the two bits between are kept. With
    // those clear, day 200 in group 2 gives 200 + 2 * 2048 = 4296.
    m_word4 = static_cast<uint16_t>((day & 0x1FF) | (m_word4 & 0x600) | ((group & 0x1F) << 11));
    m_word2 = static_cast<uint16_t>((m_word2 & 0xFF) | ((round & 0x1F) << 8));
    m_word6 = static_cast<uint16_t>((home & 0x3FF) | (m_word6 & 0x4000));
    m_word8 = static_cast<uint16_t>((m_word8 & 0xF800) | kNoFixture);
    m_word12 = static_cast<uint16_t>(away & 0x7FFF);
}

void Match::Reset() {
    m_compId = 255;
    m_word2 = static_cast<uint16_t>((m_word2 & 0xFF) | (31u << 8));
    m_word4 = static_cast<uint16_t>(kNoDay | (m_word4 & 0x600) | (kNoGroup << 11));
    m_word6 = static_cast<uint16_t>(kNoHomeTeam | (m_word6 & 0x4000));
    m_word8 = static_cast<uint16_t>((m_word8 & 0xF800) | kNoFixture);
    m_word12 = kNoAwayTeam;
}

// An earlier leg passes the question to a later one: leg 1 linked to leg 2 asks it, and leg 2
// answers itself because 2 < 1 is false, which ends the recursion. A shootout is checked before
// any link.
uint16_t Match::GetWinner() const {
    if (IsShootout()) return m_homeShootout > m_awayShootout ? GetHomeTeam() : GetAwayTeam();
    if (IsDecidedByLink() && GetLink() != kNoFixture) return gAllMatches[GetLink()].GetWinner();
    if (GetLeg() != 0) {
        if (GetLink() != kNoFixture && GetLeg() < gAllMatches[GetLink()].GetLeg())
            return gAllMatches[GetLink()].GetWinner();
        return IsTieToAwaySide() ? GetAwayTeam() : GetHomeTeam();
    }
    return GetHomeGoals() > GetAwayGoals() ? GetHomeTeam() : GetAwayTeam();
}

uint16_t Match::GetIndividualLegWinner() const {
    if (IsShootout()) return m_homeShootout > m_awayShootout ? GetHomeTeam() : GetAwayTeam();
    return GetHomeGoals() > GetAwayGoals() ? GetHomeTeam() : GetAwayTeam();
}

bool Match::IsLaterLeg() const {
    return GetLink() != kNoFixture && gAllMatches[GetLink()].GetLeg() < GetLeg();
}

bool Match::HasHumanTeam() const {
    return gpSeason->IsHumanTeam(GetHomeTeam()) || gpSeason->IsHumanTeam(GetAwayTeam());
}

void Match::SetShootoutScore(unsigned home, unsigned away) {
    // Scores are capped at 255 because each is stored in one byte.
    m_homeShootout = static_cast<uint8_t>(home > 255 ? 255 : home);
    m_awayShootout = static_cast<uint8_t>(away > 255 ? 255 : away);
    SetBit(m_word2, 13, true);
}

void Match::SetReplayedBy(uint16_t replay) {
    SetBit(m_word2, 15, true);
    m_word8 = static_cast<uint16_t>((m_word8 & 0xF800) | (replay & 0x7FF));
}

void Match::SetReplayOf(uint16_t replayed) {
    SetBit(m_word2, 14, true);
    m_word8 = static_cast<uint16_t>((m_word8 & 0xF800) | (replayed & 0x7FF));
}

void Match::SetLegLink(uint16_t fixture, uint8_t leg) {
    // Legs and replays share this 11-bit link field, so a fixture can hold only one link at a
    // time. The leg number has two bits, for values 0 to 3.
    m_word8 = static_cast<uint16_t>((m_word8 & 0xF800) | (fixture & 0x7FF));
    m_word6 = static_cast<uint16_t>((m_word6 & ~0x0C00) | ((leg & 3) << 10));
}

// Valid only for records inside gAllMatches; a copied Match has no meaningful index.
uint16_t Match::Index() const { return static_cast<uint16_t>(this - gAllMatches.records); }

void AllMatches::Clear() {
    for (int i = 0; i < used; ++i) records[i].Reset();
    used = 0;
}

Match* CreateMatch(uint16_t day, uint16_t home, uint16_t away, uint8_t compId, uint8_t round, uint8_t group,
                   const char* source) {
    // Checked before the counter moves, so a full season never yields a record beyond the array.
    // The source, when given, only adds the file to the message.
    if (gAllMatches.used >= AllMatches::kCapacity) {
        if (source != nullptr)
            FatalErrorf("%s: more than %d fixtures in the season (competition %u)", source, AllMatches::kCapacity,
                        unsigned(compId));
        FatalErrorf("More than %d fixtures in the season", AllMatches::kCapacity);
    }
    Match* match = &gAllMatches.records[gAllMatches.used++];
    match->Set(day, home, away, compId, round, group);
    return match;
}

std::vector<uint16_t> FilterHumanFixtures(const std::vector<uint16_t>& fixtures) {
    std::vector<uint16_t> out;
    for (uint16_t index : fixtures)
        if (gAllMatches[index].HasHumanTeam()) out.push_back(index);
    return out;
}
