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

// The display's exist anims that keep a panel until the panel lets go: held
// (looping), then released to live `length` more frames.
void HoldPanelAnim(MenuExistAnim* anim);
void ReleasePanelAnim(MenuExistAnim* anim, unsigned length);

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
    // Hides the score bar's logo.
    virtual void Exit() { ShowScoreBarLogo(false); }
    virtual void AddToAlphaList(MenuGraphic* graphic);
    virtual void TriggerStart();

    MenuInstanceList& Instances() { return m_instances; }
    uint32_t GetDuration() const { return m_duration; }
    const char* GetDocumentName() const { return m_documentName; }
    void SetDocument(const char* name) { m_documentName = name; }

    // The score bar's logo, shown while an information panel is up: the
    // bar hands it over as it is set up (null when there is no bar).
    static void SetScoreBarLogo(MenuGraphic* logo) { ms_scoreBarLogo = logo; }
    static void ShowScoreBarLogo(bool shown);
    MenuGraphicList& AlphaList() { return m_alphaList; }
    MenuAnimManager& Anims() { return m_anims; }

protected:
    void Construct();

    MenuInstanceList m_instances;
    MenuGraphicList m_alphaList;
    MenuAnimManager m_anims;
    uint32_t m_duration;
    const char* m_documentName = nullptr;

private:
    static MenuGraphic* ms_scoreBarLogo;
};
