#include "app/ProfileCard.h"

#include "app/CommandLine.h"
#include "app/Log.h"
#include "core/MemCard.h"
#include "data/UserProfile.h"
#include "platform/MemCard.h"

namespace {

std::string& CardDirectory() {
    static std::string directory;
    return directory;
}

}  // namespace

void SetMemCardDirectory(const std::string& directory) { CardDirectory() = directory; }

const std::string& MemCardDirectory() { return CardDirectory(); }

void LoadUserProfileFromCard() {
    if (CardDirectory().empty()) return;
    const platform::MemCard card(CardDirectory());
    switch (gUserProfile.Load(card)) {
    case McLoadResult::Loaded:
        LogPrintf(kLogInfo, "User profile loaded from %s\n", card.PathOf(kUserProfileFileName).c_str());
        break;
    case McLoadResult::Missing:
        LogPrintf(kLogInfo, "User profile: no save on the memory card; defaults\n");
        break;
    case McLoadResult::Rejected:
        break;  // the card layer said why
    }
}

bool SaveUserProfileToCard() {
    if (CardDirectory().empty()) return false;
    const platform::MemCard card(CardDirectory());
    if (!gUserProfile.Save(card)) return false;
    LogPrintf(kLogInfo, "User profile saved to %s\n", card.PathOf(kUserProfileFileName).c_str());
    return true;
}
