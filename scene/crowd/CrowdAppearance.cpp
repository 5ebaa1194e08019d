/*
 * Dresses one crowd person by random draws from an XML document. Choose empties the previous
 * result and runs a Chooser that writes straight into it: clothes first, then the person's colour,
 * then meshes with a picture for each material. The order matters, because CLOTHING_IF conditions
 * look up the clothes already chosen and the picture names may use the colour. A missing element
 * shortens the result and raises no error.
 */
#include "scene/crowd/CrowdAppearance.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/MathUtil.h"
#include "core/Xml.h"

namespace {

// Indexed by the weather number, so the order must match 0 clear to 3 snow.
const char* const kWeatherNames[4] = {"CLEAR", "OVERCAST", "RAIN", "SNOW"};

bool Is(const XmlNode* node, const char* name) { return std::strcmp(node->NodeName(), name) == 0; }

// The fallback covers a null node or an absent child only; a child that is present gives whatever
// NodeIntValue returns.
int Int(const XmlNode* node, const char* child, int fallback) {
    const XmlNode* c = node ? node->SelectSingleNode(child) : nullptr;
    return c ? c->NodeIntValue() : fallback;
}

const char* Text(const XmlNode* node, const char* child) {
    const XmlNode* c = node ? node->SelectSingleNode(child) : nullptr;
    return c ? c->NodeStringValue() : nullptr;
}

// Draws from 1 to n.
int OneTo(int n) { return n > 0 ? 1 + int(MathUtil::IntFastRand(unsigned(n))) : 0; }

// Holds the inputs of one Choose call and works on the caller's CrowdAppearance by reference, so
// each step sees what the earlier ones added.
class Chooser {
public:
    Chooser(CrowdAppearance& out, const XmlNode* root, int32_t index, int32_t side, int32_t group, int32_t weather)
        : m_out(out), m_root(root), m_index(index), m_side(side), m_group(group), m_weather(weather) {}

    // The children of a list with CLOTHING_IF expanded: a CLOTHING_IF's own
    // children join only when its type was given its item.
    void Expand(const XmlNode* list, std::vector<const XmlNode*>& items, const char* skip[] = nullptr) const {
        // Appends in document order. The children of a CLOTHING_IF go in as they are: a
        // CLOTHING_IF nested inside is not expanded again, and the skip list is not applied to
        // them.
        for (const XmlNode* c = list ? list->FirstChild() : nullptr; c != nullptr; c = c->NextSibling()) {
            if (Is(c, "CLOTHING_IF")) {
                const char* type = Text(c, "TYPE");
                const char* name = Text(c, "NAME");
                // Null while the type has no item yet, so among the clothing types a condition can
                // only be met by a type that stands earlier in the document.
                const char* chosen = type ? m_out.Clothing(type) : nullptr;
                if (chosen != nullptr && name != nullptr && std::strcmp(chosen, name) == 0) {
                    for (const XmlNode* i = c->FirstChild(); i != nullptr; i = i->NextSibling())
                        if (!Is(i, "TYPE") && !Is(i, "NAME")) items.push_back(i);
                }
                continue;
            }
            bool skipped = false;
            // The skip list ends with a null pointer, which every caller's array must include.
            for (int s = 0; skip != nullptr && skip[s] != nullptr; ++s) skipped |= Is(c, skip[s]);
            if (!skipped) items.push_back(c);
        }
    }

    void Clothes() {
        const XmlNode* types = m_root ? m_root->SelectSingleNode("CLOTHING_TYPES") : nullptr;
        for (const XmlNode* type = types ? types->FirstChild() : nullptr; type != nullptr; type = type->NextSibling()) {
            const int forceIndex = Int(type, "FORCE_WEAR_INDEX", 0);
            const int forceMax = Int(type, "FORCE_WEAR_MAX", 0);
            std::vector<const XmlNode*> items, allowed;
            const char* skip[] = {"FORCE_WEAR_INDEX", "FORCE_WEAR_MAX", nullptr};
            Expand(type, items, skip);
            for (const XmlNode* item : items) {
                // Nameless entries must go before the draw, since the picked item's NAME is stored
                // as a string below.
                if (Text(item, "NAME") == nullptr) continue;
                const bool forced = Int(item, "FORCE_WEAR", 0) == 1;
                // With FORCE_WEAR_INDEX 10 and FORCE_WEAR_MAX 30, person 5 draws from the forced
                // items only, person 20 from all items, and person 30 from the unforced ones.
                // Without a maximum the forced items stay in the draw for everyone from 10 on.
                if (forceIndex > 0) {
                    if (m_index < forceIndex && !forced) continue;
                    if (m_index >= forceIndex && forced && forceMax > 0 && m_index >= forceMax) continue;
                }
                // An item with no WEATHER child suits any weather.
                if (item->SelectSingleNode("WEATHER") != nullptr && !WeatherAllows(item)) continue;
                allowed.push_back(item);
            }
            // A type with nothing to wear leaves no entry, so a CLOTHING_IF that names it fails.
            if (allowed.empty()) continue;
            const XmlNode* pick = allowed[MathUtil::IntFastRand(unsigned(allowed.size()))];
            m_out.clothes.emplace_back(type->NodeName(), Text(pick, "NAME"));
        }
    }

    // Adds the first named item of a group, then goes down into the groups inside that item. Since
    // CLOTHING_IF is expanded first, a conditional mesh placed ahead of a plain one replaces it
    // when the condition holds.
    void Meshes(const XmlNode* group, int depth) {
        if (group == nullptr || depth > CrowdAppearance::kMaxDepth) return;
        std::vector<const XmlNode*> items;
        Expand(group, items);
        for (const XmlNode* item : items) {
            const char* mesh = Text(item, "NAME");
            if (mesh == nullptr) continue;
            m_out.meshes.emplace_back(mesh);
            for (const XmlNode* c = item->FirstChild(); c != nullptr; c = c->NextSibling()) {
                if (Is(c, "SUB_MESH")) {
                    const int material = Int(c, "ID", -1);
                    // The first mesh to use a material settles its picture, and later meshes share
                    // it. If no picture was found nothing is recorded, so the next mesh with that
                    // material tries again.
                    bool done = false;
                    for (const auto& t : m_out.textures) done |= t.first == material;
                    if (!done) {
                        std::string picture;
                        if (Texture(material, 0, picture)) m_out.textures.emplace_back(material, picture);
                    }
                } else if (Is(c, "HSM_Group")) {
                    Meshes(c, depth + 1);
                }
            }
            break;  // the group's first item
        }
    }

    void Pictures() {
        // Drawn once, before any mesh, so that all of the person's pictures lean towards the same
        // neutral colour. It is 0 when the document lists none.
        m_neutral = OneTo(NeutralCount());
        const XmlNode* structure = m_root ? m_root->SelectSingleNode("HSM_STRUCTURE") : nullptr;
        for (const XmlNode* g = structure ? structure->FirstChild() : nullptr; g != nullptr; g = g->NextSibling())
            if (Is(g, "HSM_Group")) Meshes(g, 0);
    }

private:
    // One matching WEATHER child is enough. A weather number outside 0..3 matches none, which
    // leaves only the items without a WEATHER child.
    bool WeatherAllows(const XmlNode* item) const {
        for (const XmlNode* w = item->FirstChild(); w != nullptr; w = w->NextSibling()) {
            const char* type = Is(w, "WEATHER") ? Text(w, "TYPE") : nullptr;
            if (type != nullptr && m_weather >= 0 && m_weather < 4 && std::strcmp(type, kWeatherNames[m_weather]) == 0)
                return true;
        }
        return false;
    }

    // The first TEXTURES element with the id wins.
    const XmlNode* TextureGroup(int id) const {
        const XmlNode* groups = m_root ? m_root->SelectSingleNode("TEXTURE_GROUPS") : nullptr;
        for (const XmlNode* g = groups ? groups->FirstChild() : nullptr; g != nullptr; g = g->NextSibling())
            if (Is(g, "TEXTURES") && Int(g, "ID", -1) == id) return g;
        return nullptr;
    }

    // Gives the upper bound for m_neutral. The ids needn't run from 1 without gaps, because
    // NeutralColour takes the nearest one.
    int NeutralCount() const {
        const XmlNode* list = m_root ? m_root->SelectSingleNode("NEUTRAL_COLOURS") : nullptr;
        int n = 0;
        for (const XmlNode* c = list ? list->FirstChild() : nullptr; c != nullptr; c = c->NextSibling()) n += Is(c, "COLOUR");
        return n;
    }

    // The code of the colour group nearest the colour (the mean of the three
    // differences) among the listed codes, or all of them for "ALL".
    const char* NearestColour(const uint8_t rgb[3], const char* listed) const {
        const XmlNode* groups = m_root ? m_root->SelectSingleNode("COLOUR_GROUPS") : nullptr;
        const char* best = nullptr;
        int bestDistance = 1 << 30;
        for (const XmlNode* c = groups ? groups->FirstChild() : nullptr; c != nullptr; c = c->NextSibling()) {
            const char* code = Is(c, "COLOUR") ? Text(c, "CODE") : nullptr;
            if (code == nullptr || !Listed(listed, code)) continue;
            // The sum of the differences serves as the distance: colour 100, 20, 60 against a
            // group at 90, 30, 60 gives 20. On a tie the earlier group in the document stays.
            const int d = std::abs(Int(c, "R", 0) - rgb[0]) + std::abs(Int(c, "G", 0) - rgb[1]) + std::abs(Int(c, "B", 0) - rgb[2]);
            if (d < bestDistance) bestDistance = d, best = code;
        }
        return best;
    }

    // The neutral colour's name: the listed id nearest the person's own.
    const char* NeutralColour(const char* listed) const {
        const XmlNode* list = m_root ? m_root->SelectSingleNode("NEUTRAL_COLOURS") : nullptr;
        const char* best = nullptr;
        int bestDistance = 1 << 30;
        for (const XmlNode* c = list ? list->FirstChild() : nullptr; c != nullptr; c = c->NextSibling()) {
            if (!Is(c, "COLOUR")) continue;
            const int id = Int(c, "ID", 0);
            char idText[16];
            // The id is turned into text because Listed compares words.
            std::snprintf(idText, sizeof idText, "%d", id);
            if (!Listed(listed, idText)) continue;
            // With m_neutral 3 and "1,5" listed, both are 2 away, and the one that comes first
            // under NEUTRAL_COLOURS is taken.
            const int d = std::abs(id - m_neutral);
            if (d < bestDistance) bestDistance = d, best = Text(c, "NAME");
        }
        return best;
    }

    // Looks for a whole word in a comma-separated list. Spaces around a word are dropped, those
    // inside it kept. A null list contains nothing, which is how a choice without the element gets
    // no suffix.
    static bool Listed(const char* list, const char* word) {
        if (list == nullptr) return false;
        if (std::strcmp(list, "ALL") == 0) return true;
        const size_t n = std::strlen(word);
        for (const char* p = list; *p != '\0';) {
            while (*p == ',' || *p == ' ') ++p;
            const char* end = p;
            while (*end != '\0' && *end != ',') ++end;
            const char* last = end;
            while (last > p && last[-1] == ' ') --last;
            // The lengths are compared first, so "1" does not match "12".
            if (size_t(last - p) == n && std::strncmp(p, word, n) == 0) return true;
            p = end;
        }
        return false;
    }

    // Draws one choice of a texture group and builds its picture path. It writes `out` only when
    // it returns true.
    bool Texture(int id, int depth, std::string& out) const {
        const XmlNode* group = TextureGroup(id);
        if (group == nullptr || depth > CrowdAppearance::kMaxDepth) return false;
        std::vector<const XmlNode*> choices;
        // These children are the group's own settings and must not be drawn as pictures.
        const char* skip[] = {"ID", "ETHNIC_GROUPING", "USE_MAIN_COLOURS", "PATH", nullptr};
        Expand(group, choices, skip);
        if (choices.empty()) return false;
        const XmlNode* choice = choices[MathUtil::IntFastRand(unsigned(choices.size()))];
        // A choice with an ID stands for another group, which makes its own draw and applies its
        // own settings.
        if (choice->SelectSingleNode("ID") != nullptr) return Texture(Int(choice, "ID", -1), depth + 1, out);
        if (const char* dynamic = Text(choice, "DYNAMIC_TEXTURE")) {
            char name[96];
            std::snprintf(name, sizeof name, dynamic, m_side == 1 ? 2 : 0);
            out = name;
            return true;
        }
        const char* base = Text(choice, "NAME");
        if (base == nullptr) return false;
        std::string suffix;
        char part[32];
        // NUMBER 3 gives "_01", "_02" or "_03"; without a NUMBER there is no variant suffix.
        if (const int number = Int(choice, "NUMBER", 0); number > 0) {
            std::snprintf(part, sizeof part, "_0%d", OneTo(number));
            suffix += part;
        }
        if (const char* listed = Text(choice, "COLOURS")) {
            uint8_t rgb[3] = {m_out.colour[0], m_out.colour[1], m_out.colour[2]};
            // With USE_MAIN_COLOURS the picture follows the person's colour, so such pictures
            // agree with each other. Otherwise each picture draws a colour of its own.
            if (Int(group, "USE_MAIN_COLOURS", 0) != 1)
                for (uint8_t& c : rgb) c = uint8_t(MathUtil::IntFastRand(127));
            if (const char* code = NearestColour(rgb, listed)) suffix += std::string("_") + code;
        }
        if (const char* neutral = NeutralColour(Text(choice, "NEUTRAL_COLOURS"))) suffix += std::string("_") + neutral;
        const char* path = Text(group, "PATH");
        std::string file = std::string("resources/entity/crowd/Textures/") + (path ? path : "");
        char tail[160];
        // With PATH "Men", base "Head", suffix "_02" and group 3, the path ends in
        // "Men/group3/G3_Head_02.pim"; without ethnic grouping, or for a group below 1, in
        // "Men/Head_02.pim".
        if (Int(group, "ETHNIC_GROUPING", 0) == 1 && m_group >= 1)
            std::snprintf(tail, sizeof tail, "/group%d/G%d_%s%s.pim", m_group, m_group, base, suffix.c_str());
        else
            std::snprintf(tail, sizeof tail, "/%s%s.pim", base, suffix.c_str());
        out = file + tail;
        return true;
    }

    CrowdAppearance& m_out;
    const XmlNode* m_root;
    int32_t m_index, m_side, m_group, m_weather;
    int m_neutral = 0;
};

}  // namespace

// The pointer belongs to the entry in clothes, so use it before clothes is next added to or
// cleared.
const char* CrowdAppearance::Clothing(const char* type) const {
    for (const auto& c : clothes)
        if (c.first == type) return c.second.c_str();
    return nullptr;
}

void CrowdAppearance::Choose(const XmlNode* root, int32_t index, int32_t side, int32_t group, int32_t weather) {
    clothes.clear();
    meshes.clear();
    textures.clear();
    Chooser chooser(*this, root, index, side, group, weather);
    chooser.Clothes();
    // Has to be set before Pictures, where the texture groups with USE_MAIN_COLOURS read it.
    for (uint8_t& c : colour) c = uint8_t(MathUtil::IntFastRand(127));
    chooser.Pictures();
}
