/*
 * Checks what the human manager asks of the transfer market and hands it to the shared
 * TransfersManager only when no test refuses it. The actions start with Club(), which also tells
 * whether a manager exists, then find the player's club by reading the squads themselves. The
 * first test that fails decides the Answer, and AnswerText turns that into a line for the screen.
 * Bids, listings and news all live in the manager, so nothing is stored here and pointers obtained
 * from it last only as long as its entries.
 */
#include "manage/transfers/HumanManagerMarket.h"

#include <cstdio>

#include "data/Currency.h"
#include "data/StatsDatabase.h"
#include "manage/transfers/TransfersManager.h"

namespace {

// The club that holds the player, -1 for none (a national side never
// sells: only club squads count).
int16_t ClubOf(int16_t player) {
    if (player < 0 || player >= gStatsDatabase.NumPlayers()) return -1;
    const int clubs = gStatsDatabase.Header()[StatsHeader::NUM_CLUB_TEAMS];
    const int16_t team = gStatsDatabase.GetPlayersTeam(player);
    // Club teams have the ids 0 to clubs - 1. The database's answer is only a shortcut: it must be
    // a club and its squad must really contain the player, otherwise all the club squads are
    // searched.
    if (team >= 0 && team < clubs) {
        for (int16_t id : gStatsDatabase.GetTeamStats(team).squad)
            if (id == player) return team;
    }
    for (int16_t club = 0; club < clubs; ++club)
        for (int16_t id : gStatsDatabase.GetTeamStats(club).squad)
            if (id == player) return club;
    return -1;
}

int SquadSize(int16_t club) {
    int n = 0;
    // Empty slots hold a negative id or 0x7FFF, and neither counts as a player.
    for (int16_t id : gStatsDatabase.GetTeamStats(club).squad) n += id >= 0 && id != 0x7FFF;
    return n;
}

std::string Team(int16_t team) { return team < 0 ? std::string("-") : gStatsDatabase.GetTeamTeamName(team).Ascii(); }

std::string Player(int16_t player) {
    if (player < 0) return "-";
    return gStatsDatabase.GetPlayerFirstName(player).Ascii() + " " + gStatsDatabase.GetPlayerSurname(player).Ascii();
}

}  // namespace

const char* HumanManagerMarket::AnswerText(Answer answer) {
    switch (answer) {
    case Answer::Done: return "done";
    case Answer::NoMarket: return "the market is not running";
    case Answer::UnknownPlayer: return "no such player in a club";
    case Answer::OwnPlayer: return "he is already in your squad";
    case Answer::NotHisPlayer: return "he is not in your squad";
    case Answer::TransferredAlready: return "he has moved already this season";
    case Answer::AlreadyBid: return "your bid for him is pending";
    case Answer::TooManyBids: return "you have bid for him three times this season";
    case Answer::NoFunds: return "the bid is more than your club's balance";
    case Answer::ZeroAmount: return "a bid needs an amount";
    case Answer::SquadFull: return "your squad is full";
    case Answer::NoSuchBid: return "no such bid";
    }
    // Reached only by a value without a case above, so a new Answer needs its text there.
    return "?";
}

// Tests the manager as well as the club: a result of 0 or more means m_manager may be
// dereferenced, and the other methods rely on that.
int16_t HumanManagerMarket::Club() { return TransfersMarket::m_manager ? TransfersMarket::GetPlayer1TeamId() : -1; }

const Bid* HumanManagerMarket::PendingBid(int16_t player) {
    const int16_t club = Club();
    return club < 0 ? nullptr : TransfersMarket::m_manager->GetBid(club, player);
}

HumanManagerMarket::Answer HumanManagerMarket::PlaceBid(int16_t player, uint32_t amount) {
    const int16_t human = Club();
    if (human < 0) return Answer::NoMarket;
    TransfersManager& market = *TransfersMarket::m_manager;
    const int16_t seller = ClubOf(player);
    if (seller < 0) return Answer::UnknownPlayer;
    if (seller == human) return Answer::OwnPlayer;
    if (market.GetPlayerTransferStatus(player) == 2) return Answer::TransferredAlready;
    if (market.GetBid(human, player)) return Answer::AlreadyBid;
    if (market.GetNumHumanBids(player) >= 3) return Answer::TooManyBids;
    if (amount == 0) return Answer::ZeroAmount;
    // A bid of exactly the balance passes: with 500 in the bank, 500 is accepted and 501 refused.
    if (amount > gStatsDatabase.GetTeamBankBalance(human)) return Answer::NoFunds;
    if (SquadSize(human) >= 26) return Answer::SquadFull;
    market.AddBid(player, seller, human, amount, amount);
    // Counted only once the bid is placed, so refused attempts do not use up the three allowed.
    market.UpdateNumHumanBids(player);
    return Answer::Done;
}

HumanManagerMarket::Answer HumanManagerMarket::AnswerBid(int16_t player, int16_t biddingClub, bool accept) {
    const int16_t human = Club();
    if (human < 0) return Answer::NoMarket;
    TransfersManager& market = *TransfersMarket::m_manager;
    if (ClubOf(player) != human) return Answer::NotHisPlayer;
    const Bid* bid = market.GetBid(biddingClub, player);
    // The bid must also name the human club as seller, not just match the player and the bidder.
    if (!bid || bid->sellingClub != human) return Answer::NoSuchBid;
    for (const auto& message : market.TransferNews())
        if (message->kind == 0 && message->player == player && message->biddingClub == biddingClub) {
            // Removing the message changes the list being walked, so the loop must end here.
            market.RemoveMessageFromTransferNews(message.get());
            break;
        }
    // Accepting ends the rival bids for the player too, while refusing deletes just this one.
    // Either way bid points to a removed entry afterwards and must not be used again.
    if (accept) market.AcceptBid(*bid);
    else market.DeleteBid(bid);
    return Answer::Done;
}

HumanManagerMarket::Answer HumanManagerMarket::SetShortListed(int16_t player, bool shortListed) {
    const int16_t human = Club();
    if (human < 0) return Answer::NoMarket;
    const int16_t club = ClubOf(player);
    if (club < 0) return Answer::UnknownPlayer;
    // His own player cannot be put on the short list but can be taken off it, as after buying
    // someone he had listed.
    if (club == human && shortListed) return Answer::OwnPlayer;
    TransfersMarket::m_manager->SetPlayerShortListed(player, shortListed);
    return Answer::Done;
}

HumanManagerMarket::Answer HumanManagerMarket::SetListed(int16_t player, bool listed) {
    const int16_t human = Club();
    if (human < 0) return Answer::NoMarket;
    if (ClubOf(player) != human) return Answer::NotHisPlayer;
    TransfersManager& market = *TransfersMarket::m_manager;
    if (market.GetPlayerTransferStatus(player) == 2) return Answer::TransferredAlready;
    // Status 0 is listed and 1 is not listed. Status 2 marks a player who has moved and must
    // survive, hence the test before this line.
    market.SetPlayerTransferStatus(player, listed ? 0 : 1);
    return Answer::Done;
}

int HumanManagerMarket::NextTransferDay(int dayIndex) {
    if (dayIndex < 0) return 0;
    // Rounds up to a multiple of the interval: day 5 gives (5 + 3) / 4 * 4 = 8, and day 8 gives 11
    // / 4 * 4 = 8, itself.
    return (dayIndex + kTransferDayInterval - 1) / kTransferDayInterval * kTransferDayInterval;
}

std::string HumanManagerMarket::NewsText(const TransferNewsMessage& m) {
    const std::string amount = CurrencyLogic::GetDisplayValue(m.amount, true);
    // The transfer day adds kinds 0 and 1 for new bids and 3 and 4 for decided ones, so these
    // numbers must stay in step with its AddTransferNews calls.
    switch (m.kind) {
    case 0: return Team(m.biddingClub) + " bid " + amount + " for " + Player(m.player) + ".";
    case 1: return Team(m.biddingClub) + " bid " + amount + " for " + Player(m.player) + " of your short list.";
    case 2: return Team(m.sellingClub) + " listed " + Player(m.player) + " of your short list.";
    case 3: return Team(m.sellingClub) + " accepted " + Team(m.biddingClub) + "'s " + amount + " for " + Player(m.player) + ".";
    case 4: return Team(m.sellingClub) + " turned down " + Team(m.biddingClub) + "'s " + amount + " for " + Player(m.player) + ".";
    default: break;
    }
    char text[48];
    std::snprintf(text, sizeof text, "Transfer news of kind %d.", m.kind);
    return text;
}
