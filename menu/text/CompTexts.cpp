/*
 * Turns the buffer of competition texts into a fixed table in two steps: SplitCompTexts cuts it in
 * place into 0-ended texts, then BuildCompTextTable copies each text into its entry.
 */
#include "menu/text/CompTexts.h"

#include "menu/text/UnicodeString.h"

namespace {
UnicodeString gCompTextTable[kCompTextEntries];
}

void SplitCompTexts(uint16_t* buffer) {
    // The '#' that begins the final empty text stays: the table's builder
    // stops on it.
    uint16_t* at = buffer;
    // Traced: A#B## becomes A, 0, B, 0, #, so the builder fills two entries and stops.
    while (*at != 0 && *at != u'#') {
        while (*at != 0 && *at != u'#') ++at;
        if (*at == 0) return;
        *at++ = 0;
    }
}

UnicodeString* BuildCompTextTable(const uint16_t* text) {
    for (UnicodeString& entry : gCompTextTable) entry.Erase();
    const uint16_t* at = text;
    for (int k = 0; k < kCompTextEntries && *at != u'#'; ++k) {
        gCompTextTable[k].BuildFromZelString(at);
        const size_t length = unilen(at);
        bool ended = false;
        for (size_t i = 0; i < length; ++i) ended = ended || at[i] == u'#';
        if (ended) break;
        at += length + 1;
    }
    return gCompTextTable;
}

UnicodeString* GetCompTextTable() { return gCompTextTable; }
