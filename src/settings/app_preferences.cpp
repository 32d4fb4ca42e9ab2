// Reading and writing the preference file, and the reset of the job. (Not built yet.)
#include "app/app.h"

void App::Preferences(const QString &) {}
void App::initFields(const QString &) {}
