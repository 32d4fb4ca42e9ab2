// A JPEG measured near its limit on trial copies while other instances share the private
// temporary folder: one that starts and quits, and one whose clean-up runs over and over. The
// trial copies lie in this instance's own folder, out of their reach, so the verdict stays
// exact: the longest text fits, one letter more does not, and neither is ever left unmeasured.
#include "batch_fixture.h"

#include "app/product_page.h"
#include "formats/jpeg_metadata_segments.h"
#include "batch/jpeg_run_trial.h"
#include "batch/tag_run.h"
#include "mainwindow/temp_cleanup.h"
#include "mainwindow/window1.h"
#include "platform/exiftool_session.h"
#include "platform/format_files.h"
#include "platform/private_temp.h"

#include <cstdio>
#include <optional>

namespace {

// Set in the programs that play the other instances: "cleans" or "starts and quits".
constexpr char kOtherInstance[] = "TRV_OTHER_INSTANCE";

// Rounds of two trials each beside the others: at least so many, and beyond that for as long
// as the instance that starts and quits runs, up to the most.
constexpr int kLeastRounds = 10;
constexpr int kMostRounds = 500;

using Kind = JpegRunsVerdict::Kind;

// The part of another instance, played in a program of its own.
void playOtherInstance(const QString &part)
{
    if (part == QLatin1String("cleans")) {
        for (bool first = true;; first = false) {
            removeLeftoverTempFiles(privateTempFolderNow());
            if (first) {
                std::printf("cleaning\n");
                std::fflush(stdout);
            }
        }
    }
    // Its start-up cleans the private folder, and so does its close.
    setProductPageForTesting(QUrl(QStringLiteral("http://127.0.0.1:9/products/tarvelin/")));
    ASSERT_TRUE(app().Event_Opening());
    Window1::instance()->close();
}

class TrialBesideOtherInstances : public BatchTest {
protected:
    // The verdict on the run a batch sends for an XMP text of `length` letters, tried on copies:
    // "fits", "too large", or "not measured" and why.
    std::string verdict(int length)
    {
        BatchJob job;
        job.overwrite = true;
        BatchState s;
        s.args = {"-XMP-dc:Source=" + QString(length, QLatin1Char('s'))};
        const JpegRunsVerdict measured = runsOnCopiesKeepBlocksWhole(
            file, *before, {tagRunArguments(job, s, file)},
            [this](const QStringList &arguments) { return exiftool->run(arguments); });
        switch (measured.kind) {
        case Kind::Fits:
            return "fits";
        case Kind::TooLarge:
            return "too large";
        case Kind::NotMeasured:
            break;
        }
        return "not measured: " + measured.why.toStdString();
    }

    QString file;
    std::optional<JpegSegments> before;
    std::unique_ptr<ExifToolSession> exiftool;
};

bool hasEnded(QProcess &program)
{
    program.waitForFinished(0);
    return program.state() == QProcess::NotRunning;
}

} // namespace

TEST_F(TrialBesideOtherInstances, TheVerdictNearTheLimitStaysExactWhileOthersStartQuitAndCleanUp)
{
    if (qEnvironmentVariableIsSet(kOtherInstance)) {
        playOtherInstance(qEnvironmentVariable(kOtherInstance));
        return;
    }
    testsupport::TempDir shared;
    testsupport::EnvironmentScope tmp("TMPDIR", QFile::encodeName(shared.path()));
    exiftool = std::make_unique<ExifToolSession>(app().pathToExiftool);
    file = jpegs({"near the limit.jpg"}).value(0);
    before = readJpegSegments(file);
    ASSERT_TRUE(before);

    // The longest text that fits, found on trial copies while no other instance runs.
    int fits = 1000, tooLarge = 70000;
    ASSERT_EQ(verdict(fits), "fits");
    ASSERT_EQ(verdict(tooLarge), "too large");
    while (tooLarge - fits > 1) {
        const int middle = (fits + tooLarge) / 2;
        const std::string kind = verdict(middle);
        ASSERT_TRUE(kind == "fits" || kind == "too large") << middle << ": " << kind;
        (kind == "fits" ? fits : tooLarge) = middle;
    }

    const std::unique_ptr<QProcess> cleaner = testsupport::startTestAgain({kOtherInstance, QStringLiteral("cleans")});
    QByteArray seen;
    ASSERT_TRUE(testsupport::waitForOutputLine(*cleaner, "cleaning", seen)) << seen.toStdString();
    const std::unique_ptr<QProcess> starter
        = testsupport::startTestAgain({kOtherInstance, QStringLiteral("starts and quits")});
    for (int round = 0; round < kMostRounds && (round < kLeastRounds || !hasEnded(*starter)); ++round) {
        ASSERT_EQ(verdict(fits), "fits") << "round " << round;
        ASSERT_EQ(verdict(tooLarge), "too large") << "round " << round;
    }
    starter->waitForFinished(60000);
    ASSERT_TRUE(hasEnded(*starter));
    cleaner->kill();
    cleaner->waitForFinished(60000);
    const QByteArray started = starter->readAll();
    EXPECT_EQ(starter->exitCode(), 0) << started.toStdString();
    EXPECT_TRUE(started.contains("[  PASSED  ] 1 test")) << started.toStdString();
}
