#pragma once
// The full-screen movie player's file names. (The player itself is still to
// come: it will demultiplex ".pss" program streams with
// platform/ProgramStream.h into the image-processing unit.)
#include <string>

struct MovieFileName {
    std::string path;
    // Read through disc streaming (a "cdrom0:" name), else host file I/O.
    bool disc = false;
};

// "cdrom0:" names are upper-cased with backslashes and ";1" (none added
// after a ';'); any other device keeps its name; a name without a device
// is read from "host0:".
MovieFileName MoviePlayerFileName(const std::string& name);
