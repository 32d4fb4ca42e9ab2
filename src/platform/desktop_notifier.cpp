#include "platform/desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QVariantMap>

QString notificationBody(const QString &detail) { return detail.toHtmlEscaped(); }

void postDesktopNotification(const QString &headline, const QString &detail)
{
    // No session bus address: asking for the bus would try to launch one, so skip it.
    // A headless run has nobody to show a notification to.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")
        || QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    call << QStringLiteral("Tarvelin") << uint(0) << QString() << headline
         << notificationBody(detail) << QStringList() << QVariantMap() << int(-1);
    bus.send(call); // the reply is not awaited; a failure changes nothing for the caller
}
