#pragma once
// The match as the cut-scenes see it: the world the cut-scene manager asks
// (the AI's cut-scene state, the stadium, the characters, the cameras, the
// ball, the wipe back), and the manager's life with the match component.

// The match component's start: the manager reads the disc's two cut-scene
// documents (without them a cut-scene stands in for a few seconds).
void CreateCutsceneManager();
void DestroyCutsceneManager();
