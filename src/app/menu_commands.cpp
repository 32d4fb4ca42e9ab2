// The application's own menu commands, bound to their items by name at start-up.
#include "app/app.h"
#include "app/menu_bar.h"
#include "app/page_in_browser.h"
#include "app/product_page.h"
#include "about/win_splash.h"
#include "platform/modal.h"
#include "settings/win_prefs.h"

void App::bindMenuHandlers()
{
    static bool bound = false; // one binding for the life of the process
    if (bound)
        return;
    bound = true;
    MenuBar1::addMenuHandler(QStringLiteral("About"), [] { return app()._About_Action(); });
    MenuBar1::addMenuHandler(QStringLiteral("FileOpenFile"), [] { return app()._FileOpenFile_Action(); });
    MenuBar1::addMenuHandler(QStringLiteral("FileOpenFolder"), [] { return app()._FileOpenFolder_Action(); });
    MenuBar1::addMenuHandler(QStringLiteral("HelpHelp"), [] { return app()._HelpHelp_Action(); });
    MenuBar1::addMenuHandler(QStringLiteral("Preferences"), [] { return app()._Preferences_Action(); });
}

bool App::_About_Action()
{
    // A batch runs in the turns of the event loop: a loop of the window's own would hold it
    // until the window closed. It opens beside the batch instead.
    if (isProcessing) {
        winSplash::openWithoutWaiting();
        return true;
    }
    winSplash about;
    execModal(about);
    return true;
}

bool App::_HelpHelp_Action()
{
    openPageForUser(productPage());
    return false;
}

bool App::_Preferences_Action()
{
    // Refused during a batch like the other commands that change the form: Save offers the
    // favourite tags to the free-tag grid and rebuilds the contacts menu, and the window
    // and its messages wait in loops of their own, which would hold the batch.
    if (isProcessing)
        return false;
    winPrefs::instance()->ShowModal();
    return true;
}
