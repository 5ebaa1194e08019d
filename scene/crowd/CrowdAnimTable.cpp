/*
 * Loads the crowd's animation rules from XML into flat tables and draws a person's next state from
 * them. Read walks the categories twice, first to count and size the tables, then to fill them,
 * and afterwards files each animation's links under the category of the state they name.
 * ChooseState starts from the animation now playing, takes its links for the wanted category,
 * narrows them by level and draws one. Links hold 1-based ids, while ChooseState returns a 0-based
 * row.
 */
#include "scene/crowd/CrowdAnimTable.h"

#include <cstdlib>
#include <cstring>

#include "core/CrashScreen.h"
#include "core/MathUtil.h"
#include "core/Xml.h"

namespace {

const XmlNode* Child(const XmlNode* node, const char* name) { return node ? node->SelectSingleNode(name) : nullptr; }

// A state is recognised by having children, whatever its element is called, so childless nodes are
// passed over.
bool IsState(const XmlNode* node) { return node->FirstChild() != nullptr && std::strcmp(node->NodeName(), "EXCITE_LEVEL") != 0; }

// The state elements of a category, with their excitement levels: those of
// the n-th EXCITE_LEVEL at n, any directly under the category at -1 (any).
template <class Visit>
void ForEachState(const XmlNode* category, Visit visit) {
    // The position of an EXCITE_LEVEL fixes its number: the first is 1, and an empty one still
    // counts.
    int16_t level = 0;
    for (const XmlNode* c = category ? category->FirstChild() : nullptr; c != nullptr; c = c->NextSibling()) {
        if (std::strcmp(c->NodeName(), "EXCITE_LEVEL") == 0) {
            ++level;
            for (const XmlNode* s = c->FirstChild(); s != nullptr; s = s->NextSibling())
                if (IsState(s)) visit(s, level);
        } else if (IsState(c)) {
            visit(c, int16_t(-1));
        }
    }
}

}  // namespace

// Clears the table first, so CrowdAnim pointers from an earlier Read are dead after a second one.
// A null root or an absent category gives no states.
void CrowdAnimTable::Read(const XmlNode* root, const char* fileName, const AnimPack* pack) {
    m_states.clear();
    m_anims.clear();
    m_clips.clear();
    int32_t rows = 0, anims = 0;
    for (const char* name : kCategoryNames)
        ForEachState(Child(root, name), [&](const XmlNode* s, int16_t) {
            ++rows;
            for (const XmlNode* a = s->FirstChild(); a != nullptr; a = a->NextSibling())
                if (std::strcmp(a->NodeName(), "ANIM") == 0) ++anims;
        });
    // The link lists hold ids as uint8_t, so 255 is the highest id they can name.
    if (rows > kMaxStates) FatalErrorf("%s: %d crowd states, at most %d", fileName, rows, kMaxStates);
    m_states.resize(size_t(rows));
    // The clips are read once each into records that stay where they are.
    m_clips.resize(size_t(anims));
    // The count came from the same walk, so ids that are all within 1..rows and all different
    // leave no row unfilled.
    std::vector<uint8_t> filled(size_t(rows), 0);
    // Links as written, resolved once every state's category is known.
    std::vector<std::pair<CrowdAnim*, int32_t>> owners;
    // Runs parallel to owners: written[i] holds the raw targets of owners[i].
    std::vector<std::vector<int32_t>> written;
    for (int32_t category = 0; category < kCategories; ++category) {
        int32_t levels = 0, happy = 0;
        ForEachState(Child(root, kCategoryNames[category]), [&](const XmlNode* s, int16_t excite) {
            const XmlNode* idNode = s->SelectSingleNode("ID");
            const int32_t id = idNode ? idNode->NodeIntValue() : 0;
            if (id < 1 || id > rows)
                FatalErrorf("%s: crowd state ID %d outside 1..%d", fileName, id, rows);
            if (filled[size_t(id - 1)]) FatalErrorf("%s: crowd state ID %d given twice", fileName, id);
            filled[size_t(id - 1)] = 1;
            CrowdAnimState& state = m_states[size_t(id - 1)];
            state.category = category;
            state.excitementLevel = excite;
            // Keeps the highest level that has a state. States directly under the category pass -1
            // and leave it at 0.
            if (excite > levels) levels = excite;
            if (const XmlNode* h = s->SelectSingleNode("HAPPY")) {
                state.happinessLevel = int16_t(h->NodeIntValue());
                if (state.happinessLevel > happy) happy = state.happinessLevel;
            }
            for (const XmlNode* a = s->FirstChild(); a != nullptr; a = a->NextSibling()) {
                if (std::strcmp(a->NodeName(), "ANIM") != 0) continue;
                auto anim = std::make_unique<CrowdAnim>();
                // Numbers run on across the categories in the order of kCategoryNames, and the
                // same number picks the clip's slot in m_clips.
                anim->index = uint16_t(m_anims.size());
                const XmlNode* n = a->SelectSingleNode("NAME");
                anim->name = n ? n->NodeStringValue() : "";
                if (const XmlNode* f = a->SelectSingleNode("FREQUENCY")) anim->frequency = uint8_t(f->NodeIntValue());
                if (const XmlNode* m = a->SelectSingleNode("MIRROR")) anim->mirrored = m->NodeIntValue() == 1 ? 1 : 0;
                if (const XmlNode* l = a->SelectSingleNode("LOOP")) anim->loopCount = uint8_t(l->NodeIntValue());
                IAL0_Animation* clip = &m_clips[anim->index];
                // An animation whose clip isn't found stays in the table with a null clip, so the
                // numbering doesn't depend on the pack.
                if (pack != nullptr && AnimPack::LoadAnimationByName(*pack, clip, anim->name.c_str()))
                    anim->animation = clip;
                std::vector<int32_t> links;
                for (const XmlNode* g = a->FirstChild(); g != nullptr; g = g->NextSibling()) {
                    if (std::strcmp(g->NodeName(), "LINKED_GROUP") != 0) continue;
                    const XmlNode* target = g->SelectSingleNode("ID");
                    if (target == nullptr) continue;
                    // "ALL" means every state but the animation's own, in any category: with 4
                    // rows, state 2 gets 1, 3 and 4.
                    if (std::strcmp(target->NodeStringValue(), "ALL") == 0) {
                        for (int32_t other = 1; other <= rows; ++other)
                            if (other != id) links.push_back(other);
                    } else {
                        links.push_back(target->NodeIntValue());
                    }
                }
                // A general state's animation may go on in its own state.
                if (category == kGeneral) links.push_back(id);
                // Takes the plain pointer before the unique_ptr is moved into m_anims below. The
                // move leaves the object where it is, so the pointer holds.
                owners.emplace_back(anim.get(), id);
                written.push_back(std::move(links));
                state.animations.push_back(anim.get());
                m_anims.push_back(std::move(anim));
            }
        });
        m_exciteLevels[category] = levels;
        m_happyLevels[category] = happy;
    }
    for (size_t i = 0; i < owners.size(); ++i)
        for (int32_t target : written[i]) {
            // A link to no state of the table leads nowhere.
            if (target < 1 || target > rows) continue;
            owners[i].first->links[m_states[size_t(target - 1)].category].push_back(uint8_t(target));
        }
}

int32_t CrowdAnimTable::ChooseState(const CrowdAnim* current, int32_t category, int32_t level1, int32_t level2) const {
    // Candidates as rows.
    int32_t candidates[kMaxStates];
    int32_t n = 0;
    if (current == nullptr) {
        for (int32_t r = 0; r < Rows(); ++r)
            if (m_states[size_t(r)].category == kGeneral) candidates[n++] = r;
    } else {
        // Ids become rows here. A category out of range reads the general links.
        for (uint8_t id : current->links[Clamp(category)]) candidates[n++] = id - 1;
    }
    // Must come before the draw, which needs at least one candidate.
    if (n == 0) return -1;
    // Those at "any" stay; of the rest the nearest to the level.
    auto narrow = [&](int32_t level, bool happiness) {
        // Stays -1 when all candidates are at "any", and then all of them are kept. For level 2
        // and candidates at 1, 4, 3 and -1, the best distance is 1, so 1, 3 and -1 remain.
        int32_t best = -1;
        for (int32_t i = 0; i < n; ++i) {
            const CrowdAnimState& s = m_states[size_t(candidates[i])];
            const int32_t v = happiness ? s.happinessLevel : s.excitementLevel;
            if (v == -1) continue;
            const int32_t d = std::abs(v - level);
            if (best < 0 || d < best) best = d;
        }
        // Compacts in place: kept never passes i, so no candidate is overwritten before it is
        // read. At least one always survives.
        int32_t kept = 0;
        for (int32_t i = 0; i < n; ++i) {
            const CrowdAnimState& s = m_states[size_t(candidates[i])];
            const int32_t v = happiness ? s.happinessLevel : s.excitementLevel;
            if (v == -1 || std::abs(v - level) == best) candidates[kept++] = candidates[i];
        }
        n = kept;
    };
    narrow(level1, false);
    // Happiness only breaks ties that excitement left, so a state nearer in happiness can't win
    // over one nearer in excitement.
    if (n > 1 && level2 != -1) narrow(level2, true);
    return candidates[MathUtil::IntFastRand(unsigned(n))];
}
