#pragma once
// The career on the memory card as "career.sav" (manage/season/CareerJournal.h),
// written atomically. A save that is read but refused (corrupt, truncated,
// of another version, or replaying to another state) is moved aside as
// "career.sav.bad" at once, replacing an older one, so no later save
// overwrites it; a save that cannot be read at all is left alone and this
// card saves no career.
#include <string>

#include "manage/season/CareerJournal.h"

class Career;
class MatchAdmin;

class CareerCard {
public:
    enum class Load { Restored, Missing, Refused, Unreadable };

    explicit CareerCard(std::string directory) : m_directory(std::move(directory)) {}

    // Reads, checks and restores the saved career into `career`; prints the
    // day and the digest of the restored state. A refused save leaves the
    // career stopped.
    Load Restore(Career& career);
    // Saves the career's journal with the digest of the state now; prints
    // the day and the digest. False (reported) when the card refused it,
    // the career is not running or this card saves nothing.
    bool Save(const Career& career);
    // After a match of the career that let the season go: the result the
    // match administration holds is added to the saved career, whose last
    // step must be that fixture's day begun; the restore applies it. False
    // (reported when there is a save) otherwise.
    bool AppendResult(MatchAdmin& admin);
    // The career is over or given up: its save goes.
    bool Remove();
    bool Exists() const;
    const std::string& Directory() const { return m_directory; }

    static std::string RejectedName() { return std::string(kName) + ".bad"; }

private:
    static constexpr const char* kName = kCareerFileName;
    std::string m_directory;
    bool m_savesNothing = false;
};
