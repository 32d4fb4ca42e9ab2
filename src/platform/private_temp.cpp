#include "platform/private_temp.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <unistd.h>

namespace {
const QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

bool isOurs(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink() && info.ownerId() == ::getuid();
}
} // namespace

QString makePrivateTempFolder(const QString &base)
{
    const QString path = base + QStringLiteral("/tarvelin-") + QString::number(::getuid());
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        QDir().mkdir(path, kOwnerOnly);
    if (isOurs(path) && QFile::setPermissions(path, kOwnerOnly))
        return path + QLatin1Char('/');

    // Someone else holds the name: take a fresh folder of our own.
    QTemporaryDir fresh(base + QStringLiteral("/tarvelin-XXXXXX"));
    if (!fresh.isValid())
        return {};
    fresh.setAutoRemove(false);
    QFile::setPermissions(fresh.path(), kOwnerOnly);
    return fresh.path() + QLatin1Char('/');
}
