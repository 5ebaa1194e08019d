#pragma once
// The career across the program's phases, on the memory card the profile
// uses: restored as the front end starts when the card holds one, saved as
// the front end leaves for a match (which lets the season go), and the
// match's result kept with the save as a career fixture ends.
void CareerOnFrontEndStart();
void CareerOnFrontEndEnd();
void CareerOnMatchEnd();
