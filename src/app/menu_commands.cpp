// The application's own menu commands, bound to their items by name at start-up.
#include "app/app.h"
#include "app/menu_bar.h"
#include "app/product_page.h"
#include "about/win_splash.h"
#include "platform/modal.h"
#include "platform/url_opener.h"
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
    winSplash about;
    execModal(about);
    return true;
}

bool App::_HelpHelp_Action()
{
    openInBrowser(productPage());
    return false;
}

bool App::_Preferences_Action()
{
    winPrefs::instance()->ShowModal();
    return true;
}
