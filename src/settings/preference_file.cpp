#include "settings/preference_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

QString preferenceFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("trv-prefs.ini"));
}

PreferenceFileLookup lookUpPreferenceFile(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
        return {};
    if (errno == ENOENT)
        return {true, QString()};
    return {false, QString::fromLocal8Bit(std::strerror(errno))};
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
    return {decodePreferenceBytes(bytes), QString()};
}

QString decodePreferenceBytes(const QByteArray &bytes)
{
    const auto decode = [&bytes](QStringConverter::Encoding encoding, qsizetype markSize) {
        QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
        return QString(decoder.decode(QByteArrayView(bytes).sliced(markSize)));
    };
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return decode(QStringConverter::Utf8, 3);
    if (bytes.startsWith("\xFF\xFE"))
        return decode(QStringConverter::Utf16LE, 2);
    if (bytes.startsWith("\xFE\xFF"))
        return decode(QStringConverter::Utf16BE, 2);
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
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
    // The writes are buffered: a full disk may only show when the buffer is flushed, and
    // commit() would then still replace the old file with a short one. Every step is
    // checked before the commit, and the temporary file is dropped on any failure.
    const bool written = file.write(bytes) == bytes.size() && file.flush()
                         && file.error() == QFileDevice::NoError;
    if (!written) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return QString();
}
