#pragma once
// The career across the program's phases, on the memory card the profile
// uses: restored as the front end starts when the card holds one, saved as
// the front end leaves for a match (which lets the season go), and the
// match's result kept with the save as a career fixture ends.
void CareerOnFrontEndStart();
void CareerOnFrontEndEnd();
void CareerOnMatchEnd();

// Whether the match that ended last was the career's fixture, its result
// kept with the save; asking forgets it, so that the front end goes back to
// the career's screens once after that match.
bool CareerTakeFixturePlayed();

// The career screens' card operations, on the same card. Each is true when
// done: the running career saved; the card's career restored (a refused one
// is kept aside and the career left stopped); the card's career deleted and
// the running one forgotten.
bool CareerSaveToCard();
bool CareerLoadFromCard();
bool CareerRemoveFromCard();
