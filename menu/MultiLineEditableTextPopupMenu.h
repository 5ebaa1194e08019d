#pragma once
// A longer text word-wrapped over lines inside a fixed box, with a blinking
// text cursor moved by character (left, right) and by line (up, down), and
// buttons that edit the text directly: cross inserts "x", R1 a space,
// circle deletes the character before the cursor and square a line feed.
// The popup scrolls so that the cursor's line stays in view and wraps the
// text again whenever it changes.
#include <cstdint>

#include <memory>
#include <string>
#include <vector>

#include "menu/PopupMenu.h"

class MultiLineEditableTextPopupMenuWithCursor : public PopupMenu {
public:
    static constexpr const MenuInfo& m_Info = menu_records::MultiLineEditableTextPopupMenuWithCursor;
    static constexpr int kMaxLines = 1000;
    // The search for a word's end goes no further into the text.
    static constexpr int kWordSearchLimit = 10000;
    static constexpr uint16_t kCursorChar = 124;  // "|"

    // `valuesNode`: the child of DEFAULTVALUES holding the popup's values;
    // null or empty reads DEFAULTVALUES itself.
    MultiLineEditableTextPopupMenuWithCursor(TextID title, MenuItemControl* control, Predicate predicate,
                                             const char* document, const char* valuesNode);
    ~MultiLineEditableTextPopupMenuWithCursor() override;

    void DisplayMenu() override;
    void ProcessMenu(Controller** controllers) override;
    void Setup() override;
    void Exit() override;
    void ReadXml(const char* document) override;
    void ReadDefaultValues(XmlNode* node) override;
    void TriggerOpenTransition(bool forward) override;
    void CursorUp() override;
    void CursorDown() override;
    // The lines go, the cursor and view go back to the start, the flags
    // take their first values; the menu's own reset too.
    void Reset() override;

    void SetString(const UnicodeString& text);
    void SetStringLength(int length);
    void SetLinearCursorPos(int position);
    void SetDrawSymbols(bool on) { m_drawSymbols = on; }
    int GetMaxNumDisplayLines() const;
    // Word wrap into the line strings and the line starts.
    void FormatString();

    // The line the cursor is on, its x from the line's start.
    void PlaceCursor();
    int LineCount() const { return int(m_lines.size()); }
    int LineStart(int line) const { return m_lineStarts[size_t(line)]; }
    const UnicodeString& Text() const { return m_text; }

    UnicodeString m_text;
    UnicodeString m_wrapped;
    std::vector<std::unique_ptr<MenuString>> m_lines;
    std::vector<int> m_lineStarts;
    MenuString m_textFormat;
    float m_boxWidth = 0.5f, m_boxHeight = 0.3f;
    float m_textSpacing = 0.048f;
    int m_cursorPos = 0;
    float m_cursorX = 0.0f;
    int m_cursorLine = 0;
    float m_cursorPlaceX = 0.0f;
    MenuString m_cursorGraphic;
    float m_cursorScale = 1.1f;
    NDCPoint m_cursorOffset{0.0f, 0.0f, 0.5f, 1.0f};
    int m_firstLine = 0;
    bool m_needsWrap = true;
    bool m_compare = false;
    bool m_showCursor = true;
    bool m_keepInView = true;
    bool m_drawSymbols = false;
    std::string m_valuesNode;

private:
    float Width(int from, int to) const;
    void Insert(uint16_t character);
    void MoveToNearest(int line);
    int LineEnd(int line) const;
};
