/*
 * Moves the user profile and the database edits between memory and files in one memory card
 * directory, and deletes saves there. An empty directory means no card: loads leave everything as
 * it is, and saves and deletes return false. Loading the profile also decides what later profile
 * saves may do to the file already there, so the load belongs before the first save. The edits do
 * not take part in that state.
 */
#include "app/ProfileCard.h"

#include <string>

#include "app/CommandLine.h"
#include "app/Log.h"
#include "core/MemCard.h"
#include "data/StatsDatabase.h"
#include "data/UserProfile.h"
#include "platform/MemCard.h"
#include "platform/Print.h"

namespace {

// What saving may do to the card, as the load at start-up found it.
enum class SaveState {
    // Also the state before any load has run, so a save made without loading first overwrites the
    // file.
    Replace,    // no save, or a good one: saves replace it
    KeepAside,  // a rejected save: moved to kRejectedName before the first save
    Nowhere,    // a save that could not be read: left alone, saves go nowhere
};

struct Card {
    std::string directory;
    SaveState state = SaveState::Replace;
};

Card& TheCard() {
    static Card card;
    return card;
}

std::string RejectedName() { return std::string(kUserProfileFileName) + ".bad"; }

}  // namespace

void SetMemCardDirectory(const std::string& directory) {
    TheCard().directory = directory;
    // What was learnt about the previous directory's save does not apply to the new one.
    TheCard().state = SaveState::Replace;
}

const std::string& MemCardDirectory() { return TheCard().directory; }

void LoadUserProfileFromCard() {
    Card& c = TheCard();
    if (c.directory.empty()) return;
    const platform::MemCard card(c.directory);
    if (int n = card.RemoveLeftovers(kUserProfileFileName))
        LogPrintf(kLogInfo, "User profile: removed %d unfinished save%s from the memory card\n", n, n == 1 ? "" : "s");
    // Each outcome sets the save state as well as reporting, because SaveUserProfileToCard acts on
    // it later without looking at the old file again.
    switch (gUserProfile.Load(card)) {
    case McLoadResult::Loaded:
        c.state = SaveState::Replace;
        LogPrintf(kLogInfo, "User profile loaded from %s: %d tokens, %d rewards bought\n",
                  card.PathOf(kUserProfileFileName).c_str(), gUserProfile.Tokens(), gUserProfile.NumBoughtRewards());
        break;
    case McLoadResult::Missing:
        c.state = SaveState::Replace;
        LogPrintf(kLogInfo, "User profile: no save on the memory card; defaults\n");
        break;
    case McLoadResult::Rejected:
        // The card layer said why. The user may still want the old bytes.
        c.state = SaveState::KeepAside;
        platform::HostError("memory card: the rejected save is kept as %s before the first save\n",
                            card.PathOf(RejectedName().c_str()).c_str());
        break;
    case McLoadResult::Unreadable:
        c.state = SaveState::Nowhere;
        platform::HostError("memory card: %s is left alone; the profile will not be saved in this run\n",
                            card.PathOf(kUserProfileFileName).c_str());
        break;
    }
}

// Returns true only when the profile was written. A rejected save is moved aside first, and if
// that move fails, this and all later saves are refused until the state is set again by a load, a
// new directory or deleting the profile.
bool SaveUserProfileToCard() {
    Card& c = TheCard();
    if (c.directory.empty() || c.state == SaveState::Nowhere) return false;
    const platform::MemCard card(c.directory);
    if (c.state == SaveState::KeepAside) {
        std::string error;
        if (!card.KeepAside(kUserProfileFileName, RejectedName().c_str(), &error)) {
            // Rather no save than the only copy of the old one overwritten.
            c.state = SaveState::Nowhere;
            platform::HostError("%s; the profile will not be saved in this run\n", error.c_str());
            return false;
        }
        // The move happens once. Without this change the next save would move the good profile
        // just written over the rejected copy.
        c.state = SaveState::Replace;
        platform::HostError("memory card: the rejected save was kept as %s\n", card.PathOf(RejectedName().c_str()).c_str());
    }
    // A failed write leaves the state at Replace, so the next call tries again.
    if (!gUserProfile.Save(card)) return false;
    LogPrintf(kLogInfo, "User profile saved to %s\n", card.PathOf(kUserProfileFileName).c_str());
    return true;
}

void LoadCustomisationsFromCard() {
    const std::string& directory = TheCard().directory;
    if (directory.empty()) return;
    const platform::MemCard card(directory);
    card.RemoveLeftovers(kCustomisationFileName);
    // Room for the header and the largest set of edits; only the part after the header goes to the
    // database.
    std::vector<uint8_t> image(kMcHeaderSize + Customisation::kBufferSize);
    // A missing, rejected or unreadable file ends the load here, before the database is touched.
    if (LoadMcImage(card, kCustomisationFileName, image.data(), image.size()) != McLoadResult::Loaded) return;
    if (!gStatsDatabase.DeserialiseCustomisations(image.data() + kMcHeaderSize, Customisation::kBufferSize)) {
        platform::HostError("memory card file \"%s\" rejected: the edits do not fit the database; using the disc's\n",
                            card.PathOf(kCustomisationFileName).c_str());
        return;
    }
    const CustomisationBuffer& edits = gStatsDatabase.Overlay();
    int entries = 0;
    // Walks the entries by their lengths, only to count them for the log. With lengths 12 and 20
    // and 32 bytes used, it visits offsets 0 and 12 and counts 2. A zero length ends the walk,
    // which would otherwise stay at the same offset for ever.
    for (uint32_t at = 0, length = 0; at < edits.UsedLength(); at += length, ++entries)
        if ((length = edits.EntryLength(at)) == 0) break;
    LogPrintf(kLogInfo, "Edits loaded from %s: %d entries\n", card.PathOf(kCustomisationFileName).c_str(), entries);
}

bool SaveCustomisationsToCard() {
    const std::string& directory = TheCard().directory;
    if (directory.empty()) return false;
    const platform::MemCard card(directory);
    // Starts as zeroed space for the header, with the edits appended behind it, the same layout
    // the load expects.
    std::vector<uint8_t> image(kMcHeaderSize);
    const std::vector<uint8_t> edits = gStatsDatabase.SerialiseCustomisations();
    image.insert(image.end(), edits.begin(), edits.end());
    McChecksumFile header;
    if (!SaveMcImage(card, kCustomisationFileName, &header, image.data(), image.size())) return false;
    LogPrintf(kLogInfo, "Edits saved to %s\n", card.PathOf(kCustomisationFileName).c_str());
    return true;
}

// True only when the file was removed; with no card, or when the removal fails, the save state
// stays as it was.
bool DeleteSaveFromCard(const char* name) {
    const std::string& directory = TheCard().directory;
    if (directory.empty()) return false;
    const platform::MemCard card(directory);
    std::string error;
    if (!card.Remove(name, &error)) {
        platform::HostError("%s\n", error.c_str());
        return false;
    }
    // A rejected or unreadable profile the user deleted is no longer in the
    // way of the next save.
    if (std::string(name) == kUserProfileFileName) TheCard().state = SaveState::Replace;
    LogPrintf(kLogInfo, "Save %s deleted from the memory card\n", name);
    return true;
}
