// File intake: paths handed in from outside and the File menu's two dialogs.
#include "app/file_intake.h"

#include "app/app.h"
#include "app/file_types.h"
#include "app/startup_wait.h"
#include "batch/file_outcomes.h"
#include "mainwindow/window1.h"
#include "platform/modal.h"
#include "platform/process_runner.h"
#include "platform/test_seams.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace {

// The file a link leads to at the end of its chain, when that is a regular file.
std::optional<QString> linkTarget(const QString &link)
{
    const QString target = QFileInfo(link).canonicalFilePath();
    struct stat st {};
    if (target.isEmpty() || ::stat(QFile::encodeName(target).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return target;
}

// A folder's child as its directory entry tells (one lstat where the file system does not say).
// Other: a pipe, a socket, a device, which no reading of ours may open.
enum class ChildKind { Regular, Link, Folder, Other, Unknown };

ChildKind childKind(int folderFd, const dirent &entry)
{
    if (entry.d_type == DT_REG)
        return ChildKind::Regular;
    if (entry.d_type == DT_LNK)
        return ChildKind::Link;
    if (entry.d_type == DT_DIR)
        return ChildKind::Folder;
    if (entry.d_type != DT_UNKNOWN)
        return ChildKind::Other;
    struct stat st {};
    if (::fstatat(folderFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return ChildKind::Unknown; // gone since the folder was read
    return S_ISREG(st.st_mode)   ? ChildKind::Regular
           : S_ISLNK(st.st_mode) ? ChildKind::Link
           : S_ISDIR(st.st_mode) ? ChildKind::Folder
                                 : ChildKind::Other;
}

struct Child {
    QString name;
    bool isLink = false;
    QString problem; // why it is left out, when it is
    bool operator<(const Child &other) const { return name < other.name; }
};

} // namespace

std::optional<QString> nameFromBytes(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString name = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return name;
}

namespace {

// The length of the valid UTF-8 sequence that begins at `at` in `bytes`, or 0 when none does
// (a stray continuation byte, a lead byte cut short, an overlong form, a surrogate, a code
// point past U+10FFFF).
int utf8SequenceLength(const QByteArray &bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return i < bytes.size() ? uchar(bytes.at(i)) : uchar(0); };
    const uchar lead = byte(at);
    if (lead < 0x80)
        return 1;
    int length = 0;
    uchar low = 0x80, high = 0xBF; // the bounds of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        const uchar b = byte(at + i);
        if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF))
            return 0;
    }
    return length;
}

constexpr char16_t kKeptByteBase = 0xDC00;

// The byte that nameKeepingBytes kept as `c`, if it is one.
std::optional<uchar> keptByte(const QString &name, qsizetype at)
{
    const char16_t c = name.at(at).unicode();
    if (c < kKeptByteBase + 0x80 || c > kKeptByteBase + 0xFF || (at > 0 && name.at(at - 1).isHighSurrogate()))
        return std::nullopt;
    return uchar(c - kKeptByteBase);
}

} // namespace

QString nameKeepingBytes(const QByteArray &bytes)
{
    if (std::optional<QString> name = nameFromBytes(bytes))
        return *name;
    QString name;
    for (qsizetype at = 0; at < bytes.size();) {
        if (const int length = utf8SequenceLength(bytes, at); length > 0) {
            name += QString::fromUtf8(bytes.constData() + at, length);
            at += length;
        } else {
            name += QChar(char16_t(kKeptByteBase + uchar(bytes.at(at++))));
        }
    }
    return name;
}

QString displayedName(const QString &name)
{
    QString quoted;
    bool plain = !name.startsWith(QStringLiteral("$'"));
    for (qsizetype at = 0; at < name.size(); ++at) {
        const QChar c = name.at(at);
        const char16_t u = c.unicode();
        const bool pair = (c.isHighSurrogate() && at + 1 < name.size() && name.at(at + 1).isLowSurrogate())
                          || (c.isLowSurrogate() && at > 0 && name.at(at - 1).isHighSurrogate());
        const QChar::Category kind = c.category();
        const QString shown = [&]() -> QString {
            // Line breaks, other control characters and the backslash as a log line shows them.
            if (QString escape = dollarQuoteEscape(c); !escape.isEmpty())
                return escape;
            if (u == u'\'')
                return QStringLiteral("\\'");
            if (const std::optional<uchar> byte = keptByte(name, at))
                return QStringLiteral("\\x%1").arg(uint(*byte), 2, 16, QLatin1Char('0'));
            if ((c.isSurrogate() && !pair) || kind == QChar::Other_Control || kind == QChar::Separator_Line
                || kind == QChar::Separator_Paragraph || kind == QChar::Other_Format)
                return QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
            return {};
        }();
        if (shown.isEmpty()) {
            quoted += c;
            continue;
        }
        quoted += shown;
        // A backslash or a quote alone reads as it is.
        plain = plain && (u == u'\\' || u == u'\'');
    }
    return plain ? name : QStringLiteral("$'") + quoted + QLatin1Char('\'');
}

QString systemPath(const QString &path)
{
    // Qt's absolute paths drop ".." as text: the current folder is put in front here instead.
    const QString absolute = path.startsWith(QLatin1Char('/')) ? path : QDir::currentPath() + QLatin1Char('/') + path;
    QStringList names = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    names.removeAll(QStringLiteral("."));
    const qsizetype lastUp = names.lastIndexOf(QStringLiteral(".."));
    if (lastUp < 0)
        return QLatin1Char('/') + names.join(QLatin1Char('/'));
    const QByteArray walked = QFile::encodeName(QLatin1Char('/') + names.mid(0, lastUp + 1).join(QLatin1Char('/')));
    char *resolved = ::realpath(walked.constData(), nullptr);
    if (!resolved)
        return absolute;
    const std::optional<QString> folder = nameFromBytes(QByteArray(resolved));
    ::free(resolved);
    if (!folder)
        return absolute;
    const QString rest = names.mid(lastUp + 1).join(QLatin1Char('/'));
    if (rest.isEmpty())
        return *folder;
    return (*folder == QLatin1String("/") ? QString() : *folder) + QLatin1Char('/') + rest;
}

std::optional<QString> fileEntry(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QString absolute = systemPath(path);
    struct stat st {};
    if (::lstat(QFile::encodeName(absolute).constData(), &st) != 0)
        return std::nullopt;
    if (S_ISREG(st.st_mode))
        return absolute;
    // Listed as a link, the link would be what ExifTool replaces: it keeps the link as the
    // "_original" copy and writes a new file in its place, and the photo stays unchanged.
    if (S_ISLNK(st.st_mode))
        return linkTarget(absolute);
    return std::nullopt;
}

namespace {

// The system's reason for `error`, with a hint where one fits: a name that leads nowhere (or
// through a file as if it were a folder) was moved or deleted; a folder on the way that may
// not be entered needs other permissions.
QString systemProblem(int error)
{
    const QString said = qt_error_string(error);
    if (error == ENOENT || error == ENOTDIR)
        return App::ltLeftOutMissing().arg(said);
    if (error == EACCES || error == EPERM)
        return App::ltLeftOutDenied().arg(said);
    return said;
}

bool isFileOrFolder(mode_t mode)
{
    return S_ISREG(mode) || S_ISDIR(mode);
}

// What a path given on its own leads to, judged once for every way in.
struct NamedPath {
    bool folder = false;
    std::optional<QString> entry; // the file's entry for the list
    QString problem;              // why it is left out
};

NamedPath judgeNamedPath(const QString &absolute)
{
    if (QString problem = namedPathProblem(absolute); !problem.isEmpty())
        return {false, std::nullopt, problem};
    if (QFileInfo(absolute).isDir()) // follows a link to a folder
        return {true, std::nullopt, QString()};
    if (std::optional<QString> entry = fileEntry(absolute))
        return {false, entry, QString()};
    // Changed since it was looked at; judged again, and taken for gone when it is now fine.
    const QString problem = namedPathProblem(absolute);
    return {false, std::nullopt, problem.isEmpty() ? systemProblem(ENOENT) : problem};
}

} // namespace

QString namedPathProblem(const QString &path)
{
    if (looksUndecodable(path))
        return App::ltLeftOutNotUtf8();
    // stat, never open: opening a pipe waits for a writer, for ever.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return systemProblem(errno);
    return isFileOrFolder(st.st_mode) ? QString() : App::ltLeftOutNotRegular();
}

QString pathsWithReasons(const QList<LeftOutPath> &paths)
{
    QList<FileProblem> problems;
    for (qsizetype i = 0; i < paths.size(); ++i)
        problems.append({i, displayedName(paths.at(i).path), BatchWork::Tags, paths.at(i).reason});
    // The list a batch shows at its end, without its head line.
    QStringList lines = fileProblemReport(problems).mid(1);
    if (!lines.isEmpty() && lines.constFirst().isEmpty())
        lines.removeFirst();
    return lines.join(QLatin1Char('\n'));
}

QString leftOutMessage(const Intake &taken)
{
    if (taken.leftOut.isEmpty())
        return {};
    return App::ltMsgLeftOut().arg(taken.leftOut.size()).arg(pathsWithReasons(taken.leftOut));
}

WaitCursorWhileReading::WaitCursorWhileReading()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursorWhileReading::~WaitCursorWhileReading()
{
    QApplication::restoreOverrideCursor();
}

bool looksUndecodable(const QString &path)
{
    // A kept byte has no form that the system would take back as that byte.
    for (qsizetype at = 0; at < path.size(); ++at)
        if (keptByte(path, at))
            return true;
    return path.contains(QChar(QChar::ReplacementCharacter)) && !QFileInfo::exists(path);
}

Intake acceptedChildren(const QString &folder)
{
    Intake taken;
    // The children are named below the folder that was read, not below its name as given.
    const QString absolute = systemPath(folder);
    DIR *dir = ::opendir(QFile::encodeName(absolute).constData());
    if (!dir) {
        taken.leftOut.append({absolute, systemProblem(errno)});
        return taken;
    }
    // A folder that can be read but not entered names its children, none of which can be
    // reached: it gives none.
    if (struct stat st {}; ::fstatat(::dirfd(dir), ".", &st, 0) != 0) {
        taken.leftOut.append({absolute, systemProblem(errno)});
        ::closedir(dir);
        return taken;
    }
    // Only links need resolving: every other child is judged by its name and its kind, which
    // the directory entry tells, so a large folder costs one pass over its entries.
    std::vector<Child> children;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        if (raw == "." || raw == "..")
            continue;
        const ChildKind kind = childKind(::dirfd(dir), *entry);
        if (kind == ChildKind::Folder || kind == ChildKind::Unknown)
            continue;
        // Qt would turn bytes that are not UTF-8 into U+FFFD, a name that then leads nowhere;
        // such a name is kept byte for byte to be shown, and left out.
        const std::optional<QString> decoded = nameFromBytes(raw);
        QString name = decoded ? *decoded : nameKeepingBytes(raw);
        const bool isLink = kind == ChildKind::Link;
        // A link's type is its target's, known only below; the rest are judged by their name.
        if (!isLink && !FileTypes1::passesFolderFilter(name))
            continue;
        const QString problem = !decoded                    ? App::ltLeftOutNotUtf8()
                                : kind == ChildKind::Other ? App::ltLeftOutNotRegular()
                                                           : QString();
        children.push_back({std::move(name), isLink, problem});
    }
    ::closedir(dir);
    std::sort(children.begin(), children.end());

    const QString base = absolute == QLatin1String("/") ? absolute : absolute + QLatin1Char('/');
    taken.paths.reserve(static_cast<qsizetype>(children.size()));
    for (const Child &child : children) {
        const QString path = base + child.name;
        if (!child.problem.isEmpty()) {
            taken.leftOut.append({path, child.problem});
        } else if (!child.isLink) {
            taken.paths << path;
        } else if (const std::optional<QString> target = linkTarget(path)) {
            // A link is judged by the name of the file it leads to.
            if (FileTypes1::passesFolderFilter(*target))
                taken.paths << *target;
        } else if (struct stat st {}; ::stat(QFile::encodeName(path).constData(), &st) == 0
                   && !isFileOrFolder(st.st_mode) && FileTypes1::passesFolderFilter(QFileInfo(path).canonicalFilePath())) {
            taken.leftOut.append({path, App::ltLeftOutNotRegular()});
        }
    }
    return taken;
}

Intake intakePaths(const QStringList &paths, GivenFiles files)
{
    Intake taken;
    for (const QString &path : paths) {
        if (path.isEmpty())
            continue;
        const QString absolute = systemPath(path);
        const NamedPath named = judgeNamedPath(absolute);
        if (named.folder)
            taken.add(acceptedChildren(absolute));
        else if (named.entry && (files == GivenFiles::AnyType || FileTypes1::passesFolderFilter(*named.entry)))
            taken.paths << *named.entry;
        else if (!named.entry)
            taken.leftOut.append({absolute, named.problem});
    }
    return taken;
}

Intake pickedFiles(const QStringList &paths)
{
    Intake taken;
    for (const QString &path : paths) {
        const QString absolute = systemPath(path);
        const NamedPath named = judgeNamedPath(absolute);
        if (named.entry)
            taken.paths << *named.entry;
        else if (!named.folder) // the dialog picks files only
            taken.leftOut.append({absolute, named.problem});
    }
    return taken;
}

void App::noticeLeftOut(const Intake &taken)
{
    const QString message = leftOutMessage(taken);
    if (message.isEmpty())
        return;
    // After the handler that took the files has returned (a drop must finish first), and
    // never over another modal window.
    whenNoModalWindow(Window1::instance(), [message] { app().showMessage(message, QString()); });
}

bool App::Event_OpenDocuments(const QStringList &paths, QList<LeftOutPath> *leftOut)
{
    // A batch works through the list, and start-up holds it greyed: what arrives meanwhile
    // is refused.
    if (isProcessing || StartupHold::active())
        return false;
    // The window first: opening it starts from an empty list.
    Window1 *window = Window1::instance();
    const WaitCursorWhileReading waiting;
    const Intake taken = intakePaths(paths);
    window->addToFileList(taken.paths);
    window->showFileCount();
    noticeLeftOut(taken);
    if (leftOut)
        *leftOut = taken.leftOut;
    return true;
}

bool App::_FileOpenFile_Action()
{
    if (isProcessing)
        return false;
    std::optional<QStringList> chosen = seams::takeOpenFiles();
    if (!chosen) {
        QFileDialog dialog(nullptr, ltOpenFileTitle());
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setNameFilter(ltOpenFileTitle() + QStringLiteral(" (")
                             + FileTypes1::dialogNameFilters().join(QLatin1Char(' ')) + QLatin1Char(')'));
        dialog.setLabelText(QFileDialog::Accept, ltOpenFileButton());
        dialog.setLabelText(QFileDialog::Reject, ltCancel());
        chosen = execModal(dialog) == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
    }
    if (chosen->isEmpty())
        return false;
    Window1 *window = Window1::instance();
    const WaitCursorWhileReading waiting;
    const Intake taken = pickedFiles(*chosen);
    window->addToFileList(taken.paths);
    noticeLeftOut(taken);
    return false;
}

bool App::_FileOpenFolder_Action()
{
    if (isProcessing)
        return false;
    std::optional<QString> chosen = seams::takeFolder();
    if (!chosen) {
        QFileDialog dialog(nullptr, ltOpenFolderTitle());
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        QString button = ltFolderSelect();
        const qsizetype dots = button.indexOf(QStringLiteral("..."));
        if (dots >= 0)
            button.remove(dots, 3);
        dialog.setLabelText(QFileDialog::Accept, button);
        dialog.setLabelText(QFileDialog::Reject, ltCancel());
        chosen = execModal(dialog) == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    }
    if (chosen->isEmpty() || !QFileInfo(*chosen).isDir())
        return false;
    Window1 *window = Window1::instance();
    const WaitCursorWhileReading waiting;
    const Intake taken = acceptedChildren(*chosen);
    window->addToFileList(taken.paths);
    noticeLeftOut(taken);
    return false;
}
