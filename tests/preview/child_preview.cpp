/*
 * Runs preview tests either in a child process on an offscreen screen of a chosen size, reading
 * `name: value` lines back from its output, or in this process after resetting the application.
 * The reset sets tool and temp paths before the main window opens. Previewing then makes one path
 * the whole file list and returns the preview window that becomes visible, so the reset has to
 * come first.
 */
#include "child_preview.h"

#include "app/app.h"
#include "mainwindow/window1.h"
#include "preview/win_drawer.h"
#include "test_support.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

QString runChildTest(const QString &test, const char *variable, const QString &value, QSize screen)
{
    // The JSON config goes in a temporary folder and fixes one screen of the given size at 96
    // logical DPI.
    testsupport::TempDir folder;
    const QString config = folder.file(QStringLiteral("screen.json"));
    testsupport::writeFile(config, QStringLiteral(R"({"screens": [{"name": "screen", "x": 0, "y": 0, )"
                                                  R"("width": %1, "height": %2, "logicalDpi": 96}]})")
                                       .arg(screen.width())
                                       .arg(screen.height())
                                       .toUtf8());
    // The platform named on the command line comes before the one the test program sets.
    return testsupport::runTestAgain({.variable = variable,
                                      .value = value,
                                      .test = test,
                                      .qtArguments = {QStringLiteral("-platform"),
                                                      QStringLiteral("offscreen:configfile=") + config}})
        .output;
}

QString reportedValue(const QString &output, const QString &name)
{
    // Multiline mode lets ^ and $ match at each line, so the first line that starts with the
    // escaped name and ": " gives the rest of that line. With no such line the captured text is
    // empty.
    const QRegularExpression line(QStringLiteral("^%1: (.*)$").arg(QRegularExpression::escape(name)),
                                  QRegularExpression::MultilineOption);
    return line.match(output).captured(1);
}

void startForPreviews(const QString &tempFolder, const QString &rawTool)
{
    testsupport::resetApplication();
    app().pathToExiftool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
    app().pathToffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    app().pathTodcraw = rawTool;
    app().pathToTemp = tempFolder + QLatin1Char('/');
    Window1::instance(); // its opening empties the file list
}

winDrawer *previewListedFile(const QString &path)
{
    app().theFiles = {path};
    Window1::instance()->showPreview(0);
    // Processing events lets the preview window become visible before the top-level windows are
    // searched. A nullptr return means no visible preview window was found.
    QApplication::processEvents();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<winDrawer *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

winDrawer *previewAsOnlyFile(const QString &path, const QString &tempFolder, const QString &rawTool)
{
    startForPreviews(tempFolder, rawTool);
    return previewListedFile(path);
}
