// File intake: paths handed in from outside and the File menu's two dialogs.
#include "app/file_intake.h"

#include "app/app.h"
#include "app/file_types.h"
#include "mainwindow/window1.h"
#include "platform/modal.h"
#include "platform/test_seams.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QStandardPaths>

QStringList acceptedChildren(const QString &folder)
{
    QStringList taken;
    const QFileInfoList children = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &child : children) {
        const QString path = child.isSymLink() ? child.canonicalFilePath() : child.absoluteFilePath();
        if (path.isEmpty())
            continue; // a link that leads nowhere
        if (FileTypes1::passesFolderFilter(child.fileName()) || FileTypes1::passesFolderFilter(path))
            taken << path;
    }
    return taken;
}

QStringList intakePaths(const QStringList &paths)
{
    QStringList taken;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (path.isEmpty() || !info.exists())
            continue;
        if (info.isDir())
            taken << acceptedChildren(info.absoluteFilePath());
        else
            taken << QDir::cleanPath(info.absoluteFilePath());
    }
    return taken;
}

bool App::Event_OpenDocuments(const QStringList &paths)
{
    // A batch works through the list: what arrives meanwhile is refused.
    if (isProcessing)
        return false;
    // The window first: opening it starts from an empty list.
    Window1 *window = Window1::instance();
    theFiles << intakePaths(paths);
    window->showFileList();
    window->ProcInfo()->setText(ltNumFilRead() + QStringLiteral(" : ") + QString::number(theFiles.size())
                                + QLatin1Char('.'));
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
    theFiles << acceptedChildren(*chosen);
    window->showFileList();
    return false;
}
