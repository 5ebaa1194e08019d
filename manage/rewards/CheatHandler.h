#pragma once
// Cheats: pad-button sequences that, entered on the front end, enable a
// reward without tokens. gCheatHandler reads them once at start-up from
// "RewardStructure/Cheats.xml" and watches the presses it is fed; the caller
// decides the time unit (the front end counts frames), which the document's
// delay shares.
#include <cstddef>
#include <cstdint>
#include <vector>

class XmlNode;

class CheatHandler {
public:
    static constexpr const char* kCheatsFile = "RewardStructure/Cheats.xml";

    struct Cheat {
        int rewardId = -1;
        // One mask per key; -1 for a key name outside the table (no press
        // matches it).
        std::vector<int32_t> sequence;
        size_t progress = 0;
    };

    // The pad-button mask of a key name ("Lup", "R1", "Start" ...); -1 for
    // any other name. Case-sensitive.
    static int32_t ButtonFromName(const char* name);

    // Appends the cheats of the document. A CHEAT without keys stops the
    // program naming the file.
    void LoadCheats(const char* fileName = kCheatsFile);
    void LoadCheatsFromDocument(const XmlNode* root, const char* name);
    void Clear();

    void ResetProgress();
    // One moment of input: the time now and the buttons newly pressed (0
    // for none). Answers the reward id of a cheat this press completes, or -1.
    int DetectCheatEntry(uint32_t time, uint16_t pressed);

    int GetNumberOfCheats() const { return static_cast<int>(m_cheats.size()); }
    const Cheat& GetCheat(int index) const { return m_cheats[index]; }
    uint32_t GetMaximumDelay() const { return m_maximumDelay; }

private:
    std::vector<Cheat> m_cheats;
    uint32_t m_maximumDelay = 0;
    uint32_t m_lastPressTime = 0;
};

extern CheatHandler gCheatHandler;
