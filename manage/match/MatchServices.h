#pragma once
// The match administration's link to the match AI, registered before main;
// a test that registered its own stand-in puts the link back with this.
void RegisterManagementLink();

// A match played as the final of a competition (its id; -1 none), as the
// host's match documents may ask: its result decides the competition, the
// cup's, for whichever team wins, so the winners are given its trophy.
void PlayMatchAsFinal(int competition);
int MatchFinalCompetition();
