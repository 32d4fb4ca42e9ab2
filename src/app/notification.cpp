/*
 * Missing arguments become empty strings; both texts are recorded through the test seam, then
 * handed to the desktop notifier.
 */
#include "app/notification.h"

#include "platform/desktop_notifier.h"
#include "platform/test_seams.h"

void notification(const QStringList &args)
{
    const QString headline = args.value(0);
    const QString detail = args.value(1);
    seams::recordNotification(headline, detail);
    postDesktopNotification(headline, detail);
}
