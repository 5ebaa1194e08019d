/*
 * Runs an on-screen keyboard that edits one or two zero-ended 16-bit strings in place, in buffers
 * handed in by the caller. TextEntry does the buffer work for one field, TextEntryPopupMenu turns
 * pad and USB keyboard input into edits and draws the keys, and TextEntryMenu is the host screen
 * that opens the popup and acts on its outcome. The two menus talk through ms_status: the popup
 * writes done or cancelled there, and the host reads it in frames the popup forwards. Targets and
 * lengths must be set before Setup, which saves the texts that Cancel puts back.
 */
#include "menu/TextEntry.h"

#include <algorithm>

#include "core/Controller.h"
#include "core/Keyboard.h"
#include "core/Xml.h"
#include "data/UserProfile.h"
#include "menu/graphics/MenuAnim.h"
#include "menu/graphics/MenuGraphicInstance.h"
#include "platform/ByteOrder.h"
#include "platform/UsbKeyboard.h"

namespace {

constexpr uint16_t kCursorChar = 124;  // "|"

UnicodeString FromCodes(std::initializer_list<uint16_t> codes) {
    UnicodeString s;
    for (uint16_t c : codes) s.AppendChars(&c, 1);
    return s;
}

UnicodeString Ascii(const char* text) {
    UnicodeString s;
    s.BuildFromAsciiString(text);
    return s;
}

// Both ends are included. last must stay below 0xFFFF: c has the same 16-bit width, so it would
// wrap to 0 and the loop would not end.
void AppendRange(UnicodeString& s, uint16_t first, uint16_t last) {
    for (uint16_t c = first; c <= last; ++c) s.AppendChars(&c, 1);
}

void AppendCodes(UnicodeString& s, std::initializer_list<uint16_t> codes) {
    for (uint16_t c : codes) s.AppendChars(&c, 1);
}

}  // namespace

// ---- TextEntry ----

TextEntry::TextEntry() : m_cursorColour(MenuGraphic::m_StandardColours[1]) {
    SetTextCursorColour(m_cursorColour);
}

// Rebuilds the whole cursor graphic, not just its colour, so one call is enough to make it
// drawable. The constructor uses it for a default look, and TextEntryPopupMenu::Setup calls it
// again with the colour read for the field.
void TextEntry::SetTextCursorColour(RGBA32 colour) {
    m_cursorColour = colour;
    m_cursorGraphic.m_text = FromCodes({kCursorChar});
    m_cursorGraphic.m_colour = colour;
    m_cursorGraphic.m_textScale = 1.1f;
    m_cursorGraphic.Setup();
}

// Copies the target into the drawn string, so it has to follow each change to the buffer. Moving
// the cursor needs no refresh, because DisplayEditedString measures the cursor's place anew.
void TextEntry::Refresh() {
    m_text.m_text = UnicodeString();
    if (m_target != nullptr) m_text.m_text.BuildFromZelString(m_target);
    m_text.Setup();
}

// The length is counted from the buffer and the cursor goes to the end. Calling this again with
// the same target is how Setup and Cancel resynchronise after the buffer was written from
// elsewhere. A null target gives length 0 and an empty drawn text, and the edit methods then
// refuse.
void TextEntry::SetString(uint16_t* target) {
    m_target = target;
    m_length = target != nullptr ? int(unilen(target)) : 0;
    m_cursor = m_length;
    Refresh();
}

// Inserts at the cursor. m_maxLength counts the terminator: with 8, a length of 6 is accepted and
// the new zero lands at index 7, while a length of 7 is refused.
bool TextEntry::AddChar(uint8_t low, uint8_t high) {
    if (m_target == nullptr || m_length >= m_maxLength - 1) return false;
    // Runs from the end down so that no character is overwritten before it has been moved. The old
    // terminator is not moved, which is why a new one is written below.
    for (int i = m_length; i > m_cursor; --i) m_target[i] = m_target[i - 1];
    // The shift binds tighter than the or: low 0x41 with high 0x01 gives 0x0141.
    m_target[m_cursor] = uint16_t(low | high << 8);
    m_target[m_length + 1] = 0;
    ++m_cursor;
    ++m_length;
    Refresh();
    return true;
}

// Removes the character left of the cursor, as backspace does. The loop runs through index
// m_length - 1, so the terminator is pulled down as well: "ABC" with the cursor at 2 becomes "AC"
// with the cursor at 1.
bool TextEntry::DelChar() {
    if (m_target == nullptr || m_cursor <= 0) return false;
    for (int i = m_cursor - 1; i < m_length; ++i) m_target[i] = m_target[i + 1];
    --m_cursor;
    --m_length;
    Refresh();
    return true;
}

bool TextEntry::CursorLeft() {
    if (m_cursor <= 0) return false;
    --m_cursor;
    return true;
}

bool TextEntry::CursorRight() {
    if (m_cursor >= m_length) return false;
    ++m_cursor;
    return true;
}

// ---- TextEntryPopupMenu ----

TextEntryPopupMenu* TextEntryPopupMenu::ms_target = nullptr;
bool TextEntryPopupMenu::ms_callbackRegistered = false;

TextEntryPopupMenu::TextEntryPopupMenu(TextID title, MenuItemControl* control, Predicate predicate, int32_t* status)
    : MenuBase(&m_Info), PopupMenu(title, control, predicate, kDocument) {
    Init(status);
}

TextEntryPopupMenu::TextEntryPopupMenu(const UnicodeString& title, MenuItemControl* control, Predicate predicate,
                                       int32_t* status)
    : MenuBase(&m_Info), PopupMenu(title, control, predicate, kDocument) {
    Init(status);
}

// Both constructors share this. It leaves only the capitals page open until SetAllowedPages is
// called, while m_allowedChars keeps the wide set built here until Setup builds it again from the
// real flags.
void TextEntryPopupMenu::Init(int32_t* status) {
    m_keysPerRow = kKeysPerRow;
    m_currentField = 0;
    m_cursorName = "textcursor";
    m_page = 0;
    m_allowLowerCase = m_allowAccents = m_allowSymbols = false;
    m_widthLimit = true;
    m_maxWidth = kMaxTextWidth;
    m_status = status;
    // Until Setup, every character the keyboard can give is allowed.
    m_allowLowerCase = m_allowAccents = m_allowSymbols = true;
    SetupCharRange();
    m_allowLowerCase = m_allowAccents = m_allowSymbols = false;
    // One listener serves the class, since the callback is static and goes through ms_target. If
    // AddListener fails the flag stays false, so the next popup built tries again.
    if (!ms_callbackRegistered) ms_callbackRegistered = USBKeyboard::AddListener(UsbKeyboardCallback) >= 0;
    SetTargetKeyboard(this);
}

TextEntryPopupMenu::~TextEntryPopupMenu() {
    // The fields' cursor anims go before the fields.
    m_AnimManager.KillAll();
    USBKeyboard::RemoveListener(UsbKeyboardCallback);
    ms_callbackRegistered = false;
    SetTargetKeyboard(nullptr);
    DeleteKeys();
    delete m_tab;
}

// The listener has no object of its own, so input goes to whichever keyboard is the current target
// and is dropped when there is none.
void TextEntryPopupMenu::UsbKeyboardCallback(int, int) {
    if (ms_target != nullptr) ms_target->ProcessUsbKeyboard();
}

// Giving field 1 a string is what turns on two-field mode. Setup turns it off again if that
// field's target is null.
void TextEntryPopupMenu::SetString(uint16_t* target, int field) {
    if (field < 0 || field > 1) return;
    m_fields[field].SetString(target);
    if (field > 0) m_singleField = false;
}

void TextEntryPopupMenu::SetStringLen(int length, int field) {
    if (field >= 0 && field <= 1) m_fields[field].SetMaxLength(length);
}

void TextEntryPopupMenu::SetAllowedPages(bool lowerCase, bool accents, bool symbols) {
    m_allowLowerCase = lowerCase;
    m_allowAccents = accents;
    m_allowSymbols = symbols;
}

// Fills five pages: capitals, small letters, accented capitals, accented small letters and
// symbols. Each comes to 40 characters, for example 10 + 16 + 6 + 2 + 4 + 2 on page 2. Keep the
// counts equal: CycleAlphabet keeps row and column, and a shorter page could leave the highlight
// on no key.
void TextEntryPopupMenu::LayoutPages(int layout, UnicodeString pages[kPages]) {
    static const char* const kCapitals[3] = {"1234567890QWERTYUIOPASDFGHJKL@ZXCVBNM,.?",
                                             "1234567890AZERTYUIOPQSDFGHJKLMWXCVBN?,.@",
                                             "1234567890QWERTZUIOPASDFGHJKL@YXCVBNM,.?"};
    static const char* const kSmall[3] = {"1234567890qwertyuiopasdfghjkl@zxcvbnm,.?",
                                          "1234567890azertyuiopqsdfghjklmwxcvbn?,.@",
                                          "1234567890qwertzuiopasdfghjkl@yxcvbnm,.?"};
    // Only the two letter pages depend on the layout. A layout of 7 gives index 2, the QWERTZ
    // strings; 1 and 6 give AZERTY; other values fall back to QWERTY.
    const int kind = layout == 1 || layout == 6 ? 1 : layout == 7 ? 2 : 0;
    pages[0] = Ascii(kCapitals[kind]);
    pages[1] = Ascii(kSmall[kind]);
    // Kept as the layouts have them: 0xDF and 0xDE each sit just before the
    // page's last key.
    pages[2] = Ascii("1234567890");
    AppendRange(pages[2], 0xC0, 0xCF);
    AppendRange(pages[2], 0xD1, 0xD6);
    AppendCodes(pages[2], {0xD8, 0x8A});
    AppendRange(pages[2], 0xD9, 0xDC);
    AppendCodes(pages[2], {0xDF, 0xDD});
    pages[3] = Ascii("1234567890");
    AppendRange(pages[3], 0xE0, 0xEF);
    AppendRange(pages[3], 0xF1, 0xF6);
    AppendCodes(pages[3], {0xF8, 0x9A});
    AppendRange(pages[3], 0xF9, 0xFC);
    AppendCodes(pages[3], {0xDE, 0xFD});
    pages[4] = FromCodes({0x21, 0x22, 0xA3, 0x24, 0x25, 0x5E, 0x26, 0x2A, 0x2D, 0x2B, 0xA1, 0xBF, 0x80, 0x60,
                          0x92, 0x27, 0x3B, 0x3A, 0x5F, 0x3D, 0xAE, 0xA9, 0x23, 0x23, 0x23, 0x23, 0x99, 0xA2,
                          0x28, 0x29, 0xAC, 0xA6, 0x23, 0x7C, 0x7E, 0x23, 0x23, 0x2F, 0x3C, 0x3E});
}

// Builds the set that ProcessUsbKeyboard checks typed characters against. The on-screen keys do
// not consult it: ProcessMenu passes their characters straight to AddTyped, and the allowed pages
// limit those. Order within the set does not matter, as the lookup only asks whether a character
// is present.
void TextEntryPopupMenu::SetupCharRange() {
    UnicodeString& s = m_allowedChars;
    s = UnicodeString();
    if (m_allowSymbols && m_allowAccents) {
        AppendRange(s, 0x21, 0x23);
        AppendRange(s, 0x25, 0x5A);
        if (m_allowLowerCase) {
            AppendRange(s, 0x5F, 0x7A);
            AppendCodes(s, {0x7C, 0xA1, 0xA9, 0x96, 0xA8, 0xB4, 0xBF});
        } else {
            AppendCodes(s, {0x5F, 0x60, 0x7C, 0xA9, 0x96, 0xA8, 0xB4, 0xBF});
        }
        AppendRange(s, 0xC0, 0xCF);
        AppendRange(s, 0xD1, 0xD6);
        AppendRange(s, 0xD8, 0xDC);
        AppendCodes(s, {0xDF});
        if (m_allowLowerCase) {
            AppendRange(s, 0xE0, 0xEF);
            AppendRange(s, 0xF1, 0xF6);
            AppendRange(s, 0xF8, 0xFC);
        }
        AppendCodes(s, {0x80, 0xA3, 0x24, 0x99, 0xAE, 0x8A, 0x9A});
    } else if (m_allowSymbols) {
        s = FromCodes({'!', 0x22});
        s.Append(m_allowLowerCase ? "#%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz"
                                  : "#%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ_");
    } else {
        s = Ascii(m_allowLowerCase ? "1234567890QWERTYUIOPASDFGHJKL@ZXCVBNM,.?abcdefghijklmnopqrstuvwxyz"
                                   : "1234567890QWERTYUIOPASDFGHJKL@ZXCVBNM,.?");
    }
    // None of the branches above includes the space, so it is added once here for all of them.
    s.Append(" ");
}

// Accepts a string of exactly one character, so an empty one fails. The position that Find reports
// is not used.
bool TextEntryPopupMenu::V_isPrintableCharacter(UnicodeString& character) {
    uint16_t at = 0;
    return character.GetLength() == 1 && m_allowedChars.Find(character, at);
}

void TextEntryPopupMenu::ReadDefaultValues(XmlNode* node) {
    Menu::ReadDefaultValues(node);
    if (XmlNode* n = node->SelectSingleNode("EDITSTRING1")) m_fieldFormats[0].Read(n);
    if (XmlNode* n = node->SelectSingleNode("EDITSTRING2")) m_fieldFormats[1].Read(n);
    // Starts from the current spacing and is copied back only after a successful read, so a
    // missing or unreadable SPACING node leaves the old values in place.
    NDCPoint spacing{m_spacingX, m_spacingY, 0.5f, 1.0f};
    if (XmlNode* n = node->SelectSingleNode("SPACING"); n != nullptr && spacing.Read(n)) {
        m_spacingX = spacing.x;
        m_spacingY = spacing.y;
    }
    if (XmlNode* n = node->SelectSingleNode("FINISH")) m_finish.Read(n);
    if (XmlNode* n = node->SelectSingleNode("ALPHABET_TOGGLE_INDICATOR_POS")) m_indicatorPos.Read(n);
    if (XmlNode* n = node->SelectSingleNode("ALPHABET_TOGGLE_INDICATOR_STRING_START"))
        if (XmlNode* f = n->SelectSingleNode("FLOAT")) m_indicatorStart = f->NodeFloatValue();
    if (XmlNode* n = node->SelectSingleNode("ALPHABET_TOGGLE_INDICATOR_STRING_OFFSET"))
        if (XmlNode* f = n->SelectSingleNode("FLOAT")) m_indicatorOffset = f->NodeFloatValue();
    if (XmlNode* n = node->SelectSingleNode("ALPHABET_TOGGLE_INDICATOR_SELECTED_FORMAT_STRING"))
        m_selectedIndicatorFormat.Read(n);
    if (XmlNode* n = node->SelectSingleNode("ALPHABET_TOGGLE_INDICATOR_NON_SELECTED_FORMAT_STRING"))
        m_indicatorFormat.Read(n);
}

// Nulls each slot after deleting it, so it can run repeatedly: SetupKeyboard, Exit and the
// destructor all call it. StandardDisplay skips null keys.
void TextEntryPopupMenu::DeleteKeys() {
    for (auto& page : m_keys)
        for (DumbItem*& key : page) {
            delete key;
            key = nullptr;
        }
    for (DumbItem** key : {&m_spaceKey, &m_deleteKey, &m_doneKey}) {
        delete *key;
        *key = nullptr;
    }
}

// Builds the keys of all pages at once, so changing page creates nothing. It reads m_pageStrings,
// so LayoutPages must have run first.
void TextEntryPopupMenu::SetupKeyboard() {
    DeleteKeys();
    for (int page = 0; page < kPages; ++page) {
        // m_keys has room for kKeysPerPage keys on a page, so a longer string is cut there. The
        // stored count is what FocusedKey and StandardDisplay use as their limit.
        const int count = std::min<int>(m_pageStrings[page].GetLength(), kKeysPerPage);
        m_pageCounts[page] = count;
        for (int n = 0; n < count; ++n) {
            const uint16_t c = m_pageStrings[page].At(size_t(n));
            // The character is also the key's value, which ProcessMenu reads back from
            // m_userValue. The special keys carry a kKey type in the same place, so those types
            // must not equal a character used on a page.
            auto* key = new DumbItem(TextID{0}, m_control, TrueFunc, c);
            key->ResetTitle(FromCodes({c}));
            key->SetParent(this);
            key->Format(m_itemFormat);
            m_keys[page][n] = key;
        }
    }
    const struct {
        DumbItem** slot;
        TextID text;
        int32_t type;
    } specials[] = {{&m_spaceKey, kSpaceText, kKeySpace}, {&m_deleteKey, kDeleteText, kKeyDelete}, {&m_doneKey, kDoneText, kKeyDone}};
    for (const auto& s : specials) {
        *s.slot = new DumbItem(s.text, m_control, TrueFunc, s.type);
        (*s.slot)->SetParent(this);
        (*s.slot)->Format(m_itemFormat);
    }
}

// Page 3, the small accented letters, needs both flags. Page 0 falls to the default and is always
// allowed, which is what guarantees that the search loop in CycleAlphabet ends.
bool TextEntryPopupMenu::IsPageAllowed(int page) const {
    switch (page) {
    case 1: return m_allowLowerCase;
    case 2: return m_allowAccents;
    case 3: return m_allowLowerCase && m_allowAccents;
    case 4: return m_allowSymbols;
    default: return true;
    }
}

// The order matters: the page strings come before the keys made from them, and the keys before
// Focus, which looks one up. The targets are saved before editing can start, so that Cancel and
// Exit have the opening text to work from.
void TextEntryPopupMenu::Setup() {
    Menu::Setup();
    LayoutPages(gUserProfile.keyboardLayout, m_pageStrings);
    SetupKeyboard();
    SetupCharRange();
    for (int f = 0; f < 2; ++f) {
        TextEntry& field = m_fields[f];
        m_saved[f] = UnicodeString();
        if (field.m_target != nullptr) {
            m_saved[f].BuildFromZelString(field.m_target);
        } else if (f == 1) {
            m_singleField = true;
        }
    }
    for (int f = 0; f < 2; ++f) {
        TextEntry& field = m_fields[f];
        field.m_text.Format(m_fieldFormats[f]);
        field.m_text.m_position = m_fieldFormats[f].m_position;
        field.SetTextCursorColour(m_fieldFormats[f].GetDrawColour());
        AddCursorAnim(m_AnimManager, f);
        // Counts the length afresh, so text already in the buffer appears with the cursor behind
        // it.
        field.SetString(field.m_target);
    }
    m_page = 0;
    // Row 0 holds the digits. With ten keys to a row, the highlight therefore opens on the first
    // letter, such as Q.
    m_row = 1;
    m_column = 0;
    m_currentField = 0;
    Focus(false);
    // Page indicators: capitals always, then the pages allowed.
    static const uint16_t kIndicatorTexts[kPages][3] = {
        {'A', 'B', 'C'}, {'a', 'b', 'c'}, {0xC0, 0xC9, 0xCC}, {0xE0, 0xE9, 0xEC}, {'#', '?', '!'}};
    // Indicators are packed without gaps, and m_indicatorPages maps each back to its page. With
    // only symbols allowed besides capitals, places 0 and 1 stand for pages 0 and 4, and the
    // second sits one m_indicatorOffset below m_indicatorStart's value.
    m_indicatorCount = 0;
    for (int page = 0; page < kPages; ++page) {
        if (!IsPageAllowed(page)) continue;
        MenuString& ind = m_indicators[m_indicatorCount];
        ind.Format(m_indicatorFormat);
        ind.m_text = UnicodeString();
        ind.m_text.AppendChars(kIndicatorTexts[page], 3);
        ind.SetXY(m_indicatorPos.x + 0.02f, m_indicatorStart + float(m_indicatorCount) * m_indicatorOffset);
        ind.Setup();
        m_indicatorPages[m_indicatorCount++] = page;
    }
    // Made on the first Setup and reused by later ones; the destructor deletes it.
    if (m_tab == nullptr) {
        m_tab = new MenuGraphicInstance();
        m_tab->SetLabel("text_entry_tab");
    }
    m_tab->SetXY(m_indicatorPos.x, m_indicatorPos.y);
    m_tab->Setup();
    m_tab->SetFromFrame(0);
    // Place 0 always belongs to the capitals page, the one chosen above.
    if (m_indicatorCount > 0) m_indicators[0].Format(m_selectedIndicatorFormat);
}

void TextEntryPopupMenu::Exit() {
    Menu::Exit();
    RemoveAllItems();
    DeleteKeys();
    // With no flag to report to, the comparison is skipped, but the keys have already been
    // released.
    if (m_changed == nullptr) return;
    for (int f = 0; f < 2; ++f) {
        const TextEntry& field = m_fields[f];
        if (m_saved[f].IsEmpty() || field.m_target == nullptr) continue;
        // Only the target's own length is compared: a text that was only
        // shortened does not count as changed.
        const int n = int(unilen(field.m_target));
        for (int i = 0; i < n; ++i) {
            // Sets bit 0 and keeps the others. One difference settles the field, so the scan stops
            // there.
            if (m_saved[f].At(size_t(i)) != field.m_target[i]) {
                *m_changed = uint8_t(*m_changed | 1);
                break;
            }
        }
    }
}

// Turns row and column into a key. In the special column, row 0 is delete, the space row is space
// and any other row is done. Elsewhere the index is row times kKeysPerRow plus column: with ten to
// a row, row 1 column 3 gives 13, the R on the capitals page. An index past the page's count gives
// null.
MenuItem* TextEntryPopupMenu::FocusedKey() {
    const int spaceRow = SpaceRow();
    if (m_column == kSpecialColumn) {
        if (m_row == spaceRow) return m_spaceKey;
        return m_row == 0 ? m_deleteKey : m_doneKey;
    }
    if (m_row == spaceRow) return m_spaceKey;
    const int n = m_row * kKeysPerRow + m_column;
    return n >= 0 && n < m_pageCounts[m_page] ? m_keys[m_page][n] : nullptr;
}

// Must follow each change of row, column or page, since m_selected is what Select acts on. It may
// become null, which ProcessMenu checks for. The m_cursor moved here is the highlight on the keys,
// not a field's text cursor.
void TextEntryPopupMenu::Focus(bool withSound) {
    MenuItem* key = FocusedKey();
    MenuItem* old = m_selected;
    m_selected = key;
    m_cursor.Update(old, key);
    if (withSound) TriggerSFX(2);
}

// The space bar takes up its whole row, so sideways moves are refused there. Elsewhere the special
// column acts as one more column, and the row wraps around through it.
void TextEntryPopupMenu::CursorLeft() {
    if (m_row == SpaceRow()) {
        TriggerSFX(kSfxRefused);
        return;
    }
    m_column = m_column == 0 ? kSpecialColumn : m_column - 1;
    Focus(true);
}

void TextEntryPopupMenu::CursorRight() {
    if (m_row == SpaceRow()) {
        TriggerSFX(kSfxRefused);
        return;
    }
    if (m_column == kKeysPerRow - 1) {
        m_column = kSpecialColumn;
    } else if (m_column == kSpecialColumn) {
        m_column = 0;
    } else {
        ++m_column;
    }
    Focus(true);
}

// The special column has only three stops. With the space bar on row 4, going up from delete leads
// from row 0 to 4, then to 2, which is done, and back to 0. The column is kept while on the space
// bar, so leaving it returns to the same column.
void TextEntryPopupMenu::CursorUp() {
    const int spaceRow = SpaceRow();
    if (m_row == 0) {
        m_row = spaceRow;
    } else if (m_column == kSpecialColumn) {
        m_row = m_row == spaceRow ? spaceRow / 2 : 0;
    } else {
        --m_row;
    }
    Focus(true);
}

// Mirror of CursorUp: with the space bar on row 4, the special column goes 0, 2, 4, 0, while the
// letter columns take one row at a time.
void TextEntryPopupMenu::CursorDown() {
    const int spaceRow = SpaceRow();
    if (m_column == kSpecialColumn && m_row != spaceRow) {
        m_row = m_row == 0 ? spaceRow / 2 : spaceRow;
    } else if (m_row == spaceRow) {
        m_row = 0;
    } else {
        ++m_row;
    }
    Focus(true);
}

// Moves to the next allowed page, wrapping after the last. With only symbols allowed besides
// capitals, page 0 steps past 1, 2 and 3 to 4, and the next call returns to 0. The old indicator
// gets its plain format back before m_page changes, because it is found through m_page.
void TextEntryPopupMenu::CycleAlphabet() {
    int place = 0;
    for (int i = 0; i < m_indicatorCount; ++i)
        if (m_indicatorPages[i] == m_page) place = i;
    if (m_indicatorCount > 0) m_indicators[place].Format(m_indicatorFormat);
    int page = m_page;
    do {
        page = (page + 1) % kPages;
    } while (!IsPageAllowed(page));
    m_page = page;
    for (int i = 0; i < m_indicatorCount; ++i)
        if (m_indicatorPages[i] == m_page) place = i;
    if (m_indicatorCount > 0) m_indicators[place].Format(m_selectedIndicatorFormat);
    // The frame follows the indicator's place, not the page number: page 4 may be place 1 when
    // other pages are closed.
    if (m_tab != nullptr) m_tab->SetFromFrame(unsigned(place));
    m_tabFrame = place;
    // Letter keys are separate objects on each page, so the highlight has to be pointed at the new
    // page's key. Space, delete and done are shared by all pages and stay selected.
    if (m_column != kSpecialColumn && m_row != SpaceRow()) Focus(false);
}

bool TextEntryPopupMenu::AddChar(uint8_t low, uint8_t high) {
    const bool ok = m_fields[m_currentField].AddChar(low, high);
    TriggerSFX(ok ? 4 : kSfxRefused);
    return ok;
}

bool TextEntryPopupMenu::DelChar() {
    const bool ok = m_fields[m_currentField].DelChar();
    TriggerSFX(ok ? 5 : kSfxRefused);
    return ok;
}

// Used by both input paths. The width is that of the text already in the field, without the new
// character: with a limit of 300, a text 300 wide still takes one more and a text 301 wide
// refuses. The buffer's own length limit is checked separately in TextEntry::AddChar.
bool TextEntryPopupMenu::AddTyped(uint16_t character) {
    if (m_widthLimit) {
        int width = 0, top = 0;
        const TextEntry& field = m_fields[m_currentField];
        field.m_text.m_text.GetDimensions(unsigned(field.m_text.m_font), 1.0f, 1.0f, &width, &top);
        if (width > m_maxWidth) {
            TriggerSFX(kSfxRefused);
            return false;
        }
    }
    // Splits the code into bytes that TextEntry::AddChar joins again: 0x20AC goes as 0xAC and
    // 0x20.
    return AddChar(uint8_t(character & 0xFF), uint8_t(character >> 8));
}

// Either empties the targets or puts back what Setup saved, depending on m_clearOnCancel. The
// final SetString is needed because the buffer was written directly, leaving length, cursor and
// drawn text out of date.
void TextEntryPopupMenu::Cancel() {
    SetStatus(kCancelled);
    for (int f = 0; f < 2; ++f) {
        TextEntry& field = m_fields[f];
        if (field.m_target == nullptr) continue;
        if (m_clearOnCancel) {
            field.m_target[0] = 0;
        } else {
            // The saved text goes back within the field's room.
            const int room = field.m_maxLength > 0 ? field.m_maxLength - 1 : 0;
            // One place is held back for the terminator: with a maximum length of 8 and 10 saved
            // characters, 7 are copied and index 7 gets the zero. A maximum of 0 writes nothing.
            const int n = std::min<int>(m_saved[f].GetLength(), room);
            for (int i = 0; i < n; ++i) field.m_target[i] = m_saved[f].At(size_t(i));
            if (field.m_maxLength > 0) field.m_target[n] = 0;
        }
        field.SetString(field.m_target);
    }
}

// TextID(-1) from the validator means the text is accepted. Any other value is shown as a message
// and the method returns before SetStatus, so the keyboard stays open for correction. The second
// field is checked only in two-field mode and once the first has passed.
void TextEntryPopupMenu::Validate() {
    if (m_validation != nullptr) {
        const TextID error0 = m_validation(this, 0, m_fields[0].m_target);
        if (error0 != TextID(-1)) {
            Menu* host = m_parent != nullptr ? m_parent : this;
            host->CreateMessagePopup(GetText(error0), true, false);
            host->PostOpen(host->GetMessagePopup(), true, true);
            return;
        }
        if (!m_singleField) {
            const TextID error1 = m_validation(this, 1, m_fields[1].m_target);
            if (error1 != TextID(-1)) {
                CreateMessagePopup(GetText(error1), true, false);
                PostOpen(GetMessagePopup(), true, true);
                return;
            }
        }
    }
    SetStatus(kDone);
}

// One action is taken per frame, and the order of the tests decides which when several keys arrive
// together. Back with a nonzero m_backMode, or Select with no key in focus, is not consumed by its
// own test and can fall through to the parent.
void TextEntryPopupMenu::ProcessMenu(Controller** controllers) {
    if (!ReadyToProcess(controllers)) return;
    const uint32_t keys = GetKeys(controllers);
    if ((keys & MenuItemControl::MenuKeyCycleAlphabet) != 0) {
        CycleAlphabet();
    } else if ((keys & MenuItemControl::MenuKeyCycleName) != 0 && !m_singleField) {
        // Flips between fields 0 and 1. Each TextEntry keeps its own cursor, so returning to a
        // field resumes where it was left.
        m_currentField ^= 1;
        TriggerSFX(kSfxCursorMoved);
    } else if ((keys & MenuItemControl::MenuKeyCursorLeft) != 0) {
        TriggerSFX(m_fields[m_currentField].CursorLeft() ? 2 : kSfxRefused);
    } else if ((keys & MenuItemControl::MenuKeyCursorRight) != 0) {
        TriggerSFX(m_fields[m_currentField].CursorRight() ? 2 : kSfxRefused);
    } else if ((keys & MenuItemControl::MenuKeyLeft) != 0) {
        CursorLeft();
    } else if ((keys & MenuItemControl::MenuKeyRight) != 0) {
        CursorRight();
    } else if ((keys & MenuItemControl::MenuKeyUp) != 0) {
        CursorUp();
    } else if ((keys & MenuItemControl::MenuKeyDown) != 0) {
        CursorDown();
    } else if ((keys & MenuItemControl::MenuKeyBack) != 0 && m_backMode == 0) {
        Cancel();
    } else if ((keys & MenuItemControl::MenuKeySelect) != 0 && m_selected != nullptr) {
        MarkEdited();
        switch (m_selected->m_userValue) {
        case kKeyDone: Validate(); break;
        case kKeySpace: AddTyped(' '); break;
        case kKeyDelete: DelChar(); break;
        default: AddTyped(uint16_t(m_selected->m_userValue)); break;
        }
    } else if ((keys & MenuItemControl::MenuKeySpecialFunction) != 0) {
        MarkEdited();
        DelChar();
    } else if ((keys & MenuItemControl::MenuKeySpecialFunction2) != 0) {
        MarkEdited();
        AddTyped(' ');
    } else if (m_parent != nullptr) {
        // The host screen hears of the status through the frames the
        // keyboard leaves to it.
        m_parent->ProcessMenu(controllers);
    }
}

// Called through the USB listener, not from ProcessMenu, so it acts on the fields without waiting
// for a menu frame.
void TextEntryPopupMenu::ProcessUsbKeyboard() {
    if (USBKeyboard::ms_deviceHandle < 0) return;
    uint8_t buffer[kKbdTranslateBufferBytes];
    const int count = kbdTranslate(USBKeyboard::ms_deviceHandle, buffer);
    for (int i = 0; i < count; ++i) {
        // The codes are four bytes each and start at byte 2, so code 1 is read from byte 6.
        const uint32_t code = platform::ReadU32LE(buffer + 2 + 4 * i);
        // With this flag the low byte names a key, not a character. Those codes end at the
        // continue, so unhandled ones are dropped and never typed.
        if ((code & kKbdUsageCode) != 0) {
            const uint8_t usage = uint8_t(code & 0xFF);
            if (usage == kKbdUsageEscape) {
                Cancel();
            } else if (usage == kKbdUsageRight) {
                TriggerSFX(m_fields[m_currentField].CursorRight() ? 2 : kSfxRefused);
            } else if (usage == kKbdUsageLeft) {
                TriggerSFX(m_fields[m_currentField].CursorLeft() ? 2 : kSfxRefused);
            }
            continue;
        }
        UnicodeString c;
        const uint16_t ch = uint16_t(code);
        c.AppendChars(&ch, 1);
        // Done before the check, so that on a capitals-only keyboard a typed 'a' goes in as 'A'
        // instead of being rejected.
        if (!m_allowLowerCase) c.UpperCase();
        if (V_isPrintableCharacter(c)) {
            MarkEdited();
            AddTyped(c.At(0));
        } else if (ch == 8) {
            // The control codes 8, 10 and 27, which are backspace, line feed and escape, reach
            // these branches because the allowed set holds nothing below the space.
            DelChar();
        } else if (ch == 10) {
            // Counts only while editing is still going on, so a line feed that arrives after a
            // cancel cannot turn it into done.
            if (m_status != nullptr && *m_status == kEditing) SetStatus(kDone);
        } else if (ch == 27) {
            Cancel();
        }
    }
}

// The anim is given the address of the field's m_cursorGraphic and loops, so the field has to
// outlive it. field must be 0 or 1.
void TextEntryPopupMenu::AddCursorAnim(MenuAnimManager& manager, int field) {
    auto* anim = new MenuAlphaAnim(&m_fields[field].m_cursorGraphic, 0, 20, 0, 255, MenuAnim::kPriorityLow);
    anim->SetFlags(kMenuAnimLoop);
    manager.Add(anim);
}

void TextEntryPopupMenu::TriggerOpenTransition(bool forward) {
    PopupMenu::TriggerOpenTransition(forward);
    m_cursor.RemoveFlag(MenuGraphic::kHidden);
    AddCursorAnim(m_AnimManager, 0);
    AddCursorAnim(m_AnimManager, 1);
}

// Hides the key highlight while the keyboard is closed. TriggerOpenTransition and ReOpen both
// clear the flag, and without that the highlight would stay hidden after the first close.
void TextEntryPopupMenu::TriggerCloseTransition(bool forward) {
    m_cursor.SetFlag(MenuGraphic::kHidden);
    PopupMenu::TriggerCloseTransition(forward);
}

void TextEntryPopupMenu::ReOpen() {
    PopupMenu::ReOpen();
    m_cursor.RemoveFlag(MenuGraphic::kHidden);
}

void TextEntryPopupMenu::DisplayMenu() {
    PopupMenu::DisplayMenu();
    if (m_tab != nullptr) m_graphicList.Add(m_tab);
    // Only the first m_indicatorCount entries were prepared by Setup; the rest of the array must
    // not be drawn.
    for (int i = 0; i < m_indicatorCount; ++i) m_graphicList.Add(&m_indicators[i]);
}

// Works out key positions on each display, so they follow the window and spacing values. Rows
// start one m_spacingY below the window's origin: with ten keys to a row, key 13 sits at x0 + 3 *
// sx, y0 + 2 * sy.
void TextEntryPopupMenu::StandardDisplay(ViewPort* viewPort) {
    Menu::StandardDisplay(viewPort);
    const float x0 = m_windowX, y0 = m_windowY;
    const float sx = m_spacingX, sy = m_spacingY;
    const int count = m_pageCounts[m_page];
    const bool skipUnavailable = (m_menuFlags & kSkipUnavailable) != 0;
    for (int n = 0; n < count; ++n) {
        DumbItem* key = m_keys[m_page][n];
        // A skipped key still uses up its index, so its place stays empty and the others do not
        // shift.
        if (key == nullptr || (skipUnavailable && !key->IsAvailable())) continue;
        key->m_x = x0 + float(n % kKeysPerRow) * sx;
        key->m_y = y0 + float(n / kKeysPerRow + 1) * sy;
        key->Display(m_graphicList);
    }
    // Integer division, so pages need full rows. With 40 keys at ten to a row, the last row is at
    // y0 + 4 * sy and the space bar at y0 + 5 * sy; with 45, the five extra keys would share the
    // space bar's line.
    const float rows = float(count / kKeysPerRow);
    const struct {
        DumbItem* key;
        float x, y;
    } specials[] = {{m_spaceKey, x0 + 5.0f * sx, y0 + (rows + 1.0f) * sy},
                    {m_deleteKey, x0 + 11.0f * sx, y0 + sy},
                    {m_doneKey, x0 + 11.0f * sx, y0 + 3.5f * sy}};
    for (const auto& s : specials) {
        if (s.key == nullptr) continue;
        s.key->m_x = s.x;
        s.key->m_y = s.y;
        s.key->Display(m_graphicList);
    }
    if (m_showFields) DisplayEditedString(m_graphicList);
}

void TextEntryPopupMenu::DisplayEditedString(MenuGraphicList& list) {
    for (int f = 0; f < 2; ++f) {
        TextEntry& field = m_fields[f];
        // A field with no target shows neither text nor cursor, even if it is the current one.
        if (field.m_target == nullptr) continue;
        field.m_text.SetXY(m_fieldFormats[f].m_position.x, m_fieldFormats[f].m_position.y);
        list.Add(&field.m_text);
        if (f != m_currentField) continue;
        // The cursor after the text left of it, measured in the field's look.
        MenuString left(field.m_text.m_text.Left(uint16_t(field.m_cursor)));
        // The copy needs the field's format before it is measured, or the width would belong to
        // another font or scale. For "ABC" with the cursor at 1, the cursor is placed one "A" to
        // the right of the field's position.
        left.Format(m_fieldFormats[f]);
        left.Setup();
        field.m_cursorGraphic.SetXY(m_fieldFormats[f].m_position.x + left.Width(), m_fieldFormats[f].m_position.y);
        list.Add(&field.m_cursorGraphic);
    }
}

// ---- TextEntryMenu ----

int32_t TextEntryMenu::ms_status = TextEntryPopupMenu::kEditing;

TextEntryMenu::TextEntryMenu(TextID title, MenuItemControl* control, Predicate predicate, bool* edited,
                             TextEntryPopupMenu::Validation validation)
    : MenuBase(&m_Info), Menu(title, control, predicate, kDocument) {
    // The popup reports into the static ms_status, which all TextEntryMenu objects share, so Setup
    // and ReOpen reset it before use. This menu owns the popup and deletes it. Being its parent is
    // what brings the popup's unused frames to ProcessMenu below.
    m_popup = new TextEntryPopupMenu(TextID{kNoTitle}, m_control, m_predicate, &ms_status);
    m_popup->SetAllowedPages(true, true, true);
    m_popup->SetParent(this);
    m_popup->SetControllerID(m_controllerId);
    m_popup->m_documentName = TextEntryPopupMenu::kDocument;
    m_popup->SetInTransition("in_transition");
    m_popup->SetOutTransition("out_transition");
    m_popup->SetValidation(validation);
    m_popup->SetEditedFlag(edited);
}

TextEntryMenu::~TextEntryMenu() { delete m_popup; }

void TextEntryMenu::SetString(uint16_t* target, int field) {
    m_popup->SetString(target, field);
    // The host has its own m_singleField beside the popup's: this one decides whether the legend
    // offers the field switch, the popup's whether the switch works.
    if (field > 0) m_singleField = false;
}

void TextEntryMenu::SetStringLen(int length, int field) {
    m_popup->SetStringLen(length, field);
    if (field > 0) m_singleField = false;
}

void TextEntryMenu::ReadDefaultValues(XmlNode* node) {
    if (XmlNode* n = node->SelectSingleNode("KEYBOARD_POSITION")) m_keyboardPosition.Read(n);
    Menu::ReadDefaultValues(node);
}

// The status goes back to editing before the popup is opened. A done or cancelled value left from
// an earlier visit would otherwise close the screen at once.
void TextEntryMenu::Setup() {
    Menu::Setup();
    ms_status = TextEntryPopupMenu::kEditing;
    m_result = TextEntryPopupMenu::kEditing;
    TextEntryPopupMenu::SetTargetKeyboard(m_popup);
    m_popup->SetWindowXY(m_keyboardPosition.x, m_keyboardPosition.y);
    PostOpen(m_popup, true, true);
}

// Acts once the popup has finished. Done with a next menu set closes the keyboard and moves on;
// done without one, or a cancel with m_backMode at 0, closes both keyboard and screen. m_result
// keeps the outcome, since ms_status is overwritten below.
void TextEntryMenu::ProcessMenu(Controller** controllers) {
    if (m_processDelay != 0) {
        --m_processDelay;
        return;
    }
    (void)controllers;
    if (ms_status != TextEntryPopupMenu::kDone && ms_status != TextEntryPopupMenu::kCancelled) return;
    m_result = ms_status;
    if (ms_status == TextEntryPopupMenu::kDone && m_nextMenu != nullptr) {
        m_popup->PostClose(m_popup, true, true);
        TriggerCloseTransition(true);
        PostOpen(m_nextMenu, true, true);
    } else if (ms_status == TextEntryPopupMenu::kCancelled && m_backMode != 0) {
        // Leaves before the status is marked as heard, so nothing closes and ms_status remains
        // cancelled.
        return;
    } else {
        m_popup->PostClose(m_popup, true, true);
        PostClose(this, true, true);
    }
    // Heard once: the keyboard still hands its frames over until the closes
    // run, and one status closes once.
    ms_status = kHeard;
    SetProcessDelay();
}

// The popup lives on until the destructor, so it is released as keyboard target here; Setup names
// it again.
void TextEntryMenu::Exit() {
    Menu::Exit();
    TextEntryPopupMenu::SetTargetKeyboard(nullptr);
}

void TextEntryMenu::ReOpen() {
    Menu::ReOpen();
    ms_status = TextEntryPopupMenu::kEditing;
    // When the menu stack is being unwound to a marked menu and this is not that menu, the screen
    // is only passed through and the keyboard must not open.
    if (mMenuState == kBackToMarked && this != ms_pClearMenuStackEndsHere && m_titleId != m_ClearToMenuTextId) return;
    m_popup->TriggerOpenTransition(true);
    PostOpen(m_popup, true, true);
}

void TextEntryMenu::SetInTransition(const char* name) {
    Menu::SetInTransition(name);
    if (m_popup != nullptr) m_popup->SetInTransition(name);
}

void TextEntryMenu::SetOutTransition(const char* name) {
    Menu::SetOutTransition(name);
    if (m_popup != nullptr) m_popup->SetOutTransition(name);
}

// Unlike closing, opening is not passed on to the popup: ReOpen triggers the popup's transition
// itself, after its test for being passed through.
void TextEntryMenu::TriggerOpenTransition(bool forward) { Menu::TriggerOpenTransition(forward); }

void TextEntryMenu::TriggerCloseTransition(bool forward) {
    Menu::TriggerCloseTransition(forward);
    if (m_popup != nullptr) m_popup->TriggerCloseTransition(forward);
}

// The entries match keys that the popup's ProcessMenu handles: SpecialFunction2 types a space and
// SpecialFunction deletes. Select is listed only while a key is in focus, and CycleName only with
// two fields.
void TextEntryMenu::CreateLegend() {
    if (m_stream != 0) return;
    m_legend.SetMenu(this);
    if (m_popup != nullptr && m_popup->GetSelected() != nullptr) m_legend.Add(348, MenuItemControl::MenuKeySelect);
    m_legend.Add(349, MenuItemControl::MenuKeyBack);
    m_legend.Add(356, MenuItemControl::MenuKeySpecialFunction2);
    m_legend.Add(357, MenuItemControl::MenuKeySpecialFunction);
    if (!m_singleField) m_legend.Add(490, MenuItemControl::MenuKeyCycleName);
    m_legend.Add(853, MenuItemControl::MenuKeyCursorLeft);
    m_legend.Add(854, MenuItemControl::MenuKeyCursorRight);
    m_legend.Setup();
}

// ---- TextEntryKeyControl ----

uint16_t TextEntryKeyControl::ProcessKeys(Controller* controller) {
    // A controller that is not connected gives no keys, so the menu sees an idle frame.
    if (!IsControllerConnected(controller)) return 0;
    // Starts from the buttons held down, not just newly pressed ones, and RemoveRepeats then
    // handles each button in turn. The directions are given 5 as the last value where the other
    // buttons get 8, so the two groups can be tuned apart.
    uint16_t keys = controller->Held();
    for (uint32_t b : {kPadUp, kPadDown, kPadLeft, kPadRight}) RemoveRepeats(controller, keys, b, 8, 5);
    for (uint32_t b : {kPadCross, kPadSquare, kPadCircle, kPadTriangle, kPadStart, kPadSelect, kPadR1, kPadR2,
                       kPadL1, kPadL2})
        RemoveRepeats(controller, keys, b, 8, 8);
    return keys;
}
