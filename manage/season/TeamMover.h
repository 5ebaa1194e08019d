#pragma once
// The season's promotion driver. When a round ends, its promotion rules say
// which teams go on to which round of which competition: the team mover
// picks the teams of a rule from the round's standings or ties, enters them
// into the target round, and records what the move means for the teams
// (news, money, honours). Rules whose target round has already started wait
// in a queue until the season changes; they are then applied to the next
// season in the order of their target rounds' priorities.
//
// Each SeasonAdmin holds one. Selection reads the season that gpSeason
// points to (the current one); entering writes the season it is given (the
// next one at the change).
#include <cstdint>
#include <vector>

#include "manage/competitions/CompDesc.h"
#include "manage/season/SeasonAdmin.h"

// A rule waiting for the season change, with the round it came from.
struct DeferredRule {
    uint16_t compId = kNoCompetition;
    uint16_t roundIndex = kNoRound;
    PromotionParams rule{0, kNoCompetition, kNoRound, 0, 0, 0};
};

using RuleList = std::vector<const PromotionParams*>;

class TeamMover {
public:
    static constexpr int kMaxDeferredRules = 450;

    TeamMover() { ResetDeferredRules(); }

    // ---- The queue of deferred rules ----
    void ResetDeferredRules();
    // A full queue overwrites its last entry.
    void PushDeferredRule(const DeferredRule& entry);
    unsigned NumDeferredRules() const { return m_count; }
    const DeferredRule& GetDeferredRule(unsigned index) const { return m_queue[index]; }
    // Set only while PromoteToNextSeasonDummy runs: the deferred moves then
    // post their news, money and honours.
    bool IsPostingDeferredMoves() const { return m_flag != 0; }

    // ---- Round ends and the season change ----
    // A round of the current season ended today: its rules are applied now,
    // deferred or dropped.
    void ProcessRoundEnd(Competition& competition, unsigned round);
    // Sorts the queue by DeferredRuleBefore and applies it to the next
    // season, then empties it. The dummy applies it with the posting flag
    // set and keeps the queue.
    void PromoteToNextSeason(SeasonAdmin& next);
    void PromoteToNextSeasonDummy(SeasonAdmin& next);
    // By the target round's PRIORITY, highest first, then by the own
    // round's (read from the current season's competitions).
    static bool DeferredRuleBefore(const DeferredRule& a, const DeferredRule& b);

    void ApplyRules(SeasonAdmin& season, Competition& competition, unsigned round, const RuleList& rules);
    void ApplyLeagueRules(SeasonAdmin& season, Competition& competition, unsigned round, const RuleList& rules);
    void ApplyKnockoutRules(SeasonAdmin& season, Competition& competition, unsigned round, const RuleList& rules);

    // The current season's last day, with no human fixture left to play
    // today.
    static bool SeasonHasEnded();
    static Competition* FindCompetition(const std::vector<Competition*>& competitions, unsigned id);
    // The teams a rule may not take: those of its target round and, unless
    // the two competitions share an exclusive set in the current season,
    // every team of the target's exclusive set.
    TeamIdSet GetRuleExclusions(SeasonAdmin& season, Competition& competition, const PromotionParams& rule) const;
    TeamIdSet GetExcludedTeams(SeasonAdmin& season, Competition& competition, const PromotionParams& rule) const;
    void GetLeagueRuleTeams(TeamIdList& teams, const std::vector<TeamIdList>& groupOrders, Competition& competition,
                            unsigned round, SeasonAdmin& season, const PromotionParams& rule);
    // News, money and honours of the moved teams (not for silent type 6,
    // and after the season's end only while the dummy posts).
    void PostRuleUpdates(const TeamIdList& teams, const PromotionParams& rule, Competition& competition, unsigned round);

    // ---- Choosing and entering the teams of a rule ----
    // target is null when the rule has no target.
    void GetLeagueRoundPromotionRuleTeams(TeamIdList& teams, const std::vector<TeamIdList>& groupOrders,
                                          const TeamIdSet& excluded, Competition* target, Competition& source,
                                          unsigned round, const PromotionParams& rule);
    // With a season the excluded set is the rule's exclusions there, and a
    // replacement rule is applied to it at once; without one (a question
    // asked about the rule) nothing is excluded and nothing is applied.
    void GetKnockoutRoundPromotionRuleTeams(TeamIdList& teams, SeasonAdmin* season, Competition& source, unsigned round,
                                            const PromotionParams& rule);
    // Into the rule's target round of the season's competition of that id.
    // A season without the target competition enters nothing.
    void EnterRuleTeams(SeasonAdmin& season, const TeamIdList& teams, const PromotionParams& rule,
                        Competition* source, unsigned round);

    // ---- What a move means (chosen by the promotion type) ----
    void AddMoveNews(const PromotionParams& rule, unsigned sourceId, unsigned sourceRound, uint16_t team);
    void PayMoveMoney(const PromotionParams& rule, unsigned sourceId, unsigned sourceRound, uint16_t team);
    void AddMoveHonours(const PromotionParams& rule, unsigned sourceId, unsigned sourceRound, uint16_t team);

private:
    void ApplyQueue(SeasonAdmin& next);

    DeferredRule m_queue[kMaxDeferredRules];
    uint16_t m_count = 0;
    int32_t m_flag = 0;
    // Missing target competitions already reported, one bit per id.
    uint8_t m_reportedMissing[256 / 8] = {};
};
