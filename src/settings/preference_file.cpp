#include "settings/preference_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

QString preferenceFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("trv-prefs.ini"));
}

FileReadResult readPreferenceFile(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return {std::nullopt, QStringLiteral("it is not a regular file")};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, file.errorString()};
    if (file.size() > MaxPreferenceFileBytes)
        return {std::nullopt, QStringLiteral("the file is too large (%1 bytes)").arg(file.size())};
    // Read one byte past the limit, in case the size was not known up front.
    const QByteArray bytes = file.read(MaxPreferenceFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, file.errorString()};
    if (bytes.size() > MaxPreferenceFileBytes)
        return {std::nullopt, QStringLiteral("the file is too large")};
    return {QString::fromUtf8(bytes), QString()};
}

QString writePreferenceFile(const QString &path, const QString &text)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot create the folder %1").arg(folder);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return QString();
}
