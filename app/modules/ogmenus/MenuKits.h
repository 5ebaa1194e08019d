#pragma once
// The front end's 3D figure's clothes: the player's body and head meshes,
// the skin, boot, face and hair pictures the match's players wear, his
// team's kit composed on the match's kit templates as the match composes
// it (the disc's stand-in kit when it cannot be), and his own face
// composed from his likeness as the match composes it (everybody's face
// when it cannot be). The meshes and pictures
// are loaded the first time a figure is dressed, the kit for each team
// dressed, and all let go as the front end ends.
#include <cstdint>

#include "app/modules/ogmenus/ModuleQuestions.h"

class MenuPlayer;

class OGMENUS_EXPORT MenuKits {
public:
    // Gives the figure the meshes and pictures and the team's outfield or
    // goalkeeper kit (team -1: the stand-in kit); false, said once, when the
    // disc lacks one of their files (the figure then stays undressed).
    static bool DressMenuPlayer(MenuPlayer& player, int16_t team, bool keeper, int16_t playerId = -1);
    // The front-end program calls this as it ends: meshes and pictures go.
    static void ResetMenuPlayerTextures();
    // Reads the files the first time; false, said once, when one is missing.
    static bool Load();
    static bool Loaded() { return ms_loaded; }
    // The team's kit composed into the figure's two kit textures
    // ("_menukit_shirt.pim", "_menukit_socks.pim"), replacing the last
    // team's; false (nothing registered) when the team or its kit does not
    // compose. `shirtColour` gets the shirt's commonest colour.
    static bool ComposeTeamKit(int16_t team, bool keeper, uint32_t* shirtColour);
    // The player's own face ("_menukit_face.pim", replacing the last
    // player's) from the generic heads' pictures, read for it and let go
    // again; false (nothing registered) for no player or when the disc's
    // heads compose no face for him.
    static bool ComposePlayerFace(int16_t playerId);

private:
    static bool ms_loaded;
    static bool ms_failed;
};
