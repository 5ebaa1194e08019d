/*
 * Cuts a #-separated text into zero-terminated strings in place, and fills one shared table from
 * such a run of strings.
 */
#include "menu/CompTexts.h"

#include "menu/UnicodeString.h"

namespace {
UnicodeString gCompTextTable[kCompTextEntries];
}

void SplitCompTexts(uint16_t* buffer) {
    uint16_t* at = buffer;
    for (;;) {
        uint16_t* start = at;
        while (*at != 0 && *at != u'#') ++at;
        const bool empty = at == start;
        const bool end = *at == 0;
        *at = 0;
        // An empty field ends the list: "A#B##C" becomes A, B and an empty string, with C left
        // unsplit.
        if (empty || end) return;
        ++at;
    }
}

UnicodeString* BuildCompTextTable(const uint16_t* text) {
    for (UnicodeString& entry : gCompTextTable) entry.Erase();
    const uint16_t* at = text;
    for (int k = 0; k < kCompTextEntries && *at != u'#' && *at != 0; ++k) {
        gCompTextTable[k].BuildFromZelString(at);
        const size_t length = unilen(at);
        bool ended = false;
        for (size_t i = 0; i < length; ++i) ended = ended || at[i] == u'#';
        // A text with # inside is still stored, but as the last one.
        if (ended) break;
        at += length + 1;
    }
    return gCompTextTable;
}

UnicodeString* GetCompTextTable() { return gCompTextTable; }
