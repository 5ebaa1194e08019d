#pragma once
// The end-of-season report: its lines are report items (text-only stories
// of their own class), held in order by the report item manager until the
// front end has shown them. The award histories they read live in the
// season statistics.
#include <cstdint>
#include <vector>

#include "manage/season/News.h"

class EndOfSeasonReportItem : public NewsStory {
public:
    EndOfSeasonReportItem()
        : MenuBase(&NewsClass::Info(NewsClass::kEndOfSeasonReportItem)),
          NewsStory(&NewsClass::Info(NewsClass::kEndOfSeasonReportItem)) {}

    void SetText(const UnicodeString& text);
    // A blank line.
    void SetEmptyText();
    // The text with "%position" replaced by the ordinal word of the
    // position (text 772 + position).
    void SetPositionText(const UnicodeString& text, int32_t position);
    // AppendMoneyText (the story's own) appends a text with "%money"
    // replaced, without emptying the item.
};

class EndOfSeasonReportItemManager {
public:
    using ItemList = std::vector<EndOfSeasonReportItem*>;

    // Takes ownership.
    static void AddEndOfSeasonReportItem(EndOfSeasonReportItem* item);
    static EndOfSeasonReportItem* const* GetEndOfSeasonReportItemsBegin() { return ms_items.data(); }
    static EndOfSeasonReportItem* const* GetEndOfSeasonReportItemsEnd() { return ms_items.data() + ms_items.size(); }
    static const ItemList& GetEndOfSeasonReportItems() { return ms_items; }
    // Destroys every item and releases the list's storage.
    static void DeleteAllEndOfSeasonReportItems();

private:
    static ItemList ms_items;
};
