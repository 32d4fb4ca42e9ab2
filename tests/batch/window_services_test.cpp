// What a batch asks of the window that follows it, recorded in one list so that the order
// shows too: the date fields written back, the list's top, each file's position in the status
// line with its row, and the count at the end.
#include "batch_fixture.h"

#include <optional>

namespace {

class WindowAsksTest : public BatchTest {
protected:
    // Runs the batch with the recorded services, the window's asks recorded too.
    void runRecorded(BatchJob &job)
    {
        BatchServices s = recorder.services();
        s.writeDateFields = [this](const BatchJob &j) {
            asked << QStringLiteral("dates ") + QStringList(j.setTo, j.setTo + 7).join(QLatin1Char(','))
                    + QStringLiteral(" / ") + QStringList(j.shift, j.shift + 5).join(QLatin1Char(','));
        };
        s.showListTop = [this] { asked << QStringLiteral("list top"); };
        s.showRow = [this](qint64 row, std::optional<qint64> top) {
            asked << QStringLiteral("row %1").arg(row) + (top ? QStringLiteral(" under %1").arg(*top) : QString());
        };
        s.showStatus = [this](const QString &text) { asked << QStringLiteral("status ") + text; };
        runBatch(job, s);
    }

    QStringList asked;
};

} // namespace

TEST_F(WindowAsksTest, AsksTheWindowForDatesRowsAndStatusInTheBatchsOrder)
{
    // Twelve entries, so the last row is the first that scrolls; one entry is empty.
    QStringList names;
    for (int i = 1; i <= 12; ++i)
        names << QStringLiteral("f%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
    const QStringList files = jpegs(names);
    app().theFiles[4].clear();
    app().isStatic = 0;
    BatchJob job;
    job.overwrite = true;
    job.setTo[SetYear] = "2021";
    job.setTo[SetMonth] = " 07";
    job.setTo[SetDay] = "4";
    job.setTo[SetHour] = "5.9";
    job.shift[ShiftSeconds] = "+10";
    runRecorded(job);

    ASSERT_TRUE(recorder.problems.isEmpty()) << recorder.problems.join("|").toStdString();
    QStringList expected{"dates 2021,7,4,5,0,0,0 / ,,,10,0", "list top"};
    for (int i = 0; i < 12; ++i) {
        if (i == 4)
            continue;  // an empty entry shows neither its position nor its row
        expected << QStringLiteral("status %1 of 12: %2").arg(i + 1).arg(names[i]);
        // Ten rows stay visible above the selected one from row 11 on.
        expected << QStringLiteral("row %1").arg(i) + (i > 10 ? QStringLiteral(" under %1").arg(i - 10) : QString());
    }
    expected << "status Processing finished. 12 file(s) processed.";
    EXPECT_EQ(asked, expected);
    EXPECT_EQ(tag(files[0], "DateTimeOriginal"), "2021:07:04 05:00:00");
}

TEST_F(WindowAsksTest, AtTheValidationStopTheWindowGetsOnlyTheDateFields)
{
    const QStringList files = jpegs({"a.jpg"});
    const QByteArray before = testsupport::contentOf(files[0]);
    app().isStatic = 0;
    BatchJob job;
    job.setTo[SetYear] = "2021";
    job.setTo[SetMonth] = "13";
    job.setTo[SetDay] = "04";
    runRecorded(job);

    EXPECT_EQ(recorder.problems.size(), 1);
    // The fields as the checks left them (the day normalised), and nothing else.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith("dates 2021,13,4,")) << asked[0].toStdString();
    EXPECT_EQ(testsupport::contentOf(files[0]), before);
}
