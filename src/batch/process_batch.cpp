// The batch run. (Not built yet.)
#include "app/app.h"

void App::processBatch() {}
