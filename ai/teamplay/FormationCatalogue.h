#pragma once
// Every formation and line layout a team may use, read once at start-up
// from "formations/Formations.xml" and "formations/SubFormations.xml". The
// squads choose among them and the match AI lines its players up by them.
#include <cstdint>

class StatsFileSource;
class XmlNode;

// How many players stand in defence, midfield and attack (lines 0, 1, 2).
struct FormationDetail {
    int8_t lines[3] = {0, 0, 0};
    bool Is(int32_t d, int32_t m, int32_t a) const { return lines[0] == d && lines[1] == m && lines[2] == a; }
};

// One flag per player of a line, in column order; -1 past the line's size.
struct ThirdFlags {
    int8_t flags[5] = {-1, -1, -1, -1, -1};
    void SetFlags(const int8_t source[5]) {
        for (int32_t i = 0; i < 5; ++i) flags[i] = source[i];
    }
    bool operator==(const ThirdFlags& other) const {
        for (int32_t i = 0; i < 5; ++i)
            if (flags[i] != other.flags[i]) return false;
        return true;
    }
};

// One line layout (the AI's sub-formation).
struct LineLayout {
    uint8_t third = 0;  // 0 defence, 1 midfield, 2 attack
    uint8_t size = 0;   // players in the line, 1-5
    ThirdFlags flags;
    int32_t stackStart = -1;
    int32_t stackEnd = -1;
};

class FormationCatalogue {
public:
    static constexpr int32_t kMaxFormations = 8;
    static constexpr int32_t kMaxLineLayouts = 44;

    void Clear();
    // Appends in file order; false when the catalogue is full.
    bool AddFormation(const FormationDetail& formation);
    bool AddLineLayout(const LineLayout& layout);

    const FormationDetail* FindFormation(int32_t d, int32_t m, int32_t a) const;
    const LineLayout* FindDefaultLineLayout(int32_t third, int32_t size) const;
    const LineLayout* FindLineLayoutByFlags(int32_t third, const ThirdFlags& flags) const;
    // The next (forward) or previous formation, wrapping; null for one that
    // is not in the catalogue.
    const FormationDetail* CycleFormation(const FormationDetail* current, bool forward) const;
    // Among the layouts of the current one's third and size, the next or
    // previous, wrapping; null for one that is not in the catalogue.
    const LineLayout* CycleLineLayout(const LineLayout* current, bool forward) const;
    const LineLayout* NextLineLayout(const LineLayout* current) const { return CycleLineLayout(current, true); }
    const LineLayout* PreviousLineLayout(const LineLayout* current) const { return CycleLineLayout(current, false); }

    int32_t GetFormationCount() const { return m_formationCount; }
    int32_t GetLineLayoutCount() const { return m_layoutCount; }
    const FormationDetail& GetFormation(int32_t i) const { return m_formations[i]; }
    const LineLayout& GetLineLayout(int32_t i) const { return m_layouts[i]; }

private:
    FormationDetail m_formations[kMaxFormations];
    int32_t m_formationCount = 0;
    LineLayout m_layouts[kMaxLineLayouts];
    int32_t m_layoutCount = 0;
};

extern FormationCatalogue gFormationCatalogue;

// Fills the catalogue from the two documents (start-up). A document that
// is missing or holds a bad entry stops the program naming the file.
void ReadFormations();
void ReadFormations(StatsFileSource& files);
// The two documents' roots already parsed (tests); `name` for messages.
void ReadFormations(const XmlNode* formations, const XmlNode* subFormations, const char* name);
