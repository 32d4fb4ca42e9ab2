#include "batch/iptc_trial.h"

#include "app/app.h"
#include "app/tag_names.h"
#include "batch/iptc_block.h"
#include "batch/iptc_charset.h"
#include "batch/jpeg_metadata_segments.h"
#include "batch/tag_argument.h"
#include "batch/value_limits.h"
#include "platform/instance_temp.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringDecoder>
#include <algorithm>

namespace {

int keyOf(int record, int number) { return record << 8 | number; }

// The text values of one IPTC copy, by dataset, in two readings.
struct CopyText {
    QMap<int, QStringList> asRead;  // as ExifTool reads them: UTF-8 where declared, else Latin-1
    QMap<int, QStringList> meant;   // as their bytes mean them: UTF-8 also where valid undeclared
};

QString fromLatin(const QByteArray &bytes) { return QStringDecoder("windows-1252").decode(bytes); }

bool isValidUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder works when its result becomes text.
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

QByteArray withoutTrailingNuls(QByteArray value)
{
    while (value.endsWith('\0'))
        value.chop(1);
    return value;
}

CopyText textOf(const QByteArray &block)
{
    CopyText text;
    bool declaredUtf8 = false;
    for (const IptcDataset &dataset : iptcDatasets(block)) {
        const QByteArray value = withoutTrailingNuls(dataset.value);
        if (dataset.record == 1 && dataset.number == 90) {
            declaredUtf8 = value == "\x1b%G";
            continue;
        }
        if (iptcTextTagName(dataset.record, dataset.number).isEmpty())
            continue;
        const int key = keyOf(dataset.record, dataset.number);
        text.asRead[key] << (declaredUtf8 ? QString::fromUtf8(value) : fromLatin(value));
        text.meant[key] << (declaredUtf8 || isValidUtf8(value) ? QString::fromUtf8(value) : fromLatin(value));
    }
    return text;
}

// One value a copy must hold after the runs, and whether it is new (read as ExifTool reads it)
// or earlier (read as its bytes mean it).
struct Expected {
    QString value;
    bool isNew = false;
};

// What the runs write to each text dataset: the tag arguments in order.
QMap<int, QList<TagArgument>> textWrites(const QList<QStringList> &runs)
{
    QMap<int, QList<TagArgument>> writes;
    for (const QStringList &run : runs) {
        for (const QString &argument : run) {
            if (argument == QLatin1String("--"))
                break;
            if (!writesIptc(argument))
                continue;
            const TagArgument tag = *parseTagArgument(argument);
            if (const std::optional<std::pair<int, int>> dataset = iptcTextDataset(bareTag(tag.name)))
                writes[keyOf(dataset->first, dataset->second)] << tag;
        }
    }
    return writes;
}

// The values a copy holds for a written dataset after the runs, from those it held before.
QList<Expected> expectedValues(const QStringList &earlier, const QList<TagArgument> &writes)
{
    QList<Expected> values;
    for (const QString &value : earlier)
        values << Expected{value, false};
    bool replaced = false;
    for (const TagArgument &tag : writes) {
        if (tag.op == QLatin1String("=")) {
            if (!replaced)
                values.clear();
            replaced = true;
            if (!tag.value.isEmpty())
                values << Expected{tag.value, true};
        } else if (tag.op == QLatin1String("+=")) {
            values << Expected{tag.value, true};
        } else {
            values.removeIf([&](const Expected &e) { return e.value == tag.value; });
        }
    }
    return values;
}

// Whether the copy holds exactly the values expected (in any order), each in its reading.
bool holds(const CopyText &after, int key, const QList<Expected> &expected)
{
    const QStringList asRead = after.asRead.value(key), meant = after.meant.value(key);
    if (asRead.size() != expected.size())
        return false;
    QList<bool> used(asRead.size(), false);
    for (const Expected &e : expected) {
        const QStringList &reading = e.isNew ? asRead : meant;
        qsizetype found = -1;
        for (qsizetype i = 0; i < reading.size() && found < 0; ++i)
            if (!used[i] && reading[i] == e.value)
                found = i;
        if (found < 0)
            return false;
        used[found] = true;
    }
    return true;
}

QStringList sorted(QStringList values)
{
    values.sort();
    return values;
}

IptcOutcome judgeCopy(const CopyText &before, const CopyText &after, const QMap<int, QList<TagArgument>> &writes)
{
    for (auto it = before.meant.begin(); it != before.meant.end(); ++it)
        if (!writes.contains(it.key()) && sorted(after.meant.value(it.key())) != sorted(it.value()))
            return IptcOutcome::EarlierChanged;
    for (auto it = writes.begin(); it != writes.end(); ++it) {
        const QList<Expected> expected = expectedValues(before.meant.value(it.key()), it.value());
        if (holds(after, it.key(), expected))
            continue;
        // An earlier value gone astray is told apart from new text that did not arrive.
        const bool earlierKept = std::all_of(expected.begin(), expected.end(), [&](const Expected &e) {
            return e.isNew || after.meant.value(it.key()).contains(e.value);
        });
        return earlierKept ? IptcOutcome::NewTextMissing : IptcOutcome::EarlierChanged;
    }
    return IptcOutcome::AsAsked;
}

} // namespace

IptcOutcome judgeIptcOutcome(const QList<QByteArray> &before, const QList<QByteArray> &after,
                             const QList<QStringList> &runs)
{
    if (after.size() < before.size())
        return IptcOutcome::EarlierChanged;
    if (after.size() > std::max<qsizetype>(1, before.size()))
        return IptcOutcome::NewCopy;
    const QMap<int, QList<TagArgument>> writes = textWrites(runs);
    if (after.isEmpty()) {
        const bool writesText = std::any_of(writes.begin(), writes.end(), [](const QList<TagArgument> &w) {
            return std::any_of(w.begin(), w.end(), [](const TagArgument &t) { return t.op != QLatin1String("-="); });
        });
        return writesText ? IptcOutcome::NewTextMissing : IptcOutcome::AsAsked;
    }
    for (qsizetype i = 0; i < after.size(); ++i) {
        const IptcOutcome outcome
            = judgeCopy(i < before.size() ? textOf(before[i]) : CopyText{}, textOf(after[i]), writes);
        if (outcome != IptcOutcome::AsAsked)
            return outcome;
    }
    return IptcOutcome::AsAsked;
}

QString iptcOutcomeText(IptcOutcome outcome)
{
    switch (outcome) {
    case IptcOutcome::NewCopy:
        return App::ltErrorIptcTrialCopy();
    case IptcOutcome::NewTextMissing:
        return App::ltErrorIptcTrialText();
    case IptcOutcome::EarlierChanged:
        return App::ltErrorIptcTrialEarlier();
    case IptcOutcome::AsAsked:
        break;
    }
    return {};
}

QString iptcTrialProblem(const QString &path, const QList<QStringList> &runs, const QList<QByteArray> &before,
                         const QStringList &readOptions, const CopyWriter &runExifTool)
{
    QString whyNoFolder;
    // In this instance's own folder, which no other's clean-up enters while it runs.
    const QString folder = instanceTempFolder(nullptr, &whyNoFolder);
    if (folder.isEmpty())
        return App::ltErrorIptcTrialUnchecked().arg(whyNoFolder);
    // ExifTool writes the kind of file the copy's name says: the file's own.
    const QString suffix = QFileInfo(path).suffix();
    QStringList copies;
    QString source = path, problem;
    for (const QStringList &run : runs) {
        copies << trialCopyPath(folder, suffix);
        const QStringList arguments = runOnCopy(run, source, copies.last());
        const ProcessResult result = arguments.isEmpty() ? ProcessResult{1, {}} : runExifTool(arguments);
        if (result.exitCode != 0) {
            const QString words = result.output.trimmed();
            problem = App::ltErrorIptcTrialUnchecked().arg(
                words.isEmpty() ? App::ltError() + QLatin1Char(' ') + QString::number(result.exitCode) : words);
            break;
        }
        source = copies.last();
    }
    if (problem.isEmpty()) {
        const std::optional<QList<QByteArray>> after
            = iptcBlocksFromRead(runExifTool(iptcBlockReadArguments(readOptions, source)));
        problem = after ? iptcOutcomeText(judgeIptcOutcome(before, *after, runs))
                        : App::ltErrorIptcTrialUnchecked().arg(App::ltErrorIptcTrialUnread());
    }
    for (const QString &copy : std::as_const(copies))
        QFile::remove(copy);
    return problem;
}
