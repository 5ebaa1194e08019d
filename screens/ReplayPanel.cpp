/*
 * Keeps nine strings, a camera name and eight control captions, and draws them as one panel.
 * ReadDefaultValues places them, Setup gives them their texts and puts them in the alpha list, and
 * Update afterwards touches only the camera name. The strings are members of the panel, so Exit
 * just empties the lists.
 */
#include "screens/ReplayPanel.h"

ReplayPanel::ReplayPanel(int32_t style) : InfoPanel(0), m_style(style) { m_documentName = kDocument; }

ReplayPanel::~ReplayPanel() = default;

MenuString* const* ReplayPanel::Strings() const { return m_strings; }

TextID ReplayPanel::CameraNameText(int32_t kind) {
    switch (kind) {
        case 1: return 871;
        case 2: return 869;
        case 3: return 868;
        case 4: return 870;
        default: return 489;
    }
}

void ReplayPanel::ReadDefaultValues(XmlNode* node) {
    // The base reads first, since the loop below subtracts m_position from each string.
    InfoPanel::ReadDefaultValues(node);
    // Keys and strings are paired by index, so both tables must keep the same order; it is not the
    // order of m_strings.
    static const char* const kKeys[9] = {"CAMNAME", "PLAY",    "RWDFF", "EXIT",  "SWIVEL",
                                         "ZOOMIN",  "ZOOMOUT", "ROAM",  "CAMERA"};
    MenuString* const read[9] = {&m_cameraName, &m_play,    &m_rewind, &m_exit,  &m_swivel,
                                 &m_zoomIn,     &m_zoomOut, &m_roam,   &m_camera};
    for (int i = 0; i < 9; ++i) {
        read[i]->Read(node, kKeys[i]);
        // The document places them on the screen; the panel adds its own
        // position back when it draws.
        read[i]->SetPosition(read[i]->m_position.x - m_position.x, read[i]->m_position.y - m_position.y);
    }
}

void ReplayPanel::Setup() {
    InfoPanel::Setup();
    m_cameraName.SetText(CameraNameText(m_cameraKind));
    m_cameraName.Setup();
    AddToAlphaList(&m_cameraName);
    const struct {
        MenuString* string;
        TextID text;
    } captions[8] = {{&m_play, kPlayText},     {&m_rewind, kRewindText},   {&m_exit, kExitText},
                     {&m_swivel, kSwivelText}, {&m_zoomIn, kZoomInText},   {&m_zoomOut, kZoomOutText},
                     {&m_roam, kRoamText},     {&m_camera, kCameraText}};
    for (const auto& caption : captions) {
        caption.string->SetText(caption.text);
        caption.string->Setup();
        AddToAlphaList(caption.string);
    }
}

void ReplayPanel::Update(int32_t cameraKind) {
    InfoPanel::Update();
    ++m_updates;
    const TextID name = CameraNameText(cameraKind);
    // Stored before the early return, so that Update() without an argument repeats the latest
    // kind.
    m_cameraKind = cameraKind;
    // Kinds can share a text: 0 and 7 both give 489, and going from one to the other needs no new
    // setup.
    if (name == m_cameraName.m_textId) return;
    m_cameraName.SetText(name);
    m_cameraName.Setup();
}

void ReplayPanel::Draw(ViewPort* viewPort, DrawList& list, TextureList* textures) {
    ++m_draws;
    MenuGraphicList::Draw(viewPort, list, textures);
    MenuString::DrawStoredStrings(viewPort, list, textures);
}

void ReplayPanel::Exit() {
    InfoPanel::Exit();
    m_alphaList.Reset();
    MenuGraphicList::Reset();
}
