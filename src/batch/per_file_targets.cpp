#include "batch/per_file_targets.h"

#include "app/app_texts.h"
#include "batch/file_args.h"
#include "batch/value_check.h"
#include "batch/value_outcomes.h"
#include "platform/exiftool_session.h"

#include <QRandomGenerator>
#include <QScopeGuard>

namespace {

// As for the check of the values: ExifTool sets a few hundred values in well under a second.
constexpr int kLearningTimeLimitMs = 60000;

// The caption of the date source a file's date comes from.
QString dateSourceCaption(qint64 useDate)
{
    switch (useDate) {
    case 1:
        return AppTexts::ltTab1DateTimeUse2();
    case 2:
        return AppTexts::ltTab1DateTimeUse3();
    case 3:
        return AppTexts::ltTab1DateTimeUse4();
    case 4:
        return AppTexts::ltTab1DateTimeUse5();
    case 5:
        return AppTexts::ltTab1DateTimeUse6();
    case 6:
        return AppTexts::ltTab1DateTimeUse7();
    default:
        return AppTexts::ltTab1DateTimeSet();
    }
}

void addStandIns(ValueTargets &standIns, const QStringList &arguments, const QString &source)
{
    for (const QString &argument : arguments)
        standIns << ValueTarget{argument, source, {}};
}

} // namespace

ValueTargets perFileStandIns(const BatchJob &job, const BatchState &s)
{
    ValueTargets standIns;
    if (job.removeData >= 1)
        return standIns;
    // The groups composed as for a video (which gets every date tag), with stand-in values.
    BatchState run = s;
    run.mimeType = QStringLiteral("video/mp4");
    if (job.useDate >= 1 && job.useDate <= 6) {
        run.dateValue = QStringLiteral("2000:01:01 00:00:00");
        run.isStatic = 0;
        run.shiftTotal = 0;
        run.dateArgs.clear();
        makeDateArgs(job, run);
        addStandIns(standIns, run.dateArgs, dateSourceCaption(job.useDate));
    }
    if (job.useDate == 6)
        for (const char *tag : {"-caption-abstract=x", "-description=x", "-imagedescription=x", "-title=x",
                                "-xptitle=x", "-xpsubject=x"})
            standIns << ValueTarget{QLatin1String(tag), AppTexts::ltTab1DateTimeUse7(), {}};
    makeAutoArgs(job, run, QStringLiteral("/x.jpg"));
    addStandIns(standIns, run.autoArgs, AppTexts::ltTab0AutoFill());
    return standIns;
}

std::optional<QList<QStringList>> learnTagsOf(const QStringList &values, ExifToolSession &exiftool)
{
    const QString token = QString::number(QRandomGenerator::global()->generate64(), 16);
    exiftool.setTimeLimit(kLearningTimeLimitMs);
    const auto restore = qScopeGuard([&exiftool] { exiftool.setTimeLimit(kCommandTimeLimitMs); });
    // The same command as the check's: after the values, the additions it asks to tell lists
    // apart, which are not read here.
    const ProcessResult listed = exiftool.run(valueTagCommand(values, token));
    if (listed.endedAtLimit() || listed.outOfMemory)
        return std::nullopt;
    const std::optional<QList<NamedTags>> named = tagsPerValue(listed.output, token, 2 * values.size());
    if (!named)
        return std::nullopt;
    QList<QStringList> tags;
    for (qsizetype i = 0; i < values.size(); ++i)
        tags << tagNamesOf(named->at(i));
    return tags;
}

void learnPerFileTargets(const BatchJob &job, BatchState &s, ExifToolSession &exiftool)
{
    ValueTargets standIns = perFileStandIns(job, s);
    if (standIns.isEmpty())
        return;
    QStringList values;
    for (const ValueTarget &standIn : standIns)
        values << standIn.argument;
    const std::optional<QList<QStringList>> tags = learnTagsOf(values, exiftool);
    if (!tags)
        return;
    for (qsizetype i = 0; i < standIns.size(); ++i)
        standIns[i].tags = tags->value(i);
    s.perFileTargets = standIns;
}
