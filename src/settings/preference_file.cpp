#include "settings/preference_file.h"

#include "settings/preference_format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Why the link at `path` leads nowhere; empty when `path` is no link or its target is there.
QString unreachableLinkTarget(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISLNK(st.st_mode) || ::stat(native.constData(), &st) == 0)
        return QString();
    const int error = errno;
    return QStringLiteral("%1 is a link to %2, which cannot be reached: %3")
        .arg(path, QFile::symLinkTarget(path), systemReason(error));
}

// Why a new file cannot go into `folder`; empty when the folder is there or can be made, that
// is when the nearest existing entry above the missing part is a folder. A link whose target
// is missing (a drive not mounted yet) is no missing folder: the user's file may be behind it,
// and the folders are not made on the link's behalf.
QString folderProblem(const QString &folder)
{
    for (QString current = QDir::cleanPath(folder);;) {
        struct stat st {};
        if (::lstat(QFile::encodeName(current).constData(), &st) == 0) {
            if (const QString broken = unreachableLinkTarget(current); !broken.isEmpty())
                return broken;
            return QFileInfo(current).isDir() ? QString() : QStringLiteral("%1 is not a folder").arg(current);
        }
        if (errno != ENOENT)
            return systemReason(errno);
        const QString parent = QFileInfo(current).path();
        if (parent == current)
            return QString();
        current = parent;
    }
}

// UTF-16 text, or nothing when the bytes are no valid UTF-16 (an odd count, a lone
// surrogate): such a file could not be written back as it was.
std::optional<QString> strictUtf16(QByteArrayView bytes, QStringConverter::Encoding encoding)
{
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError() || !QStringView(text).isValidUtf16())
        return std::nullopt;
    return text;
}

// Each line as UTF-8 when it is valid UTF-8, else as Latin-1. Line ends are ASCII bytes that
// never occur inside a UTF-8 sequence, so the bytes can be split before decoding.
QString decodeLineByLine(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    qsizetype start = 0;
    while (start <= bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        const QByteArrayView line = bytes.sliced(start, end - start);
        text += line.isValidUtf8() ? QString::fromUtf8(line) : QString::fromLatin1(line);
        if (end < bytes.size())
            text += QLatin1Char(bytes[end]);
        start = end + 1;
    }
    return text;
}

bool showsSectionHeader(const QString &text)
{
    const QStringList lines = splitPreferenceLines(text);
    return std::any_of(lines.begin(), lines.end(), isPreferenceHeader);
}

// The reason a step of the write failed. Qt sets none when a write stops short (the disk
// filled up after part of the text went through) and then only says "Unknown error"; the
// system's reason is still in errno, saved right after the step.
QString failureReason(const QFileDevice &file, int systemError)
{
    const QString qtReason = file.error() != QFileDevice::NoError ? file.errorString() : QString();
    if (!qtReason.isEmpty() && qtReason != QFile().errorString())
        return qtReason;
    return systemError != 0 ? systemReason(systemError) : QStringLiteral("the file could not be written");
}

} // namespace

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
    if (errno != ENOENT)
        return {false, systemReason(errno)};
    // Not found may also mean that a folder on the way is a link to nowhere.
    const QString problem = folderProblem(QFileInfo(path).absolutePath());
    return {problem.isEmpty(), problem};
}

FileReadResult readPreferenceFile(const QString &path)
{
    if (!QFileInfo(path).isFile()) {
        const QString broken = unreachableLinkTarget(path);
        return {std::nullopt, broken.isEmpty() ? QStringLiteral("it is not a regular file") : broken};
    }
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
    return decodePreferenceBytes(bytes);
}

FileReadResult decodePreferenceBytes(const QByteArray &bytes)
{
    const QByteArrayView view(bytes);
    std::optional<QString> text;
    if (bytes.startsWith("\xFF\xFE")) {
        text = strictUtf16(view.sliced(2), QStringConverter::Utf16LE);
    } else if (bytes.startsWith("\xFE\xFF")) {
        text = strictUtf16(view.sliced(2), QStringConverter::Utf16BE);
    } else {
        const QByteArrayView body = bytes.startsWith("\xEF\xBB\xBF") ? view.sliced(3) : view;
        if (!body.contains('\0')) {
            text = decodeLineByLine(body);
        } else {
            // A UTF-8 or Latin-1 preference file holds no zero byte; UTF-16 without a mark is
            // full of them, and then its sections show when it is read as UTF-16.
            for (const auto encoding : {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
                const std::optional<QString> utf16 = strictUtf16(body, encoding);
                if (utf16 && showsSectionHeader(*utf16)) {
                    text = utf16;
                    break;
                }
            }
        }
    }
    if (!text)
        return {std::nullopt, QStringLiteral("its text is in none of the encodings Tarvelin reads "
                                             "(UTF-8, Latin-1, UTF-16)")};
    // Zeros that cover one header while others still show would send that section's lines
    // elsewhere, and the next save would drop them: such a file is no text Tarvelin wrote.
    if (text->contains(QChar(0)))
        return {std::nullopt, QStringLiteral("it holds zero bytes, which no text file has")};
    return {text, QString()};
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
    errno = 0;
    bool written = file.write(bytes) == bytes.size();
    int systemError = errno;
    if (written) {
        errno = 0;
        written = file.flush() && file.error() == QFileDevice::NoError;
        systemError = errno;
    }
    if (!written) {
        const QString error = failureReason(file, systemError);
        file.cancelWriting();
        return error;
    }
    errno = 0;
    if (!file.commit())
        return failureReason(file, errno);
    return QString();
}
