#pragma once
// The base of the panels the match shows over the picture and of the text
// box the dialogs lay their messages out in: a group of graphics whose look
// (the symbols and where the panel stands) comes from a named menu document,
// with its own timeline of anims: the document's intro, the texts fading in,
// a hold, the intro backwards and the texts fading out.
#include <cstdint>

#include "menu/graphics/MenuAnim.h"
#include "menu/graphics/MenuGraphicList.h"

class XmlNode;

class InfoPanel : public MenuGraphicList {
public:
    // Shown for one frame (the default) or for `duration` frames; 0 means no
    // timeline at all.
    InfoPanel();
    explicit InfoPanel(uint32_t duration);
    ~InfoPanel() override;

    // Advances the panel's own anims.
    void Update() override { m_anims.Update(); }
    // The document, the symbols placed relative to the panel, the timeline.
    void Setup() override;

    // DEFAULTVALUES to ReadDefaultValues, SYMBOLS to the instances; nothing
    // when no document of that name is registered.
    virtual void ReadXml(const char* name);
    // POSITION into the panel's position.
    virtual void ReadDefaultValues(XmlNode* node);
    virtual void ReadList(MenuGraphicList& list, XmlNode* node);
    virtual void Exit() {}
    virtual void AddToAlphaList(MenuGraphic* graphic);
    virtual void TriggerStart();

    MenuInstanceList& Instances() { return m_instances; }
    MenuGraphicList& AlphaList() { return m_alphaList; }
    MenuAnimManager& Anims() { return m_anims; }

protected:
    void Construct();

    MenuInstanceList m_instances;
    MenuGraphicList m_alphaList;
    MenuAnimManager m_anims;
    uint32_t m_duration;
    const char* m_documentName = nullptr;
};
