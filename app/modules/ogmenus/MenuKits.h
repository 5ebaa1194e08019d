#pragma once
// The front end's 3D figure's clothes: the player's body and head meshes
// and the disc's stand-in kit, skin, boot, face and hair pictures, loaded
// the first time a figure is dressed and let go as the front end ends.
#include "app/modules/ogmenus/ModuleQuestions.h"

class MenuPlayer;

class OGMENUS_EXPORT MenuKits {
public:
    // Gives the figure the meshes and pictures; false, said once, when the
    // disc lacks one of their files (the figure then stays undressed).
    static bool DressMenuPlayer(MenuPlayer& player);
    // The front-end program calls this as it ends: meshes and pictures go.
    static void ResetMenuPlayerTextures();
    // Reads the files the first time; false, said once, when one is missing.
    static bool Load();
    static bool Loaded() { return ms_loaded; }

private:
    static bool ms_loaded;
    static bool ms_failed;
};
