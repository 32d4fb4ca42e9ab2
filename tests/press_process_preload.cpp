// Loaded into the program itself (LD_PRELOAD) by tests that start it as a user does: once
// start-up has let go of the main window and the files named on the command line are listed,
// it asks for a rename of each (its name and " x"), presses Process as a user would, and says
// so on its standard output. Nothing else of the program changes. The programs the program
// starts do not load it.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

QWidget *mainWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("Window1"))
            return window;
    return nullptr;
}

void pressProcessOnceFree()
{
    ::unsetenv("LD_PRELOAD");
    const int files = qEnvironmentVariableIntValue("TRV_PRESS_PROCESS_FILES");
    auto *looking = new QTimer(QCoreApplication::instance());
    QObject::connect(looking, &QTimer::timeout, looking, [looking, files] {
        QWidget *window = mainWindow();
        const auto *list = window ? window->findChild<QAbstractItemView *>(QStringLiteral("FileList")) : nullptr;
        if (!window || !window->isVisible() || !window->isEnabled() || !list || !list->model()
            || list->model()->rowCount() != files)
            return;
        looking->stop();
        looking->deleteLater();
        const auto check = [window](const char *name, bool on) {
            if (auto *box = window->findChild<QAbstractButton *>(QLatin1String(name)))
                box->setChecked(on);
        };
        check("CheckBoxRename", true);
        check("CheckBoxAutoFill", false);
        check("CheckBoxAutoFill1", false);
        if (auto *pattern = window->findChild<QComboBox *>(QStringLiteral("EditDocname")))
            pattern->setEditText(QStringLiteral("%n x"));
        for (QAction *command : window->findChildren<QAction *>())
            if (command->objectName().compare(QLatin1String("TBProcess"), Qt::CaseInsensitive) == 0) {
                std::printf("pressed Process\n");
                std::fflush(stdout);
                command->trigger();
                return;
            }
        std::printf("no Process button\n");
        std::fflush(stdout);
    });
    looking->start(10);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(pressProcessOnceFree)
