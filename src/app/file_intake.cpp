// File intake: paths handed in from outside and the File menu's two dialogs.
#include "app/file_intake.h"

#include "app/app.h"
#include "app/file_types.h"
#include "mainwindow/window1.h"
#include "platform/modal.h"
#include "platform/test_seams.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QStandardPaths>
#include <QStringDecoder>

#include <dirent.h>

namespace {

struct FolderNames {
    QStringList names;
    int undecodable = 0;
};

// The names in a folder as the file system holds them. Qt would turn bytes that are not
// UTF-8 into U+FFFD, a name that then leads nowhere; such names are counted instead.
FolderNames folderNames(const QString &folder)
{
    FolderNames out;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return out;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        if (raw == "." || raw == "..")
            continue;
        if (const std::optional<QString> name = nameFromBytes(raw))
            out.names << *name;
        else
            ++out.undecodable;
    }
    ::closedir(dir);
    out.names.sort();
    return out;
}

} // namespace

std::optional<QString> nameFromBytes(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString name = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return name;
}

bool isAcceptedFile(const QFileInfo &entry)
{
    const QString target = entry.canonicalFilePath();
    if (target.isEmpty())
        return false; // missing, or a link that leads nowhere
    const QFileInfo resolved(target);
    return resolved.isFile() && FileTypes1::passesFolderFilter(resolved.fileName());
}

bool looksUndecodable(const QString &path)
{
    return path.contains(QChar(QChar::ReplacementCharacter)) && !QFileInfo::exists(path);
}

Intake acceptedChildren(const QString &folder)
{
    Intake taken;
    const FolderNames listing = folderNames(folder);
    taken.undecodableNames = listing.undecodable;
    const QString base = QDir(folder).absolutePath() + QLatin1Char('/');
    for (const QString &name : listing.names) {
        const QFileInfo child(base + name);
        if (isAcceptedFile(child))
            taken.paths << (child.isSymLink() ? child.canonicalFilePath() : child.absoluteFilePath());
    }
    return taken;
}

Intake intakePaths(const QStringList &paths)
{
    Intake taken;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (path.isEmpty())
            continue;
        if (info.isDir())
            taken.add(acceptedChildren(info.absoluteFilePath()));
        else if (info.isFile()) // a regular file, or a link to one
            taken.paths << QDir::cleanPath(info.absoluteFilePath());
        else if (looksUndecodable(path))
            ++taken.undecodableNames;
    }
    return taken;
}

void App::noticeUndecodableNames(int count)
{
    if (count <= 0)
        return;
    // After the handler that took the files has returned (a drop must finish first), and
    // never over another modal window.
    whenNoModalWindow(Window1::instance(), [count] {
        app().showMessage(ltMsgNamesNotUtf8().arg(count), QString());
    });
}

bool App::Event_OpenDocuments(const QStringList &paths)
{
    // A batch works through the list: what arrives meanwhile is refused.
    if (isProcessing)
        return false;
    // The window first: opening it starts from an empty list.
    Window1 *window = Window1::instance();
    const Intake taken = intakePaths(paths);
    theFiles << taken.paths;
    window->showFileList();
    window->ProcInfo()->setText(ltNumFilRead() + QStringLiteral(" : ") + QString::number(theFiles.size())
                                + QLatin1Char('.'));
    noticeUndecodableNames(taken.undecodableNames);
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
    for (const QString &path : *chosen)
        if (QFileInfo(path).isFile())
            theFiles << QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    window->showFileList();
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
    const Intake taken = acceptedChildren(*chosen);
    theFiles << taken.paths;
    window->showFileList();
    noticeUndecodableNames(taken.undecodableNames);
    return false;
}
