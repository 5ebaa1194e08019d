// The medal tally: its title, its counts shown only after UpdateNumbers, and
// the six graphics laid out after the item's place in one look.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/CompetitionResultsItem.h"
#include "menu/graphics/MenuGraphicInstance.h"
#include "menu/graphics/MenuGraphicList.h"

namespace competition_results_item_test {

// The graphics cache the counts as text, so writing m_gold or m_bronze alone changes nothing on
// show. UpdateNumbers copies the numbers into the texts, which is why any change of a count has to
// be followed by that call.
TEST(CompetitionResultsItem, CountsShowAfterUpdateNumbers) {
    MenuControl control;
    CompetitionResultsItem item(TextID{77}, &control, TrueFunc);
    EXPECT_EQ(item.m_titleId, CompetitionResultsItem::kTitle);
    EXPECT_EQ(item.m_goldText->m_text.ToAscii(), "0");
    EXPECT_EQ(item.m_silverText->m_text.ToAscii(), "0");
    EXPECT_EQ(item.m_bronzeText->m_text.ToAscii(), "0");
    item.m_gold = 3;
    item.m_bronze = 12;
    EXPECT_EQ(item.m_goldText->m_text.ToAscii(), "0") << "the old number until asked";
    item.UpdateNumbers();
    EXPECT_EQ(item.m_goldText->m_text.ToAscii(), "3");
    EXPECT_EQ(item.m_bronzeText->m_text.ToAscii(), "12");
}

TEST(CompetitionResultsItem, SixGraphicsInARowThenTheTitle) {
    MenuControl control;
    CompetitionResultsItem item(TextID{1}, &control, TrueFunc);
    MenuString look;
    look.m_font = 5;
    item.Format(look);
    EXPECT_EQ(item.m_silverText->m_font, 5);
    // The place is set after Format, so Display has to work out the row from m_x and m_y as they
    // stand when it is called.
    item.m_x = 0.3f;
    item.m_y = 0.5f;
    MenuGraphicList list;
    // The list only borrows these graphics. One of them, m_titleString, is a member of an item on
    // the stack, so a list that owned its members would delete what was never allocated.
    list.RemoveFlag(MenuGraphic::kOwnsMembers);
    item.Display(list);
    const auto& members = list.GetMembers();
    ASSERT_EQ(members.size(), 7u);
    const MenuGraphic* expected[6] = {item.m_goldIcon,   item.m_goldText,   item.m_silverIcon,
                                      item.m_silverText, item.m_bronzeIcon, item.m_bronzeText};
    int i = 0;
    for (const MenuGraphic* g : members) {
        // The title comes seventh, and leaving here also keeps i inside the six entries of
        // expected.
        if (i == 6) {
            EXPECT_EQ(g, &item.m_titleString);
            break;
        }
        EXPECT_EQ(g, expected[i]) << i;
        // Each graphic stands 0.04 to the right of the one before it, so the last, with i at 5, is
        // at 0.3 + 0.2 = 0.5.
        EXPECT_NEAR(g->m_position.x, 0.3f + 0.04f * float(i), 1e-6) << i;
        EXPECT_FLOAT_EQ(g->m_position.y, 0.5f);
        ++i;
    }
    EXPECT_STREQ(item.m_goldIcon->GetLabel(), "gold_medal_icon");
}

}  // namespace competition_results_item_test
