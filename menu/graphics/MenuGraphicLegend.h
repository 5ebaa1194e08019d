#pragma once
// The button legend along the bottom of a menu: for each action a pad-button
// symbol and a short text, laid out left to right. Menus build theirs when
// they open (select and back); screens add their own entries.
#include <cstdint>

#include "menu/graphics/MenuGraphicInstance.h"
#include "menu/graphics/MenuGraphicList.h"
#include "menu/graphics/MenuString.h"

class MenuObjectManager;

class Menu;
class MenuGraphicLegend;

class MenuGraphicLegendItem : public MenuGraphicList {
public:
    enum DrawType : int32_t { kNormal = 0, kDimmed = 1, kHidden = 2 };

    MenuGraphicLegendItem();
    ~MenuGraphicLegendItem() override;

    // The text, the button bits (or-ed in) with their symbol, the format's
    // look, and the menu whose legend lays the item out.
    void Set(TextID text, uint32_t buttons, MenuString& format, Menu* menu);
    // The spacing, the text measured, then the text and the button as members.
    void Setup() override;
    // 0 when hidden; else text, symbol and spacing.
    float GetItemWidth();
    void SetPosition(float x, float y) override;
    using MenuGraphic::SetPosition;
    // Stores the type and lays the legend out again.
    void SetDrawType(DrawType type);
    void Draw(ViewPort* viewPort, DrawList& list, TextureList* textures) override;

    // The symbol label the legend shows for exactly this button mask, or
    // null (a mask of several buttons has none).
    static const char* SymbolLabel(uint32_t buttons);

    MultiLineString m_text;
    MenuString m_secondText;
    MenuGraphicInstance m_button;
    uint32_t m_buttons = 0;
    float m_spacing = 0.0f;
    DrawType m_drawType = kNormal;
    MenuGraphicLegend* m_legend = nullptr;
};

class MenuGraphicLegend : public MenuGraphicList {
public:
    MenuGraphicLegend();

    // A new entry at the end, in the shared legend look.
    void Add(TextID text, uint32_t buttons);
    using MenuGraphicList::Add;
    MenuGraphicLegendItem* FindItem(TextID text) const;
    // Deletes the entries.
    void ResetList() { MenuGraphicList::Reset(); }
    // Lays the entries out from the start, hidden ones taking no room.
    void Reset() override;
    void Setup() override { Reset(); }
    void Draw(ViewPort* viewPort, DrawList& list, TextureList* textures) override;
    // Menus pass the keys every frame; the legend does not react to them.
    void Process(unsigned long) {}
    void SetMenu(Menu* menu) { m_menu = menu; }
    Menu* GetMenu() const { return m_menu; }

    // The look and start of every legend, from the menu resources.
    static MenuString m_LegendFormat;
    // The legend symbols the "lsym" chunks bring.
    static MenuObjectManager& ObjectManager();

    uint32_t m_word0 = 1;
    Menu* m_menu = nullptr;
    NDCPoint m_start;
};
