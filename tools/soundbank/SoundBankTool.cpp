/*
 * Turns a text description of sounds into a bank and a text map, and uses parsed maps to fill in
 * sample references in tagged documents. ParseDescription yields the lines that BuildBank
 * synthesises and packs; the map text BuildBank writes is in the form ParseMap reads, and
 * FillDocument looks references up in the parsed maps. Failures return false with a reason in the
 * error string, and the outputs may be partly filled by then. Documents are searched as plain
 * text, not parsed as a tree, so whatever lies outside a rewritten tag is copied unchanged.
 */
#include "tools/soundbank/SoundBankTool.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

#include "platform/SoundBank.h"

namespace soundbank {
namespace {

// Changes whenever a recipe would sound different: it keys the stamp.
constexpr const char* kRecipesVersion = "recipes 3";

// The length limit is strict, so a name leaves at least one of its kSoundBankNameBytes unused.
// With spaces, '#', '/' and quotes all refused, a name stays one word in a description or map and
// cannot split a BANK/NAME reference.
bool ValidName(const std::string& n) {
    if (n.empty() || n.size() >= platform::kSoundBankNameBytes) return false;
    // The cast matters: isalnum has undefined behaviour for a negative char, which a non-ASCII
    // byte can be.
    for (char c : n)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}

// The number must use up the whole text, so "0.5x" fails. strtod also accepts "inf" and "nan",
// which isfinite turns away.
bool ParseNumber(const std::string& text, double* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    *out = std::strtod(text.c_str(), &end);
    return end != nullptr && *end == '\0' && std::isfinite(*out);
}

bool ParseWhole(const std::string& text, long low, long high, long* out) {
    // Without this test an empty text would read as 0 with nothing left over, and pass wherever 0
    // is in range.
    if (text.empty()) return false;
    char* end = nullptr;
    *out = std::strtol(text.c_str(), &end, 10);
    return *end == '\0' && *out >= low && *out <= high;
}

// Cuts at the last dot only: "a.b.bin" gives "a.b", and a name without a dot comes back whole.
std::string Stem(const std::string& file) {
    const size_t dot = file.rfind('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

// Where the attribute `name="` starts in a tag (after white space), or npos.
size_t AttributeAt(const std::string& tag, const char* name) {
    const std::string key = std::string(name) + "=\"";
    // The white space test keeps a search for Name from matching the tail of a longer attribute
    // such as FileName.
    for (size_t at = tag.find(key); at != std::string::npos; at = tag.find(key, at + 1))
        if (at > 0 && std::isspace(static_cast<unsigned char>(tag[at - 1]))) return at;
    return std::string::npos;
}

// Gives an empty string for an absent attribute, an empty value and a missing closing quote alike;
// HasAttribute tells absent from empty.
std::string Attribute(const std::string& tag, const char* name) {
    const size_t at = AttributeAt(tag, name);
    if (at == std::string::npos) return std::string();
    const size_t begin = at + std::strlen(name) + 2, end = tag.find('"', begin);
    return end == std::string::npos ? std::string() : tag.substr(begin, end - begin);
}

bool HasAttribute(const std::string& tag, const char* name) { return AttributeAt(tag, name) != std::string::npos; }

// The start tags of `element` in `text`, as [begin, end) ranges.
std::vector<std::pair<size_t, size_t>> StartTags(const std::string& text, const char* element) {
    std::vector<std::pair<size_t, size_t>> tags;
    const std::string open = std::string("<") + element;
    for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
        const size_t after = at + open.size();
        if (after >= text.size()) break;
        const char c = text[after];
        // The element name must end here, or "<Sample" would also match "<SampleList".
        if (!(std::isspace(static_cast<unsigned char>(c)) || c == '/' || c == '>')) continue;
        // The first '>' closes the tag even inside quotes, so attribute values must not hold a
        // bare one.
        const size_t end = text.find('>', after);
        if (end == std::string::npos) break;
        tags.emplace_back(at, end + 1);
    }
    return tags;
}

}  // namespace

// Returns the first match, as a pointer into `samples` that is valid only until that vector
// changes.
const MapEntry* SampleMap::Find(const std::string& name) const {
    for (const MapEntry& e : samples)
        if (e.name == name) return &e;
    return nullptr;
}

// Appends to out->samples and stops at the first bad line. A seed line may stand anywhere and the
// last one wins, because the seed is not used until BuildBank runs.
bool ParseDescription(const std::string& text, Description* out, std::string* error) {
    std::istringstream lines(text);
    std::string line;
    std::set<std::string> names;
    for (int number = 1; std::getline(lines, line); ++number) {
        // The comment is cut before the line is split, so a line with nothing else counts as
        // blank. Blank lines still advance `number`, which keeps the reported numbers in step with
        // the text.
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        const std::string where = std::to_string(number) + ": ";
        long value = 0;
        // Tested before the sample syntax, so no sample can be called "seed".
        if (w[0] == "seed") {
            if (w.size() != 2 || !ParseWhole(w[1], 0, 0xFFFFFFFFL, &value)) {
                *error = where + "seed wants one whole number";
                return false;
            }
            out->seed = static_cast<uint32_t>(value);
            continue;
        }
        SampleLine s;
        s.line = number;
        if (w.size() < 4) {
            *error = where + "want NAME PITCH LOOP RECIPE [key=value ...]";
            return false;
        }
        s.name = w[0];
        if (!ValidName(s.name)) {
            *error = where + "\"" + s.name + "\" is not a sample name (1 to 23 letters, digits, _ or -)";
            return false;
        }
        if (!names.insert(s.name).second) {
            *error = where + "sample " + s.name + " named twice";
            return false;
        }
        // At 6.15 samples a second per pitch unit, these bounds give rates from 615 to about
        // 100755 samples a second.
        if (!ParseWhole(w[1], 100, 16383, &value)) {
            *error = where + "pitch \"" + w[1] + "\" is not a whole number from 100 to 16383";
            return false;
        }
        s.pitch = static_cast<int>(value);
        if (!ParseWhole(w[2], 0, 1, &value)) {
            *error = where + "loop flag \"" + w[2] + "\" is not 0 or 1";
            return false;
        }
        s.loop = value == 1;
        s.recipe.kind = w[3];
        // Only the kind is checked here. Parameter ranges are checked when BuildBank synthesises
        // the sample, which is why the line number is kept in `s.line`.
        if (!IsRecipe(s.recipe.kind)) {
            *error = where + "unknown recipe " + s.recipe.kind;
            return false;
        }
        for (size_t i = 4; i < w.size(); ++i) {
            const size_t eq = w[i].find('=');
            double number = 0;
            if (eq == std::string::npos || eq == 0 || !ParseNumber(w[i].substr(eq + 1), &number)) {
                *error = where + "\"" + w[i] + "\" is not key=number";
                return false;
            }
            // A repeated key keeps its last value.
            s.recipe.params[w[i].substr(0, eq)] = number;
        }
        out->samples.push_back(std::move(s));
    }
    if (out->samples.empty()) {
        *error = "no samples";
        return false;
    }
    return true;
}

// Samples enter the bank in description order, and the map loop relies on that order to pair each
// directory entry with its name.
bool BuildBank(const Description& d, const std::string& bankName, std::vector<uint8_t>* bank, std::string* mapText,
               std::string* error) {
    platform::SoundBank b;
    for (size_t i = 0; i < d.samples.size(); ++i) {
        const SampleLine& s = d.samples[i];
        platform::BankSample out;
        out.name = s.name;
        out.loop = s.loop;
        std::string why;
        // Each sample its own noise, so adding one leaves the others as they were.
        uint32_t seed = d.seed * 2654435761u;
        // The name is hashed into the seed with wrapping 32-bit arithmetic. The sample's position
        // takes no part, so reordering lines does not change a sound, but renaming a sample does
        // change its noise.
        for (char c : s.name) seed = (seed ^ static_cast<uint8_t>(c)) * 16777619u;
        if (!Synthesise(s.recipe, s.pitch * 6.15, seed, &out.data, &why)) {
            *error = std::to_string(s.line) + ": " + s.name + ": " + why;
            return false;
        }
        b.samples.push_back(std::move(out));
    }
    if (!platform::WriteSoundBank(b, bank, error)) return false;
    platform::SoundBank check;
    std::ostringstream map;
    map << "bank " << bankName << " " << bank->size() << "\n";
    // Offsets and sizes are read back from the finished directory, so the map repeats what
    // WriteSoundBank laid out instead of working it out a second time.
    for (size_t i = 0; i < d.samples.size(); ++i) {
        const uint8_t* entry = bank->data() + platform::kSoundBankHeaderBytes + platform::kSoundBankDirEntryBytes * i;
        // Both fields are little-endian: bytes 10 02 00 00 (hex) give 0x210, or 528. The top byte
        // is widened to uint32_t before the shift because shifting it as an int could reach the
        // sign bit.
        const uint32_t offset = entry[24] | entry[25] << 8 | entry[26] << 16 | uint32_t{entry[27]} << 24;
        const uint32_t size = entry[28] | entry[29] << 8 | entry[30] << 16 | uint32_t{entry[31]} << 24;
        map << d.samples[i].name << " " << offset << " " << size << " " << d.samples[i].pitch << " "
            << (d.samples[i].loop ? 1 : 0) << "\n";
    }
    *mapText = map.str();
    return true;
}

// The header must be the very first line, as its size bounds every entry after it; later empty
// lines are skipped. Entries are appended to out->samples.
bool ParseMap(const std::string& text, SampleMap* out, std::string* error) {
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::istringstream words(line);
        if (number == 1) {
            std::string word;
            long long size = 0;
            if (!(words >> word >> out->bank >> size) || word != "bank" || size <= 0) {
                *error = "1: want \"bank FILE SIZE\"";
                return false;
            }
            out->size = static_cast<uint32_t>(size);
            continue;
        }
        MapEntry e;
        // Signed wide types let the checks below see a negative number, which an unsigned read
        // would wrap into a large positive one.
        long long offset = 0, size = 0;
        int loop = 0;
        if (line.empty()) continue;
        if (!(words >> e.name >> offset >> size >> e.pitch >> loop) || offset < 0 || size <= 0 ||
            offset + size > out->size) {
            *error = std::to_string(number) + ": want NAME OFFSET SIZE PITCH LOOP inside the bank";
            return false;
        }
        e.offset = static_cast<uint32_t>(offset);
        e.size = static_cast<uint32_t>(size);
        e.loop = loop != 0;
        out->samples.push_back(e);
    }
    // With a fresh map this is reached only for a text without lines, since a bad first line has
    // already returned.
    if (out->bank.empty()) {
        *error = "empty map";
        return false;
    }
    return true;
}

// A 64-bit FNV-1a style hash over the three parts, printed as 16 hex digits and a newline. A
// change to kRecipesVersion alters the stamp even when the description stays the same.
std::string StampOf(const std::string& description, const std::string& bankName) {
    uint64_t h = 1469598103934665603ull;
    for (const std::string& part : {std::string(kRecipesVersion), bankName, description}) {
        for (unsigned char c : part) h = (h ^ c) * 1099511628211ull;
        // Closes each part with a separator, so that bank "ab" with text "c" does not hash the
        // same as bank "a" with text "bc".
        h = (h ^ 0xFF) * 1099511628211ull;
    }
    char text[40];
    std::snprintf(text, sizeof text, "%016llx\n", static_cast<unsigned long long>(h));
    return text;
}

bool FillDocument(const std::string& text, const std::string& packsText, const std::vector<SampleMap>& maps,
                  std::string* out, std::string* error) {
    // Finds the pack's ID by its file name. No such pack and a pack without an ID both give an
    // empty string, which the caller reports as a missing MiniPak.
    auto packId = [&](const std::string& bankFile) -> std::string {
        for (const auto& [begin, end] : StartTags(packsText, "MiniPak")) {
            const std::string tag = packsText.substr(begin, end - begin);
            if (Attribute(tag, "Name") == bankFile) return Attribute(tag, "ID");
        }
        return std::string();
    };
    std::vector<std::pair<size_t, size_t>> tags = StartTags(text, "Sample");
    const std::vector<std::pair<size_t, size_t>> packs = StartTags(text, "MiniPak");
    tags.insert(tags.end(), packs.begin(), packs.end());
    // The two kinds of tag were gathered separately; the copy loop below only moves forward, so
    // they must be back in document order.
    std::sort(tags.begin(), tags.end());
    out->clear();
    size_t done = 0;
    for (const auto& [begin, end] : tags) {
        std::string tag = text.substr(begin, end - begin);
        const std::string ref = Attribute(tag, "Ref");
        if (!ref.empty()) {
            // The first slash splits the reference: "crowd/cheer" is sample "cheer" in the bank
            // whose file name without its extension is "crowd".
            const size_t slash = ref.find('/');
            const std::string bank = slash == std::string::npos ? std::string() : ref.substr(0, slash);
            const std::string name = slash == std::string::npos ? ref : ref.substr(slash + 1);
            const SampleMap* map = nullptr;
            for (const SampleMap& m : maps)
                if (Stem(m.bank) == bank) map = &m;
            const MapEntry* e = map ? map->Find(name) : nullptr;
            const std::string id = map ? packId(map->bank) : std::string();
            if (e == nullptr || id.empty()) {
                *error = "reference \"" + ref + "\": " +
                         (map == nullptr ? "no bank " + bank : e == nullptr ? "no sample " + name + " in " + map->bank
                                                                            : "no MiniPak named " + map->bank);
                return false;
            }
            std::string fill = "MiniPak=\"" + id + "\" Offset=\"" + std::to_string(e->offset) + "\" Size=\"" +
                               std::to_string(e->size) + "\"";
            // A pitch written in the document takes precedence over the map's.
            if (!HasAttribute(tag, "Pitch")) fill += " Pitch=\"" + std::to_string(e->pitch) + "\"";
            const size_t at = AttributeAt(tag, "Ref");
            // Replaces the attribute from its name through its closing quote; the 5 skips `Ref="`.
            // In `<Sample Ref="a/b"/>` it starts at 8 and the closing quote is at 16, so 9
            // characters go. The quote must exist, or Attribute would have returned nothing.
            tag.replace(at, tag.find('"', at + 5) + 1 - at, fill);
        } else if (tag.compare(0, 8, "<MiniPak") == 0 && !HasAttribute(tag, "Size")) {
            const std::string file = Attribute(tag, "Name");
            for (const SampleMap& m : maps)
                if (m.bank == file) {
                    // The insertion point is before "/>" or ">", whichever ends the tag, so a
                    // self-closing tag stays self-closing.
                    const size_t close = tag.size() - (tag.size() >= 2 && tag[tag.size() - 2] == '/' ? 2 : 1);
                    tag.insert(close, " Size=\"" + std::to_string(m.size) + "\"");
                }
        }
        // Copies the text between the previous tag and this one. `done` counts in the original
        // text, so a tag that grew does not shift later ranges.
        out->append(text, done, begin - done);
        out->append(tag);
        done = end;
    }
    out->append(text, done, std::string::npos);
    return true;
}

}  // namespace soundbank
