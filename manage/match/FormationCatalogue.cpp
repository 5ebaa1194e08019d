// Built with the squads (manage/), which every program links: team play is
// linked whole where it is linked, so it cannot be linked twice.
#include "ai/teamplay/FormationCatalogue.h"

#include "core/CrashScreen.h"
#include "core/Xml.h"
#include "data/StatsFiles.h"
#include "platform/Print.h"

// Holds the known formations and line layouts in two fixed arrays, filled from XML and then
// searched by shape, flags or position. The ReadFormations overloads that do the work clear the
// catalogue first, then read formations and then layouts, so a second read replaces the first.
// Lookups return pointers into the arrays, and the cycling methods recognise an entry by its
// address, so callers must pass back a pointer obtained here and not a copy. Malformed entries
// stop the program, while surplus ones are only counted and reported.
FormationCatalogue gFormationCatalogue;

void FormationCatalogue::Clear() {
    // Old formations stay in the array past the count, where no lookup reaches them. A pointer
    // kept from before the clear still points into the array, but at whatever the next read puts
    // there.
    m_formationCount = 0;
    m_layoutCount = 0;
    for (LineLayout& layout : m_layouts) layout = LineLayout();
}

bool FormationCatalogue::AddFormation(const FormationDetail& formation) {
    // A full catalogue refuses the entry and keeps its count; the readers add up these refusals
    // for their warning.
    if (m_formationCount >= kMaxFormations) return false;
    m_formations[m_formationCount++] = formation;
    return true;
}

bool FormationCatalogue::AddLineLayout(const LineLayout& layout) {
    if (m_layoutCount >= kMaxLineLayouts) return false;
    m_layouts[m_layoutCount++] = layout;
    return true;
}

const FormationDetail* FormationCatalogue::FindFormation(int32_t d, int32_t m, int32_t a) const {
    // File order decides between two formations with the same three counts: the earlier one is
    // found.
    for (int32_t i = 0; i < m_formationCount; ++i)
        if (m_formations[i].Is(d, m, a)) return &m_formations[i];
    return nullptr;
}

// The first layout of a third and size is its default, so the order of the SUBFORMATION elements
// decides what SetFormation gives each line.
const LineLayout* FormationCatalogue::FindDefaultLineLayout(int32_t third, int32_t size) const {
    for (int32_t i = 0; i < m_layoutCount; ++i)
        if (m_layouts[i].third == third && m_layouts[i].size == size) return &m_layouts[i];
    return nullptr;
}

// The size is not compared, so the layout returned may be of another size than the line;
// FormationSettings::IsConsistent is what tells.
const LineLayout* FormationCatalogue::FindLineLayoutByFlags(int32_t third, const ThirdFlags& flags) const {
    for (int32_t i = 0; i < m_layoutCount; ++i)
        if (m_layouts[i].third == third && m_layouts[i].flags == flags) return &m_layouts[i];
    return nullptr;
}

// Stepping back adds the count less one instead of subtracting one, which keeps the index from
// going negative: with 8 formations, back from 0 gives (0 + 7) % 8 = 7. A pointer that is not an
// entry of the array, null included, gives null.
const FormationDetail* FormationCatalogue::CycleFormation(const FormationDetail* current, bool forward) const {
    for (int32_t i = 0; i < m_formationCount; ++i)
        if (&m_formations[i] == current)
            return &m_formations[(i + (forward ? 1 : m_formationCount - 1)) % m_formationCount];
    return nullptr;
}

const LineLayout* FormationCatalogue::CycleLineLayout(const LineLayout* current, bool forward) const {
    if (!current) return nullptr;
    // The same third and size, in catalogue order.
    const LineLayout* same[kMaxLineLayouts];
    // `at` is the position of the current layout among the matching ones, not in the whole
    // catalogue. With three matches and at = 2, forward gives (2 + 1) % 3 = 0; a lone match cycles
    // to itself.
    int32_t count = 0, at = -1;
    for (int32_t i = 0; i < m_layoutCount; ++i) {
        if (m_layouts[i].third != current->third || m_layouts[i].size != current->size) continue;
        if (&m_layouts[i] == current) at = count;
        same[count++] = &m_layouts[i];
    }
    // This also guards the modulo below: once the current layout has been found, count is at least
    // 1.
    if (at < 0) return nullptr;
    return same[(at + (forward ? 1 : count - 1)) % count];
}

static int32_t RequiredInt(const XmlNode* node, const char* key, const char* name) {
    const XmlNode* child = node->SelectSingleNode(key);
    // FatalErrorf must not return, since the child is used straight after.
    if (!child) FatalErrorf("%s: an entry without %s", name, key);
    return child->NodeIntValue();
}

// One FormationDetail per "FORMATION", in file order; past the catalogue's
// room the rest are dropped with a warning.
static void ReadFormationDetails(const XmlNode* root, const char* name) {
    if (!root) FatalErrorf("%s: no root element", name);
    XmlNodeList list;
    root->SelectNodes("FORMATION", list);
    int32_t dropped = 0;
    while (const XmlNode* node = list.NextNode()) {
        FormationDetail formation;
        static const char* const kLines[3] = {"DEFENCE", "MIDFIELD", "ATTACK"};
        int32_t total = 0;
        for (int32_t line = 0; line < 3; ++line) {
            const int32_t count = RequiredInt(node, kLines[line], name);
            // Checked before the narrowing to int8_t; five is also the number of columns a line
            // has on the pitch.
            if (count < 0 || count > 5) FatalErrorf("%s: a FORMATION with %s %d, not 0-5", name, kLines[line], count);
            formation.lines[line] = int8_t(count);
            total += count;
        }
        // The place numbering and the squads count on ten outfield players.
        if (total != 10) FatalErrorf("%s: a FORMATION of %d outfield players, not 10", name, total);
        // The entry is checked before room is looked for, so a malformed formation stops the
        // program even when it would have been dropped.
        if (!gFormationCatalogue.AddFormation(formation)) ++dropped;
    }
    if (dropped > 0)
        platform::Printf("%s: %d FORMATION element(s) past the first %d dropped\n", name, int(dropped),
                         int(FormationCatalogue::kMaxFormations));
    // At least one formation is required because FormationSettings falls back on the first for a
    // team whose counts match none.
    if (gFormationCatalogue.GetFormationCount() == 0) FatalErrorf("%s: no FORMATION", name);
}

// One SubFormationDetail per "SUBFORMATION", in file order. Each element
// starts with no flags and no stack values: the stack values are kept only
// when the element has a "STACKEND".
static void ReadSubFormationDetails(const XmlNode* root, const char* name) {
    if (!root) FatalErrorf("%s: no root element", name);
    XmlNodeList layouts;
    root->SelectNodes("SUBFORMATION", layouts);
    int32_t dropped = 0, index = 0;
    while (const XmlNode* node = layouts.NextNode()) {
        // Counted from 1, so that the warning below names the element by its place in the file.
        ++index;
        LineLayout layout;
        const int32_t third = RequiredInt(node, "THIRD", name);
        const int32_t size = RequiredInt(node, "SIZE", name);
        // Checked before the narrowing below, where a third of -1 would turn into 255.
        if (third < 0 || third > 2 || size < 1 || size > 5)
            FatalErrorf("%s: a SUBFORMATION of THIRD %d and SIZE %d (0-2, 1-5)", name, third, size);
        layout.third = uint8_t(third);
        layout.size = uint8_t(size);
        const XmlNode* start = node->SelectSingleNode("STACKSTART");
        if (const XmlNode* end = node->SelectSingleNode("STACKEND")) {
            // An end without a start stores -1 as the start.
            layout.stackStart = start ? start->NodeIntValue() : -1;
            layout.stackEnd = end->NodeIntValue();
        }
        if (const XmlNode* flags = node->SelectSingleNode("FLAGS")) {
            XmlNodeList flagList;
            flags->SelectNodes("FLAG", flagList);
            int32_t i = 0, surplus = 0;
            while (const XmlNode* flag = flagList.NextNode()) {
                // Surplus values are skipped before their range is checked, so only the first five
                // can stop the program. With fewer than five, the remaining flags keep the value a
                // new LineLayout has.
                if (i == 5) {
                    ++surplus;
                    continue;
                }
                const int32_t value = flag->NodeIntValue();
                // The slot kinds know flags 0-2 only.
                if (value < -1 || value > 2) FatalErrorf("%s: a FLAG of %d, not -1-2", name, value);
                layout.flags.flags[i++] = int8_t(value);
            }
            if (surplus > 0)
                platform::Printf("%s: SUBFORMATION %d has %d FLAG value(s) past the first 5, dropped\n", name,
                                 int(index), int(surplus));
        }
        if (!gFormationCatalogue.AddLineLayout(layout)) ++dropped;
    }
    if (dropped > 0)
        platform::Printf("%s: %d SUBFORMATION element(s) past the first %d dropped\n", name, int(dropped),
                         int(FormationCatalogue::kMaxLineLayouts));
}

void ReadFormations(const XmlNode* formations, const XmlNode* subFormations, const char* name) {
    gFormationCatalogue.Clear();
    ReadFormationDetails(formations, name);
    ReadSubFormationDetails(subFormations, name);
}

void ReadFormations(StatsFileSource& files) {
    // Both documents must outlive the two reading calls, which walk their nodes.
    const StatsDocument formations(files, "formations/Formations.xml");
    const StatsDocument subFormations(files, "formations/SubFormations.xml");
    gFormationCatalogue.Clear();
    ReadFormationDetails(formations.Root(), "formations/Formations.xml");
    ReadSubFormationDetails(subFormations.Root(), "formations/SubFormations.xml");
}

void ReadFormations() {
    FileLayerSource files;
    ReadFormations(files);
}
