#pragma once
// Rewards bought with tokens: hidden stadiums, special teams, extra
// competitions, sound and wipe novelties and others. gRewardHandler holds
// every reward of "RewardStructure/Rewards.xml" in file order, the token
// balance and the token awards of "RewardStructure/TokenAwards.xml"; both
// documents are read once at start-up. Other code asks it whether a reward
// is on and whether a team, competition or stadium is unlocked.
#include <cstdint>
#include <set>
#include <vector>

#include "manage/rewards/RewardNames.h"
#include "menu/text/TextTable.h"

class RewardHandler;
class Stadiums;
class TrophyStore;
class UserProfile;
class XmlNode;

// The kinds of reward (TYPE): enabled on purchase; bought once, then
// switched on and off, at most one of a toggle group on at a time; bought
// for one use and never stored in the user profile.
enum RewardType : int { kRewardUnknownType = -1, kPermanentEnabled = 0, kPermanentToggleable = 1, kTemporary = 2 };
// The type of a TYPE text; -1 for any other.
int RewardTypeFromName(const char* name);

class Reward {
public:
    static constexpr int kFullNameTextBase = 1316;
    static constexpr int kDescriptionTextBase = 1374;

    explicit Reward(RewardHandler* handler = nullptr) : m_handler(handler) {}

    int GetId() const { return m_id; }
    int GetType() const { return m_type; }
    int GetCost() const { return m_cost; }
    bool IsPurchased() const { return m_purchased != 0; }
    bool IsEnabled() const { return m_enabled != 0; }
    TextID GetFullNameTextID() const { return m_fullName; }
    TextID GetDescriptionTextID() const { return m_description; }
    const std::set<int>& GetDependencies() const { return m_dependencies; }
    const std::set<uint16_t>& GetStadiumIds() const { return m_stadiums; }
    const std::set<int16_t>& GetTeamIds() const { return m_teams; }
    const std::set<uint16_t>& GetCompetitionIds() const { return m_competitions; }
    int GetToggleGroup() const { return m_toggleGroup; }

    void SetPurchased(int value) { m_purchased = value; }
    // Nothing while not purchased. Otherwise the flag takes the value and the
    // reward's stadiums are unlocked (1) or locked (0); enabling
    // EverythingAvailable then unlocks everything through the handler.
    void SetEnabled(int value);

    // Reads one reward element (the handler's reader; absent optional
    // elements keep the defaults).
    void ReadFrom(const XmlNode* element);

private:
    friend class RewardHandler;

    RewardHandler* m_handler;
    int m_id = RewardNames::kNone;
    int m_type = kRewardUnknownType;
    int m_cost = 0;
    std::set<int> m_dependencies;
    TextID m_fullName = 0;
    TextID m_description = 0;
    std::set<uint16_t> m_stadiums;
    std::set<int16_t> m_teams;
    std::set<uint16_t> m_competitions;
    int m_toggleGroup = 0;
    int m_purchased = 0;
    int m_enabled = 0;
};

// The 47 token awards, in table order: 43 whole numbers of tokens, then the
// four difficulty multipliers.
namespace TokenAwards {
enum Index : int {
    ScoreMoreThan3Goals = 0,
    ScoreMoreThan5Goals = 1,
    ScoreMoreThan10Goals = 2,
    PossessionOver80Percent = 3,
    CareerSpend5Million = 4,
    CareerSpend10Million = 5,
    Win = 6,
    Draw = 7,
    Lose = 8,
    SkillRange0 = 9,  // RANGE_0 .. RANGE_10 at 9 .. 19
    SeasonFirst = 20,  // the SEASON section, 20 .. 29
    CompetitionsFirst = 30,  // 30 .. 36
    SpecialsFirst = 37,  // 37 .. 42
    DifficultyFirst = 43,  // AMATEUR, PROFESSIONAL, WORLD_CLASS, MASTER_CLASS
    kCount = 47
};
// The element of an index ("WIN", "RANGE_3" ...) and its section; null
// outside 0-46.
const char* ElementName(int index);
const char* SectionName(int index);
// The index of an element name; -1 for none.
int IndexOf(const char* element);
}  // namespace TokenAwards

class RewardHandler {
public:
    static constexpr const char* kRewardsFile = "RewardStructure/Rewards.xml";
    static constexpr const char* kTokenAwardsFile = "RewardStructure/TokenAwards.xml";

    RewardHandler() = default;
    ~RewardHandler();
    RewardHandler(const RewardHandler&) = delete;
    RewardHandler& operator=(const RewardHandler&) = delete;

    // Appends the rewards of the document, in file order. A document without
    // a REWARDS element stops the program naming the file.
    void LoadRewards(const char* fileName = kRewardsFile);
    void LoadRewardsFromDocument(const XmlNode* root, const char* name);
    // Fills the token award table. A missing section stops the program
    // naming the file; a missing value reads 0.
    void LoadTokenAwards(const char* fileName = kTokenAwardsFile);
    void LoadTokenAwardsFromDocument(const XmlNode* root, const char* name);
    // Every reward deleted, the table zeroed, the balance 0.
    void Clear();

    Reward* GetReward(RewardNames::Id id) const;
    Reward* GetReward(int index) const;
    int GetNumberOfRewards() const { return static_cast<int>(m_rewards.size()); }
    int GetNumberOfPermanentRewards() const;

    bool IsEnabled(RewardNames::Id id) const;
    bool EnableReward(RewardNames::Id id);
    bool DisableReward(RewardNames::Id id);
    bool EnableCheat(RewardNames::Id id);
    bool CanAffordReward(RewardNames::Id id) const;
    // 0 no such reward, 1 too dear, 2 already purchased, 3 bought.
    int PurchaseReward(RewardNames::Id id);

    void AddTokens(int tokens) { m_tokens += tokens; }
    int GetCurrentAmountOfZELTokens() const { return m_tokens; }

    // The multiplier of difficulty 0-3; 0 for any other level.
    float GetDifficultyBonus(int level) const;
    // A token award by table index or element name; 0 for none.
    float GetTokenAward(int index) const;
    float GetTokenAward(const char* element) const;

    bool IsTeamUnlocked(int16_t team) const;
    bool IsCompetitionUnlocked(uint16_t competition) const;
    bool IsStadiumUnlocked(uint16_t stadium) const;
    // Unlocks every stadium of the catalogue that the rewards allow.
    void ApplyStadiumUnlocks();

    // The balance and every purchased reward that is not Temporary into the
    // profile's reward store (run before each save).
    void StoreInUserProfile(UserProfile& profile) const;
    void StoreInUserProfile() const;
    // The other way, once after start-up reads the profile: the balance and
    // the stored rewards purchased, the PermanentEnabled ones on.
    void RestoreFromUserProfile(const UserProfile& profile);

    // A trophy won by a user: awarded in the profile, its tokens (times the
    // difficulty's multiplier) added to this balance. Answers AwardTrophy's.
    int AwardTrophy(UserProfile& profile, int user, int competition, int difficulty, int16_t team,
                    int customCompetitionBonus = 0);

    // What the handler acts on; null restores the program's own (the
    // stadium catalogue of the moment, the trophy catalogue, gUserProfile).
    void SetStadiums(Stadiums* stadiums) { m_stadiums = stadiums; }
    void SetTrophyStore(const TrophyStore* store) { m_trophyStore = store; }
    void SetUserProfile(UserProfile* profile) { m_profile = profile; }
    Stadiums* CurrentStadiums() const;

private:
    friend class Reward;
    // EverythingAvailable: every reward purchased, every other
    // PermanentEnabled one on, every catalogued trophy to every user in use.
    void UnlockEverything();
    bool Unlimited() const { return IsEnabled(RewardNames::UnlimitedZELTokens); }
    template <typename Set, typename Key>
    bool Unlocked(Set Reward::*ids, Key id) const;

    float m_awards[TokenAwards::kCount] = {};
    std::vector<Reward*> m_rewards;
    int m_tokens = 0;

    Stadiums* m_stadiums = nullptr;
    const TrophyStore* m_trophyStore = nullptr;
    UserProfile* m_profile = nullptr;
};

extern RewardHandler gRewardHandler;
