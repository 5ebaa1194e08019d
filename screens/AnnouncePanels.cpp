/*
 * Fills and runs the in-match panels for possession, a booking, substitutions and an abandoned
 * match. A constructor or setter names the layout document, ReadDefaultValues takes the elements
 * from it, and Setup writes the texts and hands the elements to the alpha list. The incident's
 * data has to be stored first: the substitution setter picks both the document and the number of
 * rows, and the booking texts follow the stored card. Only the booking panel overrides the start
 * as well, to animate its card symbol.
 */
#include "screens/AnnouncePanels.h"

#include <cstdio>

#include "ai/framework/AiInterface.h"
#include "core/Xml.h"
#include "data/StaticTeamData.h"
#include "menu/graphics/MenuAnim.h"

namespace {

// Works in place, so it must run once after each Read: with the panel at (100, 50), an element
// read at (130, 60) becomes (30, 10), and a second call would shift it again to (-70, -40).
void PlaceRelative(MenuGraphic& graphic, const NDCPoint& origin) {
    graphic.SetPosition(graphic.m_position.x - origin.x, graphic.m_position.y - origin.y);
}

// A missing player gives shirt number 0, whereas SetFullName leaves the string as it was.
void SetShirt(MenuString& string, const StaticPlayerData* player) {
    char text[8];
    std::snprintf(text, sizeof text, "%d", player != nullptr ? player->shirtNumber : 0);
    string.Append(text);
}

void SetFullName(MenuString& string, const StaticPlayerData* player) {
    if (player == nullptr) return;
    // Room for two names of kNameChars units and two units more; the size passed on counts units,
    // not bytes.
    uint16_t name[StaticPlayerData::kNameChars * 2 + 2] = {};
    player->GetFullName(name, sizeof name / sizeof name[0]);
    string.m_text.BuildFromZelString(name);
}

}  // namespace

// ---- PossessionPanel ----

PossessionPanel::PossessionPanel(uint32_t duration) : SimpleStatPanel(duration) {
    SetGraphicInfo(32);
    m_documentName = "PossessionPanel";
}

void PossessionPanel::ReadDefaultValues(XmlNode* node) { ReadStatLine(node, "HOMEPCT", "AWAYPCT"); }

void PossessionPanel::Setup() {
    InfoPanel::Setup();
    m_instances.SetSimpleInGameMenu(true);
    m_alphaList.SetSimpleInGameMenu(true);
    m_stat.SetPossession();
    m_stat.SetupLarge();
    AddStatLine();
    ShowScoreBarLogo(true);
}

// ---- BookingPanel ----

BookingPanel::BookingPanel(uint32_t duration) : InfoPanel(duration) {
    SetGraphicInfo(38);
    m_documentName = kDocument;
}

void BookingPanel::SetBooking(int32_t card, TextID reason, int32_t side, int16_t playerId) {
    m_card = card;
    m_reason.SetText(reason);
    // Any side other than 0 is stored as 1, so the player lookup in Setup gets no other value.
    m_side = uint8_t(side == 0 ? 0 : 1);
    m_playerId = playerId;
}

// A value outside the enum gets the yellow card, in step with Setup, which falls back to the first
// row of texts for it.
const char* BookingPanel::CardLabel(int32_t card) {
    switch (card) {
        case kSendingOff: return "redcard";
        case kSecondCaution: return "yellredcard";
        default: return "yellowcard";
    }
}

void BookingPanel::ReadDefaultValues(XmlNode* node) {
    InfoPanel::ReadDefaultValues(node);
    // The reason comes from SetBooking, not from the document; its id is put back after Read so
    // that the layout cannot replace it.
    const TextID reason = m_reason.m_textId;
    m_reason.Read(node, "REASON");
    m_reason.SetText(reason);
    m_booking.Read(node, "BOOKING");
    m_result.Read(node, "BOOKRESULT");
    m_shirt.Read(node, "SHIRTNUM");
    m_player.Read(node, "PLAYER");
    m_cardText.Read(node, "CARD");
    m_cardSymbol.ReadPosition(node, "CARDPOS");
    for (MenuGraphic* g : {static_cast<MenuGraphic*>(&m_reason), static_cast<MenuGraphic*>(&m_booking),
                           static_cast<MenuGraphic*>(&m_result), static_cast<MenuGraphic*>(&m_shirt),
                           static_cast<MenuGraphic*>(&m_player), static_cast<MenuGraphic*>(&m_cardText),
                           static_cast<MenuGraphic*>(&m_cardSymbol)})
        PlaceRelative(*g, m_position);
}

void BookingPanel::Setup() {
    InfoPanel::Setup();
    // One row per card, in the order booking, result, card text. kSecondCaution (2) gives index 1
    // and so 399, 391 and 393; the range check keeps any other card value from indexing outside
    // the table.
    static constexpr TextID kTexts[3][3] = {{398, 390, 393}, {399, 391, 393}, {400, 392, 394}};
    const int index = m_card >= kCaution && m_card <= kSendingOff ? m_card - 1 : 0;
    m_booking.SetText(kTexts[index][0]);
    m_result.SetText(kTexts[index][1]);
    m_cardText.SetText(kTexts[index][2]);
    for (MenuString* s : {&m_reason, &m_result, &m_booking}) {
        s->Setup();
        AddToAlphaList(s);
    }
    const StaticPlayerData* player = FindMatchPlayer(m_side, m_playerId);
    SetShirt(m_shirt, player);
    SetFullName(m_player, player);
    for (MenuString* s : {&m_shirt, &m_player, &m_cardText}) {
        s->Setup();
        AddToAlphaList(s);
    }
    m_cardSymbol.Setup();
    AddToAlphaList(&m_cardSymbol);
    ShowScoreBarLogo(true);
}

// Plays the card symbol after the panel's own intro. With no duration or an empty intro it returns
// before the base class is started, so nothing runs at all.
void BookingPanel::TriggerStart() {
    const unsigned intro = m_instances.AnimLen();
    if (m_duration == 0 || intro == 0) return;
    m_instances.SetFromFrame(1);
    InfoPanel::TriggerStart();
    m_cardSymbol.SetLabel(CardLabel(m_card));
    // Setup is repeated because the label is only chosen here; the symbol must take it up before
    // its animation length and stream are read below.
    m_cardSymbol.Setup();
    m_cardSymbol.SetFromFrame(1);
    const unsigned cardFrames = m_cardSymbol.AnimLen();
    if (cardFrames == 0 || m_cardSymbol.GetAnimStream() == nullptr) return;
    m_anims.Add(new MenuTriggerAnim(&m_cardSymbol, intro, cardFrames, m_cardSymbol.GetAnimStream()));
    // A second caution keeps its symbol as the first animation leaves it; the other cards also get
    // the reverse one.
    if (m_card == kSecondCaution) return;
    // The reverse run is placed so that an intro's length remains after it: duration 100, intro 10
    // and 20 card frames give 70, and the card is done at 90. The comparison guards the unsigned
    // subtraction, which would wrap for a short duration.
    const unsigned outro = m_duration > intro + cardFrames ? m_duration - intro - cardFrames : 0;
    auto* back = new MenuTriggerAnim(&m_cardSymbol, outro, cardFrames, m_cardSymbol.GetAnimStream());
    back->SetFlags(kMenuAnimReverse);
    m_anims.Add(back);
}

// ---- SubstitutionPanel ----

SubstitutionPanel::SubstitutionPanel(uint32_t duration) : InfoPanel(duration) { SetGraphicInfo(39); }

// Counts only places where both players are present, and must run before ReadDefaultValues, which
// reads as many rows as m_pairs says. Without a complete pair the document name is null.
void SubstitutionPanel::SetPlayers(const StaticPlayerData* const off[kPairs], const StaticPlayerData* const on[kPairs]) {
    m_pairs = 0;
    for (int i = 0; i < kPairs; ++i) {
        m_offPlayers[i] = off[i];
        m_onPlayers[i] = on[i];
        if (off[i] != nullptr && on[i] != nullptr) ++m_pairs;
    }
    static const char* const kDocuments[kPairs] = {"SubstitutionPanel1", "SubstitutionPanel2", "SubstitutionPanel3"};
    m_documentName = m_pairs > 0 ? kDocuments[m_pairs - 1] : nullptr;
}

void SubstitutionPanel::ReadDefaultValues(XmlNode* node) {
    InfoPanel::ReadDefaultValues(node);
    m_off.Read(node, "OFF");
    m_team.Read(node, "TEAM");
    m_substitution.Read(node, "SUBSTITUTION");
    m_on.Read(node, "ON");
    static const char* const kKeys[4] = {"OFFSHIRTNUM%d", "OFFPLAYER%d", "ONSHIRTNUM%d", "ONPLAYER%d"};
    // Keys in the document count from 1, so row 0 reads OFFSHIRTNUM1. Rows beyond m_pairs are not
    // read.
    for (int pair = 0; pair < m_pairs; ++pair)
        for (int i = 0; i < 4; ++i) {
            char key[24];
            std::snprintf(key, sizeof key, kKeys[i], pair + 1);
            m_pairStrings[pair][i].Read(node, key);
            PlaceRelative(m_pairStrings[pair][i], m_position);
        }
    for (MenuString* s : {&m_off, &m_team, &m_substitution, &m_on}) PlaceRelative(*s, m_position);
}

void SubstitutionPanel::Setup() {
    InfoPanel::Setup();
    m_instances.SetSimpleInGameMenu(true);
    m_alphaList.SetSimpleInGameMenu(true);
    m_substitution.SetText(496);
    m_team.m_text = m_teamName;
    m_off.SetText(401);
    m_on.SetText(495);
    for (MenuString* s : {&m_substitution, &m_team, &m_off, &m_on}) {
        s->Setup();
        AddToAlphaList(s);
    }
    // Complete pairs are packed into the first rows, the ones that were read: if places 0 and 2
    // are filled, they use rows 0 and 1. The test matches the one in SetPlayers, so pair ends
    // equal to m_pairs.
    int pair = 0;
    for (int i = 0; i < kPairs; ++i) {
        if (m_offPlayers[i] == nullptr || m_onPlayers[i] == nullptr) continue;
        MenuString* strings = m_pairStrings[pair++];
        SetShirt(strings[0], m_offPlayers[i]);
        SetFullName(strings[1], m_offPlayers[i]);
        SetShirt(strings[2], m_onPlayers[i]);
        SetFullName(strings[3], m_onPlayers[i]);
        for (int s = 0; s < 4; ++s) {
            strings[s].Setup();
            AddToAlphaList(&strings[s]);
        }
    }
    ShowScoreBarLogo(true);
}

// ---- AbandonPanel ----

AbandonPanel::AbandonPanel(uint32_t duration) : InfoPanel(duration) {
    SetGraphicInfo(40);
    m_documentName = kDocument;
}

void AbandonPanel::ReadDefaultValues(XmlNode* node) {
    InfoPanel::ReadDefaultValues(node);
    m_title.Read(node, "TITLE");
    m_time.Read(node, "TIME");
    m_timeText.Read(node, "TIMETXT");
    for (MenuString* s : {&m_title, &m_time, &m_timeText}) PlaceRelative(*s, m_position);
}

void AbandonPanel::Setup() {
    InfoPanel::Setup();
    m_title.SetText(410);
    // Without a match AI the panel shows 00:00. Two digits are a minimum, so 105 minutes and 7
    // seconds give 105:07.
    int32_t minutes = 0, seconds = 0;
    if (const Ai::Interface* ai = Ai::Interface::m_pInstance) ai->GetMatchTime(minutes, seconds);
    std::snprintf(m_timeBuffer, sizeof m_timeBuffer, "%02d:%02d", minutes, seconds);
    m_time.Append(m_timeBuffer);
    m_timeText.SetText(426);
    for (MenuString* s : {&m_title, &m_time, &m_timeText}) {
        s->Setup();
        AddToAlphaList(s);
    }
    ShowScoreBarLogo(true);
}
