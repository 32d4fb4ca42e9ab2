#pragma once
// Desktop notifications through the freedesktop notification service on the session bus.

#include <QString>

// The body as the service expects it: notification servers may read markup, so the
// detail is escaped to show as the plain text it is.
QString notificationBody(const QString &detail);

// Sends the notification asynchronously; without a session bus it does nothing.
void postDesktopNotification(const QString &headline, const QString &detail);
