// The file list: its rebuild from the application's file array, drops on the window, the
// delete and preview keys, the pointer over the list and the double-click.
#include "mainwindow/window1.h"

#include "app/app.h"
#include "app/wait_cursor.h"
#include "mainwindow/drop_intake.h"
#include "mainwindow/file_list_column.h"
#include "mainwindow/file_list_rules.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QScopeGuard>

void Window1::showFileList()
{
    m_fileOrder.rebuild(app().theFiles);
    fillFileList();
}

void Window1::showFileCount()
{
    m_ProcInfo->setText(App::ltNumFilRead() + QStringLiteral(" : ") + QString::number(app().theFiles.size())
                        + QLatin1Char('.'));
}

void Window1::fillFileList()
{
    const QStringList &files = app().theFiles;
    m_FileList->clear();
    if (files.isEmpty()) {
        m_ProcInfo->clear();
        m_FileList->addItem(App::ltDragFiles());
        m_FileList->setProperty("ColumnWidths", QStringLiteral("100%"));
        return;
    }
    m_FileList->setUniformItemSizes(true);
    m_FileList->setProperty("ColumnWidths", QString::number(fileListColumnWidth(files, width())));
    if (auto *column = qobject_cast<FileListColumn *>(m_FileList->itemDelegate()))
        column->fitTo(files);
    m_FileList->addItems(files);
    showFileCount();
}

void Window1::addToFileList(const QStringList &paths)
{
    QStringList &files = app().theFiles;
    const bool wasEmpty = files.isEmpty();
    const std::optional<QList<qsizetype>> rows = m_fileOrder.add(files, paths);
    if (!rows) {
        // The array changed behind the list's back: it is put in order afresh.
        files << paths;
        showFileList();
        return;
    }
    // Rows one by one for a few, all rows afresh for many: each insertion moves the rows
    // after it, and a large list is filled faster in one go.
    constexpr qsizetype mostRowsInserted = 256;
    if (wasEmpty || rows->size() > mostRowsInserted) {
        fillFileList();
        return;
    }
    QStringList added;
    for (const qsizetype row : *rows) {
        m_FileList->insertItem(static_cast<int>(row), files.at(row));
        added.append(files.at(row));
    }
    // As after a fill: no row is selected or current, the rows are laid out afresh (in the
    // column's new width), and the list shows its start.
    m_FileList->reset();
    m_FileList->setProperty("ColumnWidths", QString::number(fileListColumnWidth(files, width())));
    if (auto *column = qobject_cast<FileListColumn *>(m_FileList->itemDelegate()))
        column->widenFor(added);
    m_FileList->scrollToTop();
    m_FileList->horizontalScrollBar()->setValue(0);
    showFileCount();
}

void Window1::Event_DropObject(const QList<QUrl> &items)
{
    // A running batch works through the list; it must not change under it.
    if (app().isProcessing)
        return;
    const WaitCursorWhileReading waiting;
    const Intake taken = droppedPaths(items);
    addToFileList(taken.paths);
    app().noticeLeftOut(taken);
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
        if (app().isProcessing)
            return true; // see showPreview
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
