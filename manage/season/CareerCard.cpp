/*
 * Keeps the career on the card as an encoded journal: saving encodes a snapshot, and restoring
 * decodes it and has the career replay it. A match's result can also be added straight to the
 * stored journal without a live career object. One flag ties the calls together: once restoring
 * has met a save it could not read, or one it refused and could not move aside, saving, appending
 * and removing all decline for as long as this object lives.
 */
#include "manage/season/CareerCard.h"

#include <vector>

#include "manage/season/Career.h"
#include "manage/season/CareerJournal.h"
#include "platform/MemCard.h"
#include "platform/Print.h"

CareerCard::Load CareerCard::Restore(Career& career) {
    const platform::MemCard card(m_directory);
    const std::string path = card.PathOf(kName);
    card.RemoveLeftovers(kName);
    std::vector<uint8_t> image;
    std::string error;
    switch (card.Read(kName, &image, &error)) {
    case platform::MemCard::ReadResult::Missing: return Load::Missing;
    case platform::MemCard::ReadResult::Error:
        // Nothing here clears this flag again, so a later Save cannot write over a file whose
        // contents are still unknown.
        m_savesNothing = true;
        platform::HostError("%s; it is left alone and no career will be saved in this run\n", error.c_str());
        return Load::Unreadable;
    case platform::MemCard::ReadResult::Ok: break;
    }
    CareerJournal journal;
    // The replay runs only on a journal that decoded; whichever of the two fails has put its
    // reason in the one error string.
    if (!DecodeCareer(image.data(), image.size(), &journal, &error) || !career.Restore(journal, &error)) {
        // A decoding failure never reaches the career, so stopping it here gives both kinds of
        // refusal the same end state.
        career.Stop();
        platform::HostError("%s: the career save is refused: %s\n", path.c_str(), error.c_str());
        std::string moved;
        // Moving the file away frees the save's name, so saving can go on in this run.
        if (card.KeepAside(kName, RejectedName().c_str(), &moved)) {
            platform::HostError("memory card: the refused career is kept as %s\n",
                                card.PathOf(RejectedName().c_str()).c_str());
        } else {
            // Rather no save than the only copy overwritten.
            m_savesNothing = true;
            platform::HostError("%s; no career will be saved in this run\n", moved.c_str());
        }
        return Load::Refused;
    }
    platform::Printf("Career restored from %s: %zu steps, day %d, digest %s\n", path.c_str(), journal.entries.size(),
                     gSeason.GetCurrentDayIndex(), CareerDigestText(Career::StateDigest()).c_str());
    return Load::Restored;
}

bool CareerCard::Save(const Career& career) {
    if (m_savesNothing || !career.IsRunning()) return false;
    const platform::MemCard card(m_directory);
    const CareerJournal journal = career.Snapshot();
    const std::vector<uint8_t> image = EncodeCareer(journal);
    std::string error;
    if (!card.Write(kName, image.data(), image.size(), &error)) {
        platform::HostError("%s\n", error.c_str());
        return false;
    }
    // The day comes from the journal, not from the season: with a human fixture begun, the digest
    // belongs to the day as it began.
    platform::Printf("Career saved to %s: %zu steps, day %u, digest %s\n", card.PathOf(kName).c_str(),
                     journal.entries.size(), journal.digestDay, CareerDigestText(journal.digest).c_str());
    return true;
}

bool CareerCard::AppendResult(MatchAdmin& admin) {
    if (m_savesNothing) return false;
    const platform::MemCard card(m_directory);
    const std::string path = card.PathOf(kName);
    std::vector<uint8_t> image;
    std::string error;
    if (card.Read(kName, &image, &error) != platform::MemCard::ReadResult::Ok) return false;
    CareerJournal journal;
    if (!DecodeCareer(image.data(), image.size(), &journal, &error)) {
        platform::HostError("%s: the career save is refused: %s; the match's result is not kept\n", path.c_str(),
                            error.c_str());
        return false;
    }
    const CareerResult result = Career::ResultOf(admin);
    // The last entry must be this fixture's day begun. That also stops a result being added twice:
    // after the first time the last entry is a Result, and a second call is turned away.
    if (journal.entries.empty() || journal.entries.back().step != CareerStep::HumanDay ||
        journal.entries.back().fixture != result.fixture) {
        platform::HostError("%s: the career is not waiting for fixture %u; the match's result is not kept\n",
                            path.c_str(), result.fixture);
        return false;
    }
    CareerEntry entry;
    entry.step = CareerStep::Result;
    entry.day = journal.entries.back().day;
    entry.random = Career::CaptureRandom();
    entry.result = result;
    // The digest and its step count stay as saved. With 5 steps covered, the journal now holds 6,
    // and the sixth is replayed without being checked.
    journal.entries.push_back(entry);
    image = EncodeCareer(journal);
    if (!card.Write(kName, image.data(), image.size(), &error)) {
        platform::HostError("%s\n", error.c_str());
        return false;
    }
    platform::Printf("Career: the result of fixture %u (%zu-%zu) kept in %s\n", result.fixture, result.goals[0].size(),
                     result.goals[1].size(), path.c_str());
    return true;
}

bool CareerCard::Remove() {
    // The flag guards removal too, so a save that was left alone is not deleted either.
    if (m_savesNothing) return false;
    std::string error;
    return platform::MemCard(m_directory).Remove(kName, &error);
}

bool CareerCard::Exists() const {
    std::vector<uint8_t> image;
    std::string error;
    // Only a missing file counts as no save; one that cannot be read, or that would be refused,
    // still exists.
    return platform::MemCard(m_directory).Read(kName, &image, &error) != platform::MemCard::ReadResult::Missing;
}
