#include "test_support.h"

#include "app/app.h"
#include "platform/test_seams.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QWheelEvent>
#include <QWidget>

#include <ctime>
#include <gtest/gtest.h>

namespace testsupport {

TempDir::TempDir() : m_dir(QDir::tempPath() + QStringLiteral("/trvtest-XXXXXX")) {}

bool makeJpeg(const QString &path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QPainter(&image).fillRect(0, 0, width / 2, height / 2, Qt::yellow);
    return image.save(path, "JPEG");
}

bool makeVideo(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
             QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("testsrc=duration=1:size=64x48:rate=5"), QStringLiteral("-pix_fmt"),
             QStringLiteral("yuv420p"), path});
    return p.waitForFinished(60000) && p.exitCode() == 0 && QFileInfo::exists(path);
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

bool writeShellScript(const QString &path, const QString &script)
{
    return writeFile(path, ("#!/bin/sh\n" + script).toUtf8())
           && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool rerunTestWasKilled(const char *variable, const QString &value)
{
    const std::unique_ptr<QProcess> program = startTestAgain(variable, value);
    return program->waitForFinished(60000) && program->exitStatus() == QProcess::CrashExit;
}

bool rerunTestInOwnMountNamespace(const char *variable, QString *output, const QString &value, bool asRoot)
{
    const ::testing::TestInfo *self = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(variable), value);
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList namespaces = asRoot ? QStringList{"--mount", "--propagation", "private"}
                                          : QStringList{"--user", "--map-root-user", "--mount"};
    program.start(QStringLiteral("unshare"),
                  namespaces + QStringList{"--", QCoreApplication::applicationFilePath(),
                                           QStringLiteral("--gtest_filter=%1.%2").arg(self->test_suite_name(), self->name())});
    const bool ended = program.waitForFinished(120000);
    *output = QString::fromUtf8(program.readAll());
    if (!ended || !output->contains(QLatin1String("[ RUN      ]")))
        return false;
    return program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
}

std::unique_ptr<QProcess> startTestAgain(const char *variable, const QString &value)
{
    const ::testing::TestInfo *self = ::testing::UnitTest::GetInstance()->current_test_info();
    auto program = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(variable), value);
    program->setProcessEnvironment(environment);
    program->setProcessChannelMode(QProcess::MergedChannels);
    program->start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_filter=%1.%2").arg(self->test_suite_name(), self->name())});
    return program;
}

std::optional<QString> waitForOutputLine(QProcess &program, const QByteArray &start, QByteArray &seen, int ms)
{
    const QDeadlineTimer deadline(ms);
    for (;;) {
        seen += program.readAll();
        // Whole lines only: the last may still be on its way.
        for (const QByteArray &line : seen.left(seen.lastIndexOf('\n') + 1).split('\n'))
            if (line.startsWith(start))
                return QString::fromUtf8(line.mid(start.size()));
        if (deadline.hasExpired() || program.state() == QProcess::NotRunning)
            return std::nullopt;
        program.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 1000)));
    }
}

QStringList filesUnder(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    return found;
}

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

ShellFeed feedToShellInEmptyFolder(const QString &shell, const QByteArray &script)
{
    TempDir folder;
    QProcess process;
    process.setWorkingDirectory(folder.path());
    process.start(shell, {});
    process.write(script);
    process.closeWriteChannel();
    ShellFeed feed;
    feed.ended = process.waitForFinished(60000);
    if (!feed.ended)
        process.kill();
    feed.output = process.readAllStandardOutput();
    feed.errors = process.readAllStandardError();
    feed.made = QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    return feed;
}

EnvironmentScope::EnvironmentScope(const char *name, const QByteArray &value)
    : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
{
    qputenv(name, value);
}

EnvironmentScope::~EnvironmentScope()
{
    if (m_had)
        qputenv(m_name, m_old);
    else
        qunsetenv(m_name);
}

TimeZoneScope::TimeZoneScope(const char *zone)
{
    m_tz.emplace("TZ", zone);
    tzset();
}

TimeZoneScope::~TimeZoneScope()
{
    m_tz.reset(); // TZ is back before the C library reads it again
    tzset();
}

QString exiftool(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("exiftool"), arguments);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString readTag(const QString &path, const QString &tag)
{
    return exiftool({QStringLiteral("-s3"), QStringLiteral("-") + tag, QStringLiteral("--"), path});
}

QString samplesDir()
{
    const QString dir = QStringLiteral(TARVELIN_SOURCE_DIR "/../shared/fixtures/samples");
    return QFileInfo(dir).isDir() ? QDir(dir).canonicalPath() : QString();
}

QStringList awkwardNames()
{
    return {QStringLiteral("plain.jpg"), QStringLiteral("with blank.jpg"),
            QStringLiteral("quote\"d and 'single'.jpg"), QStringLiteral("$(touch pwned).jpg"),
            QStringLiteral("back`tick`.jpg"), QStringLiteral("Bücher Ærø.jpg")};
}

void chooseRow(QComboBox *menu, int row)
{
    menu->setCurrentIndex(row);
    emit menu->activated(row);
}

QColor textColour(const QWidget *widget)
{
    return widget->palette().color(QPalette::WindowText);
}

void wheel(QWidget *target, int notches)
{
    const QPointF at = QRectF(target->rect()).center();
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

void resetApplication()
{
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        windows.append(w);
    for (const QPointer<QWidget> &w : windows)
        if (w)
            w->close();
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
    QApplication::processEvents();
    seams::resetAll();
    App::reset();
}

} // namespace testsupport
