/*
 * Turns pad presses into reward ids. Loading maps key names to button masks through kButtons and
 * stores them as sequences; DetectCheatEntry then matches each press against all cheats side by
 * side, each keeping its own progress. One shared time stamp limits the pause between presses. A
 * completed cheat is only reported by its id, and enabling the reward is left to the caller.
 */
#include "manage/rewards/CheatHandler.h"

#include <cstring>

#include "core/CrashScreen.h"
#include "core/Xml.h"
#include "manage/rewards/RewardNames.h"

namespace {

struct ButtonName {
    const char* name;
    uint16_t mask;
};

// The pad's own button bits: the left-hand cluster is the directions, the
// right-hand one the four face buttons.
constexpr ButtonName kButtons[] = {
    {"Lup", 0x1000},   {"Ldown", 0x4000}, {"Lleft", 0x8000}, {"Lright", 0x2000},
    {"Rup", 0x0010},   {"Rdown", 0x0040}, {"Rleft", 0x0080}, {"Rright", 0x0020},
    {"L1", 0x0004},    {"R1", 0x0008},    {"L2", 0x0001},    {"R2", 0x0002},
    {"L3", 0x0200},    {"R3", 0x0400},    {"Start", 0x0800}, {"Select", 0x0100},
};

}  // namespace

int32_t CheatHandler::ButtonFromName(const char* name) {
    if (name == nullptr) return -1;
    for (const ButtonName& button : kButtons)
        if (std::strcmp(button.name, name) == 0) return button.mask;
    return -1;
}

void CheatHandler::LoadCheats(const char* fileName) {
    XmlFile document(fileName);
    LoadCheatsFromDocument(document.RootNode(), fileName);
}

void CheatHandler::LoadCheatsFromDocument(const XmlNode* root, const char* name) {
    if (root == nullptr) FatalErrorf("%s: no document", name);
    XmlNodeList children;
    root->ChildNodes(children);
    while (XmlNode* child = children.NextNode()) {
        if (std::strcmp(child->NodeName(), "MAXIMUM_DELAY_BETWEEN_BUTTON_PRESSES") == 0) {
            m_maximumDelay = static_cast<uint32_t>(child->NodeIntValue());
        } else if (std::strcmp(child->NodeName(), "CHEAT") == 0) {
            Cheat cheat;
            if (const XmlNode* reward = child->SelectSingleNode("NAME"))
                cheat.rewardId = RewardNames::FromName(reward->NodeValue());
            if (const XmlNode* sequence = child->SelectSingleNode("SEQUENCE")) {
                XmlNodeList keys;
                sequence->SelectNodes("KEY", keys);
                while (XmlNode* key = keys.NextNode()) cheat.sequence.push_back(ButtonFromName(key->NodeValue()));
            }
            // A cheat of no keys would complete on any press.
            if (cheat.sequence.empty()) FatalErrorf("%s: cheat %d has no keys", name, GetNumberOfCheats() + 1);
            // Because empty sequences were refused above, sequence[progress] is a valid index from
            // the first press on.
            m_cheats.push_back(cheat);
        }
    }
}

void CheatHandler::Clear() {
    m_cheats.clear();
    m_maximumDelay = 0;
    m_lastPressTime = 0;
}

void CheatHandler::ResetProgress() {
    for (Cheat& cheat : m_cheats) cheat.progress = 0;
}

int CheatHandler::DetectCheatEntry(uint32_t time, uint16_t pressed) {
    // The unsigned difference stays right when the clock wraps. A pause equal to the maximum is
    // still accepted; one unit more drops all progress, even when no button is pressed.
    if (time - m_lastPressTime > m_maximumDelay) {
        ResetProgress();
        m_lastPressTime = time;
    }
    if (pressed == 0) return -1;
    for (Cheat& cheat : m_cheats) {
        // The whole mask must match. L1 and R1 pressed in the same moment give 0x000C, which
        // equals neither key and sends the cheat back to its start.
        if (cheat.sequence[cheat.progress] == static_cast<int32_t>(pressed)) {
            if (++cheat.progress == cheat.sequence.size()) {
                // Clears the other cheats too, so keys of the finished sequence cannot count
                // towards another one.
                ResetProgress();
                m_lastPressTime = time;
                return cheat.rewardId;
            }
        } else {
            cheat.progress = 0;
        }
    }
    m_lastPressTime = time;
    return -1;
}
