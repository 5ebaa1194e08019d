#pragma once
// The human manager's side of the transfer market: his bids for other
// clubs' players (settled by the next transfer day like any other bid), his
// answers to the bids for his own players, his short list and his listings,
// the transfer-day calendar and the news lines the market tells him.
// Every call answers why it was refused rather than acting half-way.
#include <cstdint>
#include <string>

struct TransferNewsMessage;

class HumanManagerMarket {
public:
    enum class Answer {
        Done,
        NoMarket,          // no manager, or no human club
        UnknownPlayer,     // no such player, or in no club
        OwnPlayer,         // a bid for a player of his own club
        NotHisPlayer,      // a listing or an answer for another club's player
        TransferredAlready,// moved this season: not for sale again
        AlreadyBid,        // his bid for the player is pending
        TooManyBids,       // three bids for the player this season
        NoFunds,           // the amount is more than his club's balance
        ZeroAmount,
        SquadFull,         // 26 players already
        NoSuchBid,
    };
    static const char* AnswerText(Answer answer);

    // The human club: the smallest human team of the season, -1 without one.
    static int16_t Club();
    // A bid for another club's player, kept until the next transfer day.
    static Answer PlaceBid(int16_t player, uint32_t amount);
    // His pending bid for the player, or null.
    static const struct Bid* PendingBid(int16_t player);
    // Accepting sells him at once; refusing ends that bid. Either takes the
    // bid's message from his news.
    static Answer AnswerBid(int16_t player, int16_t biddingClub, bool accept);
    static Answer SetShortListed(int16_t player, bool shortListed);
    // Listed players are offered to the computer clubs on transfer days.
    static Answer SetListed(int16_t player, bool listed);

    // The market's days: every fourth day of the season from day 0.
    static bool IsTransferDay(int dayIndex) { return dayIndex >= 0 && dayIndex % kTransferDayInterval == 0; }
    // The first transfer day on or after the day.
    static int NextTransferDay(int dayIndex);
    static constexpr int kTransferDayInterval = 4;

    // The message as one line (UTF-8), with the names and the amount.
    static std::string NewsText(const TransferNewsMessage& message);
};
