/*
 * Runs the menu that follows a challenge match, and the high-score table opened from it. Setup
 * takes the score, builds the texts and entries, records the result and only then initialises the
 * match state again, so its steps must stay in order. ProcessMenu requests a value from the sound
 * driver and, once the opening delay is over, polls until it is ready; MakeCode turns it into one
 * string per character for DisplayMenu. The table menu builds its rows from the user profile in
 * its own Setup, so it reads the list that RecordResult inserts into.
 */
#include "screens/ChallengeResultMenu.h"

#include <cstdio>

#include "app/GameSettings.h"
#include "app/CommandLine.h"
#include "app/Log.h"
#include "core/MathUtil.h"
#include "core/Xml.h"
#include "data/UserProfile.h"
#include "manage/match/MatchAdmin.h"
#include "menu/TablePopupMenu.h"
#include "menu/text/TextTable.h"
#include "screens/InGameMenuManager.h"
#include "screens/InGameMenus.h"
#include "sound/SoundInterface.h"

int32_t KzChallengeResultMenu::ms_score = 0;

namespace {
constexpr TextID kCodeLabel = 814, kScoreLabel = 67, kWellPlayed = 615, kExplanation = 616;
constexpr TextID kAddressQam = 1588, kAddressOther = 1589, kHighScores = 608;
constexpr const char* kAddressToken = "%webAddress";

// An item that only carries its key type.
MenuItem* Entry(TextID title, MenuItemControl* control, int32_t type) {
    return new DumbItem(title, control, TrueFunc, type);
}
}  // namespace

KzChallengeResultMenu::KzChallengeResultMenu(TextID title, MenuItemControl* control, Predicate predicate)
    : MenuBase(&m_Info), Menu(title, control, predicate, kDocument) {
    ms_score = 0;
}

KzChallengeResultMenu::~KzChallengeResultMenu() {
    // The box is a member: the symbols must not delete it.
    m_symbols.Remove(&m_textBox);
    m_codeList.Reset();
}

void KzChallengeResultMenu::ReadDefaultValues(XmlNode* node) {
    Menu::ReadDefaultValues(node);
    if (node->SelectSingleNode("SCOREPOS")) m_scoreString.Read(node, "SCOREPOS");
    if (node->SelectSingleNode("PASSWORDPOS")) m_codeLabel.Read(node, "PASSWORDPOS");
    if (node->SelectSingleNode("PASSWORDWORDPOS")) m_codeFormat.Read(node, "PASSWORDWORDPOS");
    if (node->SelectSingleNode("WELLPLAYED")) m_wellPlayed.Read(node, "WELLPLAYED");
    m_textPos.Read(node, "TEXTPOS");
    m_spacing.Read(node, "PASSWORDSPACING");
}

void KzChallengeResultMenu::GenerateChallengeModePassword(unsigned int, char* out) {
    // The nonce draw uses the generator's shared seed, so the seed is saved here and put back at
    // the end; without that, making a code would change the random numbers drawn afterwards.
    const uint32_t saved = MathUtil::gLastSeed;
    const uint32_t nonce = MathUtil::IntFastRand(challenge_code::kNonceRange);
    // The driver's value has to be fetched before ResetCodeOnIop. The out buffer needs room for
    // the code and its terminator; the member MakeCode passes kCodeLength + 1 characters.
    const uint32_t value = challenge_code::ValidValue(Sound::Interface::GetCodeFromIop());
    Sound::Interface::ResetCodeOnIop();
    challenge_code::MakeCode(nonce, value, out);
    MathUtil::gLastSeed = saved;
}

void KzChallengeResultMenu::Setup() {
    // 1. The score the in-game menus stored.
    ms_score = InGameMenuManager::GetChallengePoints();
    char number[16];
    std::snprintf(number, sizeof number, "%d", int(ms_score));
    m_codeLabel.m_text = GetText(kCodeLabel);
    m_codeLabel.m_text.Append(": ");
    m_scoreString.m_text = GetText(kScoreLabel);
    m_scoreString.m_text.Append(": ");
    m_scoreString.m_text.Append(number);
    // 2. The congratulation up to its "!"; the rest opens the box.
    const UnicodeString& whole = GetText(kWellPlayed);
    UnicodeString mark;
    mark.BuildFromAsciiString("!");
    uint16_t at = 0;
    if (whole.Find(mark, at)) {
        // With "Well done! Try again" the mark is at 9: Left(10) keeps "Well done!" and Right(20 -
        // 9 - 1) gives the last ten characters, " Try again", to the box.
        m_wellPlayed.m_text = whole.Left(uint16_t(at + 1));
        m_boxLines[0] = whole.Right(uint16_t(whole.Length() - at - 1));
    } else {
        // Without a "!" there is nothing to split at: the headline is cleared and the box gets the
        // whole text.
        m_wellPlayed.m_text = UnicodeString();
        m_boxLines[0] = whole;
    }
    KzGameSettings::ReplaceGameName(m_boxLines[0]);
    // 3.
    Menu::Setup();
    m_codeLabel.Setup();
    m_scoreString.Setup();
    // 4.
    m_passwordBoxes = m_symbols.Get("password_boxes", 1);
    // 5. The explanation, under the code's boxes.
    m_boxLines[1] = GetText(kExplanation);
    m_boxLines[1].ReplaceAllInstances(kAddressToken,
                                      GetText(KzGameSettings::m_GameVersion == 9 ? kAddressQam : kAddressOther));
    m_textBox.SetDocument("ChallengeConfirmPopup");
    m_textBox.SetMenu(this);
    m_textBox.Reset();
    m_textBox.AddString(m_boxLines[0]);
    m_textBox.AddString(m_boxLines[1]);
    m_textBox.SetXY(m_textPos.x, m_textPos.y);
    m_textBox.Setup();
    m_symbols.Add(&m_textBox);
    // Removing the boxes and adding them again moves them after the text box in the order of the
    // list.
    if (m_passwordBoxes != nullptr) {
        m_symbols.Remove(m_passwordBoxes);
        m_symbols.Add(m_passwordBoxes);
    }
    // 6.
    DeleteAllItems();
    // The text id doubles as the entry's type, which ProcessMenu compares with m_userValue. The
    // high-score entry has no case there and is left to Menu::ProcessMenu.
    AddItem(Entry(TextID{kPlayAgain}, m_control, kPlayAgain));
    AddItem(new ChallengeHighScoreMenu(kHighScores, m_control, TrueFunc));
    AddItem(Entry(TextID{kLeave}, m_control, kLeave));
    SetSelected(FirstItem());
    // 7-8.
    RecordResult();
    gMatchAdmin.InitialiseForMatch(2047);
    m_codeMade = m_codeRequested = false;
}

void KzChallengeResultMenu::RecordResult() {
    HighScoreEntry entry;
    for (int i = 0; i < kNameLength; ++i) entry.name[i] = m_name[i];
    // Side 1's goals go first, and the table prints them in that order: 1 for side 0 and 3 for
    // side 1 reads "3 - 1".
    entry.extra[0] = uint8_t(gMatchAdmin.GetGoals(1));
    entry.extra[1] = uint8_t(gMatchAdmin.GetGoals(0));
    // The entry's score is unsigned, so a negative score is stored as 0; cast directly, -5 would
    // become 4294967291.
    entry.score = uint32_t(ms_score < 0 ? 0 : ms_score);
    const int place = gUserProfile.InsertHighScore(entry);
    LogPrintf(kLogInfo, "Challenge: score %d (%d - %d) placed %d in the high scores\n", int(ms_score),
              int(entry.extra[0]), int(entry.extra[1]), place + 1);
}

void KzChallengeResultMenu::MakeCode() {
    GenerateChallengeModePassword(unsigned(ms_score), m_code);
    m_codeList.Reset();
    for (int k = 0; k < challenge_code::kCodeLength; ++k) {
        auto* s = new MenuString();
        s->Format(m_codeFormat);
        char one[2] = {m_code[k], '\0'};
        s->m_text.BuildFromAsciiString(one);
        // Format has copied the shared layout, so only x changes per character: with the default
        // spacing of 0.03, character 4 stands 0.12 to the right of character 0.
        s->SetPosition(m_codeFormat.m_position.x + float(k) * m_spacing.x, m_codeFormat.m_position.y);
        s->Setup();
        m_codeList.Add(s);
    }
    // Stops ProcessMenu from making another code, which would draw a new nonce and change the text
    // on the screen.
    m_codeMade = true;
    LogPrintf(kLogInfo, "Challenge: score %d, code %s\n", int(ms_score), m_code);
}

void KzChallengeResultMenu::ProcessMenu(Controller** controllers) {
    // The driver is asked once, on the first frame (the opening delay may
    // be none).
    if (!m_codeRequested) {
        Sound::Interface::RequestCodeFromIop();
        m_codeRequested = true;
    }
    if (m_processDelay != 0) {
        --m_processDelay;
        return;
    }
    // Comes before the state check, so the code can appear while the menu is not yet open or
    // editable.
    if (!m_codeMade && Sound::Interface::IsCodeFromIopReady()) MakeCode();
    if (m_state != kOpen || !IsEditable()) return;
    const uint32_t keys = GetKeys(controllers);
    if ((keys & MenuItemControl::MenuKeySelect) != 0 && m_selected != nullptr) {
        if (m_selected->m_userValue == kLeave) {
            InGameMenuManager::RequestMenus();
            return;
        }
        if (m_selected->m_userValue == kPlayAgain) {
            OpenRestartMessage(this);
            return;
        }
    }
    Menu::ProcessMenu(controllers);
}

void KzChallengeResultMenu::DisplayMenu() {
    Menu::DisplayMenu();
    m_graphicList.Add(&m_codeLabel);
    m_graphicList.Add(&m_scoreString);
    m_graphicList.Add(&m_codeList);
    m_graphicList.Add(&m_wellPlayed);
}

void KzChallengeResultMenu::Exit() {
    m_symbols.Remove(&m_textBox);
    Menu::Exit();
    DeleteAllItems();
    m_codeList.Reset();
    m_textBox.Reset();
}

// ---- ChallengeHighScoreMenu ----

ChallengeHighScoreMenu::ChallengeHighScoreMenu(TextID title, MenuItemControl* control, Predicate predicate,
                                               const char* document)
    : MenuBase(&m_Info), Menu(title, control, predicate, document) {}

// The headers are members, so they leave m_extraSymbols before the base class is destroyed. After
// Exit the table pointer is null and the delete does nothing.
ChallengeHighScoreMenu::~ChallengeHighScoreMenu() {
    for (MenuString& h : m_headers) m_extraSymbols.Remove(&h);
    delete m_table;
}

void ChallengeHighScoreMenu::ReadDefaultValues(XmlNode* node) {
    m_tablePos.Read(node, "HIGHSCORETABLEPOS");
    static constexpr const char* kHeaders[4] = {"RANK", "NAME", "MATCH", "EVALUATION"};
    for (int i = 0; i < 4; ++i)
        if (node->SelectSingleNode(kHeaders[i])) m_headers[i].Read(node, kHeaders[i]);
    Menu::ReadDefaultValues(node);
}

void ChallengeHighScoreMenu::Setup() {
    Menu::Setup();
    // This menu owns the table and builds a new one in each Setup, so Fill starts with no rows and
    // its index i matches the table's row i.
    delete m_table;
    m_table = new TablePopupMenu(TextID{kNoTitle}, m_control, m_predicate, false, 4);
    m_table->m_documentName = m_documentName;
    m_table->SetWindow(m_tablePos.x, m_tablePos.y, 1.0f, 1.0f);
    m_table->m_parent = this;
    m_table->SetAlwaysDisplay(true);
    Fill();
    static constexpr TextID kHeaderTexts[4] = {613, 377, 345, 614};
    for (int i = 0; i < 4; ++i) {
        m_headers[i].m_text = GetText(kHeaderTexts[i]);
        m_headers[i].Setup();
        m_extraSymbols.Add(&m_headers[i]);
    }
}

void ChallengeHighScoreMenu::Fill() {
    for (int i = 0; i < gUserProfile.NumHighScores(); ++i) {
        const HighScoreEntry& e = gUserProfile.HighScore(i);
        m_table->AddRow();
        char text[32];
        UnicodeString cells[4];
        std::snprintf(text, sizeof text, "%d", i + 1);
        cells[0].BuildFromAsciiString(text);
        // One unit more than the ten stored, left at zero, so a name that uses all ten is still
        // terminated.
        uint16_t name[11] = {};
        for (int c = 0; c < 10; ++c) name[c] = e.name[c];
        cells[1].BuildFromZelString(name);
        std::snprintf(text, sizeof text, "%d - %d", int(e.extra[0]), int(e.extra[1]));
        cells[2].BuildFromAsciiString(text);
        std::snprintf(text, sizeof text, "%d", int32_t(e.score));
        cells[3].BuildFromAsciiString(text);
        for (int c = 0; c < 4; ++c)
            if (TableMenuItem* cell = m_table->GetTableMenuItem(uint16_t(i), uint8_t(c)))
                cell->SetMenuGraphic(static_cast<MenuGraphic*>(new MenuString(cells[c])));
    }
}

// Gives an empty string before Setup, after Exit, and for a cell that is absent or holds no
// string.
UnicodeString ChallengeHighScoreMenu::CellText(int row, int column) const {
    if (m_table == nullptr) return UnicodeString();
    TableMenuItem* cell = m_table->GetTableMenuItem(uint16_t(row), uint8_t(column));
    MenuString* s = cell != nullptr ? cell->CellString() : nullptr;
    return s != nullptr ? s->m_text : UnicodeString();
}

void ChallengeHighScoreMenu::ProcessMenu(Controller** controllers) {
    if (m_processDelay != 0 || m_state != kOpen) {
        if (m_processDelay != 0) --m_processDelay;
        return;
    }
    Menu::ProcessMenu(controllers);
}

void ChallengeHighScoreMenu::TriggerCloseTransition(bool forward) {
    Menu::TriggerCloseTransition(forward);
    if (m_table != nullptr) m_table->TriggerCloseTransition(forward);
}

void ChallengeHighScoreMenu::Exit() {
    for (MenuString& h : m_headers) m_extraSymbols.Remove(&h);
    Menu::Exit();
    delete m_table;
    // Set to null so that the destructor does not delete the table again and CellText returns an
    // empty string.
    m_table = nullptr;
    DeleteAllItems();
}
