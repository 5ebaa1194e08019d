/*
 * Gives the match's menus their shared symbols, default values and opening animation. Reading a
 * document fills the general symbols if they are still empty, then passes the defaults node to the
 * virtual ReadDefaultValues. Opening later looks the background up in those symbols and sets its
 * alpha, so that part of the look depends on a document having been read before. Reopening also
 * checks that a connected pad drives the menu.
 */
#include "screens/InGameMenu.h"

#include "app/GameSettings.h"
#include "core/CrashScreen.h"
#include "core/Xml.h"
#include "menu/XmlStore.h"
#include "menu/graphics/MenuAnim.h"
#include "menu/graphics/MenuAnimStream.h"
#include "screens/InGameMenuManager.h"

InGameMenu::InGameMenu(TextID title, MenuItemControl* control, Predicate predicate)
    : MenuBase(&m_Info), Menu(title, control, predicate, kDocument) {}

const char* InGameMenu::BackgroundSymbol(int gameVersion) {
    switch (gameVersion) {
        case 1: return "background_vor";
        case 3: return "background_kwad";
        case 9: return "background_qam";
        default: return "background";
    }
}

// A null document, or one that does not resolve, leaves the menu as it is without an error; one
// that resolves but lacks DEFAULTVALUES is fatal.
void InGameMenu::ReadXml(const char* document) {
    if (document == nullptr) return;
    auto* store = static_cast<XmlStore*>(mMenuReferences.ResolveReference(document));
    if (store == nullptr || store->RootNode() == nullptr) return;
    XmlNode* root = store->RootNode();
    // The first in-game menu read fills the match's general symbols; the
    // menu's own symbols are not read.
    if (mGeneralSymbols.Count() == 0) {
        ReadList(mGeneralSymbols, root->SelectSingleNode("SYMBOLS"));
        if (auto* icon = mGeneralSymbols.Get("screen_icon", 1)) m_ScreenIcon = icon;
    }
    m_cursor.Set(m_cursorName);
    XmlNode* defaults = root->SelectSingleNode("DEFAULTVALUES");
    if (defaults == nullptr) FatalErrorf("menu document \"%s\" has no DEFAULTVALUES", document);
    ReadDefaultValues(defaults);
}

// CONFIRMPOSEND and BOX are optional: without them the two members keep their present values.
void InGameMenu::ReadDefaultValues(XmlNode* node) {
    Menu::ReadDefaultValues(node);
    if (XmlNode* end = node->SelectSingleNode("CONFIRMPOSEND")) m_confirmEndString.Read(end);
    if (node->SelectSingleNode("BOX") != nullptr) m_box.ReadPosition(node, "BOX");
}

void InGameMenu::TriggerOpenTransition(bool) {
    // Animations left from an earlier transition go first, or they would run against the ones
    // added below.
    m_AnimManager.KillAll();
    m_legend.Reset();
    if (auto* background = mGeneralSymbols.Get(BackgroundSymbol(KzGameSettings::m_GameVersion), 1))
        background->SetAlpha(m_backgroundAlpha);
    AlphaMenu(0, 1, 0, 255);
    // No section title, theme or popup items in a match: the title square
    // and the title only.
    if (m_stream == 0) ShowTitleSquare(true);
    if (m_selected == nullptr) SetSelected(FirstDisplayedItem());
    m_graphicList.Reset();
    // Opening again while open plays the way out backwards.
    const bool alreadyOpen = m_state == kOpen;
    PlayTransition(alreadyOpen ? m_outTransition : m_inTransition, alreadyOpen ? kMenuAnimReverse : 0);
    if (m_legendTransition != nullptr) {
        auto* legend = new MenuTriggerAnim(&m_legend, 0, m_legendTransition->Size(), m_legendTransition);
        legend->SetFlags(kMenuAnimReverse);
        m_AnimManager.Add(legend);
    }
    m_AnimManager.Add(new MenuControlAnim(this, m_transitionLength, 1, MenuControlAnim::kReselect));
    if (m_transitionLength != 0)
        m_AnimManager.Add(new MenuAlphaAnim(&m_cursor, 0, m_transitionLength, 0, 0, MenuAnim::kPriorityLow));
    CreateLegend();
}

// The pad may have been pulled out while another menu was on top, so it is checked again; with
// none connected the menu keeps its old pad number.
void InGameMenu::ReOpen() {
    Menu::ReOpen();
    InGameMenuManager::SelectValidController(this);
}
