#include "mainwindow/file_list_rules.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <Qt>
#include <algorithm>
#include <utility>
#include <vector>

#include <sys/stat.h>

QString PathResolver::operator()(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return path;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QStringView name = QStringView(path).mid(slash + 1);
    if (S_ISLNK(st.st_mode) || slash < 0 || name.isEmpty() || name == u"." || name == u"..") {
        const QString target = QFileInfo(path).canonicalFilePath();
        return target.isEmpty() ? path : target;
    }
    const QString folder = path.left(slash);
    auto resolved = m_folders.constFind(folder);
    if (resolved == m_folders.cend())
        resolved = m_folders.insert(folder, QFileInfo(folder.isEmpty() ? QStringLiteral("/") : folder).canonicalFilePath());
    if (resolved->isEmpty())
        return path;
    return *resolved == QLatin1String("/") ? path.mid(slash) : *resolved + path.mid(slash);
}

void normalizeFileList(QStringList &files, const std::function<QString(const QString &)> &resolve)
{
    // Fold each path once rather than in every comparison.
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(static_cast<size_t>(files.size()));
    QSet<QString> seen;
    seen.reserve(files.size());
    for (QString &path : files) {
        if (path.isEmpty())
            continue;
        const QString file = resolve(path);
        if (seen.contains(file))
            continue; // the same file, reached by another path given later
        seen.insert(file);
        keyed.emplace_back(path.toCaseFolded(), std::move(path));
    }
    std::sort(keyed.begin(), keyed.end());
    files.clear();
    files.reserve(static_cast<qsizetype>(keyed.size()));
    for (auto &entry : keyed)
        if (files.isEmpty() || files.constLast() != entry.second)
            files.append(std::move(entry.second));
}

int fileListColumnWidth(const QStringList &files, int windowWidth)
{
    constexpr int minimumWindowWidth = 765;
    constexpr int pointsPerCharacter = 7;
    int width = std::max(windowWidth, minimumWindowWidth);
    for (const QString &path : files)
        width = std::max(width, static_cast<int>(path.size()) * pointsPerCharacter);
    return width;
}

QStringList withoutRows(const QStringList &files, const QList<int> &rows)
{
    const QSet<int> removed(rows.cbegin(), rows.cend());
    QStringList kept;
    kept.reserve(files.size());
    for (int i = 0; i < files.size(); ++i)
        if (!removed.contains(i))
            kept.append(files.at(i));
    return kept;
}

FileListKey classifyFileListKey(int qtKey, const QString &text)
{
    if (qtKey == Qt::Key_Backspace || qtKey == Qt::Key_Delete || text == QChar(8) || text == QChar(127))
        return FileListKey::Remove;
    if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter || text == QChar(3) || text == QChar(13))
        return FileListKey::Preview;
    if (text.size() == 1 && QStringLiteral(" oOvVsS").contains(text))
        return FileListKey::Preview;
    return FileListKey::Other;
}
