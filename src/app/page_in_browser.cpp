/*
 * When the browser cannot be opened, the no-browser message shows the address in display form.
 */
#include "app/page_in_browser.h"

#include "app/app.h"
#include "platform/url_opener.h"

void openPageForUser(const QUrl &url)
{
    if (!openInBrowser(url))
        app().showMessage(App::ltErrNoBrowser().arg(url.toDisplayString()), QString());
}
