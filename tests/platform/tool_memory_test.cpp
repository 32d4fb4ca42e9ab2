// Each tool runs under its kind's memory bound, set in its own process before it runs, and a
// death at that bound is told from other failures.
#include "platform/exiftool_session.h"
#include "platform/process_runner.h"
#include "platform/tool_memory.h"
#include "test_support.h"

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// The soft data limit in a /proc/<pid>/limits text, in bytes; -1 when unlimited or absent.
qint64 dataLimit(const QString &limits)
{
    const QRegularExpression line(QStringLiteral("^Max data size\\s+(\\S+)"), QRegularExpression::MultilineOption);
    bool ok = false;
    const qint64 bytes = line.match(limits).captured(1).toLongLong(&ok);
    return ok ? bytes : -1;
}

TEST(ToolMemory, EachKindOfToolRunsUnderItsBound)
{
    const QString cat = QStandardPaths::findExecutable(QStringLiteral("cat"));
    ProcessOptions picture;
    picture.memoryBound = kPictureToolMemoryBound;
    EXPECT_EQ(dataLimit(runProgram(cat, {QStringLiteral("/proc/self/limits")}).output), kToolMemoryBound);
    EXPECT_EQ(dataLimit(runProgram(cat, {QStringLiteral("/proc/self/limits")}, picture).output),
              kPictureToolMemoryBound);

    // The batch's kept-open ExifTool, read while it waits for its next command.
    testsupport::TempDir folder;
    const QString note = folder.file(QStringLiteral("note.txt"));
    ASSERT_TRUE(testsupport::writeFile(note, "note"));
    ExifToolSession session(QStandardPaths::findExecutable(QStringLiteral("exiftool")));
    ASSERT_EQ(session.run({QStringLiteral("-FileSize"), QStringLiteral("--"), note}).exitCode, 0);
    ASSERT_GT(session.processId(), 0);
    QFile limits(QStringLiteral("/proc/%1/limits").arg(session.processId()));
    ASSERT_TRUE(limits.open(QIODevice::ReadOnly));
    EXPECT_EQ(dataLimit(QString::fromLatin1(limits.readAll())), kToolMemoryBound);
}

TEST(ToolMemory, DeathAtTheBoundIsToldByWhatTheToolSays)
{
    const struct { const char *output; qint64 bound; bool died; } cases[] = {
        {"Out of memory!\n", kToolMemoryBound, true},                                    // Perl (ExifTool)
        {"Out of memory during request for 1048576 bytes\n", kToolMemoryBound, true},  // Perl, older form
        {"dcraw: Out of memory in ahd_interpolate()\n", kPictureToolMemoryBound, true},
        {"[tiff @ 0x5] Error while decoding stream #0:0: Cannot allocate memory\n", kPictureToolMemoryBound, true},
        {"terminate called after throwing an instance of 'std::bad_alloc'\n", kPictureToolMemoryBound, true},
        {"Out of memory!\n", 0, false},  // no bound was set: some other limit
        {"Error: File format error - a.tif\n", kToolMemoryBound, false},
        {"Warning: Out of memory for the preview - a.jpg\n", kToolMemoryBound, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(diedAtMemoryBound(c.bound, QString::fromLatin1(c.output)), c.died) << c.output;
}

TEST(ToolMemory, AToolThatMeetsItsBoundIsReportedSo)
{
    // Perl asked for more than the bound, at once.
    const QString perl = QStandardPaths::findExecutable(QStringLiteral("perl"));
    ProcessOptions small;
    small.memoryBound = 64 << 20;
    const ProcessResult died = runProgram(perl, {QStringLiteral("-e"), QStringLiteral("my $x = 'a' x (256 << 20);")}, small);
    EXPECT_NE(died.exitCode, 0);
    EXPECT_TRUE(died.outOfMemory) << died.output.toStdString();
    const ProcessResult failed = runProgram(perl, {QStringLiteral("-e"), QStringLiteral("die 'no'")}, small);
    EXPECT_NE(failed.exitCode, 0);
    EXPECT_FALSE(failed.outOfMemory);
}

} // namespace
