#pragma once
// This instance's own folder for its temporary files (trial copies, preview pictures, room
// probes), inside the private temporary folder that every instance of this
// user shares: another may run beside it (on another display, or with another configuration
// folder), and each cleans that folder up at start-up, close and Quit. The folder is held
// under a lock from before its first file is made until it is given up, and the clean-up leaves
// a held folder whole, so no instance removes what another still uses. Should it go all the
// same (removed by hand), it is made anew at its next use.

#include <QString>

// The folder, with a trailing slash, checked now: the private folder passes its check and the
// path still names the folder held. The private folder is the one `privateFolder` names while
// that passes the check, otherwise (or when it is null) the one every start of this user finds
// now; `privateFolder` (when given) is set to the one used. Empty when none can be had, with
// the system's reason in `whyNot` (when given).
QString instanceTempFolder(QString *privateFolder = nullptr, QString *whyNot = nullptr);

// At the end of the instance's use (the main window closes, Quit): the folders held are
// removed when they are empty, and their locks given up; one that still holds a file stays
// held until the program ends, for the next clean-up. A later use makes a new one.
void releaseInstanceTempFolder();
