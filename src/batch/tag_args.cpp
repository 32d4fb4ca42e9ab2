#include "batch/tag_args.h"

#include "app/app.h"
#include "batch/job_validation.h"
#include "batch/number_text.h"

namespace {

void addField(QStringList &args, const QString &value, std::initializer_list<const char *> options)
{
    for (const char *option : options)
        args << QLatin1String(option) + value;
}

} // namespace

QString withoutNul(QString text)
{
    text.remove(QChar(0));
    return text;
}

QString fieldValue(const QString &text)
{
    return withoutNul(text).trimmed();
}

void addCaptionArgs(const BatchJob &job, BatchState &s)
{
    const QString caption = fieldValue(job.caption);
    const QString artist = fieldValue(job.artist);
    const QString copyright = fieldValue(job.copyright);
    if (!caption.isEmpty())
        addField(s.args, caption, {"-caption-abstract=", "-description=", "-imagedescription=", "-title=",
                                   "-about=", "-xptitle=", "-xpsubject="});
    if (!artist.isEmpty())
        addField(s.args, artist, {"-artist=", "-author=", "-creator=", "-by-line=", "-ownername="});
    if (!copyright.isEmpty()) {
        addField(s.args, copyright, {"-copyright=", "-copyrightnotice=", "-rights="});
        for (QString &arg : s.args) {
            arg.replace(QChar(0x00A9), QLatin1String("Copyright (c)"));
            arg.replace(QChar(0x00AE), QLatin1String("Registered Trademark (r)"));
            arg.replace(QChar(0x2122), QLatin1String("Trademark (tm)"));
        }
    }
}

void addCameraKeywordArgs(const BatchJob &job, BatchState &s)
{
    const QString make = fieldValue(job.cameraMake);
    const QString model = fieldValue(job.cameraModel);
    const QString extra = fieldValue(job.extraInfo);
    const QString lensMake = fieldValue(job.lensMake);
    const QString lensModel = fieldValue(job.lensModel);
    if (!make.isEmpty())
        s.args << QStringLiteral("-make=") + make;
    if (!model.isEmpty())
        s.args << QStringLiteral("-model=") + model;
    if (!make.isEmpty() || !model.isEmpty())
        s.args << QStringLiteral("-CameraLabel=") + make + QStringLiteral(", ") + model;
    if (!extra.isEmpty())
        s.args << QStringLiteral("-exifcamerainfo=") + extra;
    if (!lensMake.isEmpty())
        s.args << QStringLiteral("-LensMake=") + lensMake;
    if (!lensModel.isEmpty())
        s.args << QStringLiteral("-LensModel=") + lensModel;
    if (!lensMake.isEmpty() || !lensModel.isEmpty())
        s.args << QStringLiteral("-Lens=") + lensMake + QStringLiteral(", ") + lensModel;

    // LensInfo from the four lens numbers, used as text exactly as trimmed.
    const QString focalMin = fieldValue(job.focalMin);
    if (!focalMin.isEmpty() && leadingNumber(focalMin) > 0) {
        const QString focalMax = fieldValue(job.focalMax);
        const QString secondFocal = !focalMax.isEmpty() && leadingNumber(focalMax) > 0 ? focalMax : focalMin;
        const QString apertureMin = fieldValue(job.apertureMin);
        const QString apertureMax = fieldValue(job.apertureMax);
        const QString secondAperture = apertureMax.isEmpty() ? apertureMin : apertureMax;
        s.args << QStringLiteral("-LensInfo=") + focalMin + QLatin1Char('-') + secondFocal + QStringLiteral("mm f/")
                + apertureMin + QLatin1Char('-') + secondAperture;
    }

    // Keywords. A field of separators only holds no keyword: it writes nothing (and in
    // particular does not empty the file's keywords).
    const QString keywords = withoutNul(job.keywords);
    if (!keywords.trimmed().isEmpty()) {
        QStringList items;
        for (const QString &item : App::convertKeywords(keywords).split(QLatin1Char(',')))
            if (!item.trimmed().isEmpty())
                items << item.trimmed();
        const QString op = job.keywordsAppend ? QStringLiteral("+=") : QStringLiteral("=");
        for (const QString &item : items)
            s.args << QStringLiteral("-keywords") + op + item;
        for (const QString &item : items)
            s.args << QStringLiteral("-subject") + op + item;
    } else if (job.removeKeywords) {
        s.args << QStringLiteral("-keywords=") << QStringLiteral("-subject=");
    }

    const QString docname = fieldValue(job.docname);
    if (!docname.isEmpty() && !job.rename && !job.autoFillDocname)
        s.args << QStringLiteral("-documentname=") + docname;
    const QString comment = fieldValue(job.comment);
    if (!comment.isEmpty())
        s.args << QStringLiteral("-usercomment=") + comment << QStringLiteral("-xpcomment=") + comment;

    s.xmpGps.clear();
    s.exifGps.clear();
    s.gpsText.clear();
}

void addGpsArgs(const BatchJob &job, BatchState &s)
{
    const std::pair<Axis, QString> fields[] = {
        {Axis::Latitude, job.latitude}, {Axis::Longitude, job.longitude}, {Axis::Altitude, job.elevation}};
    for (const auto &[axis, field] : fields) {
        QString text = fieldValue(field);
        if (text.isEmpty())
            continue;
        const qsizetype comma = text.indexOf(QLatin1Char(','));
        if (comma >= 0)
            text[comma] = QLatin1Char('.');
        addCoordinate(s, axis, leadingNumber(text));
    }
}

void addCoordinate(BatchState &s, Axis axis, double number)
{
    const QString text = coordinateText(number);
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QString magnitude = negative ? text.mid(1) : text;
    switch (axis) {
    case Axis::Latitude: {
        s.gpsText += text + QStringLiteral(", ");
        const QString ref = negative ? QStringLiteral("S") : QStringLiteral("N");
        s.xmpGps << QStringLiteral("-XMP:GPSLatitude=") + magnitude + ref;
        s.exifGps << QStringLiteral("-EXIF:GPSLatitude=") + magnitude << QStringLiteral("-EXIF:GPSLatituderef=") + ref;
        break;
    }
    case Axis::Longitude: {
        s.gpsText += text + QStringLiteral(", ");
        const QString ref = negative ? QStringLiteral("W") : QStringLiteral("E");
        s.xmpGps << QStringLiteral("-XMP:GPSLongitude=") + magnitude + ref;
        s.exifGps << QStringLiteral("-EXIF:GPSLongitude=") + magnitude << QStringLiteral("-EXIF:GPSLongituderef=") + ref;
        break;
    }
    case Axis::Altitude: {
        s.gpsText += text;
        // The reference is the stored number itself ("#": no conversion); ExifTool reads a
        // plain "1" as a positive altitude and would store "above sea level".
        const QString ref = negative ? QStringLiteral("1") : QStringLiteral("0");
        s.xmpGps << QStringLiteral("-XMP:GPSAltitude=") + magnitude << QStringLiteral("-XMP:GPSAltituderef#=") + ref;
        s.exifGps << QStringLiteral("-EXIF:GPSAltitude=") + magnitude << QStringLiteral("-EXIF:GPSAltituderef#=") + ref;
        break;
    }
    }
}

void addOwnTagArgs(const BatchJob &job, BatchState &s)
{
    s.ownTagArgs.clear();
    if (!s.problemText.isEmpty())
        return;
    // Names were checked before (checkOwnTags); blanks around a name belong to no tag name.
    for (const OwnTagRow &row : job.ownTags)
        if (ownTagRowUsed(row))
            s.ownTagArgs << ownTagArgument(row, row.value);
}

QString ownTagArgument(const OwnTagRow &row, const QString &value)
{
    return QLatin1Char('-') + row.name.trimmed() + row.op + withoutNul(value);
}
