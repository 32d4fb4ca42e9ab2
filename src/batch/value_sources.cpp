#include "batch/value_sources.h"

#include "app/app.h"
#include "batch/coordinate_text.h"
#include "batch/file_args.h"
#include "batch/form_fields.h"
#include "batch/job_validation.h"
#include "batch/tag_args.h"
#include "batch/tag_argument.h"
#include "batch/tag_run.h"

#include <QHash>
#include <QSet>

namespace {

// The state a run composes its arguments from, made on a copy: the dates a video gets too,
// and no file's own name. The position is left out: its fields were checked as numbers
// (checkCoordinateFields) and the program writes them in its own fixed forms. Only a lone
// latitude or altitude gives a QuickTime list ExifTool cannot read, which a photo never gets.
BatchState valueRun(const BatchJob &job, const BatchState &s)
{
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
    return run;
}

QStringList valueArguments(const BatchJob &job, const BatchState &run)
{
    QStringList values;
    QSet<QString> seen;
    for (const QString &argument : tagRunArguments(job, run, QStringLiteral("/")))
        if (parseTagArgument(argument) && !seen.contains(argument)) {
            seen.insert(argument);
            values << argument;
        }
    return values;
}

void addWhere(QHash<QString, QStringList> &where, const QString &argument, const QString &place)
{
    QStringList &places = where[argument];
    if (!places.contains(place))
        places << place;
}

// The descriptive arguments each field of the form takes part in: those that change or go
// when the field is left empty. A value composed of several fields (the lens information,
// the camera label) is so named by each of them, and the copyright field, which turns the
// signs of the caption and artist into words when it is filled, by those too.
void addFormFieldPlaces(const BatchJob &job, QHash<QString, QStringList> &where)
{
    const QStringList all = formTagArguments(job);
    const auto namedBy = [&](const BatchJob &without, const QString &place) {
        const QStringList rest = formTagArguments(without);
        const QSet<QString> left(rest.begin(), rest.end());
        for (const QString &argument : all)
            if (!left.contains(argument))
                addWhere(where, argument, place);
    };
    for (const std::span<const FormField> fields : {formTextFields(), lensNumberFields()})
        for (const FormField &f : fields)
            if (!fieldValue(job.*f.field).isEmpty()) {
                BatchJob without = job;
                without.*f.field = QString();
                namedBy(without, f.label(QString()));
            }
    if (job.removeKeywords) {
        BatchJob without = job;
        without.removeKeywords = false;
        namedBy(without, App::ltTab2KeywordRemove());
    }
}

// The amount of a fixed shift as typed in its row, each field that moves the date by its
// name ("Days 1, Hours -2"); the sub-seconds field gives sequence numbers, no shift.
QString typedShiftAmount(const BatchJob &job)
{
    const std::pair<ShiftField, QString> fields[] = {{ShiftDays, App::ltFieldDays()},
                                                      {ShiftHours, App::ltFieldHours()},
                                                      {ShiftMinutes, App::ltFieldMinutes()},
                                                      {ShiftSeconds, App::ltFieldSeconds()}};
    QStringList parts;
    for (const auto &[field, name] : fields)
        if (const QString typed = job.shift[field].trimmed(); !typed.isEmpty() && typed != QLatin1String("0"))
            parts << name + QLatin1Char(' ') + typed;
    return parts.join(QStringLiteral(", "));
}

} // namespace

QStringList batchValueArguments(const BatchJob &job, const BatchState &s)
{
    return valueArguments(job, valueRun(job, s));
}

ValueTargets typedValues(const BatchJob &job, const BatchState &s)
{
    const BatchState run = valueRun(job, s);
    QHash<QString, QStringList> where;
    QHash<QString, QString> shown;
    if (job.removeData < 1)
        addFormFieldPlaces(job, where);
    // A fixed shift is named by its row's caption and the amount as typed, not by ExifTool's
    // notation of it; a date given to every file is named as it is written.
    const bool shifted = run.isStatic != 0;
    const QString amount = shifted ? typedShiftAmount(job) : QString();
    for (const QString &argument : run.dateArgs) {
        addWhere(where, argument, shifted ? App::ltTab1TimeFix() : App::ltPanelTitle2());
        if (shifted)
            shown.insert(argument, amount);
    }
    for (const QString &argument : run.seqArgs)
        addWhere(where, argument, App::ltPanelTitle2());
    // Rows are counted as the grid shows them, from 1, used or not.
    for (qsizetype row = 0; row < job.ownTags.size(); ++row)
        if (ownTagRowUsed(job.ownTags.at(row)))
            addWhere(where, ownTagArgument(job.ownTags.at(row), job.ownTags.at(row).value),
                     App::ltValueRow().arg(row + 1));
    ValueTargets targets;
    for (const QString &argument : valueArguments(job, run))
        targets << ValueTarget{argument, where.value(argument).join(QStringLiteral(", ")), {}, shown.value(argument)};
    return targets;
}

ValueTargets formPositionValues(const BatchJob &job)
{
    ValueTargets values;
    if (job.removeData >= 1)
        return values;
    const struct {
        Axis axis;
        const QString &field;
        QString (*caption)(const QString &);
    } fields[] = {{Axis::Latitude, job.latitude, &App::ltTab2GeotagLat},
                  {Axis::Longitude, job.longitude, &App::ltTab2GeotagLon},
                  {Axis::Altitude, job.elevation, &App::ltTab2GeotagEl}};
    // Read as the GPS arguments read the fields (addGpsArgs), one field at a time, so that each
    // argument is named by its field; the QuickTime list by all of them.
    BatchState all;
    QStringList captions, typed;
    for (const auto &f : fields) {
        const QString text = fieldValue(f.field);
        const CoordinateReading reading = readCoordinate(f.axis, text);
        if (reading.verdict == CoordinateReading::Empty)
            continue;
        BatchState one;
        addCoordinate(one, f.axis, reading.number);
        addCoordinate(all, f.axis, reading.number);
        captions << f.caption(QString());
        typed << text;
        for (const QString &argument : one.xmpGps + one.exifGps)
            values << ValueTarget{argument, captions.last(), {}, text, false, QLatin1String(kPositionEitherOr)};
    }
    all.xmpGps.clear();
    all.exifGps.clear();
    for (const QString &argument : positionArguments(all))
        values << ValueTarget{argument, captions.join(QStringLiteral(", ")), {}, typed.join(QStringLiteral(", ")),
                              false, QLatin1String(kPositionEitherOr)};
    return values;
}
