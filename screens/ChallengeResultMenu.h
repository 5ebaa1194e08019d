#pragma once
// After a challenge match: the score, a congratulation, an explanation in a
// text box and the challenge code in a row of boxes; the result goes into
// the profile's high-score table. Entries: play again, the high-score table,
// leave. `ChallengeHighScoreMenu` shows that table.
#include <cstdint>
#include <memory>

#include "menu/Menu.h"
#include "screens/ChallengeCode.h"
#include "screens/TextBox.h"

class TablePopupMenu;

class KzChallengeResultMenu : public Menu {
public:
    static constexpr const MenuInfo& m_Info = menu_records::KzChallengeResultMenu;
    static constexpr const char* kDocument = "DefaultMenu";
    static constexpr const char* kXmlName = "KzChallengeResultMenu";
    static constexpr int kNameLength = 10;
    static constexpr int32_t kPlayAgain = 1290;
    static constexpr int32_t kLeave = 441;

    KzChallengeResultMenu(TextID title, MenuItemControl* control, Predicate predicate);
    ~KzChallengeResultMenu() override;

    void DisplayMenu() override;
    void ProcessMenu(Controller** controllers) override;
    void Setup() override;
    void Exit() override;
    void ReadDefaultValues(XmlNode* node) override;

    // The code of the driver's value (the score takes no part in it); the
    // game's random generator is left as it was.
    static void GenerateChallengeModePassword(unsigned int score, char* out);

    const char* Code() const { return m_code; }
    bool IsCodeMade() const { return m_codeMade; }
    const UnicodeString& Congratulation() const { return m_wellPlayed.m_text; }
    TextBox& Box() { return m_textBox; }
    static int32_t Score() { return ms_score; }

    // Filled by the name entry that comes first when the score reaches the
    // high-score table.
    uint16_t m_name[kNameLength] = {};

private:
    void MakeCode();
    void RecordResult();

    MenuString m_codeLabel, m_scoreString, m_wellPlayed, m_codeFormat;
    // Owns the code's one-character strings.
    MenuGraphicList m_codeList;
    NDCPoint m_spacing{0.03f, 0.0f, 0.5f, 1.0f};
    NDCPoint m_textPos{0.2f, 0.5f, 0.5f, 1.0f};
    TextBox m_textBox;
    UnicodeString m_boxLines[2];
    MenuGraphic* m_passwordBoxes = nullptr;
    char m_code[challenge_code::kCodeLength + 1] = {};
    bool m_codeMade = false;
    bool m_codeRequested = false;
    static int32_t ms_score;
};

class ChallengeHighScoreMenu : public Menu {
public:
    static constexpr const MenuInfo& m_Info = menu_records::ChallengeHighScoreMenu;
    static constexpr const char* kDocument = "ChallengeHighScoreMenu";

    ChallengeHighScoreMenu(TextID title, MenuItemControl* control, Predicate predicate,
                           const char* document = kDocument);
    ~ChallengeHighScoreMenu() override;
    void ProcessMenu(Controller** controllers) override;
    void Setup() override;
    void Exit() override;
    void ReadDefaultValues(XmlNode* node) override;
    void TriggerCloseTransition(bool forward) override;
    TablePopupMenu* Table() const { return m_table; }
    // The text of a row's cell (row 0 is the first entry), empty when none.
    UnicodeString CellText(int row, int column) const;

private:
    void Fill();
    TablePopupMenu* m_table = nullptr;
    NDCPoint m_tablePos{0.1f, 0.25f, 0.5f, 1.0f};
    MenuString m_headers[4];
};
