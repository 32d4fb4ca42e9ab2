#pragma once
// The kept copies that a batch ended before it finished (killed, or at logout) left behind, as
// start-up finds them: held until the message that names what start-up left out names them
// too, each with its file (see platform/kept_copy_note.h).

#include "platform/kept_copy_note.h"

// Looks for them in the private temporary folder `tempFolder`, and holds them.
void holdKeptCopiesLeft(const QString &tempFolder);
// Those held, for the message that names them; none held any more.
QList<KeptCopyLeft> takeKeptCopiesLeft();
