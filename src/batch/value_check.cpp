#include "batch/value_check.h"

#include "app/app.h"
#include "app/app_texts.h"
#include "batch/first_pass.h"
#include "platform/name_text.h"
#include "batch/job_validation.h"
#include "batch/silent_failure.h"
#include "batch/tag_argument.h"
#include "batch/value_sources.h"
#include "batch/tag_run.h"
#include "batch/per_file_targets.h"
#include "platform/exiftool_session.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>

namespace {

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

// The lines of `output` between each marker and the next, for `count` values; nothing when a
// marker is missing. A marker's line is the one that names it; what ExifTool says of a value
// comes after that value's marker and before the next one.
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

} // namespace

QString valueMarker(const QString &token, qsizetype index)
{
    // Letters and digits only, as a tag name; the "z" ends the number, so marker 1 is no
    // part of marker 10.
    return QStringLiteral("TrvValueCheck") + token + QLatin1Char('x') + QString::number(index) + QLatin1Char('z');
}

QStringList valueWarningCommand(const QStringList &values, const QString &token)
{
    // "-q" leaves out the counts of files; the warnings stay.
    return withNoFile(conversionOptions() << QStringLiteral("-q") << markedValues(values, token));
}

QStringList valueTagCommand(const QStringList &values, const QString &token)
{
    // An addition to a tag that holds one value is refused or read as a shift; only a list
    // takes it ("Adding"). Put after every value, it tells which tags two assignments can share.
    QStringList entries = values;
    for (const QString &value : values) {
        const std::optional<TagArgument> argument = parseTagArgument(value);
        entries << (argument && argument->op == QLatin1String("=") && !argument->value.isEmpty()
                        ? QLatin1Char('-') + argument->name + QStringLiteral("+=") + argument->value
                        : value);
    }
    // Verbose level 3 lists each tag a value goes to and names each marker in that list; "-q
    // -q" keeps the warnings out. The listing is asked of ExifTool's library ("-api") while
    // "-v0" has ExifTool write each line of its standard output at once: otherwise it holds
    // the listing back in blocks, and its one line of error output (the file not found), which
    // it writes at once, lands in the middle of one of the listing's lines. ExifTool keeps
    // writing at once from then on, as it would after any "-v0" command.
    return withNoFile(conversionOptions() << QStringLiteral("-q") << QStringLiteral("-q") << QStringLiteral("-v0")
                                          << QStringLiteral("-api") << QStringLiteral("Verbose=3")
                                          << markedValues(entries, token));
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

std::optional<QList<NamedTags>> tagsPerValue(const QString &output, const QString &token, qsizetype count)
{
    const std::optional<QList<QStringList>> lines = linesPerValue(output, token, count);
    if (!lines)
        return std::nullopt;
    // A line of ExifTool's error output standing in the middle of another line: ExifTool held
    // back its standard output, and no line can be trusted.
    for (const QStringList &valueLines : *lines)
        for (const QString &line : valueLines)
            if (line.indexOf(QStringLiteral("Error: ")) > 0)
                return std::nullopt;
    // A tag written whatever the file holds, or only under a condition ("if tag exists", "if
    // value is ..."): either way a file can take the value. "+" marks a tag a value writes
    // along with another.
    static const QRegularExpression named(
        QStringLiteral("^\\+?(Writing|Adding|Deleting|Shifting|Replacing) ([^\\s:]+:[^\\s:]+)(?: .*)?$"));
    QList<NamedTags> result;
    for (const QStringList &valueLines : *lines) {
        NamedTags tags;
        QSet<QString> seen;
        for (const QString &line : valueLines) {
            const QRegularExpressionMatch match = named.match(line);
            if (!match.hasMatch())
                continue;
            const NamedTag tag{match.captured(1), match.captured(2)};
            const QString key = tag.verb + QLatin1Char(' ') + tag.tag;
            if (!seen.contains(key)) {
                seen.insert(key);
                tags << tag;
            }
        }
        result << tags;
    }
    return result;
}

QStringList tagNamesOf(const NamedTags &named)
{
    QStringList names;
    QSet<QString> seen;
    for (const NamedTag &tag : named)
        if (!seen.contains(tag.tag)) {
            seen.insert(tag.tag);
            names << tag.tag;
        }
    return names;
}

QString valueLine(const ValueTarget &value, const QString &text)
{
    const QString typed = value.shown.isEmpty() ? carriedValues({value.argument}).value(0) : value.shown;
    const QString carried = typed + QStringLiteral(" : ") + text;
    return value.source.isEmpty() ? carried : value.source + QStringLiteral(" : ") + carried;
}

ValueVerdicts judgeValues(const ValueTargets &values, const QStringList &warnings)
{
    ValueVerdicts verdicts;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QString words = warnings.value(i).trimmed();
        if (words.isEmpty())
            continue;
        // ExifTool's words may repeat the value, line breaks and all: shown as the value is.
        const QString said = displayedName(words);
        if (!values.at(i).tags.isEmpty())
            verdicts.warned << valueLine(values.at(i), said);
        else
            verdicts.refused << valueLine(values.at(i), AppTexts::ltCheckValue().arg(said));
    }
    return verdicts;
}

void checkBatchValues(const BatchJob &job, BatchState &s, ExifToolSession &exiftool, int timeLimitMs)
{
    ValueTargets targets = typedValues(job, s);
    // The values that differ from file to file go into the tag command too, by stand-ins of
    // the same tag names: their tags are then known for the clashes and for what is said
    // after the batch, with no command more. Only those some file gets are asked.
    const PerFileValues perFile = perFileValuesOf(job, s, app().theFiles, batchEventLoopTurn);
    ValueTargets standIns = perFileStandIns(job, s, perFile);
    // The position, the form's and the side files' in its place, is asked for the clashes
    // alone: its fields were checked as numbers.
    const ValueTargets positions = formPositionValues(job) + sideFilePositionStandIns(job, perFile);
    if (targets.isEmpty() && standIns.isEmpty() && positions.isEmpty())
        return;
    QStringList values;
    for (const ValueTarget &target : targets)
        values << target.argument;
    QStringList asked = values;
    for (const ValueTargets *others : {&std::as_const(standIns), &positions})
        for (const ValueTarget &other : *others)
            asked << other.argument;
    const QString token = QString::number(QRandomGenerator::global()->generate64(), 16);
    // An answer cut at a limit may stop anywhere, also just after a marker: it is not read.
    const auto whole = [](const ProcessResult &answer) { return !answer.endedAtLimit() && !answer.outOfMemory; };
    const auto unchecked = [&s, timeLimitMs](const ProcessResult &answer) {
        s.valuesUncheckedCause = uncheckedCause(answer, timeLimitMs);
    };
    exiftool.setTimeLimit(timeLimitMs);
    const auto restore = qScopeGuard([&exiftool] { exiftool.setTimeLimit(kCommandTimeLimitMs); });

    // A stand-in's value is no value of the user's: ExifTool's words about it are not asked.
    QStringList warnings;
    if (!values.isEmpty()) {
        const ProcessResult warned = exiftool.run(valueWarningCommand(values, token));
        const std::optional<QStringList> said
            = whole(warned) ? warningsPerValue(warned.output, token, values.size()) : std::nullopt;
        if (!said)
            return unchecked(warned);
        warnings = *said;
    }
    const ProcessResult listed = exiftool.run(valueTagCommand(asked, token));
    const std::optional<QList<NamedTags>> named
        = whole(listed) ? tagsPerValue(listed.output, token, 2 * asked.size()) : std::nullopt;
    if (!named)
        return unchecked(listed);
    ValueTargets all = targets + standIns + positions;
    QSet<QString> listTags;
    for (qsizetype i = 0; i < all.size(); ++i) {
        all[i].tags = tagNamesOf(named->at(i));
        for (const NamedTag &tag : named->at(all.size() + i))
            if (tag.verb == QLatin1String("Adding"))
                listTags.insert(tag.tag);
    }
    const ValueTargets judged = all.mid(0, targets.size());
    const ValueVerdicts verdicts = judgeValues(judged, warnings);
    const QStringList problems = verdicts.refused + valueClashes(all, named->mid(0, all.size()), listTags);
    if (!problems.isEmpty()) {
        addProblem(s, AppTexts::ltValueRefusedHead());
        for (const QString &line : problems)
            addProblem(s, line);
    }
    s.valueWarnings << verdicts.warned;
    s.valueTargets = judged;
    s.perFileTargets = all.mid(targets.size(), standIns.size());
    // In a removal mode the side files were not read: their position meets no other value.
    if (job.useDate == 6 && job.removeData < 1)
        s.sideFilesJudged = perFile.sideFiles;
}

QString uncheckedCause(const ProcessResult &answer, int timeLimitMs)
{
    if (answer.timedOut)
        return AppTexts::ltValueCheckTimedOut().arg((timeLimitMs + 999) / 1000);
    if (answer.outputOverLimit)
        return AppTexts::ltValueCheckOverLimit().arg(kDefaultOutputLimit >> 20);
    if (answer.outOfMemory)
        return AppTexts::ltValueCheckMemory().arg(kToolMemoryBound >> 20);
    if (!answer.started)
        return AppTexts::ltValueCheckNotStarted();
    return AppTexts::ltValueCheckUnreadable();
}

bool passValueCheck(const BatchJob &job, BatchState &s, ExifToolSession &exiftool, const BatchServices &services)
{
    checkBatchValues(job, s, exiftool);
    if (s.problemText.isEmpty())
        return true;
    services.showProblems(s.problemText);
    return false;
}

QStringList batchEndReport(const BatchState &s)
{
    QStringList report;
    // A check that could not judge learned no warnings: the two never stand together.
    if (!s.valuesUncheckedCause.isEmpty())
        report << AppTexts::ltValuesUnchecked().arg(s.valuesUncheckedCause);
    if (!s.valueWarnings.isEmpty())
        report << AppTexts::ltValueWarnedHead() << s.valueWarnings;
    for (const QStringList &part : {valuesNotTakenReport(s.valuesNotTaken), fileProblemReport(s.problems)}) {
        if (!report.isEmpty() && !part.isEmpty())
            report << QString();
        report << part;
    }
    return report;
}
