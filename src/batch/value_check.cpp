#include "batch/value_check.h"

#include "app/app_texts.h"
#include "platform/name_text.h"
#include "batch/file_args.h"
#include "batch/job_validation.h"
#include "batch/silent_failure.h"
#include "batch/tag_argument.h"
#include "batch/tag_run.h"
#include "batch/per_file_targets.h"
#include "batch/value_targets_learning.h"
#include "platform/exiftool_session.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>

namespace {

// ExifTool sets a few thousand values in well under a second; this bounds one that hangs
// without holding the batch for the half hour a file's run may take.
constexpr int kValueCheckTimeLimitMs = 60000;

// The options of the runs that decide how a value is converted: minor errors ignored, tags
// and groups created.
QStringList conversionOptions()
{
    return {QStringLiteral("-m"), QStringLiteral("-wm"), QStringLiteral("wcg")};
}

QStringList markedValues(const QStringList &values, const QString &token)
{
    QStringList arguments;
    for (qsizetype i = 0; i < values.size(); ++i)
        arguments << QLatin1Char('-') + valueMarker(token, i) + QStringLiteral("=x") << values.at(i);
    arguments << QLatin1Char('-') + valueMarker(token, values.size()) + QStringLiteral("=x");
    return arguments;
}

QStringList withNoFile(QStringList arguments)
{
    arguments << QStringLiteral("--") << QLatin1String(kNoFilePath);
    return arguments;
}

} // namespace

std::optional<QList<QStringList>> linesPerValue(const QString &output, const QString &token, qsizetype count)
{
    const QStringList lines = output.split(QLatin1Char('\n'));
    QList<QStringList> perValue(count);
    qsizetype at = 0;
    for (qsizetype marker = 0; marker <= count; ++marker) {
        const QString name = valueMarker(token, marker);
        while (at < lines.size() && !lines.at(at).contains(name)) {
            if (marker > 0)
                perValue[marker - 1] << lines.at(at);
            ++at;
        }
        if (at == lines.size())
            return std::nullopt;
        ++at;
    }
    return perValue;
}

QStringList batchValueArguments(const BatchJob &job, const BatchState &s)
{
    // The run's own composition, on a copy: the dates a video gets too, no file's own name.
    // The position is left out: its fields were checked as numbers (checkCoordinateFields)
    // and the program writes them in its own fixed forms. Only a lone latitude or altitude
    // gives a QuickTime list ExifTool cannot read, which a photo never gets anyway.
    BatchState run = s;
    run.xmpGps.clear();
    run.exifGps.clear();
    run.gpsText.clear();
    run.mimeType = QStringLiteral("video/mp4");
    run.dateArgs.clear();
    run.seqArgs.clear();
    run.autoArgs.clear();
    if (job.removeData < 1) {
        makeDateArgs(job, run);
        makeSeqArgs(job, run);
    }
    QStringList values;
    for (const QString &argument : tagRunArguments(job, run, QStringLiteral("/")))
        if (parseTagArgument(argument) && !values.contains(argument))
            values << argument;
    return values;
}

QString valueMarker(const QString &token, qsizetype index)
{
    // Letters and digits only, as a tag name; the "z" ends the number, so marker 1 is no
    // part of marker 10.
    return QStringLiteral("TrvValueCheck") + token + QLatin1Char('x') + QString::number(index) + QLatin1Char('z');
}

QStringList valueWarningCommand(const QStringList &values, const QString &token)
{
    // "-q" leaves out the counts of files; the warnings stay. "-v0" adds nothing here but has
    // ExifTool write each line of its standard output at once from now on, so the creation
    // command after it, in the same ExifTool, keeps its lines whole where its one line of
    // error output (the file not found) comes between them.
    return withNoFile(conversionOptions() << QStringLiteral("-q") << QStringLiteral("-v0")
                                          << markedValues(values, token));
}

QStringList valueCreationCommand(const QStringList &values, const QString &token)
{
    // "-v3" lists each tag a value goes to and names each marker in that list; "-q -q" keeps
    // the warnings out, which would otherwise stand on another stream between its lines.
    return withNoFile(conversionOptions() << QStringLiteral("-q") << QStringLiteral("-q") << QStringLiteral("-v3")
                                          << markedValues(values, token));
}

std::optional<QStringList> warningsPerValue(const QString &output, const QString &token, qsizetype count)
{
    const std::optional<QList<QStringList>> lines = linesPerValue(output, token, count);
    if (!lines)
        return std::nullopt;
    static const QLatin1StringView prefix("Warning: ");
    QStringList warnings;
    for (const QStringList &valueLines : *lines) {
        // A line that begins no warning goes on the one before: a value that holds a line
        // break, repeated by ExifTool.
        QStringList said;
        for (const QString &line : valueLines) {
            if (line.startsWith(prefix) || said.isEmpty())
                said << (line.startsWith(prefix) ? line.mid(prefix.size()) : line);
            else
                said.last() += QLatin1Char('\n') + line;
        }
        while (!said.isEmpty() && said.last().trimmed().isEmpty())
            said.removeLast();
        warnings << said.join(QStringLiteral("; "));
    }
    return warnings;
}

std::optional<QList<bool>> creationPerValue(const QString &output, const QString &token, qsizetype count)
{
    const std::optional<QList<QStringList>> lines = linesPerValue(output, token, count);
    if (!lines)
        return std::nullopt;
    // An ExifTool that holds back its standard output (one started for this command alone)
    // may have written its error line into the middle of one: then no line can be trusted.
    for (const QStringList &valueLines : *lines)
        for (const QString &line : valueLines)
            if (line.indexOf(QStringLiteral("Error: ")) > 0)
                return std::nullopt;
    // A tag written whatever the file holds; one written only "if tag exists" (or under any
    // other condition) goes only into files that hold it already. "+" marks a tag a value
    // writes along with another.
    static const QRegularExpression created(QStringLiteral("^\\+?(Writing|Adding) \\S+$"));
    QList<bool> result;
    for (const QStringList &valueLines : *lines)
        result << std::any_of(valueLines.begin(), valueLines.end(),
                              [](const QString &line) { return created.match(line).hasMatch(); });
    return result;
}

QString valueLine(const QString &argument, const QString &text)
{
    return carriedValues({argument}).value(0) + QStringLiteral(" : ") + text;
}

ValueVerdicts judgeValues(const QStringList &values, const QStringList &warnings, const QList<bool> &created)
{
    ValueVerdicts verdicts;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QString words = warnings.value(i).trimmed();
        if (words.isEmpty())
            continue;
        // ExifTool's words may repeat the value, line breaks and all: shown as the value is.
        const QString said = displayedName(words);
        if (created.value(i))
            verdicts.warned << valueLine(values.at(i), said);
        else
            verdicts.refused << valueLine(values.at(i), AppTexts::ltCheckValue().arg(said));
    }
    return verdicts;
}

void checkBatchValues(const BatchJob &job, BatchState &s, ExifToolSession &exiftool)
{
    const QStringList values = batchValueArguments(job, s);
    if (values.isEmpty())
        return;
    const QString token = QString::number(QRandomGenerator::global()->generate64(), 16);
    exiftool.setTimeLimit(kValueCheckTimeLimitMs);
    const auto restore = qScopeGuard([&exiftool] { exiftool.setTimeLimit(kCommandTimeLimitMs); });

    const ProcessResult warned = exiftool.run(valueWarningCommand(values, token));
    if (warned.endedAtLimit() || warned.outOfMemory)
        return;
    const std::optional<QStringList> warnings = warningsPerValue(warned.output, token, values.size());
    if (!warnings)
        return;
    // Only the values ExifTool warned about are asked after; mostly there are none.
    QStringList doubtful;
    QList<qsizetype> doubtfulAt;
    for (qsizetype i = 0; i < values.size(); ++i)
        if (!warnings->at(i).trimmed().isEmpty()) {
            doubtful << values.at(i);
            doubtfulAt << i;
        }
    if (doubtful.isEmpty())
        return;
    const ProcessResult listed = exiftool.run(valueCreationCommand(doubtful, token));
    if (listed.endedAtLimit() || listed.outOfMemory)
        return;
    const std::optional<QList<bool>> creates = creationPerValue(listed.output, token, doubtful.size());
    if (!creates)
        return;
    QStringList doubtfulWarnings;
    for (const qsizetype i : doubtfulAt)
        doubtfulWarnings << warnings->at(i);
    const ValueVerdicts verdicts = judgeValues(doubtful, doubtfulWarnings, *creates);
    for (const QString &line : verdicts.refused)
        addProblem(s, line);
    s.valueWarnings << verdicts.warned;
}

bool passValueCheck(const BatchJob &job, BatchState &s, ExifToolSession &exiftool, const BatchServices &services)
{
    checkBatchValues(job, s, exiftool);
    if (s.problemText.isEmpty()) {
        // What each value goes to, so that a file's run tells which values it took.
        learnValueTargets(job, s, exiftool);
        learnPerFileTargets(job, s, exiftool);
        return true;
    }
    services.showProblems(s.problemText);
    return false;
}

QStringList batchEndReport(const BatchState &s)
{
    QStringList report;
    if (!s.valueWarnings.isEmpty())
        report << AppTexts::ltValueWarnedHead() << s.valueWarnings;
    for (const QStringList &part : {valuesNotTakenReport(s.valuesNotTaken), fileProblemReport(s.problems)}) {
        if (!report.isEmpty() && !part.isEmpty())
            report << QString();
        report << part;
    }
    return report;
}
