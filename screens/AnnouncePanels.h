#pragma once
// The short panels the display queues after a match incident: the
// possession percentages, a booking with its card, up to three substitutions
// of one team and the abandonment of the match. Each is filled by the
// display before Setup and runs the information panels' timeline.
#include <cstdint>

#include "menu/graphics/MenuGraphicInstance.h"
#include "screens/GameStat.h"

class PossessionPanel : public SimpleStatPanel {
public:
    explicit PossessionPanel(uint32_t duration);
    void ReadDefaultValues(XmlNode* node) override;
    void Setup() override;
};

class BookingPanel : public InfoPanel {
public:
    static constexpr const char* kDocument = "BookingPanel";
    enum Card : int32_t { kCaution = 1, kSecondCaution = 2, kSendingOff = 3 };

    explicit BookingPanel(uint32_t duration);
    ~BookingPanel() override { m_anims.KillAll(); }

    void ReadDefaultValues(XmlNode* node) override;
    void Setup() override;
    void TriggerStart() override;

    void SetBooking(int32_t card, TextID reason, int32_t side, int16_t playerId);
    // The card symbol's label for a card.
    static const char* CardLabel(int32_t card);

    int32_t GetCard() const { return m_card; }
    const MenuString& PlayerString() const { return m_player; }
    const MenuGraphicInstance& CardSymbol() const { return m_cardSymbol; }

private:
    int32_t m_card = kCaution;
    uint8_t m_side = 0;
    int16_t m_playerId = 0;
    MenuString m_reason, m_booking, m_result, m_shirt, m_player, m_cardText;
    MenuGraphicInstance m_cardSymbol;
};

class SubstitutionPanel : public InfoPanel {
public:
    static constexpr int32_t kPairs = 3;

    explicit SubstitutionPanel(uint32_t duration);
    ~SubstitutionPanel() override { m_anims.KillAll(); }

    void ReadDefaultValues(XmlNode* node) override;
    void Setup() override;

    // The three going off and the three coming on (null for an empty
    // place); the look follows the number of complete pairs.
    void SetPlayers(const StaticPlayerData* const off[kPairs], const StaticPlayerData* const on[kPairs]);
    void SetTeamName(const UnicodeString& name) { m_teamName = name; }

    int32_t GetPairCount() const { return m_pairs; }
    const MenuString& OffPlayer(int pair) const { return m_pairStrings[pair][1]; }
    const MenuString& OnPlayer(int pair) const { return m_pairStrings[pair][3]; }

private:
    UnicodeString m_teamName;
    MenuString m_substitution, m_team, m_off, m_on;
    // Per pair: off shirt, off name, on shirt, on name.
    MenuString m_pairStrings[kPairs][4];
    const StaticPlayerData* m_offPlayers[kPairs] = {};
    const StaticPlayerData* m_onPlayers[kPairs] = {};
    uint8_t m_pairs = 0;
};

class AbandonPanel : public InfoPanel {
public:
    static constexpr const char* kDocument = "AbandonPanel";
    explicit AbandonPanel(uint32_t duration);
    ~AbandonPanel() override { m_anims.KillAll(); }

    void ReadDefaultValues(XmlNode* node) override;
    void Setup() override;

private:
    MenuString m_title, m_time, m_timeText;
    char m_timeBuffer[16] = {};
};
