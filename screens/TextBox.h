#pragma once
// Texts laid out as word-wrapped lines inside a box a menu document gives:
// the messages of the question and message boxes, of the match's message
// menus and of the challenge result screen. The look names the first line's
// place and style (START), the box's right and bottom edges (END), the line
// spacing (SPACING) and the vertical alignment (VERTICAL_JUST/CUSTOM: T, C
// or B). The texts are wrapped in a private buffer of 1024 characters: words
// are joined while the line fits and dropped again when it does not; a word
// wider than the box is broken between characters.
#include <cstdint>
#include <memory>
#include <vector>

#include "menu/graphics/MenuString.h"
#include "screens/InfoPanel.h"

class Menu;

class TextBox : public InfoPanel {
public:
    static constexpr const char* kDocument = "TextBox";
    static constexpr int kBufferSize = 1024;
    enum VerticalAlignment : int32_t { kTop = 0, kCentre = 1, kBottom = 2 };

    TextBox();
    ~TextBox() override;

    // The document, the lines built from the texts, their layout.
    void Setup() override;
    // Empties the box: texts, lines, instances and buffer.
    void Reset() override;
    void Exit() override { Reset(); }
    void ReadDefaultValues(XmlNode* node) override;
    // The document's intro on the menu's anims, the texts faded in after it.
    void TriggerStart() override;
    virtual void LayoutLines();

    // The string must stay alive until the next set-up or reset.
    void AddString(const UnicodeString& text);
    void AddTextID(TextID id);
    void SetDocument(const char* name) { m_documentName = name; }
    const char* Document() const { return m_documentName; }
    void SetMenu(Menu* menu) { m_menu = menu; }
    Menu* GetMenu() const { return m_menu; }

    // The wrapping's word steps over the buffer: the next word joined after
    // a cut (line feed told), or the last word dropped again, the boundary
    // getting back `c`. Positions are buffer indices; -1 for none.
    int AddWord(int text, bool* lineFeed);
    int RemoveWord(int boundary, uint16_t c);

    int LineCount() const { return int(m_lines.size()); }
    const MenuString& Line(int i) const { return *m_lines[size_t(i)]; }
    // The room a line has: END's x less the first line's.
    float AvailableWidth() const { return m_end.x - m_template.m_position.x; }

    int32_t m_firstLine = 0;
    int32_t m_lineLimit = -1;
    MenuString m_template;
    NDCPoint m_end{0.0f, 0.0f, 0.5f, 1.0f};
    float m_spacing = 0.0f;
    int32_t m_verticalAlignment = kCentre;

private:
    void BuildLines();
    void WrapText(int start);
    // Breaks the over-long word ending before `after` at the longest part
    // that fits; -1 when not even its first character does.
    int SplitWord(int after, MenuString& measure, int start);
    // The text from `from` to its 0 into the measuring string.
    void Measure(MenuString& measure, int from);
    int Length(int from) const;
    void AppendLine(const MenuString& measure, int from);
    void InsertCut(int p);
    void FreeLines();

    std::vector<const UnicodeString*> m_texts;
    std::vector<std::unique_ptr<MenuString>> m_lines;
    Menu* m_menu = nullptr;
    std::unique_ptr<uint16_t[]> m_buffer;
    int m_cursor = 0;
    bool m_cutReported = false;
};
