#pragma once
// The user profile on the host memory card: which directory is the card,
// loading the profile at start-up and saving it when the game asks.
#include <string>

// The card's directory: the game's entry point sets it (--memcard, else the
// host's default). Until it is set there is no card, so a program that never
// sets it (a test) never touches the user's card.
void SetMemCardDirectory(const std::string& directory);
const std::string& MemCardDirectory();

// Removes what an interrupted save left, then loads the profile over its
// defaults; a missing save keeps them silently, a bad one is reported and
// keeps them too. A save that was read but rejected is never overwritten: the
// first save moves it to "profile.sav.bad" (replacing an older one). A save
// that could not be read at all is left alone and nothing is saved.
void LoadUserProfileFromCard();
// Saves the profile atomically; false (reported) when the card refused it,
// saving is off (see above) or there is no card.
bool SaveUserProfileToCard();

// The user's edits of the teams and players (the stats database's
// customisation buffer), in a card file of their own beside the profile:
// checksummed like the profile and saved the same atomic way.
inline constexpr char kCustomisationFileName[] = "custom.sav";
// Removes what an interrupted save left, then gives the database the saved
// edits. A missing file keeps the disc's records silently; a bad one (its
// size, magic or checksum, or edits the database refuses) is reported naming
// the file and the database keeps the disc's records.
void LoadCustomisationsFromCard();
// Saves the edits atomically; false (reported) when the card refused them or
// there is no card.
bool SaveCustomisationsToCard();
// Removes one save from the card (no file is not an error); false
// (reported) when the card refused or there is no card.
bool DeleteSaveFromCard(const char* name);
