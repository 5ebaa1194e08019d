#pragma once
// The people around the match: the cut-scene entities with their load queue
// (a row of types preloaded while the match builds, the queue worked once a
// frame by the cut-scene manager) and the walk-on figures at the touchline
// and on the benches, hidden while a cut-scene plays.

// At the match's build, after the squads and the stadium's resources.
void BuildCutscenePeople();
// The end of the phase's loading: the queue reads in the background again.
void FinishCutscenePeopleLoading();
// The match's end.
void DestroyCutscenePeople();
