// The reset of the job and the file list. (Built once the main window's controls exist.)
#include "app/app.h"

void App::initFields(const QString &) {}
