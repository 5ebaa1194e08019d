#include "app/CareerSession.h"

#include <memory>

#include "app/ProfileCard.h"
#include "manage/match/MatchAdmin.h"
#include "manage/season/Career.h"
#include "manage/season/CareerCard.h"

namespace {

// One card a run: a refused or unreadable save stops this run's saves.
CareerCard* TheCard() {
    static std::unique_ptr<CareerCard> card;
    if (MemCardDirectory().empty()) return nullptr;
    if (!card || card->Directory() != MemCardDirectory()) card = std::make_unique<CareerCard>(MemCardDirectory());
    return card.get();
}

}  // namespace

void CareerOnFrontEndStart() {
    CareerCard* card = TheCard();
    if (!card || !card->Exists()) return;
    // In the same process after a match the season was let go: the card's
    // career is the one to go on with.
    gCareer.Stop();
    if (card->Restore(gCareer) == CareerCard::Load::Restored) card->Save(gCareer);
}

void CareerOnFrontEndEnd() {
    if (CareerCard* card = TheCard(); card && gCareer.IsRunning()) card->Save(gCareer);
}

void CareerOnMatchEnd() {
    if (gMatchAdmin.m_fixture == MatchAdmin::kFriendlyFixture) return;
    if (CareerCard* card = TheCard(); card && card->Exists()) card->AppendResult(gMatchAdmin);
}
