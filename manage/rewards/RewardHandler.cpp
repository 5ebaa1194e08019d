/*
 * Loads rewards and token awards from XML, sells and switches rewards against a token balance, and
 * answers what is unlocked. Loading comes first, since purchases and profile restores look rewards
 * up in the loaded list. Switching a reward pushes its stadium locks into the catalogue at once,
 * whereas team and competition answers are worked out from the flags when asked. Restoring a
 * profile sets flags only, so ApplyStadiumUnlocks has to run afterwards.
 */
#include "manage/rewards/RewardHandler.h"

#include <cmath>
#include <cstring>

#include "core/CrashScreen.h"
#include "core/Xml.h"
#include "data/Stadiums.h"
#include "data/Trophies.h"
#include "data/UserProfile.h"

int RewardTypeFromName(const char* name) {
    if (name == nullptr) return kRewardUnknownType;
    if (std::strcmp(name, "PermanentEnabled") == 0) return kPermanentEnabled;
    if (std::strcmp(name, "PermanentToggleable") == 0) return kPermanentToggleable;
    if (std::strcmp(name, "Temporary") == 0) return kTemporary;
    return kRewardUnknownType;
}

// ---- Token award table ----

namespace TokenAwards {
namespace {

// An entry's position in kTable is its TokenAwards::Index, for example WIN at 6. The table and the
// enum must change together, or awards are read into the wrong index.
struct Entry {
    const char* section;
    const char* element;
};

// Sections and elements in table order. RANGE_n lie inside
// EXHIBITION_MATCH's SKILL_DIFFERENCE_BONUS.
constexpr Entry kTable[kCount] = {
    {"INGAME_EVENTS", "SCORE_GREATER_THAN_3_GOALS"},
    {"INGAME_EVENTS", "SCORE_GREATER_THAN_5_GOALS"},
    {"INGAME_EVENTS", "SCORE_GREATER_THAN_10_GOALS"},
    {"INGAME_EVENTS", "GREATER_THAN_80PC_POSESSION"},
    {"INGAME_EVENTS", "CAREER_SPEND_5_MILLION"},
    {"INGAME_EVENTS", "CAREER_SPEND_10_MILLION"},
    {"EXHIBITION_MATCH", "WIN"},
    {"EXHIBITION_MATCH", "DRAW"},
    {"EXHIBITION_MATCH", "LOSE"},
    {"SKILL_DIFFERENCE_BONUS", "RANGE_0"},
    {"SKILL_DIFFERENCE_BONUS", "RANGE_1"},
    {"SKILL_DIFFERENCE_BONUS", "RANGE_2"},
    {"SKILL_DIFFERENCE_BONUS", "RANGE_3"},
    {"SKILL_DIFFERENCE_BONUS", "RANGE_4"},
    {"SKILL_DIFFERENCE_BONUS", "RANGE_5"},
    {"SKILL_DIFFERENCE_BONUS", "RANGE_6"},
    {"SKILL_DIFFERENCE_BONUS", "RANGE_7"},
    {"SKILL_DIFFERENCE_BONUS", "RANGE_8"},
    {"SKILL_DIFFERENCE_BONUS", "RANGE_9"},
    {"SKILL_DIFFERENCE_BONUS", "RANGE_10"},
    {"SEASON", "DOMESTIC_LEAGUE"},
    {"SEASON", "DOMESTIC_CUP"},
    {"SEASON", "SEASON_SHIELD"},
    {"SEASON", "GRAND_CLUB_CUP"},
    {"SEASON", "EASTERN_CLUB_CUP"},
    {"SEASON", "WESTERN_CLUB_CUP"},
    {"SEASON", "CONTINENTAL_SUPER_LEAGUE"},
    {"SEASON", "CONTINENTAL_CLUB_CUP"},
    {"SEASON", "INTER_REGION_CUP"},
    {"SEASON", "CONTINENTAL_SUPER_CUP"},
    {"COMPETITIONS", "CUP_NATIONS"},
    {"COMPETITIONS", "CUP_REGION_1"},
    {"COMPETITIONS", "CUP_REGION_2"},
    {"COMPETITIONS", "CUP_REGION_3"},
    {"COMPETITIONS", "CUP_REGION_4"},
    {"COMPETITIONS", "CUP_REGION_5"},
    {"COMPETITIONS", "NATIONS_CHAMPIONSHIP"},
    {"SPECIALS", "TIME_WARP_CUP"},
    {"SPECIALS", "TIME_WARP_LEAGUE"},
    {"SPECIALS", "TIME_WARP_INTERNATIONAL_CUP"},
    {"SPECIALS", "SUPER_TEAM_LEAGUE"},
    {"SPECIALS", "CUSTOM_CUP"},
    {"SPECIALS", "CUSTOM_LEAGUE"},
    {"DIFFICULTY_BONUS", "AMATEUR"},
    {"DIFFICULTY_BONUS", "PROFESSIONAL"},
    {"DIFFICULTY_BONUS", "WORLD_CLASS"},
    {"DIFFICULTY_BONUS", "MASTER_CLASS"},
};

}  // namespace

const char* ElementName(int index) { return index >= 0 && index < kCount ? kTable[index].element : nullptr; }
const char* SectionName(int index) { return index >= 0 && index < kCount ? kTable[index].section : nullptr; }

// Element names are unique across the sections, so the name alone identifies an entry. A new
// element that repeats a name from another section could not be found here.
int IndexOf(const char* element) {
    if (element == nullptr) return -1;
    for (int i = 0; i < kCount; ++i)
        if (std::strcmp(kTable[i].element, element) == 0) return i;
    return -1;
}

}  // namespace TokenAwards

// ---- Reward ----

void Reward::ReadFrom(const XmlNode* element) {
    auto child = [element](const char* name) { return element->SelectSingleNode(name); };
    if (const XmlNode* name = child("NAME")) m_id = RewardNames::FromName(name->NodeValue());
    if (const XmlNode* type = child("TYPE")) m_type = RewardTypeFromName(type->NodeValue());
    // An element without COST keeps 0 and so counts as a free reward at the end of this method.
    if (const XmlNode* cost = child("COST")) m_cost = cost->NodeIntValue();
    if (const XmlNode* dependencies = child("DEPENDANCIES")) {
        XmlNodeList names;
        dependencies->SelectNodes("NAME", names);
        while (XmlNode* name = names.NextNode()) m_dependencies.insert(RewardNames::FromName(name->NodeValue()));
    }
    // The document numbers its texts from 0 within a block: a FULLNAME_TEXTID of 5 becomes text
    // 1321.
    if (const XmlNode* text = child("FULLNAME_TEXTID")) m_fullName = text->NodeIntValue() + kFullNameTextBase;
    if (const XmlNode* text = child("DESCRIPTION_TEXTID")) m_description = text->NodeIntValue() + kDescriptionTextBase;
    if (const XmlNode* details = child("REWARD_DETAILS")) {
        XmlNodeList ids;
        details->SelectNodes("STADIUM_ID", ids);
        while (XmlNode* id = ids.NextNode()) m_stadiums.insert(static_cast<uint16_t>(id->NodeIntValue()));
        // The list is reused for the next kind of id, so it is emptied first to keep stadium ids
        // out of the team set.
        ids.Clear();
        details->SelectNodes("TEAM_ID", ids);
        while (XmlNode* id = ids.NextNode()) m_teams.insert(static_cast<int16_t>(id->NodeIntValue()));
        ids.Clear();
        details->SelectNodes("COMP_ID", ids);
        while (XmlNode* id = ids.NextNode()) m_competitions.insert(static_cast<uint16_t>(id->NodeIntValue()));
    }
    // Depends on TYPE having been read above. A toggleable reward without TOGGLE_GROUP stays in
    // group 0, together with others that name none.
    if (m_type == kPermanentToggleable)
        if (const XmlNode* group = child("TOGGLE_GROUP")) m_toggleGroup = group->NodeIntValue();
    // Free rewards are owned from the start (a PermanentEnabled one still
    // waits to be enabled).
    if (m_cost == 0) m_purchased = 1;
}

void Reward::SetEnabled(int value) {
    // SetPurchased therefore has to come before SetEnabled; in the other order the switch has no
    // effect.
    if (!m_purchased) return;
    m_enabled = value;
    // Without a catalogue the flag has still changed, and only the stadium step is skipped.
    if (Stadiums* stadiums = m_handler != nullptr ? m_handler->CurrentStadiums() : Stadiums::m_instance) {
        for (uint16_t id : m_stadiums) {
            if (value == 1) stadiums->UnlockStadium(id);
            if (value == 0) stadiums->LockStadium(id);
        }
    }
    // Runs after m_enabled is set, so UnlockEverything already sees this reward as on.
    if (m_id == RewardNames::EverythingAvailable && value != 0 && m_handler != nullptr) m_handler->UnlockEverything();
}

// ---- Handler ----

RewardHandler::~RewardHandler() { Clear(); }

// The handler owns its rewards, so pointers obtained from GetReward are invalid after this. The
// catalogue, trophy store and profile set from outside are kept.
void RewardHandler::Clear() {
    for (Reward* reward : m_rewards) delete reward;
    m_rewards.clear();
    for (float& award : m_awards) award = 0.0f;
    m_tokens = 0;
}

void RewardHandler::LoadRewards(const char* fileName) {
    XmlFile document(fileName);
    LoadRewardsFromDocument(document.RootNode(), fileName);
}

void RewardHandler::LoadRewardsFromDocument(const XmlNode* root, const char* name) {
    const XmlNode* rewards = root != nullptr ? root->SelectSingleNode("REWARDS") : nullptr;
    if (rewards == nullptr) FatalErrorf("%s: no REWARDS element", name);
    XmlNodeList elements;
    rewards->ChildNodes(elements);
    // Each child of REWARDS becomes a reward, whatever its tag.
    while (XmlNode* element = elements.NextNode()) {
        // The reward keeps a pointer back to this handler, which it needs to reach the stadium
        // catalogue and UnlockEverything.
        auto* reward = new Reward(this);
        reward->ReadFrom(element);
        m_rewards.push_back(reward);
    }
}

void RewardHandler::LoadTokenAwards(const char* fileName) {
    XmlFile document(fileName);
    LoadTokenAwardsFromDocument(document.RootNode(), fileName);
}

void RewardHandler::LoadTokenAwardsFromDocument(const XmlNode* root, const char* name) {
    for (int i = 0; i < TokenAwards::kCount; ++i) {
        const char* sectionName = TokenAwards::SectionName(i);
        const XmlNode* section = nullptr;
        // This section lies one level deeper, inside EXHIBITION_MATCH. If that parent is missing,
        // section stays null and the error below names SKILL_DIFFERENCE_BONUS.
        if (root != nullptr && std::strcmp(sectionName, "SKILL_DIFFERENCE_BONUS") == 0) {
            if (const XmlNode* exhibition = root->SelectSingleNode("EXHIBITION_MATCH"))
                section = exhibition->SelectSingleNode(sectionName);
        } else if (root != nullptr) {
            section = root->SelectSingleNode(sectionName);
        }
        // A null root also ends here, at the first entry. The next line uses section unchecked, so
        // it relies on FatalErrorf not returning.
        if (section == nullptr) FatalErrorf("%s: no %s section", name, sectionName);
        // Entries from DifficultyFirst (43) on are multipliers and keep their fraction; the
        // earlier ones are read as whole tokens.
        const XmlNode* value = section->SelectSingleNode(TokenAwards::ElementName(i));
        if (value == nullptr)
            m_awards[i] = 0.0f;
        else if (i >= TokenAwards::DifficultyFirst)
            m_awards[i] = value->NodeFloatValue();
        else
            m_awards[i] = static_cast<float>(value->NodeIntValue());
    }
}

Reward* RewardHandler::GetReward(RewardNames::Id id) const {
    // A reward element without NAME keeps the id kNone, and this test stops a search for kNone
    // from finding it. If an id occurs twice, the first in file order is returned.
    if (id == RewardNames::kNone) return nullptr;
    for (Reward* reward : m_rewards)
        if (reward->GetId() == id) return reward;
    return nullptr;
}

Reward* RewardHandler::GetReward(int index) const {
    return index >= 0 && index < GetNumberOfRewards() ? m_rewards[index] : nullptr;
}

int RewardHandler::GetNumberOfPermanentRewards() const {
    int n = 0;
    for (const Reward* reward : m_rewards)
        n += reward->GetType() == kPermanentEnabled || reward->GetType() == kPermanentToggleable;
    return n;
}

bool RewardHandler::IsEnabled(RewardNames::Id id) const {
    const Reward* reward = GetReward(id);
    return reward != nullptr && reward->IsEnabled();
}

bool RewardHandler::EnableReward(RewardNames::Id id) {
    Reward* reward = GetReward(id);
    // False means that nothing changed: the reward is unknown, not purchased or already on.
    if (reward == nullptr || !reward->IsPurchased() || reward->IsEnabled()) return false;
    if (reward->GetType() == kPermanentToggleable)
        for (Reward* other : m_rewards)
            if (other != reward && other->GetType() == kPermanentToggleable && other->IsEnabled() &&
                other->GetToggleGroup() == reward->GetToggleGroup())
                other->SetEnabled(0);
    // Comes after the rest of the toggle group is switched off. Switching off locks stadiums, so
    // one listed by both the old and the new reward ends up unlocked only in this order.
    reward->SetEnabled(1);
    return true;
}

bool RewardHandler::DisableReward(RewardNames::Id id) {
    Reward* reward = GetReward(id);
    if (reward == nullptr || !reward->IsPurchased() || !reward->IsEnabled()) return false;
    reward->SetEnabled(0);
    return true;
}

bool RewardHandler::EnableCheat(RewardNames::Id id) {
    Reward* reward = GetReward(id);
    if (reward == nullptr || reward->IsEnabled()) return false;
    // Permanent rewards are marked purchased without touching the tokens, because EnableReward
    // refuses whatever is not purchased.
    if (!reward->IsPurchased() && (reward->GetType() == kPermanentEnabled || reward->GetType() == kPermanentToggleable))
        reward->SetPurchased(1);
    EnableReward(id);
    return true;
}

bool RewardHandler::CanAffordReward(RewardNames::Id id) const {
    const Reward* reward = GetReward(id);
    if (reward == nullptr) return false;
    return Unlimited() || m_tokens >= reward->GetCost();
}

int RewardHandler::PurchaseReward(RewardNames::Id id) {
    Reward* reward = GetReward(id);
    if (reward == nullptr) return 0;
    if (reward->IsPurchased()) return 2;
    // Read once before anything changes, so a purchase that itself switches unlimited tokens on is
    // still paid for. With 100 tokens and a cost of 40, 60 remain.
    const bool unlimited = Unlimited();
    if (!unlimited && m_tokens < reward->GetCost()) return 1;
    reward->SetPurchased(1);
    if (!unlimited) m_tokens -= reward->GetCost();
    // Other types are only bought here and wait for EnableReward.
    if (reward->GetType() == kPermanentEnabled) reward->SetEnabled(1);
    return 3;
}

float RewardHandler::GetDifficultyBonus(int level) const {
    // Level 2 reads index 45, WORLD_CLASS.
    return level >= 0 && level < 4 ? m_awards[TokenAwards::DifficultyFirst + level] : 0.0f;
}

float RewardHandler::GetTokenAward(int index) const {
    return index >= 0 && index < TokenAwards::kCount ? m_awards[index] : 0.0f;
}

float RewardHandler::GetTokenAward(const char* element) const { return GetTokenAward(TokenAwards::IndexOf(element)); }

// The member pointer picks which id set of the rewards is searched. An id that no reward lists is
// unlocked; a listed one needs at least one of its rewards enabled. A team listed by two rewards
// is open if either is on and locked if both are off.
template <typename Set, typename Key>
bool RewardHandler::Unlocked(Set Reward::*ids, Key id) const {
    bool listed = false;
    for (const Reward* reward : m_rewards) {
        if ((reward->*ids).count(id) == 0) continue;
        if (reward->IsEnabled()) return true;
        listed = true;
    }
    return !listed;
}

bool RewardHandler::IsTeamUnlocked(int16_t team) const { return Unlocked(&Reward::m_teams, team); }
bool RewardHandler::IsCompetitionUnlocked(uint16_t competition) const {
    return Unlocked(&Reward::m_competitions, competition);
}
bool RewardHandler::IsStadiumUnlocked(uint16_t stadium) const { return Unlocked(&Reward::m_stadiums, stadium); }

// Looked up on each call, so a change of Stadiums::m_instance is followed unless a catalogue was
// set explicitly.
Stadiums* RewardHandler::CurrentStadiums() const { return m_stadiums != nullptr ? m_stadiums : Stadiums::m_instance; }

void RewardHandler::ApplyStadiumUnlocks() {
    Stadiums* stadiums = CurrentStadiums();
    if (stadiums == nullptr) return;
    // The catalogue keeps its own position for GetNextStadium, so the walk has to be restarted
    // before the loop.
    stadiums->ResetList();
    while (const Stadium* stadium = stadiums->GetNextStadium()) {
        const uint16_t id = static_cast<uint16_t>(stadium->id);
        // This only unlocks. A stadium whose rewards are all off keeps the state it already has.
        if (IsStadiumUnlocked(id)) stadiums->UnlockStadium(id);
    }
}

void RewardHandler::StoreInUserProfile(UserProfile& profile) const {
    // Clearing first keeps rewards from an earlier save out of the new list. Whether a reward is
    // on is not stored, so toggleable ones come back bought but off.
    profile.ClearProfileRewards();
    profile.SetProfileTokens(m_tokens);
    for (const Reward* reward : m_rewards)
        if (reward->IsPurchased() && reward->GetType() != kTemporary) profile.AddProfileReward(reward->GetId());
}

void RewardHandler::StoreInUserProfile() const { StoreInUserProfile(m_profile != nullptr ? *m_profile : gUserProfile); }

void RewardHandler::RestoreFromUserProfile(const UserProfile& profile) {
    // Replaces the balance and does not add to it, so tokens gained before the restore are lost.
    m_tokens = profile.Tokens();
    for (int i = 0; i < profile.NumBoughtRewards(); ++i) {
        Reward* reward = GetReward(static_cast<RewardNames::Id>(profile.BoughtReward(i)));
        // Stored ids that the loaded rewards do not contain are skipped, which is why the rewards
        // must be loaded before this runs.
        if (reward == nullptr || reward->GetType() == kTemporary) continue;
        reward->m_purchased = 1;
        // Flags only: the stadiums follow when the front end applies the
        // unlocks, and EverythingAvailable has already given what it gives.
        if (reward->GetType() == kPermanentEnabled) reward->m_enabled = 1;
    }
}

int RewardHandler::AwardTrophy(UserProfile& profile, int user, int competition, int difficulty, int16_t team,
                               int customCompetitionBonus) {
    TrophyRewardTerms terms;
    // A difficulty outside 0-3 gives a factor of 0.
    terms.difficultyFactor = GetDifficultyBonus(difficulty);
    terms.customCompetitionBonus = customCompetitionBonus;
    // The profile counts the award into its own copy of the balance; this
    // handler's balance is the one that is saved, so the award moves here.
    const int32_t before = profile.Tokens();
    const TrophyStore& store = m_trophyStore != nullptr ? *m_trophyStore : TrophyStore::Instance();
    const int result = profile.AwardTrophy(user, competition, difficulty, team, terms, store);
    // Moves the difference: if the profile goes from 500 to 620, this balance gains 120 and the
    // profile is set back to 500. Without the reset the profile would hold the award as well.
    AddTokens(profile.Tokens() - before);
    profile.SetProfileTokens(before);
    return result;
}

// Everything is marked purchased first, since SetEnabled ignores unpurchased rewards.
// EverythingAvailable is left out of the second pass because enabling it is what leads here, and
// doing so again would re-enter this method. Toggleable and temporary rewards become purchased but
// are not switched on.
void RewardHandler::UnlockEverything() {
    for (Reward* reward : m_rewards)
        if (!reward->IsPurchased()) reward->SetPurchased(1);
    for (Reward* reward : m_rewards)
        if (reward->GetType() == kPermanentEnabled && reward->GetId() != RewardNames::EverythingAvailable &&
            !reward->IsEnabled())
            reward->SetEnabled(1);
    UserProfile& profile = m_profile != nullptr ? *m_profile : gUserProfile;
    const TrophyStore& store = m_trophyStore != nullptr ? *m_trophyStore : TrophyStore::Instance();
    for (int slot = 0; slot < TrophyStore::kMaxTrophies; ++slot) {
        const int competition = store.Slot(slot).GetCompetitionId();
        // A competition id of -1 marks a slot without a trophy.
        if (competition == -1) continue;
        for (int user = 0; user < kNumUserRecords; ++user) {
            if (!profile.Record(user).inUse) continue;
            // Each trophy is awarded once per difficulty, with no team (-1) and no custom bonus.
            // Every call goes through AwardTrophy, so the tokens it yields land in this handler's
            // balance.
            for (int difficulty = 0; difficulty < 4; ++difficulty)
                AwardTrophy(profile, user, competition, difficulty, -1);
        }
    }
}
