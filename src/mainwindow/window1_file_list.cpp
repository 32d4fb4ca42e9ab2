// The file list: its rebuild from the application's file array, drops on the window, the
// delete and preview keys, the pointer over the list and the double-click.
#include "mainwindow/window1.h"

#include "app/app.h"
#include "mainwindow/drop_intake.h"
#include "mainwindow/file_list_rules.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QListWidget>
#include <QScopeGuard>

void Window1::showFileList()
{
    QStringList &files = app().theFiles;
    m_FileList->clear();
    if (files.isEmpty()) {
        m_ProcInfo->clear();
        m_FileList->addItem(App::ltDragFiles());
        m_FileList->setProperty("ColumnWidths", QStringLiteral("100%"));
        return;
    }
    normalizeFileList(files);
    m_FileList->setUniformItemSizes(true);
    m_FileList->addItems(files);
    m_FileList->setProperty("ColumnWidths", QString::number(fileListColumnWidth(files, width())));
    m_ProcInfo->setText(App::ltNumFilRead() + QStringLiteral(" : ") + QString::number(files.size())
                        + QLatin1Char('.'));
}

void Window1::Event_DropObject(const QList<QUrl> &items)
{
    // A running batch works through the list; it must not change under it.
    if (app().isProcessing)
        return;
    const Intake taken = droppedPaths(items);
    app().theFiles.append(taken.paths);
    showFileList();
    app().noticeUndecodableNames(taken.undecodableNames);
}

bool Window1::FileList_KeyDown(QListWidget *list, int key, const QString &text)
{
    if (app().theFiles.isEmpty()) {
        list->setCurrentRow(-1);
        list->clearSelection();
        return false;
    }
    const QList<QListWidgetItem *> selected = list->selectedItems();
    if (selected.isEmpty())
        return false;

    switch (classifyFileListKey(key, text)) {
    case FileListKey::Remove: {
        if (app().isProcessing)
            return true; // the running batch works through these rows
        QList<int> rows;
        for (QListWidgetItem *item : selected)
            rows.append(list->row(item));
        app().theFiles = withoutRows(app().theFiles, rows);
        app().initSidebar();
        showFileList();
        return true;
    }
    case FileListKey::Preview: {
        app().msgOK = 1;
        if (selected.size() > previewsWithoutAsking)
            app().showMessage(App::ltMsg10images(), QStringLiteral("C"));
        if (app().msgOK != 1)
            return true;
        setCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([this] { setCursor(Qt::ArrowCursor); });
        for (int row = 0; row < list->count(); ++row)
            if (list->item(row)->isSelected())
                showPreview(row);
        return true;
    }
    case FileListKey::Other:
        break;
    }
    return false;
}

// The pointing finger is the list's own cursor rather than an application-wide one: a
// batch sets and restores the application's wait cursor meanwhile, and the two must not
// take each other's place.
void Window1::FileList_MouseEnter(QListWidget *list)
{
    list->viewport()->setCursor(Qt::PointingHandCursor);
}

void Window1::FileList_MouseExit(QListWidget *list)
{
    list->viewport()->unsetCursor();
}

void Window1::FileList_DoublePressed(QListWidget *list)
{
    const QList<QListWidgetItem *> selected = list->selectedItems();
    int first = -1;
    for (QListWidgetItem *item : selected) {
        const int row = list->row(item);
        if (first < 0 || row < first)
            first = row;
    }
    if (first >= 0)
        showPreview(first);
}
