/*
 * Lets one symbol appear in several places by keeping the placement here and writing it into the
 * symbol at draw time. Read and SetLabel find the symbol, the setters store values and raise
 * kPlacementChanged, and Draw calls ApplyToSymbol when that flag is up or another instance used
 * the symbol last. The symbol's m_currentInstance is the shared state that tells Draw whether the
 * symbol still carries this instance's values. Trigger and SetupFrame separate an instance with
 * its own sprite timeline from one that follows the frame it is given.
 */
#include "menu/graphics/MenuGraphicInstance.h"

#include "menu/Menu.h"
#include "menu/graphics/MenuAnim.h"

#include <cstdio>
#include <cstring>

#include "core/Xml.h"
#include "menu/Menu.h"
#include "render/DrawList.h"

MenuGraphicInstance::MenuGraphicInstance() {
    SetGraphicInfo(menu_graphic_id::kMenuGraphicInstance);
    m_flags |= kPlacementChanged;
}

MenuGraphicInstance::~MenuGraphicInstance() {
    if (HasFlag(kOwnsMembers))
        for (MenuFrameAction* action : m_frameActions) delete action;
}

// The frame is stored before the early return because ApplyToSymbol later hands m_frame to the
// symbol, even when no sprite is held.
void MenuGraphicInstance::SetFromFrame(unsigned n) {
    m_frame = n;
    m_flags |= kPlacementChanged;
    if (!HoldsSprite() || IsSimpleInGameMenu()) return;
    MenuGraphic::SetFromFrame(n);
    if (m_symbol != nullptr) m_symbol->SetFromFrame(n);
}

// With kOwnSprite the frame handed down is ignored and the instance's own m_frame is used again,
// so a parent's timeline does not move the sprite's.
void MenuGraphicInstance::SetupFrame(unsigned n) {
    if (HasFlag(kOwnSprite)) {
        MenuGraphic::SetFromFrame(m_frame);
    } else {
        SetFromFrame(n);
    }
}

MenuTriggerAnim* MenuGraphicInstance::Trigger(Menu* menu, uint16_t animFlags) {
    const unsigned length = AnimLen();
    if (length == 0 || menu == nullptr) return nullptr;
    // The anims replaced go first, so that one still lending the symbol's
    // stream gives it back before the new one borrows it.
    menu->m_AnimManager.Remove(this, nullptr);
    // m_symbol cannot be null here: AnimLen gives 0 without a symbol, and that has already
    // returned.
    MenuTriggerAnim* anim = new MenuTriggerAnim(this, 0, length, m_symbol->GetAnimStream());
    anim->SetFlags(animFlags);
    menu->m_AnimManager.Add(anim);
    for (const MenuFrameAction* action : m_frameActions) anim->AddFrameAction(*action);
    m_symbol->TriggerSprites(menu, animFlags);
    return anim;
}

void MenuGraphicInstance::TriggerSprites(Menu* menu, uint16_t animFlags) {
    if (HasFlag(kOwnSprite)) {
        Trigger(menu, animFlags);
    } else if (m_symbol != nullptr) {
        m_symbol->TriggerSprites(menu, animFlags);
    }
}

void MenuGraphicInstance::Reset() {
    // The symbol is shared, so it is dropped here and not deleted.
    m_symbol = nullptr;
    m_flags &= ~uint32_t(kOverrideAlpha);
}

void MenuGraphicInstance::Setup() {
    m_frame = 0;
    CalcWH();
    m_flags |= kPlacementChanged;
}

void MenuGraphicInstance::CalcWH() {
    if (m_symbol == nullptr) {
        m_width = m_height = 0.0f;
        return;
    }
    m_symbol->CalcWH();
    m_width = m_symbol->Width();
    m_height = m_symbol->Height();
}

bool MenuGraphicInstance::HoldsSprite() {
    if (HasFlag(kOwnSprite)) return true;
    return m_symbol != nullptr && m_symbol->HoldsSprite();
}

// Returns either label itself or buffer, so both must outlive the result. For example, "zel_logo"
// with version 3 becomes "zel_logo_kwad", while any other label or version comes back unchanged.
const char* MenuGraphicInstance::EditionLabel(const char* label, int gameVersion, char* buffer, size_t size) {
    const char* suffix = gameVersion == 1 ? "_vor" : gameVersion == 3 ? "_kwad" : nullptr;
    if (suffix == nullptr || (std::strcmp(label, "zel_logo") != 0 && std::strcmp(label, "background") != 0))
        return label;
    std::snprintf(buffer, size, "%s%s", label, suffix);
    return buffer;
}

void MenuGraphicInstance::Read(XmlNode* node) {
    if (node == nullptr) return;
    if (XmlNode* position = node->SelectSingleNode("POSITION")) {
        const float depth = m_position.z;
        float x = 0.0f, y = 0.0f, z = 0.0f;
        // Two numbers are enough. The depth read from the text is discarded, as the next line puts
        // the earlier one back.
        if (std::sscanf(position->NodeValue(), "%f,%f,%f", &x, &y, &z) >= 2) m_position = {x, y, z, 1.0f};
        m_position.z = depth;
    }
    char label[128];
    if (!ReadValue(node, "LABEL", label, sizeof label)) return;
    // The 8 extra bytes hold the longest suffix, the five characters of "_kwad", even after a
    // label that fills its buffer.
    char edition[sizeof label + 8];
    SetLabel(EditionLabel(label, ms_gameVersion, edition, sizeof edition));
}

void MenuGraphicInstance::SetLabel(const char* label) {
    if (label == nullptr) return;
    m_symbol = static_cast<MenuGraphic*>(Menu::mMenuReferences.ResolveReference(label));
    MenuGraphic::SetLabel(label);
}

void MenuGraphicInstance::SetAlpha(unsigned char a) {
    m_colour.a = a;
    m_flags |= kOverrideAlpha | kPlacementChanged;
}

void MenuGraphicInstance::SetSimpleInGameMenu(bool simple) {
    MenuGraphic::SetSimpleInGameMenu(simple);
    if (m_symbol != nullptr) m_symbol->SetSimpleInGameMenu(simple);
}

void MenuGraphicInstance::ApplyToSymbol() {
    MenuGraphic* symbol = m_symbol;
    symbol->m_currentInstance = this;
    m_flags &= ~uint32_t(kPlacementChanged);
    // The symbol may still carry another instance's values, so they are cleared before the
    // parent's placement, the frame and this instance's own offset and matrix are applied in that
    // order.
    symbol->ResetAttributes();
    // An instance outside any group is placed from the origin.
    NDCPoint origin = m_parent != nullptr ? m_parent->m_position : NDCPoint{0.0f, 0.0f, m_position.z, 1.0f};
    symbol->SetPosition(origin);
    if (!symbol->IsSimpleInGameMenu()) {
        Matrix22 parentMatrix = m_parent != nullptr ? m_parent->m_matrix : Matrix22::Identity();
        symbol->SetSR(parentMatrix);
        symbol->SetScale(m_scale);
        // Copied both ways, since the symbol may still have the flag from the instance that used
        // it before.
        if (HasFlag(kAlphaOnlyFrames)) {
            symbol->SetFlag(kAlphaOnlyFrames);
        } else {
            symbol->RemoveFlag(kAlphaOnlyFrames);
        }
    }
    symbol->SetupFrame(m_frame);
    // Adds the instance's offset to wherever the symbol now stands. With a parent at x 0.2, an
    // instance at 0.1 and a frame that moves nothing, the symbol ends at 0.3.
    symbol->SetPosition(symbol->m_position.x + m_position.x, symbol->m_position.y + m_position.y);
    if (!symbol->IsSimpleInGameMenu()) {
        symbol->ConcatSR(m_matrix);
        symbol->CombineCXF(&m_cxform);
    }
}

void MenuGraphicInstance::Draw(ViewPort* viewPort, DrawList& list, TextureList* textures) {
    if (m_symbol == nullptr || HasFlag(kHidden)) return;
    if (m_symbol->m_currentInstance != this || HasFlag(kPlacementChanged)) ApplyToSymbol();
    // Alpha test off, depth test on with "always".
    if (!HasFlag(kOwnSprite)) AddTest1Packet(list, 0x30002);
    if (HasFlag(kOverrideAlpha)) {
        // The alpha is lent for this one draw and put back, so that other users of the symbol do
        // not inherit it.
        const uint8_t saved = m_symbol->m_colour.a;
        m_symbol->m_colour.a = m_colour.a;
        m_symbol->Draw(viewPort, list, textures);
        m_symbol->m_colour.a = saved;
        return;
    }
    m_symbol->Draw(viewPort, list, textures);
}
