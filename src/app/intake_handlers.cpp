// The handlers through which files come in: the open-documents handler (the command line, a
// second start) and the File menu's two dialogs.
#include "app/app.h"
#include "app/file_intake.h"
#include "app/file_types.h"
#include "app/kept_copies_at_start.h"
#include "app/left_out_message.h"
#include "app/startup_wait.h"
#include "app/wait_cursor.h"
#include "mainwindow/window1.h"
#include "platform/modal.h"
#include "platform/test_seams.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

void App::noticeLeftOut(const Intake &taken)
{
    // The first intake after start-up says too what a batch ended before it finished left.
    const QList<KeptCopyLeft> kept = takeKeptCopiesLeft();
    QStringList parts{leftOutMessage(taken.leftOut), keptCopiesMessage(kept)};
    parts.removeAll(QString());
    if (parts.isEmpty())
        return;
    // After the handler that took the files has returned (a drop must finish first), and
    // never over another modal window. The notes of the kept copies go once it is read.
    whenNoModalWindow(Window1::instance(), [message = parts.join(QStringLiteral("\n\n")), kept] {
        app().showMessage(message, QString());
        forgetKeptCopiesLeft(kept);
    });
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
