#include "screens/InfoPanel.h"

#include "core/Xml.h"
#include "menu/Menu.h"
#include "menu/XmlStore.h"

InfoPanel::InfoPanel() : m_duration(1) { Construct(); }

InfoPanel::InfoPanel(uint32_t duration) : m_duration(duration) { Construct(); }

void InfoPanel::Construct() {
    SetGraphicInfo(menu_graphic_id::kInfoPanel);
    // The panel and its alpha list only point at their graphics.
    RemoveFlag(kOwnsMembers);
    m_alphaList.RemoveFlag(kOwnsMembers);
}

InfoPanel::~InfoPanel() {
    m_anims.KillAll();
    m_instances.DeleteList();
    MenuGraphicList::Reset();
    m_alphaList.Reset();
}

void InfoPanel::ReadXml(const char* name) {
    if (name == nullptr) return;
    auto* store = static_cast<XmlStore*>(Menu::mMenuReferences.ResolveReference(name));
    if (store == nullptr || store->RootNode() == nullptr) return;
    XmlNode* root = store->RootNode();
    if (XmlNode* defaults = root->SelectSingleNode("DEFAULTVALUES")) ReadDefaultValues(defaults);
    ReadList(m_instances, root->SelectSingleNode("SYMBOLS"));
}

void InfoPanel::ReadDefaultValues(XmlNode* node) {
    NDCPoint position = m_position;
    if (position.Read(node)) SetPosition(position);
}

void InfoPanel::ReadList(MenuGraphicList& list, XmlNode* node) {
    if (node != nullptr) list.Read(node);
}

void InfoPanel::AddToAlphaList(MenuGraphic* graphic) {
    m_alphaList.Add(graphic);
    Add(graphic);
}

void InfoPanel::Setup() {
    ReadXml(m_documentName);
    // The symbols stand where the document puts them, the panel's own
    // position taken off, since the panel adds it back when it draws.
    for (MenuGraphic* instance : m_instances.GetMembers())
        instance->SetPosition(instance->m_position.x - m_position.x, instance->m_position.y - m_position.y);
    Add(&m_instances);
    TriggerStart();
}

void InfoPanel::TriggerStart() {
    if (m_duration == 0) return;
    const unsigned intro = m_instances.AnimLen();
    const unsigned outro = m_duration > intro ? m_duration - intro : 0;
    m_anims.Add(new MenuAlphaAnim(&m_alphaList, 0, 1, 0, 0, MenuAnim::kPriorityLow));
    m_anims.Add(new MenuAlphaAnim(&m_alphaList, intro, 8, 0, 255, MenuAnim::kPriorityLow));
    if (intro > 0 && m_instances.GetAnimStream() != nullptr) {
        m_anims.Add(new MenuTriggerAnim(&m_instances, 1, intro, m_instances.GetAnimStream()));
        auto* back = new MenuTriggerAnim(&m_instances, outro, intro, m_instances.GetAnimStream());
        back->SetFlags(kMenuAnimReverse);
        m_anims.Add(back);
    }
    m_anims.Add(new MenuAlphaAnim(&m_alphaList, outro, 8, 255, 0, MenuAnim::kPriorityLow));
    m_anims.Add(new MenuSFX(0, 1, 6));
    m_anims.Add(new MenuSFX(outro, 1, 7));
}
