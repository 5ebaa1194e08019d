#pragma once
// The match administration's link to the match AI, registered before main;
// a test that registered its own stand-in puts the link back with this.
void RegisterManagementLink();
