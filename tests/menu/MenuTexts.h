#pragma once
// The texts a menu graphic list draws, for the menu tests that check what a
// screen shows.
#include <string>
#include <vector>

#include "menu/graphics/MenuGraphicInfo.h"
#include "menu/graphics/MenuGraphicList.h"
#include "menu/graphics/MenuString.h"

namespace test {

// Every text a graphic list draws, members first to last; hidden graphics
// and empty strings are left out.
inline void CollectMenuTexts(const MenuGraphic* g, std::vector<std::string>& out) {
    if (g == nullptr || g->HasFlag(MenuGraphic::kHidden)) return;
    if (g->Is(menu_graphic_id::kMenuString)) {
        const auto* s = static_cast<const MenuString*>(g);
        if (!s->m_text.IsEmpty()) out.push_back(s->m_text.ToAscii());
    } else if (g->Is(menu_graphic_id::kMenuGraphicList)) {
        for (const MenuGraphic* member : static_cast<const MenuGraphicList*>(g)->GetMembers())
            CollectMenuTexts(member, out);
    }
}

}  // namespace test
