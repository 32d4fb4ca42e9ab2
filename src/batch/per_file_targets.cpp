#include "batch/per_file_targets.h"

#include "app/app_texts.h"
#include "batch/file_args.h"

namespace {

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
        standIns << ValueTarget{argument, source, {}, {}, true};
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
            standIns << ValueTarget{QLatin1String(tag), AppTexts::ltTab1DateTimeUse7(), {}, {}, true};
    makeAutoArgs(job, run, QStringLiteral("/x.jpg"));
    addStandIns(standIns, run.autoArgs, AppTexts::ltTab0AutoFill());
    return standIns;
}
