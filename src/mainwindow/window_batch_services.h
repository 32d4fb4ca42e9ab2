#pragma once
// The main window's part of a batch's services: the status line, the file's row, the list
// scrolled to its top and the date fields written back. The batch reaches the window only
// through these.

#include "batch/batch_services.h"

class Window1;

// Fills the window's part of `services`. `window` may be null, and it may go while the event
// loop has its turns during the batch: the batch then goes on without it.
void addWindowServices(BatchServices &services, Window1 *window);
