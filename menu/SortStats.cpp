// The sortable table's comparator on its own, so that a program sorting
// players needs nothing of the menus' streams.
#include "data/StatsDatabase.h"
#include "menu/TablePopupMenuWithScrollBar.h"

bool SortableTablePopupMenu::SortStats::operator()(const short& a, const short& b) const {
    // Without a database no player sorts before another.
    if (m_database == nullptr) return false;
    const StatsDatabase& db = *m_database;
    int64_t va = 0, vb = 0;
    bool reversed = false;
    switch (m_key) {
    case kStatNone:
        break;
    case kStatValue:
        va = db.GetPlayerValue(a);
        vb = db.GetPlayerValue(b);
        break;
    case kStatRating:
        va = db.GetPlayerAbilityStats(a).rating;
        vb = db.GetPlayerAbilityStats(b).rating;
        break;
    case kStatPosition:
        va = db.GetPlayerAbilityStats(a).position;
        vb = db.GetPlayerAbilityStats(b).position;
        break;
    case kStatFlag:
        // Only the lowest flag bit counts, so players fall into two groups.
        va = db.GetPlayerStats(a).flags & 1;
        vb = db.GetPlayerStats(b).flags & 1;
        break;
    case kStatAge: {
        // Read once, so that both ages are measured on the same day.
        const uint16_t today = db.Link().CurrentDay();
        va = db.GetPlayerStats(a).GetAge(today);
        vb = db.GetPlayerStats(b).GetAge(today);
        // Descending puts the youngest first.
        reversed = true;
        break;
    }
    case kStatAbility:
        // An ability index out of range leaves both values 0, and the surname id then decides.
        if (m_ability < 0 || m_ability >= kNumAbilities) break;
        va = db.GetPlayerAbilityStats(a).abilities[m_ability];
        vb = db.GetPlayerAbilityStats(b).abilities[m_ability];
        break;
    case kStatTransferStatus:
        va = db.Link().GetPlayerTransferStatus(a);
        vb = db.Link().GetPlayerTransferStatus(b);
        break;
    default:
        // Key 0 and the unknown keys keep the input order.
        return false;
    }
    // For ages 20 and 30 in descending order both flags are true, so the test becomes va < vb and
    // 20 comes first. Strict comparisons keep equal players from each sorting before the other.
    if (va != vb) return (m_descending != reversed) ? va > vb : va < vb;
    // Ties go by ascending surname id, whichever direction the key is sorted in.
    return db.GetPlayerStats(a).surnameId < db.GetPlayerStats(b).surnameId;
}
