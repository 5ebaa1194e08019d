/*
 * Shows a medal tally as one menu line. The constructor makes three icons and three strings,
 * UpdateNumbers turns the counters into text, and Display places all six graphics and adds them to
 * the caller's list. That list gets plain pointers to graphics the destructor deletes, so it must
 * not outlive the item's use.
 */
#include "menu/CompetitionResultsItem.h"

#include "menu/graphics/MenuGraphicInstance.h"
#include "menu/graphics/MenuGraphicList.h"

CompetitionResultsItem::CompetitionResultsItem(TextID, MenuItemControl* control, Predicate predicate)
    : MenuBase(&m_Info), MenuItem(kTitle, control, predicate) {
    m_goldText = new MenuString();
    m_silverText = new MenuString();
    m_bronzeText = new MenuString();
    m_goldIcon = CreateIcon("gold_medal_icon", 1.0f, nullptr);
    m_silverIcon = CreateIcon("silver_medal_icon", 1.0f, nullptr);
    m_bronzeIcon = CreateIcon("bronze_medal_icon", 1.0f, nullptr);
    // The counters are still zero here, so each string starts as a formatted 0.
    UpdateNumbers();
}

CompetitionResultsItem::~CompetitionResultsItem() {
    delete m_goldIcon;
    delete m_silverIcon;
    delete m_bronzeIcon;
    delete m_goldText;
    delete m_silverText;
    delete m_bronzeText;
}

void CompetitionResultsItem::UpdateNumbers() {
    m_goldText->m_text.BuildFromNumber(m_gold);
    m_silverText->m_text.BuildFromNumber(m_silver);
    m_bronzeText->m_text.BuildFromNumber(m_bronze);
    for (MenuString* s : {m_goldText, m_silverText, m_bronzeText}) s->Setup();
}

void CompetitionResultsItem::Format(MenuString& look) {
    MenuItem::Format(look);
    for (MenuString* s : {m_goldText, m_silverText, m_bronzeText}) s->Format(look);
}

void CompetitionResultsItem::Display(MenuGraphicList& list) {
    MenuGraphic* const graphics[6] = {m_goldIcon, m_goldText, m_silverIcon, m_silverText, m_bronzeIcon, m_bronzeText};
    for (int i = 0; i < 6; ++i) {
        // Icon and count alternate: the silver count, index 3, lies 0.12 right of m_x.
        graphics[i]->SetXY(m_x + kStep * float(i), m_y);
        list.Add(graphics[i]);
    }
    MenuItem::Display(list);
}
