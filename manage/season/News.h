#pragma once
// The season's news: small story objects, each one text built when it is
// made from the text table with its tokens ("%player", "%team", "%comp",
// "%money" …) replaced, and the three lists the front end pages through
// (team and competition news, financial news, competition headlines).
// Stories carry their class record instead of run-time type information;
// a list owns the stories it holds.
#include <cstdint>
#include <vector>

#include "menu/MenuInfo.h"
#include "menu/text/UnicodeString.h"

class PromotionParams;

namespace NewsClass {
enum : int32_t {
    kNewsStory = 276,
    kCompetitionBigNewsStory = 277,
    kEndOfSeasonReportItem = 278,
    kFinancialNewsStory = 279,
    kTeamAndCompNewsStory = 280,
};
// The class record of one of the five ids (276 for any other).
const MenuInfo& Info(int32_t classId);
}  // namespace NewsClass

class NewsStory : public virtual MenuBase {
public:
    NewsStory() : MenuBase(&NewsClass::Info(NewsClass::kNewsStory)) {}
    ~NewsStory() override = default;

    const UnicodeString& GetText() const { return m_text; }
    UnicodeString& Text() { return m_text; }
    int32_t GetWord() const { return m_word; }

    // ---- Players and teams (team and competition news) ----
    void SetRoundDrawText(uint16_t competition, int32_t roundOffset);
    void SetInjuryText(int16_t player, int32_t kind);
    void SetSuspensionText(int16_t player, int32_t matches, int32_t bookingScope);
    void SetRecoveryText(int16_t player);
    void SetSuspensionOverText(int16_t player, int32_t bookingScope);
    void SetRetirementText(int16_t player);

    // ---- Money ----
    // Financial stories: both raise the news manager's running totals.
    void SetGateMoneyText(int64_t gate);
    void SetGateAndBonusText(int64_t gate, int64_t bonus);
    // The first text; with a second id, the two characters backslash and n,
    // the second text, then "%money" replaced by the amount.
    void SetMoneyText(int32_t textId, int32_t secondTextId, int64_t amount);
    // Appends the text with "%money" replaced; the story is not emptied.
    void AppendMoneyText(int32_t textId, int64_t amount);

    // ---- Competitions (headlines) ----
    void SetTeamRoundText(uint16_t competition, int32_t roundOffset, uint16_t team);
    void SetCompText771(uint16_t competition);
    void SetRoundCompText819(int32_t roundOffset, uint16_t competition);
    void SetNextSeasonCompText726(uint16_t competition);
    void SetPositionTwoCompText744(int32_t position, uint16_t competition1, uint16_t competition2);
    void SetTwoCompText724(uint16_t competition1, uint16_t competition2);
    void SetTwoCompText725(uint16_t competition1, uint16_t competition2);
    void SetPositionCompText745(int32_t position, uint16_t competition);
    void SetPositionSeasonText925(int32_t position, uint16_t competition);
    void SetPositionSeasonText926(int32_t position, uint16_t competition);
    void SetTeamPositionText(int32_t position, uint16_t competition, uint16_t team);
    void SetTwoCompText743(uint16_t competition1, uint16_t competition2);
    void SetLeagueText757(uint16_t competition);
    void SetCompetitionWonText(uint16_t competition, uint16_t team);
    void SetTeamCompText732(uint16_t competition, uint16_t team);
    void SetTeamPosition4Text(uint16_t competition, uint16_t team);
    void SetTeamCompText736(uint16_t competition, uint16_t team);
    void SetCompText867(uint16_t competition);
    void SetTeamCompText730(uint16_t competition, uint16_t team);
    void SetTeamCompText727(uint16_t competition, uint16_t team);
    void SetLeagueText754(uint16_t competition);
    void SetLeagueText753(uint16_t competition);
    void SetSeasonText746(uint16_t competition);
    void SetSeasonText747(uint16_t competition);
    void SetSeasonText748(uint16_t competition);
    void SetQualificationText(uint16_t competition, int32_t roundIndex, const PromotionParams& rule, uint16_t team);
    void SetNextSeasonCompText872(uint16_t competition);

    // ---- Token helpers, shared with the end-of-season report ----
    // The text of the ordinal of a position (772 + position).
    static int32_t GetPositionTextID(int32_t position) { return 772 + position; }
    // An amount in the game currency as the news shows it.
    static UnicodeString MoneyText(int64_t amount);
    static UnicodeString PlayerSurname(int16_t player);
    static UnicodeString TeamName(uint16_t team);
    // A competition's name or overall name (empty when it is not in the
    // season).
    static UnicodeString CompName(uint16_t competition);
    static UnicodeString CompOverallName(uint16_t competition);
    // Today is the season's last day and no human fixture of today is left.
    static bool HasSeasonEnded();

protected:
    explicit NewsStory(const MenuInfo* info) : MenuBase(info) {}

private:
    // Empties the text and takes the text of the id.
    void Begin(int32_t textId);

    UnicodeString m_text;
    int32_t m_word = 0;
};

class CompetitionBigNewsStory : public NewsStory {
public:
    CompetitionBigNewsStory()
        : MenuBase(&NewsClass::Info(NewsClass::kCompetitionBigNewsStory)),
          NewsStory(&NewsClass::Info(NewsClass::kCompetitionBigNewsStory)) {}
};

class FinancialNewsStory : public NewsStory {
public:
    FinancialNewsStory()
        : MenuBase(&NewsClass::Info(NewsClass::kFinancialNewsStory)),
          NewsStory(&NewsClass::Info(NewsClass::kFinancialNewsStory)) {}
};

class TeamAndCompNewsStory : public NewsStory {
public:
    TeamAndCompNewsStory()
        : MenuBase(&NewsClass::Info(NewsClass::kTeamAndCompNewsStory)),
          NewsStory(&NewsClass::Info(NewsClass::kTeamAndCompNewsStory)) {}
};

class NewsManager {
public:
    using StoryList = std::vector<NewsStory*>;

    // Files a story by its class and takes ownership; a story of no listed
    // class is deleted.
    static void AddStory(NewsStory* story);
    // Deletes every story of the three lists and zeroes both totals.
    static void DeleteAllNewsStories();
    // Replaces every financial story by one summary of the two totals.
    static void CollapseFinancialNewsStories();

    static const StoryList& GetTeamAndCompNews() { return ms_teamAndComp; }
    static const StoryList& GetFinancialNews() { return ms_financial; }
    static const StoryList& GetCompetitionBigNews() { return ms_competitionBig; }
    static NewsStory* const* GetTeamAndCompNewsBegin() { return ms_teamAndComp.data(); }
    static NewsStory* const* GetTeamAndCompNewsEnd() { return ms_teamAndComp.data() + ms_teamAndComp.size(); }
    static NewsStory* const* GetFinancialNewsBegin() { return ms_financial.data(); }
    static NewsStory* const* GetFinancialNewsEnd() { return ms_financial.data() + ms_financial.size(); }
    static NewsStory* const* GetCompetitionBigNewsBegin() { return ms_competitionBig.data(); }
    static NewsStory* const* GetCompetitionBigNewsEnd() { return ms_competitionBig.data() + ms_competitionBig.size(); }
    static int GetNumTeamAndCompetitionNewsStories() { return int(ms_teamAndComp.size()); }
    static int GetNumFinancialNewsStories() { return int(ms_financial.size()); }
    static int GetNumCompetitionBigNewsStories() { return int(ms_competitionBig.size()); }

    // The running totals of the money posted in financial stories (64-bit:
    // a season of gates in the larger currencies passes 32 bits).
    static int64_t GetGateMoneyTotal() { return ms_gateTotal; }
    static int64_t GetBonusMoneyTotal() { return ms_bonusTotal; }
    static void AddGateMoney(int64_t amount) { ms_gateTotal += amount; }
    static void AddBonusMoney(int64_t amount) { ms_bonusTotal += amount; }

    // Posting helpers: a new story of the class, built by the caller's
    // builder, then filed.
    template <class Story, class Build>
    static void Post(Build build) {
        Story* story = new Story();
        build(*story);
        AddStory(story);
    }

private:
    static void DeleteList(StoryList& list);

    static StoryList ms_teamAndComp;
    static StoryList ms_financial;
    static StoryList ms_competitionBig;
    static int64_t ms_gateTotal;
    static int64_t ms_bonusTotal;
};
