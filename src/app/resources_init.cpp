/*
 * Registers the compiled-in resources once, however often ensureResources is called.
 */
#include "app/resources_init.h"

#include <QtGlobal>

static void initTarvelinResources() { Q_INIT_RESOURCE(tarvelin); }

void ensureResources()
{
    static const bool done = [] {
        initTarvelinResources();
        return true;
    }();
    (void)done;
}
