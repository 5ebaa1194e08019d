#include "app/CareerSession.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/CommandLine.h"
#include "app/Log.h"
#include "app/ProfileCard.h"
#include "core/Utils.h"
#include "data/StatsDatabase.h"
#include "data/UserProfile.h"
#include "manage/match/MatchAdmin.h"
#include "manage/season/Career.h"
#include "manage/season/CareerCard.h"
#include "platform/MemCard.h"
#include "platform/Print.h"

namespace {

// One card a run: a refused or unreadable save stops this run's saves.
CareerCard* TheCard() {
    static std::unique_ptr<CareerCard> card;
    if (MemCardDirectory().empty()) return nullptr;
    if (!card || card->Directory() != MemCardDirectory()) card = std::make_unique<CareerCard>(MemCardDirectory());
    return card.get();
}

// Whether this run's last match was the career's fixture.
bool& FixturePlayed() {
    static bool played = false;
    return played;
}

// The host setting FOOTBALL_CAREER=TEAM:DAYS: with no career on the card, a
// new one for the club leaves DAYS days to the computer and is saved, so
// that the program's save and restore can be tried before the career
// screens start careers. A malformed value is reported and ignored.
bool StartCareerFromSetting(CareerCard& card) {
    const char* value = std::getenv("FOOTBALL_CAREER");
    if (value == nullptr) return false;
    const std::string text = value;
    const size_t colon = text.find(':');
    long long team = -1, days = -1;
    if (colon == std::string::npos ||
        !Utils::ParseWholeNumber(text.substr(0, colon).c_str(), 0, gStatsDatabase.NumTeams() - 1, &team) ||
        !Utils::ParseWholeNumber(text.substr(colon + 1).c_str(), 0, 400, &days)) {
        platform::HostError("FOOTBALL_CAREER=%s: not TEAM:DAYS (a club of the database, 0 to 400 days); ignored\n",
                            value);
        return false;
    }
    SeasonDriver::CareerSettings settings;
    settings.humans = {static_cast<uint16_t>(team)};
    gCareer.Start(settings);
    for (long long day = 0; day < days && gCareer.SimulateDay(); ++day) {
    }
    card.Save(gCareer);
    return true;
}

}  // namespace

void CareerOnFrontEndStart() {
    CareerCard* card = TheCard();
    if (!card) return;
    if (!card->Exists()) {
        StartCareerFromSetting(*card);
        return;
    }
    // In the same process after a match the season was let go: the card's
    // career is the one to go on with.
    gCareer.Stop();
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    if (card->Restore(gCareer) != CareerCard::Load::Restored) return;
    const Clock::time_point restored = Clock::now();
    card->Save(gCareer);
    const Clock::time_point saved = Clock::now();
    // Against what reading the profile from the same card costs, read again
    // into a copy of its own.
    auto profile = std::make_unique<UserProfile>();
    profile->Load(platform::MemCard(card->Directory()));
    const Clock::time_point read = Clock::now();
    const auto ms = [](Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double, std::milli>(to - from).count();
    };
    const double profileMs = ms(saved, read);
    LogPrintf(kLogInfo, "Career card times: restore %.3f ms, save %.3f ms, reading the profile %.3f ms, ratio %.1f\n",
              ms(start, restored), ms(restored, saved), profileMs,
              profileMs > 0 ? (ms(start, restored) + ms(restored, saved)) / profileMs : 0.0);
}

void CareerOnFrontEndEnd() {
    if (CareerCard* card = TheCard(); card && gCareer.IsRunning()) card->Save(gCareer);
}

void CareerOnMatchEnd() {
    if (gMatchAdmin.m_fixture == MatchAdmin::kFriendlyFixture) return;
    if (CareerCard* card = TheCard(); card && card->Exists()) {
        card->AppendResult(gMatchAdmin);
        FixturePlayed() = true;
    }
}

bool CareerTakeFixturePlayed() {
    const bool played = FixturePlayed();
    FixturePlayed() = false;
    return played;
}

bool CareerSaveToCard() {
    CareerCard* card = TheCard();
    return card != nullptr && gCareer.IsRunning() && card->Save(gCareer);
}

bool CareerLoadFromCard() {
    CareerCard* card = TheCard();
    if (card == nullptr || !card->Exists()) return false;
    gCareer.Stop();
    return card->Restore(gCareer) == CareerCard::Load::Restored;
}

bool CareerRemoveFromCard() {
    CareerCard* card = TheCard();
    if (card == nullptr) return false;
    gCareer.Stop();
    return !card->Exists() || card->Remove();
}
