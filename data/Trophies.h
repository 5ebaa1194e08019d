#pragma once
// The trophies competitions award: model, size and token reward, read from
// "Trophies/Trophies.xml" into 85 slots.
#include <cstdint>
#include <vector>

class XmlNode;

struct TrophyInfo {
    static constexpr int kModelChars = 64;
    int32_t competitionId = -1;  // -1: free slot
    int32_t category = -1;
    char model[kModelChars] = {};
    int32_t modelSize = 0;  // 0 small, 1 medium, 2 large
    int32_t tokenAward = 0;
    int32_t subtractTeamRating = 0;
    int32_t customCompetitionBonus = 0;

    int32_t GetCompetitionId() const { return competitionId; }
    int32_t GetCategory() const { return category; }
    const char* GetModel() const { return model; }
    int32_t GetModelSize() const { return modelSize; }
    int32_t GetTokenAward() const { return tokenAward; }
    bool SubtractsTeamRating() const { return subtractTeamRating != 0; }
    bool HasCustomCompetitionBonus() const { return customCompetitionBonus != 0; }
};

class TrophyStore {
public:
    static constexpr int kMaxTrophies = 85;
    static constexpr const char* kFileName = "Trophies/Trophies.xml";
    // The largest id a user's trophy save can hold.
    static constexpr int kMaxCompetitionId = 32767;

    // Made on first use, reading the disc's document; the front end makes
    // it and gives it back with its phase.
    static TrophyStore& Instance();
    static bool Exists() { return ms_instance != nullptr; }
    static void Destroy();

    // Fills the slots from a document's "TROPHY" elements; those past the
    // 85th are reported and dropped. A COMPID outside 0 to kMaxCompetitionId
    // stops the program naming the document.
    void LoadFromDocument(const XmlNode* root, const char* name);
    void Clear();

    int Count() const { return m_count; }
    // Null when no slot holds the competition.
    const TrophyInfo* GetTrophyInfo(int competition) const;
    // The records of a category (all for -1), in slot order.
    std::vector<const TrophyInfo*> GetTrophies(int category) const;
    const TrophyInfo& Slot(int i) const { return m_trophies[i]; }

    // The models are drawn by the rendering layer, not in yet: nothing to
    // load or release.
    void LoadGraphics() {}
    void UnloadGraphics() {}

    // The trophy the next match can be won with, kept past the catalogue's
    // life: its model's name (empty: none; the resource file "NAME.xml" of
    // the trophies' models) and its size, 1 small, 2 medium, 3 large (the
    // cut-scenes' trophy type), with the two ceremony flags its cut-scene
    // sets.
    struct MatchTrophy {
        char model[TrophyInfo::kModelChars] = {};
        int32_t type = 1;
        uint8_t ceremony[2] = {};
    };
    static MatchTrophy ms_matchTrophy;
    // The competition's trophy for the next match (competitions 89 and 91
    // take the trophies of 90 and 92); a match of no competition (-1) or
    // of one without a trophy has none, its type unchanged.
    void ChooseMatchTrophy(int competition) const;

private:
    static TrophyStore* ms_instance;

    int m_count = 0;
    TrophyInfo m_trophies[kMaxTrophies];
};
