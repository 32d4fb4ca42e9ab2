// The program's peak memory while it previews one huge picture. Each picture is previewed
// in a child process of this test program (a fresh process, so nothing before it counts),
// which reports its peak resident size and the picture it showed.
#include "child_preview.h"
#include "huge_pictures.h"
#include "preview/picture_fit.h"
#include "preview/win_drawer.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QLabel>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

constexpr char kPictureVariable[] = "TRV_PREVIEW_MEMORY_PICTURE";

// The peak resident size of this process so far, in kB.
qint64 peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression line(QStringLiteral("^VmHWM:\\s*(\\d+) kB"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(QString::fromLatin1(status.readAll()));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// The child: previews the picture named in the environment, then reports what it showed
// and its peak size.
TEST(PreviewMemoryChild, PreviewsOnePicture)
{
    const QString path = qEnvironmentVariable(kPictureVariable);
    if (path.isEmpty())
        GTEST_SKIP() << "runs only as the child of PreviewMemory's tests";
    testsupport::TempDir temp;
    std::printf("before: %lld\n", peakResidentKb());
    if (winDrawer *d = previewAsOnlyFile(path, temp.path())) {
        const QImage shown = d->ImageWell1()->pixmap().toImage();
        std::printf("shown: %d %d\n", shown.width(), shown.height());
        if (!shown.isNull())
            std::printf("left: %s\nright: %s\n",
                        qPrintable(shown.pixelColor(shown.width() / 4, shown.height() / 2).name()),
                        qPrintable(shown.pixelColor(shown.width() * 3 / 4, shown.height() / 2).name()));
    }
    std::printf("temporary files: %d\n", int(QDir(temp.path()).entryList(QDir::Files).size()));
    std::printf("peak: %lld\n", peakResidentKb());
    std::fflush(stdout);
}

struct ChildReport {
    qint64 beforeKb = -1; // the child's peak before the preview
    qint64 peakKb = -1;
    QSize shown;
    QColor left, right;
    int temporaryFiles = -1;
    QString output;
};

// The preview in a child on a screen with room for the whole window, as the fit lays it out.
ChildReport previewInChild(const QString &picture)
{
    ChildReport report;
    report.output = runChildTest(QStringLiteral("PreviewMemoryChild.PreviewsOnePicture"), kPictureVariable,
                                 picture, QSize(2560, 1600));
    auto value = [&](const char *name) { return reportedValue(report.output, QLatin1String(name)); };
    report.peakKb = value("peak").isEmpty() ? -1 : value("peak").toLongLong();
    report.beforeKb = value("before").isEmpty() ? -1 : value("before").toLongLong();
    const QStringList shown = value("shown").split(QLatin1Char(' '));
    if (shown.size() == 2)
        report.shown = QSize(shown.at(0).toInt(), shown.at(1).toInt());
    report.left = QColor(value("left"));
    report.right = QColor(value("right"));
    report.temporaryFiles = value("temporary files").isEmpty() ? -1 : value("temporary files").toInt();
    return report;
}

void expectNear(const QColor &seen, const QColor &wanted)
{
    EXPECT_NEAR(seen.red(), wanted.red(), 12) << seen.name().toStdString();
    EXPECT_NEAR(seen.green(), wanted.green(), 12) << seen.name().toStdString();
    EXPECT_NEAR(seen.blue(), wanted.blue(), 12) << seen.name().toStdString();
}

class PreviewMemory : public ::testing::Test {
protected:
    testsupport::TempDir files;
};

constexpr qint64 kPeakBoundKb = 150 * 1024;
const QColor kRed(200, 30, 40), kBlue(30, 60, 200);

TEST_F(PreviewMemory, HugeTiffIsShownTurnedUprightWithinTheBound)
{
    // Stored 15000 x 10000, red above blue, to be turned a quarter clockwise: upright it
    // stands 10000 x 15000 with blue on the left and red on the right.
    const QString path = files.file("scan 150MP $(x).tif");
    ASSERT_TRUE(makeHugeTiff(path, QSize(15000, 10000), kRed, kBlue, 6));
    const ChildReport report = previewInChild(path);
    SCOPED_TRACE(report.output.toStdString());
    EXPECT_EQ(report.shown, fitPicture(QSize(10000, 15000), 420, 310).copy);
    expectNear(report.left, kBlue);
    expectNear(report.right, kRed);
    EXPECT_GT(report.peakKb, 0);
    EXPECT_LT(report.peakKb, kPeakBoundKb);
    EXPECT_EQ(report.temporaryFiles, 0);
}

TEST_F(PreviewMemory, HugePngAndJpegAreShownWithinTheBound)
{
    for (const char *name : {"drawing 150MP.png", "photo 150MP.jpg"}) {
        SCOPED_TRACE(name);
        const QString path = files.file(QString::fromUtf8(name));
        ASSERT_TRUE(makeHugePicture(path, QSize(15000, 10000), kRed));
        const ChildReport report = previewInChild(path);
        SCOPED_TRACE(report.output.toStdString());
        EXPECT_EQ(report.shown, fitPicture(QSize(15000, 10000), 420, 310).copy);
        expectNear(report.left, kRed);
        EXPECT_GT(report.peakKb, 0);
        EXPECT_LT(report.peakKb, kPeakBoundKb);
        EXPECT_EQ(report.temporaryFiles, 0);
        QFile::remove(path);
    }
}

// 900 megapixels, grey and RGB, a few megabytes on disk: read row by row, the preview adds
// little to the program's peak.
TEST_F(PreviewMemory, HugeGreyAndRgbPngAreShownAddingLittleToThePeak)
{
    constexpr qint64 kAddedBoundKb = 64 * 1024;
    for (const bool grey : {true, false}) {
        SCOPED_TRACE(grey ? "grey" : "RGB");
        const QString path = files.file(QStringLiteral("plan 900MP.png"));
        ASSERT_TRUE(makeHugePng(path, QSize(30000, 30000), kRed, grey));
        const ChildReport report = previewInChild(path);
        SCOPED_TRACE(report.output.toStdString());
        EXPECT_EQ(report.shown, fitPicture(QSize(30000, 30000), 420, 310).copy);
        if (grey)
            EXPECT_NEAR(report.left.lightness(), kRed.lightness(), 12);
        else
            expectNear(report.left, kRed);
        ASSERT_GT(report.beforeKb, 0);
        EXPECT_LT(report.peakKb - report.beforeKb, kAddedBoundKb);
        EXPECT_EQ(report.temporaryFiles, 0);
        QFile::remove(path);
    }
}

// A progressive JPEG keeps every block of the whole picture while it is decoded, reduced or
// not: 108 MB for this one (made here with Qt, as ffmpeg writes no progressive JPEG).
TEST_F(PreviewMemory, LargeProgressiveJpegIsShownWithinTheBound)
{
    const QString path = files.file("progressive 54MP.jpg");
    {
        QImage grey(9000, 6000, QImage::Format_Grayscale8);
        grey.fill(kRed.lightness());
        QImageWriter writer(path, "jpeg");
        writer.setProgressiveScanWrite(true);
        ASSERT_TRUE(writer.write(grey));
    }
    const ChildReport report = previewInChild(path);
    SCOPED_TRACE(report.output.toStdString());
    EXPECT_EQ(report.shown, fitPicture(QSize(9000, 6000), 420, 310).copy);
    EXPECT_NEAR(report.left.lightness(), kRed.lightness(), 12);
    EXPECT_LT(report.peakKb, kPeakBoundKb);
    EXPECT_EQ(report.temporaryFiles, 0);
}

} // namespace
