#include "mainwindow/window1.h"

#include "app/app.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <algorithm>

namespace {
Window1 *s_window = nullptr;
}

Window1 *Window1::instance()
{
    if (!s_window)
        s_window = new Window1();
    return s_window;
}

bool Window1::exists() { return s_window != nullptr; }

Window1::Window1()
{
    s_window = this;
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("Window1"));
    setWindowTitle(QStringLiteral("Tarvelin"));
    setMinimumSize(765, 640);
    resize(765, 640);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    m_fileList = new QListWidget(central);
    m_fileList->setObjectName(QStringLiteral("FileList"));
    m_fileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_procInfo = new QLabel(central);
    m_procInfo->setObjectName(QStringLiteral("ProcInfo"));
    m_editKeyword = new QPlainTextEdit(central);
    m_editKeyword->setObjectName(QStringLiteral("EditKeyword"));
    m_checkBoxRemove = new QCheckBox(App::ltTab2KeywordRemove(), central);
    m_checkBoxRemove->setObjectName(QStringLiteral("CheckBoxRemove"));
    layout->addWidget(m_fileList, 1);
    layout->addWidget(m_procInfo);
    layout->addWidget(m_editKeyword);
    layout->addWidget(m_checkBoxRemove);
    setCentralWidget(central);

    app().theFiles.clear();
    showFileList();
}

Window1::~Window1()
{
    if (s_window == this)
        s_window = nullptr;
}

void Window1::closeEvent(QCloseEvent *event)
{
    app().initSidebar();
    event->accept();
}

void Window1::showFileList()
{
    QStringList &files = app().theFiles;
    m_fileList->clear();
    if (files.isEmpty()) {
        m_procInfo->clear();
        m_fileList->addItem(App::ltDragFiles());
        return;
    }
    std::sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    files.erase(std::unique(files.begin(), files.end()), files.end());
    files.removeAll(QString());
    m_fileList->addItems(files);
    m_procInfo->setText(App::ltNumFilRead() + QStringLiteral(" : ") + QString::number(files.size())
                        + QLatin1Char('.'));
}
