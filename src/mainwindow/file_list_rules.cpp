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

namespace {

// A path with its case-folded text, folded once rather than in every comparison. The list
// sorts by the folded text, then by the exact text, so the order is total.
using SortKey = std::pair<QString, QString>;

SortKey sortKeyOf(const QString &path) { return {path.toCaseFolded(), path}; }

// The keys of the non-empty `paths` that lead to files not in `leadsTo`, in the order
// given (the path given first stays), sorted; `leadsTo` takes in their files.
std::vector<SortKey> newFilesInOrder(const QStringList &paths, const std::function<QString(const QString &)> &resolve,
                                     QSet<QString> &leadsTo)
{
    std::vector<SortKey> keyed;
    keyed.reserve(static_cast<size_t>(paths.size()));
    for (const QString &path : paths) {
        if (path.isEmpty())
            continue;
        const QString file = resolve(path);
        if (leadsTo.contains(file))
            continue; // the same file, reached by another path given earlier
        leadsTo.insert(file);
        keyed.push_back(sortKeyOf(path));
    }
    std::sort(keyed.begin(), keyed.end());
    return keyed;
}

// The first row from `from` on whose entry sorts after `key`, in a sorted list. The search
// gallops from `from`: k entries placed in turn cost about k log(n/k) comparisons, so a few
// new entries fold only a few of a large list's paths.
qsizetype rowAfter(const QStringList &files, qsizetype from, const SortKey &key)
{
    const auto before = [&key](const QString &path) { return sortKeyOf(path) < key; };
    qsizetype low = from; // every row before it sorts before the key
    qsizetype high = files.size();
    for (qsizetype step = 1;; step *= 2) {
        const qsizetype probe = low + step - 1;
        if (probe >= files.size())
            break;
        if (!before(files.at(probe))) {
            high = probe;
            break;
        }
        low = probe + 1;
    }
    return std::partition_point(files.cbegin() + low, files.cbegin() + high, before) - files.cbegin();
}

void putInOrder(QStringList &files, const std::function<QString(const QString &)> &resolve, QSet<QString> &leadsTo)
{
    leadsTo.clear();
    leadsTo.reserve(files.size());
    std::vector<SortKey> keyed = newFilesInOrder(files, resolve, leadsTo);
    files.clear();
    files.reserve(static_cast<qsizetype>(keyed.size()));
    for (SortKey &entry : keyed)
        files.append(std::move(entry.second));
}

} // namespace

void normalizeFileList(QStringList &files, const std::function<QString(const QString &)> &resolve)
{
    QSet<QString> leadsTo;
    putInOrder(files, resolve, leadsTo);
}

void OrderedFileList::rebuild(QStringList &files, const std::function<QString(const QString &)> &resolve)
{
    putInOrder(files, resolve, m_leadsTo);
    m_files = files;
}

std::optional<QList<qsizetype>> OrderedFileList::add(QStringList &files, const QStringList &added,
                                                     const std::function<QString(const QString &)> &resolve)
{
    if (files != m_files)
        return std::nullopt;
    // Let go of the shared copy, so that the entries move below rather than being copied.
    m_files = QStringList();
    std::vector<SortKey> fresh = newFilesInOrder(added, resolve, m_leadsTo);
    QStringList merged;
    merged.reserve(files.size() + static_cast<qsizetype>(fresh.size()));
    QList<qsizetype> rows;
    rows.reserve(static_cast<qsizetype>(fresh.size()));
    qsizetype from = 0;
    for (SortKey &entry : fresh) {
        for (const qsizetype to = rowAfter(files, from, entry); from < to; ++from)
            merged.append(std::move(files[from]));
        rows.append(merged.size());
        merged.append(std::move(entry.second));
    }
    for (; from < files.size(); ++from)
        merged.append(std::move(files[from]));
    files = std::move(merged);
    m_files = files;
    return rows;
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
