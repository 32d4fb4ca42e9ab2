#include "batch/iptc_trial.h"

#include "app/app_texts.h"
#include "app/tag_names.h"
#include "formats/iptc_block.h"
#include "batch/file_outcomes.h"
#include "batch/first_pass.h"
#include "batch/iptc_text_plan.h"
#include "batch/rewrite_room.h"
#include "formats/iptc_dates.h"
#include "formats/jpeg_metadata_segments.h"
#include "batch/tag_argument.h"
#include "batch/value_limits.h"
#include "platform/background_removal.h"
#include "platform/instance_temp.h"
#include "platform/process_stop.h"
#include "platform/tool_memory.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QScopedValueRollback>
#include <QSet>
#include <algorithm>

namespace {

// See iptcOutcomeSteps(): bumped once for each value read, filed or compared.
thread_local qint64 t_steps = 0;
// The turn of the judging under way (see judgeIptcOutcome), given every kStepsPerTurn steps.
thread_local const std::function<void()> *t_turn = nullptr;
constexpr qint64 kStepsPerTurn = 1024;

void takeSteps(qint64 count = 1)
{
    const qint64 before = t_steps;
    t_steps += count;
    if (t_turn && *t_turn && before / kStepsPerTurn != t_steps / kStepsPerTurn)
        (*t_turn)();
}

int keyOf(int record, int number) { return record << 8 | number; }

// The values of one IPTC copy, by dataset, in two readings. Dates and times are digits and
// signs, read alike in both.
struct CopyText {
    QMap<int, QStringList> asRead;  // as ExifTool reads them: UTF-8 where declared, else Latin-1
    QMap<int, QStringList> meant;   // as their bytes mean them: UTF-8 also where valid undeclared
};

CopyText textOf(const QByteArray &block)
{
    const QString utf8 = QStringLiteral("UTF8");
    CopyText text;
    bool declaredUtf8 = false;
    for (const IptcDataset &dataset : iptcDatasets(block)) {
        takeSteps();
        // ExifTool reads no value that runs past the end of the block.
        if (dataset.cut)
            break;
        const QByteArray value = withoutTrailingNuls(dataset.value);
        if (dataset.record == 1 && dataset.number == 90) {
            declaredUtf8 = value == "\x1b%G";
            continue;
        }
        const int key = keyOf(dataset.record, dataset.number);
        if (iptcDateTimeDatasetAt(dataset.record, dataset.number)) {
            text.asRead[key] << QString::fromLatin1(value);
            text.meant[key] << QString::fromLatin1(value);
            continue;
        }
        if (iptcTextTagName(dataset.record, dataset.number).isEmpty())
            continue;
        const auto readAs = [&](bool asUtf8) {
            return iptcTextAsRead(value, asUtf8 ? utf8 : QString()).value_or(QString::fromLatin1(value));
        };
        text.asRead[key] << readAs(declaredUtf8);
        text.meant[key] << readAs(declaredUtf8 || isValidUtf8(value));
    }
    return text;
}

// One value a copy must hold after the runs, and whether it is new (read as ExifTool reads it)
// or earlier (read as its bytes mean it).
struct Expected {
    QString value;
    bool isNew = false;
    bool offsetIsLocal = false;  // a time that ExifTool follows with the system's offset from UTC
    IptcNow now = IptcNow::No;   // the date or time at which ExifTool runs
};

IptcStoredDateTime storedForm(const Expected &expected)
{
    return IptcStoredDateTime{expected.value, expected.offsetIsLocal, expected.now};
}

// What the runs write to one dataset: the tag arguments in order.
struct DatasetWrites {
    QList<TagArgument> tags;
    std::optional<IptcDateTimeDataset> dateTime;  // set for a date or time dataset
};
using Writes = QMap<int, DatasetWrites>;

Writes datasetWrites(const QList<QStringList> &runs)
{
    Writes writes;
    for (const QStringList &run : runs) {
        for (const QString &argument : run) {
            if (argument == QLatin1String("--"))
                break;
            if (!writesIptc(argument))
                continue;
            const TagArgument tag = *parseTagArgument(argument);
            const QString name = bareTag(tag.name);
            if (const std::optional<IptcDateTimeDataset> dateTime = iptcDateTimeDataset(name)) {
                DatasetWrites &w = writes[keyOf(dateTime->record, dateTime->number)];
                w.tags << tag;
                w.dateTime = dateTime;
            } else if (const std::optional<std::pair<int, int>> dataset = iptcTextDataset(name)) {
                writes[keyOf(dataset->first, dataset->second)].tags << tag;
            }
        }
    }
    return writes;
}

// Whether ExifTool works the dataset's new value out from the one each copy holds: "+=" and
// "-=" with a value shift a tag that holds one date or time.
bool isShift(const DatasetWrites &writes)
{
    return std::any_of(writes.tags.begin(), writes.tags.end(), shiftsIptcDateTime);
}

// The value a tag argument stores, as ExifTool stores it: a date or time in its own form, also
// where the name ends in "#"; none where ExifTool refuses it.
std::optional<Expected> storedValue(const TagArgument &tag, const DatasetWrites &writes)
{
    if (!writes.dateTime)
        return Expected{tag.value, true};
    const std::optional<IptcStoredDateTime> stored
        = iptcStoredDateTime(*writes.dateTime, tag.value, tag.name.endsWith(QLatin1Char('#')));
    if (!stored)
        return std::nullopt;
    return Expected{stored->text, true, stored->offsetIsLocal, stored->now};
}

// The values a copy holds for a written dataset after the runs, from those it held before.
QList<Expected> expectedValues(const QStringList &earlier, const DatasetWrites &writes)
{
    // Each value in order, with whether it stays, and where each text stands: "-=" takes
    // away the values it names at the cost of those alone.
    QList<std::pair<Expected, bool>> values;
    QHash<QString, QList<qsizetype>> at;
    const auto add = [&](const Expected &value) {
        takeSteps();
        at[value.value] << values.size();
        values.append({value, true});
    };
    const auto clear = [&] {
        values.clear();
        at.clear();
    };
    for (const QString &value : earlier)
        add(Expected{value, false});
    bool replaced = false;
    for (const TagArgument &tag : writes.tags) {
        const bool assigns = tag.op == QLatin1String("=");
        if (assigns && tag.value.isEmpty()) {
            clear();
            replaced = true;
            continue;
        }
        // A value ExifTool refuses leaves the tag as it is.
        const std::optional<Expected> value = storedValue(tag, writes);
        if (!value)
            continue;
        if (assigns) {
            if (!replaced)
                clear();
            replaced = true;
            add(*value);
        } else if (tag.op == QLatin1String("+=")) {
            add(*value);
        } else {
            for (const qsizetype i : at.take(value->value)) {
                takeSteps();
                values[i].second = false;
            }
        }
    }
    QList<Expected> kept;
    for (const auto &[value, stays] : std::as_const(values))
        if (stays)
            kept << value;
    return kept;
}

// The values a shift leaves where the copy held `earlier`; none where one of them is not worked
// out here, or more than one argument shifts the dataset.
std::optional<QList<Expected>> shiftedValues(const QStringList &earlier, const DatasetWrites &writes)
{
    if (writes.tags.size() != 1)
        return std::nullopt;
    const TagArgument &shift = writes.tags.first();
    QList<Expected> values;
    for (const QString &value : earlier) {
        const std::optional<IptcStoredDateTime> moved
            = iptcShiftedDateTime(*writes.dateTime, value, shift.value, shift.op == QLatin1String("+="));
        if (!moved)
            return std::nullopt;
        values << Expected{moved->text, true, moved->offsetIsLocal};
    }
    return values;
}

// The values a copy holds for one dataset, in one reading, that no expected value has taken
// yet. Each expected value takes the first of them it matches, as a scan from the first value
// would find it; the values are filed once for each kind of expected value (see
// iptcStoredKey), so that taking them all costs in proportion to their number.
class UnusedValues {
public:
    UnusedValues(const QStringList &reading, QList<bool> &used) : m_reading(reading), m_used(used) {}

    // The position of the first unused value that `expected` matches, now used; none when
    // every value it matches is used.
    std::optional<qsizetype> take(const Expected &expected)
    {
        const IptcStoredDateTime form = storedForm(expected);
        Filed &filed = m_filed[int(form.now) * 2 + (form.offsetIsLocal ? 1 : 0)];
        if (!filed.built) {
            for (qsizetype i = 0; i < m_reading.size(); ++i) {
                takeSteps();
                if (const std::optional<QString> key = iptcStoredKey(form, m_reading[i]))
                    filed.byKey[*key].positions << i;
            }
            filed.built = true;
        }
        const auto found = filed.byKey.find(iptcExpectedKey(form));
        if (found == filed.byKey.end())
            return std::nullopt;
        Queue &queue = *found;
        for (; queue.next < queue.positions.size(); ++queue.next) {
            takeSteps();
            const qsizetype at = queue.positions[queue.next];
            if (!m_used[at]) {
                m_used[at] = true;
                return at;
            }
        }
        return std::nullopt;
    }

private:
    struct Queue {
        QList<qsizetype> positions;  // in the copy's order
        qsizetype next = 0;          // those before it are used
    };
    struct Filed {
        QHash<QString, Queue> byKey;
        bool built = false;
    };
    const QStringList &m_reading;
    QList<bool> &m_used;
    Filed m_filed[6];  // by the kind of expected value: its `now`, and whether its offset is the system's
};

// Whether the copy holds exactly the values expected (in any order), each in its reading.
bool holds(const CopyText &after, int key, const QList<Expected> &expected)
{
    const QStringList asRead = after.asRead.value(key), meant = after.meant.value(key);
    if (asRead.size() != expected.size())
        return false;
    QList<bool> used(asRead.size(), false);
    UnusedValues newValues(asRead, used), earlierValues(meant, used);
    return std::all_of(expected.begin(), expected.end(), [&](const Expected &e) {
        return (e.isNew ? newValues : earlierValues).take(e).has_value();
    });
}

QStringList sorted(QStringList values)
{
    takeSteps(values.size());
    values.sort();
    return values;
}

IptcOutcome judgeCopy(const CopyText &before, const CopyText &after, const Writes &writes)
{
    // A value that reads where none did is an earlier one changed too: a value cut short that
    // what ExifTool wrote after it completed.
    for (const QMap<int, QStringList> *side : {&before.meant, &after.meant})
        for (auto it = side->begin(); it != side->end(); ++it)
            if (!writes.contains(it.key()) && sorted(after.meant.value(it.key())) != sorted(before.meant.value(it.key())))
                return IptcOutcome::EarlierChanged;
    for (auto it = writes.begin(); it != writes.end(); ++it) {
        const QStringList earlier = before.meant.value(it.key());
        std::optional<QList<Expected>> shifted;
        // A shift moves each value the copy holds, and makes none where it holds none. Where
        // what it moves them to is not worked out here, ExifTool alone knows it: the copies are
        // then held against each other.
        if (isShift(*it) && !(shifted = shiftedValues(earlier, *it))) {
            const qsizetype now = after.meant.value(it.key()).size();
            if (now != earlier.size())
                return now < earlier.size() ? IptcOutcome::EarlierChanged : IptcOutcome::NewDateMissing;
            continue;
        }
        const QList<Expected> expected = shifted ? *shifted : expectedValues(earlier, *it);
        if (holds(after, it.key(), expected))
            continue;
        // An earlier value gone astray is told apart from new text that did not arrive.
        const QStringList held = after.meant.value(it.key());
        const QSet<QString> heldValues(held.begin(), held.end());
        const bool earlierKept = std::all_of(expected.begin(), expected.end(), [&](const Expected &e) {
            takeSteps();
            return e.isNew || heldValues.contains(e.value);
        });
        if (!earlierKept)
            return IptcOutcome::EarlierChanged;
        return it->dateTime ? IptcOutcome::NewDateMissing : IptcOutcome::NewTextMissing;
    }
    return IptcOutcome::AsAsked;
}

// ExifTool works a date or time out once for each value it starts from: copies that held the
// same values of a written date or time dataset hold the same ones after the runs, and after
// an assignment every copy holds the same.
bool copiesAgree(const QList<CopyText> &before, const QList<CopyText> &after, const Writes &writes)
{
    for (auto it = writes.begin(); it != writes.end(); ++it) {
        if (!it->dateTime)
            continue;
        const bool fromEarlier = isShift(*it)
            || std::none_of(it->tags.begin(), it->tags.end(), [](const TagArgument &t) { return t.op == QLatin1String("="); });
        // Each copy is held against the first that started from the same values, so that the
        // copies cost in proportion to their number.
        QHash<QStringList, QStringList> afterByStart;
        for (qsizetype i = 0; i < after.size(); ++i) {
            const QStringList start = fromEarlier ? sorted(before.value(i).meant.value(it.key())) : QStringList();
            const QStringList now = sorted(after[i].meant.value(it.key()));
            const auto first = afterByStart.constFind(start);
            if (first == afterByStart.cend())
                afterByStart.insert(start, now);
            else if (*first != now)
                return false;
        }
    }
    return true;
}

// The blocks that hold a dataset: one without any holds no text (ExifTool reads no IPTC there,
// and drops it when it writes the file), so nothing is lost with it.
QList<QByteArray> withDatasets(QList<QByteArray> blocks)
{
    blocks.removeIf([](const QByteArray &block) {
        takeSteps();
        return iptcDatasets(block).isEmpty();
    });
    return blocks;
}

} // namespace

IptcOutcome judgeIptcOutcome(const QList<QByteArray> &allBefore, const QList<QByteArray> &allAfter,
                             const QList<QStringList> &runs, const std::function<void()> &turn)
{
    const QScopedValueRollback<const std::function<void()> *> turning(t_turn, &turn);
    const QList<QByteArray> before = withDatasets(allBefore), after = withDatasets(allAfter);
    if (after.size() < before.size())
        return IptcOutcome::EarlierChanged;
    if (after.size() > std::max<qsizetype>(1, before.size()))
        return IptcOutcome::NewCopy;
    const Writes writes = datasetWrites(runs);
    if (after.isEmpty()) {
        // Only new values can be missing: a shift of a file without IPTC moves nothing.
        const auto makesValues = [](const DatasetWrites &w) { return !isShift(w) && !expectedValues({}, w).isEmpty(); };
        const auto makesText = [&](const DatasetWrites &w) { return makesValues(w) && !w.dateTime; };
        if (std::any_of(writes.begin(), writes.end(), makesText))
            return IptcOutcome::NewTextMissing;
        return std::any_of(writes.begin(), writes.end(), makesValues) ? IptcOutcome::NewDateMissing : IptcOutcome::AsAsked;
    }
    QList<CopyText> was, now;
    for (qsizetype i = 0; i < after.size(); ++i) {
        was << (i < before.size() ? textOf(before[i]) : CopyText{});
        now << textOf(after[i]);
        const IptcOutcome outcome = judgeCopy(was.last(), now.last(), writes);
        if (outcome != IptcOutcome::AsAsked)
            return outcome;
    }
    return copiesAgree(was, now, writes) ? IptcOutcome::AsAsked : IptcOutcome::NewDateMissing;
}

bool iptcDateShiftsForeseenInBothCopies(const QByteArray &block, const QStringList &arguments)
{
    const Writes writes = datasetWrites({arguments});
    const CopyText text = textOf(block);
    const auto hasFourDigitYear = [](const QString &date) { return date.left(4).toInt() >= 100; };
    for (auto it = writes.begin(); it != writes.end(); ++it) {
        if (!isShift(*it) || it->dateTime->isTime)
            continue;
        const QStringList earlier = text.meant.value(it.key());
        const std::optional<QList<Expected>> shifted = shiftedValues(earlier, *it);
        if (!shifted || !std::all_of(earlier.begin(), earlier.end(), hasFourDigitYear)
            || !std::all_of(shifted->begin(), shifted->end(), [&](const Expected &e) { return hasFourDigitYear(e.value); }))
            return false;
    }
    return true;
}

qint64 iptcOutcomeSteps() { return t_steps; }

QString iptcOutcomeText(IptcOutcome outcome)
{
    switch (outcome) {
    case IptcOutcome::NewCopy:
        return AppTexts::ltErrorIptcTrialCopy();
    case IptcOutcome::NewTextMissing:
        return AppTexts::ltErrorIptcTrialText();
    case IptcOutcome::NewDateMissing:
        return AppTexts::ltErrorIptcTrialDate();
    case IptcOutcome::EarlierChanged:
        return AppTexts::ltErrorIptcTrialEarlier();
    case IptcOutcome::AsAsked:
        break;
    }
    return {};
}

QString iptcUnreadText(const ProcessResult &read)
{
    if (read.outOfMemory)
        return exifToolMemoryText();
    return AppTexts::ltErrorIptcTrialUnchecked().arg(AppTexts::ltErrorIptcTrialUnread());
}

QString iptcTrialProblem(const QString &path, const QList<QStringList> &runs, const QList<QByteArray> &before,
                         const QStringList &readOptions, const CopyWriter &runExifTool)
{
    QString whyNoFolder;
    // In this instance's own folder, which no other's clean-up enters while it runs.
    const QString folder = instanceTempFolder(nullptr, &whyNoFolder);
    if (folder.isEmpty())
        return AppTexts::ltErrorIptcTrialUnchecked().arg(whyNoFolder);
    // ExifTool writes the kind of file the copy's name says: the file's own.
    const QString suffix = QFileInfo(path).suffix();
    QStringList copies;
    QString source = path, problem;
    for (const QStringList &run : runs) {
        copies << trialCopyPath(folder, suffix);
        const QStringList arguments = runOnCopy(run, source, copies.last());
        awaitRemovalsForRoom(folder, rewrittenSizeAtMost(QFileInfo(source).size(), run));
        const ProcessResult result = arguments.isEmpty() ? ProcessResult{1, {}} : runExifTool(arguments);
        if (result.outOfMemory) {
            problem = iptcUnreadText(result);
            break;
        }
        if (result.exitCode != 0) {
            const QString words = result.output.trimmed();
            problem = AppTexts::ltErrorIptcTrialUnchecked().arg(
                words.isEmpty() ? AppTexts::ltError() + QLatin1Char(' ') + QString::number(result.exitCode) : words);
            break;
        }
        source = copies.last();
    }
    if (problem.isEmpty()) {
        const ProcessResult read = runExifTool(iptcBlockReadArguments(readOptions, source));
        const std::optional<QList<QByteArray>> after = iptcBlocksFromRead(read);
        // A file may hold thousands of copies: the window answers while they are judged, as it
        // does while ExifTool runs.
        QElapsedTimer sinceTurn;
        sinceTurn.start();
        const std::function<void()> turn = [&] {
            if (sinceTurn.elapsed() >= kToolTurnMs) {
                batchEventLoopTurn();
                sinceTurn.restart();
            }
        };
        problem = after ? iptcOutcomeText(judgeIptcOutcome(before, *after, runs, turn)) : iptcUnreadText(read);
    }
    for (const QString &copy : std::as_const(copies))
        removeInBackground(copy);
    return problem;
}
