#include "batch/per_file_targets.h"

#include "app/app_texts.h"
#include "batch/file_args.h"
#include "batch/name_dates.h"
#include "batch/side_file.h"
#include "batch/tag_args.h"
#include "batch/tag_run.h"

#include <QFileInfo>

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

// A file the first pass reaches: listed, there, and no folder.
bool passReaches(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo item(path);
    return item.exists() && !item.isDir();
}

constexpr qsizetype kFilesPerTurn = 256;

// "Document name (Auto-fill)": the box read with the field it fills, as both boxes read alike.
QString autoFillPlace(const QString &field)
{
    return field + QStringLiteral(" (") + AppTexts::ltTab0AutoFill() + QLatin1Char(')');
}

} // namespace

PerFileValues perFileValuesOf(const BatchJob &job, const BatchState &s, const QStringList &files,
                              const std::function<void()> &turn)
{
    PerFileValues values;
    if (job.removeData >= 1 || (job.useDate != 3 && job.useDate != 4 && job.useDate != 6))
        return values;
    values.date = false;
    // The names are read in the order of the pass, from the same state, as a date of one
    // file may depend on the file before (a series of one day).
    BatchState run = s;
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (turn && i % kFilesPerTurn == kFilesPerTurn - 1)
            turn();
        const QString &path = files.at(i);
        if (!passReaches(path))
            continue;
        if (job.useDate == 6) {
            // A side file that cannot be read leaves its file untouched: it gives nothing.
            const SideFileRecord record = readSideFileRecord(path);
            if (record.error.isEmpty())
                values.sideFiles.add(record.parts());
            continue;
        }
        if (job.useDate == 3)
            dateFromFileName(job, run, path);
        else
            dateFromFolderNames(job, run, path);
        if (!run.dateValue.isEmpty()) {
            values.date = true;
            break;
        }
    }
    if (job.useDate == 6)
        values.date = values.sideFiles.date;
    return values;
}

ValueTargets perFileStandIns(const BatchJob &job, const BatchState &s, const PerFileValues &values)
{
    ValueTargets standIns;
    if (job.removeData >= 1)
        return standIns;
    // The groups composed as for a video (which gets every date tag), with stand-in values.
    BatchState run = s;
    run.mimeType = QStringLiteral("video/mp4");
    if (job.useDate >= 1 && job.useDate <= 6 && values.date) {
        run.dateValue = QStringLiteral("2000:01:01 00:00:00");
        run.isStatic = 0;
        run.shiftTotal = 0;
        run.dateArgs.clear();
        makeDateArgs(job, run);
        addStandIns(standIns, run.dateArgs, dateSourceCaption(job.useDate));
    }
    if (job.useDate == 6 && values.sideFiles.description)
        for (const char *tag : {"-caption-abstract=x", "-description=x", "-imagedescription=x", "-title=x",
                                "-xptitle=x", "-xpsubject=x"})
            standIns << ValueTarget{QLatin1String(tag), AppTexts::ltTab1DateTimeUse7(), {}, {}, true};
    // Each Auto-fill box is a place of its own, named by the field it fills: a file that did
    // not take one box's value is named for it whatever the other box wrote, and a clash says
    // which box. In the order the runs hand them to ExifTool.
    const struct {
        bool BatchJob::*box;
        QString (*field)(const QString &);
    } boxes[] = {{&BatchJob::autoFillDocname, &AppTexts::ltTab0DocName},
                 {&BatchJob::autoFillCaption, &AppTexts::ltTab0CapDesc}};
    for (const auto &[box, field] : boxes) {
        BatchJob one = job;
        one.autoFillDocname = false;
        one.autoFillCaption = false;
        one.*box = job.*box;
        makeAutoArgs(one, run, QStringLiteral("/x.jpg"));
        addStandIns(standIns, run.autoArgs, autoFillPlace(field(QString())));
    }
    return standIns;
}

ValueTargets sideFilePositionStandIns(const BatchJob &job, const PerFileValues &values)
{
    ValueTargets standIns;
    if (job.removeData >= 1 || job.useDate != 6)
        return standIns;
    BatchState run;
    const Axis axes[] = {Axis::Latitude, Axis::Longitude, Axis::Altitude};
    for (std::size_t axis = 0; axis < std::size(axes); ++axis)
        if (values.sideFiles.axes[axis])
            addCoordinate(run, axes[axis], 0);
    for (const QString &argument : positionArguments(run))
        standIns << ValueTarget{argument, AppTexts::ltTab1DateTimeUse7(), {}, {}, true, QLatin1String(kPositionEitherOr)};
    return standIns;
}
