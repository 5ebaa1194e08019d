#pragma once
// A graphic that draws a shared, named symbol with its own position, matrix,
// scale, colour transform, alpha and frame. Symbols are shared: whichever
// instance draws one next applies its attributes to it first.
#include <cstdint>
#include <vector>

#include "menu/graphics/MenuGraphic.h"

// A movie's frame action: kind 1 play, 2 stop, 3 go to the target frame.
struct MenuFrameAction {
    int32_t kind = 0;
    int32_t frame = 0;
    int32_t targetFrame = 0;
};

class MenuGraphicInstance : public MenuGraphic {
public:
    MenuGraphicInstance();
    ~MenuGraphicInstance() override;

    void Draw(ViewPort* viewPort, DrawList& list, TextureList* textures) override;
    void SetFromFrame(unsigned n) override;
    void SetupFrame(unsigned n) override;
    void Reset() override;
    void Setup() override;
    unsigned AnimLen() override { return m_symbol != nullptr ? m_symbol->AnimLen() : 0; }
    void CalcWH() override;
    void SetDepth(float z) override {
        if (m_symbol != nullptr) m_symbol->SetDepth(z);
    }
    bool HoldsSprite() override;
    // Replaces the menu's anims of this instance; the symbol's sprites are
    // triggered with it.
    MenuTriggerAnim* Trigger(Menu* menu, uint16_t animFlags) override;
    void TriggerSprites(Menu* menu, uint16_t animFlags) override;
    // POSITION, then LABEL with the edition's variants, then the symbol.
    void Read(XmlNode* node) override;
    void SetAlpha(unsigned char a) override;
    void SetSimpleInGameMenu(bool simple) override;
    // Stores the label and looks the symbol up among the menu symbols.
    void SetLabel(const char* label) override;
    float Width() { return m_symbol != nullptr ? m_symbol->Width() : 0.0f; }

    void SetGraphic(MenuGraphic* symbol) { m_symbol = symbol; }
    MenuGraphic* GetGraphic() const { return m_symbol; }
    unsigned Frame() const { return m_frame; }
    // Takes the action; owned while flag 0x4 is set.
    void AddFrameAction(MenuFrameAction* action) { m_frameActions.push_back(action); }
    const std::vector<MenuFrameAction*>& FrameActions() const { return m_frameActions; }

    // The label an edition draws in place of the given one: a few symbols
    // have per-edition variants.
    static const char* EditionLabel(const char* label, int gameVersion, char* buffer, size_t size);

private:
    void ApplyToSymbol();

    std::vector<MenuFrameAction*> m_frameActions;
    MenuGraphic* m_symbol = nullptr;
    unsigned m_frame = 0;
};
