/*
 * Builds the wording of news stories and files the finished stories. A setter loads a template
 * from the text table by id, often choosing it by game mode or number of human teams, and then
 * replaces its tokens with names, rounds, ordinals or amounts read from the season and the
 * statistics database. NewsManager::Post creates a story, runs such a setter on it and hands it to
 * AddStory, which picks a list by class record. The gate and bonus setters also change the
 * manager's running totals, so building those texts has a side effect. The season must exist
 * before any setter that asks it for competitions, mode or teams.
 */
#include "manage/season/News.h"

#include <algorithm>

#include "data/Currency.h"
#include "data/StatsDatabase.h"
#include "manage/competitions/CompDesc.h"
#include "manage/competitions/Competition.h"
#include "manage/season/Injuries.h"
#include "manage/season/SeasonAdmin.h"
#include "menu/text/TextTable.h"

// ---- Class records ----

const MenuInfo& NewsClass::Info(int32_t classId) {
    // The other records take this one's address, so it has to be constructed before them. As
    // function statics they are built on the first call, and the returned references stay valid
    // for the stories that keep them.
    static const MenuInfo story(kNewsStory, nullptr);
    static const MenuInfo competitionBig(kCompetitionBigNewsStory, &story);
    static const MenuInfo reportItem(kEndOfSeasonReportItem, &story);
    static const MenuInfo financial(kFinancialNewsStory, &story);
    static const MenuInfo teamAndComp(kTeamAndCompNewsStory, &story);
    switch (classId) {
        case kCompetitionBigNewsStory: return competitionBig;
        case kEndOfSeasonReportItem: return reportItem;
        case kFinancialNewsStory: return financial;
        case kTeamAndCompNewsStory: return teamAndComp;
        default: return story;
    }
}

// ---- Conditions and token values ----

namespace {

// Selects the wording that needs no team name. With no human team, as with several, the answer is
// false and the team is named.
bool OneHuman() { return gpSeason->GetHumanTeamIds().size() == 1; }
bool CareerMode() { return gpSeason->GetMode() == 1 || gpSeason->GetMode() == 2; }
// The decision the end of the season has already taken; asking the season to
// decide here would post its own news from inside a story's builder.
bool HasNextSeason() { return gpSeason->nextSeasonState == 2; }

// Null when the season does not have the competition or it has no description; callers must check.
const CompDesc* Description(uint16_t competition) {
    const Competition* c = gpSeason->GetCompetition(competition);
    return c ? c->GetDescription() : nullptr;
}

UnicodeString RoundText(int32_t offset) { return ::GetText(GetRoundNameTextIDFromOffset(offset)); }

UnicodeString Number(int64_t value) {
    UnicodeString text;
    text.BuildFromNumber(int(value));
    return text;
}

}  // namespace

bool NewsStory::HasSeasonEnded() {
    return gpSeason->IsLastDayOfSeason() && gpSeason->GetNextHumanMatchId() < 0;
}

UnicodeString NewsStory::MoneyText(int64_t amount) {
    // The currency conversion takes an unsigned 32-bit amount, so values outside that range are
    // pinned to its ends: -500 is passed on as 0 and 5,000,000,000 as 4,294,967,295.
    const uint32_t shown = uint32_t(std::clamp<int64_t>(amount, 0, 0xFFFFFFFFll));
    UnicodeString text;
    text.BuildFromAsciiString(CurrencyLogic::GetDisplayValue(shown, false).c_str());
    return text;
}

UnicodeString NewsStory::PlayerSurname(int16_t player) {
    UnicodeString text;
    // Until the database is loaded the name stays empty, and the token it replaces simply
    // disappears from the story.
    if (gStatsDatabase.IsLoaded()) text.BuildFromZelString(gStatsDatabase.GetPlayerSurname(player).c_str());
    return text;
}

UnicodeString NewsStory::TeamName(uint16_t team) {
    UnicodeString text;
    if (gStatsDatabase.IsLoaded()) text.BuildFromZelString(gStatsDatabase.GetTeamTeamName(int16_t(team)).c_str());
    return text;
}

UnicodeString NewsStory::CompName(uint16_t competition) {
    const CompDesc* desc = Description(competition);
    return desc ? desc->GetName() : UnicodeString();
}

UnicodeString NewsStory::CompOverallName(uint16_t competition) {
    const CompDesc* desc = Description(competition);
    return desc ? desc->GetOverallName() : UnicodeString();
}

void NewsStory::Begin(int32_t textId) {
    m_text.Erase();
    // The global function needs its "::", because the member GetText, which takes no argument,
    // hides it inside the class.
    m_text.Append(::GetText(textId));
}

// ---- Players and teams ----

void NewsStory::SetRoundDrawText(uint16_t competition, int32_t roundOffset) {
    // Offset 18 has a text of its own, for which no round name is looked up.
    if (roundOffset == 18) {
        Begin(858);
    } else {
        Begin(721);
        m_text.Replace("%round", RoundText(roundOffset));
    }
    m_text.Replace("%comp", CompName(competition));
}

void NewsStory::SetInjuryText(int16_t player, int32_t kind) {
    // Each kind has its own opening sentence: kind 1 uses text 1442, kind 9 uses 1450. Text 1463
    // follows for every kind, and the tokens are replaced only after both parts are joined, so
    // they may stand in either.
    Begin(1441 + kind);
    m_text.Append(" ");
    m_text.Append(::GetText(1463));
    m_text.Replace("%numWeeks", Injury::GetInjuryDurationText(kind));
    m_text.Replace("%player", PlayerSurname(player));
}

void NewsStory::SetSuspensionText(int16_t player, int32_t matches, int32_t bookingScope) {
    // Scopes 2 and 3 have their own wording, and every other scope shares 765.
    // SetSuspensionOverText uses the id one higher in each case, so the two choices must stay in
    // step.
    Begin(bookingScope == 2 ? 767 : bookingScope == 3 ? 769 : 765);
    m_text.Replace("%player", PlayerSurname(player));
    m_text.Replace("%d", Number(matches));
}

void NewsStory::SetRecoveryText(int16_t player) {
    Begin(764);
    m_text.Replace("%player", PlayerSurname(player));
}

void NewsStory::SetSuspensionOverText(int16_t player, int32_t bookingScope) {
    Begin(bookingScope == 2 ? 768 : bookingScope == 3 ? 770 : 766);
    m_text.Replace("%player", PlayerSurname(player));
}

void NewsStory::SetRetirementText(int16_t player) {
    Begin(876);
    m_text.Replace("%player", PlayerSurname(player));
}

// ---- Money ----

void NewsStory::SetGateMoneyText(int64_t gate) {
    Begin(931);
    m_text.Replace("%amount", MoneyText(gate));
    // Setting the text also books the money. Calling the setter twice, even on the same story,
    // counts the gate twice.
    NewsManager::AddGateMoney(gate);
}

void NewsStory::SetGateAndBonusText(int64_t gate, int64_t bonus) {
    Begin(930);
    m_text.Replace("%amount", MoneyText(gate));
    m_text.Replace("%amount2", MoneyText(bonus));
    NewsManager::AddGateMoney(gate);
    NewsManager::AddBonusMoney(bonus);
}

void NewsStory::SetMoneyText(int32_t textId, int32_t secondTextId, int64_t amount) {
    Begin(textId);
    // 0 and -1 both mean no second text (-1 would read before the table).
    if (secondTextId == 0 || secondTextId == -1) return;
    // The two characters backslash and n: the screens break the line there.
    m_text.Append("\\n");
    m_text.Append(::GetText(secondTextId));
    // Done after the second text is appended, so the amount also reaches a token there.
    m_text.Replace("%money", MoneyText(amount));
}

void NewsStory::AppendMoneyText(int32_t textId, int64_t amount) {
    UnicodeString part = ::GetText(textId);
    // Replaced in the new part before it is joined, so text already in the story is not searched.
    part.Replace("%money", MoneyText(amount));
    m_text.Append(part);
}

// ---- Competitions ----

void NewsStory::SetTeamRoundText(uint16_t competition, int32_t roundOffset, uint16_t team) {
    const bool one = OneHuman();
    // This choice recurs below: one id for a single human team and the next id for several, where
    // the team must be named.
    Begin(one ? 722 : 723);
    if (!one) m_text.Replace("%team", TeamName(team));
    m_text.Replace("%comp", CompName(competition));
    m_text.Replace("%round", RoundText(roundOffset));
}

void NewsStory::SetCompText771(uint16_t competition) {
    Begin(771);
    m_text.Replace("%comp", CompName(competition));
}

void NewsStory::SetRoundCompText819(int32_t roundOffset, uint16_t competition) {
    Begin(819);
    m_text.Replace("%round", RoundText(roundOffset));
    m_text.Replace("%comp", CompName(competition));
}

void NewsStory::SetNextSeasonCompText726(uint16_t competition) {
    m_text.Erase();
    // Without a next season the story stays empty. Post files it all the same, so the list can
    // hold a story with no text.
    if (!HasNextSeason()) return;
    Begin(726);
    m_text.Replace("%comp", CompName(competition));
}

void NewsStory::SetPositionTwoCompText744(int32_t position, uint16_t competition1, uint16_t competition2) {
    Begin(744);
    m_text.Replace("%position", ::GetText(GetPositionTextID(position)));
    m_text.Replace("%comp1", CompOverallName(competition1));
    m_text.Replace("%comp2", CompOverallName(competition2));
}

void NewsStory::SetTwoCompText724(uint16_t competition1, uint16_t competition2) {
    Begin(724);
    m_text.Replace("%comp1", CompName(competition1));
    m_text.Replace("%comp2", CompName(competition2));
}

void NewsStory::SetTwoCompText725(uint16_t competition1, uint16_t competition2) {
    Begin(725);
    m_text.Replace("%comp1", CompName(competition1));
    m_text.Replace("%comp2", CompName(competition2));
}

void NewsStory::SetPositionCompText745(int32_t position, uint16_t competition) {
    m_text.Erase();
    // Only a finished season with no successor leaves the text empty. While matches remain, the
    // position is reported whether or not another season follows.
    if (HasSeasonEnded() && !HasNextSeason()) return;
    const CompDesc* desc = Description(competition);
    // A missing description falls back to 745, and CompName then fills its token with nothing.
    Begin(desc && desc->IsFinalisedByCombinedRound() ? 812 : 745);
    m_text.Replace("%position", ::GetText(GetPositionTextID(position)));
    m_text.Replace("%comp", CompName(competition));
}

void NewsStory::SetPositionSeasonText925(int32_t position, uint16_t competition) {
    Begin(925);
    m_text.Replace("%position", ::GetText(GetPositionTextID(position)));
    m_text.Replace("%season", CompOverallName(competition));
}

void NewsStory::SetPositionSeasonText926(int32_t position, uint16_t competition) {
    Begin(926);
    m_text.Replace("%position", ::GetText(GetPositionTextID(position)));
    m_text.Replace("%season", CompOverallName(competition));
}

void NewsStory::SetTeamPositionText(int32_t position, uint16_t competition, uint16_t team) {
    const bool one = OneHuman();
    // 812 is also used by SetPositionCompText745, so a change to that text shows in both stories.
    Begin(one ? 812 : 813);
    m_text.Replace("%position", ::GetText(GetPositionTextID(position)));
    if (!one) m_text.Replace("%team", TeamName(team));
    m_text.Replace("%comp", CompName(competition));
}

void NewsStory::SetTwoCompText743(uint16_t competition1, uint16_t competition2) {
    Begin(743);
    m_text.Replace("%comp1", CompOverallName(competition1));
    m_text.Replace("%comp2", CompOverallName(competition2));
}

void NewsStory::SetLeagueText757(uint16_t competition) {
    Begin(757);
    m_text.Replace("%league", CompOverallName(competition));
}

void NewsStory::SetCompetitionWonText(uint16_t competition, uint16_t team) {
    if (OneHuman()) {
        Begin(734);
        // With one human team, competitions 66 and 87 go by their plain name and the rest by their
        // overall name. With several human teams the overall name is used for all of them.
        m_text.Replace("%comp", competition == 66 || competition == 87 ? CompName(competition)
                                                                        : CompOverallName(competition));
        return;
    }
    Begin(735);
    m_text.Replace("%team", TeamName(team));
    m_text.Replace("%comp", CompOverallName(competition));
}

void NewsStory::SetTeamCompText732(uint16_t competition, uint16_t team) {
    const bool one = OneHuman();
    Begin(one ? 732 : 733);
    if (!one) m_text.Replace("%team", TeamName(team));
    m_text.Replace("%comp", CompName(competition));
}

void NewsStory::SetTeamPosition4Text(uint16_t competition, uint16_t team) { SetTeamPositionText(4, competition, team); }

void NewsStory::SetTeamCompText736(uint16_t competition, uint16_t team) {
    const bool career = CareerMode(), one = OneHuman();
    // Career mode is tested first, so it takes 738 however many humans play. Only 737 names the
    // team.
    Begin(career ? 738 : one ? 736 : 737);
    if (!career && !one) m_text.Replace("%team", TeamName(team));
    m_text.Replace("%comp", CompName(competition));
}

void NewsStory::SetCompText867(uint16_t competition) {
    m_text.Erase();
    // Outside modes 1 and 2 the story is left empty.
    if (!CareerMode()) return;
    Begin(867);
    m_text.Replace("%comp", CompName(competition));
}

void NewsStory::SetTeamCompText730(uint16_t competition, uint16_t team) {
    const bool one = OneHuman();
    Begin(one ? 730 : 731);
    if (!one) m_text.Replace("%team", TeamName(team));
    m_text.Replace("%comp", CompName(competition));
}

void NewsStory::SetTeamCompText727(uint16_t competition, uint16_t team) {
    const bool career = CareerMode(), one = OneHuman();
    // The same order as in SetTeamCompText736: career mode, then one human, then several.
    Begin(career ? 729 : one ? 727 : 728);
    if (!career && !one) m_text.Replace("%team", TeamName(team));
    m_text.Replace("%comp", CompName(competition));
}

// This text and 753 take the plain name of the competition, whereas SetLeagueText757 fills the
// same token with the overall name.
void NewsStory::SetLeagueText754(uint16_t competition) {
    Begin(754);
    m_text.Replace("%league", CompName(competition));
}

void NewsStory::SetLeagueText753(uint16_t competition) {
    Begin(753);
    m_text.Replace("%league", CompName(competition));
}

void NewsStory::SetSeasonText746(uint16_t competition) {
    Begin(746);
    m_text.Replace("%season", CompOverallName(competition));
}

void NewsStory::SetSeasonText747(uint16_t competition) {
    Begin(747);
    m_text.Replace("%season", CompOverallName(competition));
}

void NewsStory::SetSeasonText748(uint16_t competition) {
    Begin(748);
    m_text.Replace("%season", CompOverallName(competition));
}

// Tells which round a team has reached under a promotion rule. The rule leads either to the next
// round of the same competition or to the first round of another one, and that decides where the
// names come from.
void NewsStory::SetQualificationText(uint16_t competition, int32_t roundIndex, const PromotionParams& rule,
                                     uint16_t team) {
    const uint16_t target = rule.compId;
    const bool one = OneHuman();
    UnicodeString comp, round;
    int32_t textId = 857;
    // A target of 255 means the rule stays within the current competition, just as naming that
    // competition does.
    if (target == 255 || target == competition) {
        if (const CompDesc* desc = Description(competition)) {
            comp = desc->GetName();
            // The last round has no successor, so the round name stays empty: with 5 rounds, index
            // 3 reads round 4, but index 4 gives 5 and fails the test. The check also keeps
            // GetRound within its range.
            if (unsigned(roundIndex + 1) < desc->GetNumRounds())
                round = RoundText(desc->GetRound(unsigned(roundIndex + 1))->roundPhase);
        }
        // Career mode has its own wording only when the team stays in the same competition.
        // Several humans keep the initial 857.
        if (one) textId = CareerMode() ? 855 : 856;
    } else {
        if (const CompDesc* desc = Description(target)) {
            comp = desc->GetName();
            if (desc->GetNumRounds() > 0) round = RoundText(desc->GetRound(0)->roundPhase);
        }
        textId = one ? 856 : 857;
    }
    Begin(textId);
    m_text.Replace("%team", TeamName(team));
    m_text.Replace("%comp", comp);
    // Competition and round may both still be empty here if no description was found; their tokens
    // are then removed.
    m_text.Replace("%round", round);
}

void NewsStory::SetNextSeasonCompText872(uint16_t competition) {
    m_text.Erase();
    // Stricter than SetNextSeasonCompText726, which needs only a next season: here today's human
    // matches must also be over on the last day.
    if (!(HasSeasonEnded() && HasNextSeason())) return;
    Begin(872);
    m_text.Replace("%comp", CompName(competition));
}

// ---- The lists ----

NewsManager::StoryList NewsManager::ms_teamAndComp;
// The lists hold raw pointers and own what they point to. DeleteList frees the stories; destroying
// the vector alone would not.
NewsManager::StoryList NewsManager::ms_financial;
NewsManager::StoryList NewsManager::ms_competitionBig;
int64_t NewsManager::ms_gateTotal = 0;
int64_t NewsManager::ms_bonusTotal = 0;

void NewsManager::AddStory(NewsStory* story) {
    if (!story) return;
    const MenuInfo* info = story->GetMenuInfo();
    // The class record decides the list. A plain NewsStory or an end-of-season report item matches
    // none of the three and is deleted, so a caller must not use the pointer after handing it
    // over.
    if (info->IsA(NewsClass::kTeamAndCompNewsStory)) ms_teamAndComp.push_back(story);
    else if (info->IsA(NewsClass::kFinancialNewsStory)) ms_financial.push_back(story);
    else if (info->IsA(NewsClass::kCompetitionBigNewsStory)) ms_competitionBig.push_back(story);
    else delete story;  // no list holds it, and the caller handed it over
}

void NewsManager::DeleteList(StoryList& list) {
    // Deleting through the base pointer relies on NewsStory's virtual destructor.
    for (NewsStory* story : list) delete story;
    // Swapping with an empty vector also gives back the storage, which clear() need not do.
    // Pointers from the begin and end getters are invalid afterwards.
    StoryList().swap(list);
}

void NewsManager::DeleteAllNewsStories() {
    DeleteList(ms_teamAndComp);
    DeleteList(ms_financial);
    DeleteList(ms_competitionBig);
    ms_gateTotal = 0;
    ms_bonusTotal = 0;
}

void NewsManager::CollapseFinancialNewsStories() {
    // Copied first, because the members are zeroed before the summary is built.
    const int64_t gate = ms_gateTotal, bonus = ms_bonusTotal;
    DeleteList(ms_financial);
    // SetGateAndBonusText adds its amounts to the totals again, so they must start from zero. With
    // a gate total of 300 and a bonus total of 50 they return to 300 and 50; without the reset
    // they would double to 600 and 100.
    ms_gateTotal = 0;
    ms_bonusTotal = 0;
    // Posted even when both totals are zero, so the financial list holds exactly one story
    // afterwards. Collapsing again gives the same amounts.
    Post<FinancialNewsStory>([&](NewsStory& story) { story.SetGateAndBonusText(gate, bonus); });
}
