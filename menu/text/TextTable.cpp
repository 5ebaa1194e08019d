/*
 * Holds the language's texts in one shared store and finds competition texts in a second one. A
 * text file goes through BytesToChars, Install and SetTextTable, which counts the strings before
 * BuildTextTable points the entries into the buffer. The entries borrow their characters, so the
 * buffer must live as long as they are used, and Clear empties the table before freeing it. The
 * competition texts have no table: FindCompTextString walks them at each call.
 */
#include "menu/text/TextTable.h"

#include <cstdio>
#include <cstring>

#include "core/CrashScreen.h"
#include "core/FileSystem.h"
#include "core/MemPool.h"
#include "platform/ByteOrder.h"

namespace {

struct TextStore {
    TextSystemMode mode = kTextSystemTable;
    // Points into ownedFile after LoadFile or LoadBytes, and into the caller's memory after a
    // direct SetTextTable.
    const uint16_t* text = nullptr;
    size_t chars = 0;
    uint16_t* ownedFile = nullptr;  // a file LoadFile/LoadBytes installed
    bool installed = false;
    UnicodeString table[kTextCount];
};

// Built on first use, so the store is ready even when another static initialiser asks for a text.
TextStore& Store() {
    static TextStore store;
    return store;
}

struct CompTextStore {
    const uint16_t* texts = nullptr;
    size_t chars = 0;
};
CompTextStore gCompTexts;

// Characters from little-endian bytes, in place: the buffer becomes the
// 16-bit text the table borrows from. A trailing odd byte is not read.
size_t BytesToChars(void* buffer, size_t size) {
    const size_t chars = size / 2;
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    uint16_t* text = static_cast<uint16_t*>(buffer);
    for (size_t i = 0; i < chars; ++i) {
        // Each character is read whole before its own two bytes are overwritten, which makes the
        // conversion in place possible.
        const uint16_t c = platform::ReadU16LE(bytes + 2 * i);
        std::memcpy(text + i, &c, sizeof c);
    }
    return chars;
}

void Install(uint16_t* file, size_t chars, const char* name) {
    // Must come before ownedFile is set, or Clear would free the new file instead of the previous
    // one.
    TextTable::Clear();
    Store().ownedFile = file;
    SetTextTable(kTextSystemTable, file, chars, name);
}

}  // namespace

const UnicodeString& GetText(TextID id) {
    // Outside the table the look-up would read past it.
    if (id < 0 || id >= kTextCount) FatalErrorf("GetText: text id %d is not 0 to %d", id, kTextCount - 1);
    return Store().table[id];
}

int CountTextStrings(const uint16_t* text, size_t chars, const char* name) {
    size_t at = 0;
    int count = 0;
    if (chars == 0) FatalErrorf("%s: an empty text file", name);
    if (text[0] != kTextEndMarker) {
        for (;;) {
            while (at < chars && text[at] != 0 && text[at] != kTextEndMarker) ++at;
            if (at == chars)
                FatalErrorf("%s: the text file ends inside string %d, without the # end marker", name, count);
            // A marker inside a text ends the walk without counting that text.
            if (text[at] == kTextEndMarker) break;
            ++count;
            // Stops at the first string too many instead of walking on through a file that lacks
            // its marker.
            if (count > kTextCount)
                FatalErrorf("Too many strings in text file or missing # file terminator\n\n%s", name);
            ++at;
            if (at == chars) FatalErrorf("%s: %d strings without the # end marker", name, count);
            if (text[at] == kTextEndMarker) break;
        }
    }
    if (count != kTextCount) FatalErrorf("%s: %d strings, not %d (or a # inside a text)", name, count, kTextCount);
    return count;
}

void BuildTextTable(const uint16_t* text, size_t chars) {
    TextStore& store = Store();
    // Drops the pointers into an earlier text; entries the new text does not reach stay empty.
    for (UnicodeString& entry : store.table) entry.Erase(true);
    size_t at = 0;
    for (int entry = 0; entry < kTextCount && at < chars && text[at] != kTextEndMarker; ++entry) {
        // The entry's length is found by running to a 0, with no regard to `chars`. SetTextTable
        // calls CountTextStrings first, which proves that each of the 3000 texts has its 0.
        store.table[entry].CreateFromCharPtr(text + at);
        while (at < chars && text[at] != 0 && text[at] != kTextEndMarker) ++at;
        if (at < chars && text[at] == 0) ++at;
    }
}

void SetTextTable(TextSystemMode mode, const uint16_t* text, size_t chars, const char* name) {
    TextStore& store = Store();
    store.mode = mode;
    store.text = text;
    store.chars = chars;
    if (text == nullptr) return;
    CountTextStrings(text, chars, name);
    if (mode == kTextSystemTable) BuildTextTable(text, chars);
    store.installed = true;
}

void SetCompTextStore(const uint16_t* texts, size_t chars) {
    gCompTexts.texts = texts;
    gCompTexts.chars = texts == nullptr ? 0 : chars;
}

UnicodeString FindCompTextString(CompTextID id) {
    UnicodeString out;
    const uint16_t* text = gCompTexts.texts;
    const size_t chars = gCompTexts.chars;
    if (text == nullptr || id < 0) return out;
    size_t at = 0;
    for (int count = 0; at < chars && text[at] != kTextEndMarker; ++count) {
        // Traced for id 1 in A, 0, B, 0, #: text 0 ends at 1, so `at` becomes 2 and B is copied.
        // Two zeros in a row hold an empty text, which takes an id too.
        size_t end = at;
        while (end < chars && text[end] != 0 && text[end] != kTextEndMarker) ++end;
        if (count == id) {
            // Bounded by the store: the last text may end at its end.
            out.AppendChars(text + at, static_cast<uint32_t>(end - at));
            return out;
        }
        // A text cut off by the marker or by the store's end is the last one.
        if (end == chars || text[end] == kTextEndMarker) break;
        at = end + 1;
    }
    return out;
}

namespace TextTable {

void LoadFile(const char* path) {
    int size = 0;
    void* buffer = LoadFile_func(nullptr, path, &size);
    const size_t chars = BytesToChars(buffer, static_cast<size_t>(size));
    // The buffer now belongs to the store, and Clear frees it.
    Install(static_cast<uint16_t*>(buffer), chars, path);
}

void LoadBytes(const void* bytes, size_t size, const char* name) {
    // Copied because the conversion rewrites the buffer and Clear later passes it to Free; the
    // caller's bytes stay untouched.
    void* buffer = MallocAligned(64, static_cast<unsigned int>(size + 2));
    std::memcpy(buffer, bytes, size);
    const size_t chars = BytesToChars(buffer, size);
    Install(static_cast<uint16_t*>(buffer), chars, name);
}

void Clear() {
    TextStore& store = Store();
    // The entries borrow from the file, so they are emptied before it is freed.
    for (UnicodeString& entry : store.table) entry.Erase(true);
    if (store.ownedFile != nullptr) Free(store.ownedFile);
    store.ownedFile = nullptr;
    store.text = nullptr;
    store.chars = 0;
    store.installed = false;
}

bool IsLoaded() { return Store().installed; }

// One text "Hi" gives the bytes 48 00 69 00 00 00 23 00. The number of texts is not checked here,
// but loading the result requires 3000.
std::vector<uint8_t> WriteFile(const std::vector<std::u16string>& texts) {
    std::vector<uint8_t> out;
    auto put = [&out](uint16_t c) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(static_cast<uint8_t>(c >> 8));
    };
    for (const std::u16string& text : texts) {
        for (char16_t c : text) put(static_cast<uint16_t>(c));
        put(0);
    }
    put(kTextEndMarker);
    return out;
}

}  // namespace TextTable
