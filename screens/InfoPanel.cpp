#include "screens/InfoPanel.h"

#include "core/Xml.h"
#include "menu/Menu.h"
#include "menu/XmlStore.h"
#include "screens/OsdResources.h"

MenuGraphic* InfoPanel::ms_scoreBarLogo = nullptr;

namespace {

// Lowers the count of panels on screen at the end of its length, or when it
// is killed before (a panel cut short is off the screen all the same).
class PanelCountAnim : public MenuAnim {
public:
    explicit PanelCountAnim(unsigned length) {
        m_length = uint16_t(length);
        m_priority = kPriorityLow;
    }
    ~PanelCountAnim() override {
        if (m_pending) OsdPanelCount(true, false);
    }
    void Update() override {
        MenuAnim::Update();
        if (m_pending && m_frame >= int16_t(m_length)) {
            OsdPanelCount(true, false);
            m_pending = false;
        }
    }

private:
    bool m_pending = true;
};

}  // namespace

void HoldPanelAnim(MenuExistAnim* anim) {
    if (anim != nullptr) anim->SetFlags(kMenuAnimLoop);
}

void ReleasePanelAnim(MenuExistAnim* anim, unsigned length) {
    if (anim == nullptr) return;
    anim->ClearFlags(kMenuAnimLoop);
    // From now: a panel still waiting its turn is not shown after all.
    anim->m_delay = 0;
    anim->m_length = uint16_t(length);
    anim->Restart();
}

void InfoPanel::ShowScoreBarLogo(bool shown) {
    if (ms_scoreBarLogo == nullptr) return;
    if (shown)
        ms_scoreBarLogo->RemoveFlag(kHidden);
    else
        ms_scoreBarLogo->SetFlag(kHidden);
}

InfoPanel::InfoPanel() : m_duration(1) { Construct(); }

InfoPanel::InfoPanel(uint32_t duration) : m_duration(duration) { Construct(); }

void InfoPanel::Construct() {
    SetGraphicInfo(menu_graphic_id::kInfoPanel);
    // The panel and its alpha list only point at their graphics.
    RemoveFlag(kOwnsMembers);
    m_alphaList.RemoveFlag(kOwnsMembers);
}

InfoPanel::~InfoPanel() {
    ShowScoreBarLogo(false);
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
    // Worked out signed: an intro longer than the panel's time starts the
    // way out at once rather than some 4 billion frames later.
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
    // On screen now; the control anim lowers the count again at the end.
    OsdPanelCount(false, false);
    m_anims.Add(new PanelCountAnim(m_duration - 1));
}
