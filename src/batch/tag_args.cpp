/*
 * Builds ExifTool arguments from the form. Each field's value, with NULs removed and trimmed,
 * becomes "-name=value" for every tag in that field's FormTag table and is appended to s.args.
 * Coordinates go to the state's separate xmpGps, exifGps and gpsText, and own tag rows go to
 * ownTagArgs. formTagPlace answers from the same tables. addCameraKeywordArgs empties the GPS
 * lists, so addGpsArgs or addCoordinate must run after it, or their coordinates are lost.
 */
#include "batch/tag_args.h"

#include "app/app.h"
#include "batch/coordinate_text.h"
#include "batch/job_validation.h"
#include "batch/number_text.h"

#include <span>

namespace {

// A tag the form writes: the name it is written with, and where ExifTool puts it in a JPEG
// file that does not hold it yet. The arguments below are made from these alone, so the size
// checks read the same places the arguments write.
struct FormTag {
    QLatin1StringView name;
    TagPlace place;
};

// A TagPlace is built from the store, the EXIF directory and the XMP namespace, in that order; a
// part that does not apply is left empty.
constexpr TagPlace exifText(ExifDirectory directory) { return {TagStore::ExifText, directory, {}}; }
constexpr TagPlace kIfd0Text = exifText(ExifDirectory::Ifd0);
constexpr TagPlace kExifIfdText = exifText(ExifDirectory::ExifIfd);
constexpr TagPlace kIfd0Utf16{TagStore::ExifUtf16, ExifDirectory::Ifd0, {}};
constexpr TagPlace kIptc{TagStore::Iptc, {}, {}};
constexpr TagPlace xmp(const char *xmpNamespace) { return {TagStore::Xmp, {}, QLatin1StringView(xmpNamespace)}; }

// A caption is written to seven tags at once, spread over IPTC, XMP and IFD0 text and UTF-16
// places.
constexpr FormTag kCaptionTags[] = {
    {QLatin1StringView("caption-abstract"), kIptc},     {QLatin1StringView("description"), xmp("dc")},
    {QLatin1StringView("imagedescription"), kIfd0Text}, {QLatin1StringView("title"), xmp("dc")},
    {QLatin1StringView("about"), {TagStore::XmpAbout, {}, {}}},
    {QLatin1StringView("xptitle"), kIfd0Utf16},         {QLatin1StringView("xpsubject"), kIfd0Utf16}};
constexpr FormTag kArtistTags[] = {
    {QLatin1StringView("artist"), kIfd0Text},  {QLatin1StringView("author"), xmp("pdf")},
    {QLatin1StringView("creator"), xmp("dc")}, {QLatin1StringView("by-line"), kIptc},
    {QLatin1StringView("ownername"), kExifIfdText}};
constexpr FormTag kCopyrightTags[] = {{QLatin1StringView("copyright"), kIfd0Text},
                                      {QLatin1StringView("copyrightnotice"), kIptc},
                                      {QLatin1StringView("rights"), xmp("dc")}};
constexpr FormTag kMakeTag{QLatin1StringView("make"), kIfd0Text};
constexpr FormTag kModelTag{QLatin1StringView("model"), kIfd0Text};
constexpr FormTag kCameraLabelTag{QLatin1StringView("CameraLabel"), kIfd0Text};
constexpr FormTag kCameraInfoTag{QLatin1StringView("exifcamerainfo"), kIptc};
constexpr FormTag kLensMakeTag{QLatin1StringView("LensMake"), kExifIfdText};
constexpr FormTag kLensModelTag{QLatin1StringView("LensModel"), kExifIfdText};
constexpr FormTag kLensTag{QLatin1StringView("Lens"), xmp("aux")};
constexpr FormTag kLensInfoTag{QLatin1StringView("LensInfo"), {TagStore::ExifNumbers, ExifDirectory::ExifIfd, {}}};
constexpr FormTag kKeywordTags[] = {{QLatin1StringView("keywords"), kIptc}, {QLatin1StringView("subject"), xmp("dc")}};
constexpr FormTag kDocumentNameTag{QLatin1StringView("documentname"), kIfd0Text};
constexpr FormTag kCommentTags[] = {
    {QLatin1StringView("usercomment"), {TagStore::ExifComment, ExifDirectory::ExifIfd, {}}},
    {QLatin1StringView("xpcomment"), kIfd0Utf16}};

// For example, make "Canon" gives "-make=Canon", and a keyword "sun" with op "+=" gives
// "-keywords+=sun".
QString assignment(const FormTag &tag, const QString &value, QLatin1StringView op = QLatin1StringView("="))
{
    return QLatin1Char('-') + tag.name + op + value;
}

void addField(QStringList &args, const QString &value, std::span<const FormTag> tags)
{
    for (const FormTag &tag : tags)
        args << assignment(tag, value);
}

} // namespace

// Whole names are compared without regard to case, so "lensmake" finds LensMake and never Lens. A
// name found in no table gives a default TagPlace.
TagPlace formTagPlace(const QString &name)
{
    const FormTag *const single[] = {&kMakeTag,     &kModelTag,     &kCameraLabelTag, &kCameraInfoTag,
                                     &kLensMakeTag, &kLensModelTag, &kLensTag,        &kLensInfoTag,
                                     &kDocumentNameTag};
    const std::span<const FormTag> sets[] = {kCaptionTags, kArtistTags, kCopyrightTags, kKeywordTags, kCommentTags};
    const auto named = [&name](const FormTag &tag) { return name.compare(tag.name, Qt::CaseInsensitive) == 0; };
    for (const FormTag *tag : single)
        if (named(*tag))
            return tag->place;
    for (const std::span<const FormTag> set : sets)
        for (const FormTag &tag : set)
            if (named(tag))
                return tag.place;
    return {};
}

// Every U+0000 is removed, not only those at the ends.
QString withoutNul(QString text)
{
    text.remove(QChar(0));
    return text;
}

QString fieldValue(const QString &text)
{
    // NULs are removed before trimming, so blanks that stood behind a NUL are trimmed too: "  x\0
    // " gives "x".
    return withoutNul(text).trimmed();
}

void addCaptionArgs(const BatchJob &job, BatchState &s)
{
    const QString caption = fieldValue(job.caption);
    const QString artist = fieldValue(job.artist);
    const QString copyright = fieldValue(job.copyright);
    // An empty field writes nothing; it never clears the file's tags.
    if (!caption.isEmpty())
        addField(s.args, caption, kCaptionTags);
    if (!artist.isEmpty())
        addField(s.args, artist, kArtistTags);
    if (!copyright.isEmpty()) {
        addField(s.args, copyright, kCopyrightTags);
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
        s.args << assignment(kMakeTag, make);
    if (!model.isEmpty())
        s.args << assignment(kModelTag, model);
    // The label is written when either part is given, with the comma kept: a make "X" alone gives
    // "-CameraLabel=X, ".
    if (!make.isEmpty() || !model.isEmpty())
        s.args << assignment(kCameraLabelTag, make + QStringLiteral(", ") + model);
    if (!extra.isEmpty())
        s.args << assignment(kCameraInfoTag, extra);
    if (!lensMake.isEmpty())
        s.args << assignment(kLensMakeTag, lensMake);
    if (!lensModel.isEmpty())
        s.args << assignment(kLensModelTag, lensModel);
    if (!lensMake.isEmpty() || !lensModel.isEmpty())
        s.args << assignment(kLensTag, lensMake + QStringLiteral(", ") + lensModel);

    // LensInfo from the four lens numbers, each as typed but for a decimal comma, which
    // ExifTool would read as the end of a number ("24,5" would be stored as 5).
    const DecimalField focalMin = readDecimalField(withoutNul(job.focalMin));
    // LensInfo is written only when the smallest focal length is a positive number. A missing
    // maximum repeats the minimum: 24, empty, 2.8, empty gives "-LensInfo=24-24mm f/2.8-2.8".
    if (focalMin.verdict == DecimalField::Number && focalMin.number > 0) {
        const DecimalField focalMax = readDecimalField(withoutNul(job.focalMax));
        const QString secondFocal = focalMax.verdict == DecimalField::Number && focalMax.number > 0
            ? focalMax.text : focalMin.text;
        const QString apertureMin = readDecimalField(withoutNul(job.apertureMin)).text;
        const QString apertureMax = readDecimalField(withoutNul(job.apertureMax)).text;
        const QString secondAperture = apertureMax.isEmpty() ? apertureMin : apertureMax;
        s.args << assignment(kLensInfoTag, focalMin.text + QLatin1Char('-') + secondFocal + QStringLiteral("mm f/")
                                               + apertureMin + QLatin1Char('-') + secondAperture);
    }

    // Keywords. A field of separators only holds no keyword: it writes nothing (and in
    // particular does not empty the file's keywords).
    const QString keywords = withoutNul(job.keywords);
    if (!keywords.trimmed().isEmpty()) {
        QStringList items;
        // After convertKeywords the text is split on commas and blank items are dropped. "sun, ,
        // sea" gives sun and sea, and so four arguments: two keyword tags, each with one argument
        // per item.
        for (const QString &item : App::convertKeywords(keywords).split(QLatin1Char(',')))
            if (!item.trimmed().isEmpty())
                items << item.trimmed();
        const QLatin1StringView op(job.keywordsAppend ? "+=" : "=");
        for (const FormTag &tag : kKeywordTags)
            for (const QString &item : items)
                s.args << assignment(tag, item, op);
    } else if (job.removeKeywords) {
        addField(s.args, QString(), kKeywordTags);
    }

    const QString docname = fieldValue(job.docname);
    // A document name is left out when renaming or automatic filling of the document name is
    // chosen.
    if (!docname.isEmpty() && !job.rename && !job.autoFillDocname)
        s.args << assignment(kDocumentNameTag, docname);
    const QString comment = fieldValue(job.comment);
    if (!comment.isEmpty())
        addField(s.args, comment, kCommentTags);

    // The GPS lists are emptied here so that the coordinates added after this step start from
    // nothing.
    s.xmpGps.clear();
    s.exifGps.clear();
    s.gpsText.clear();
}

void addGpsArgs(const BatchJob &job, BatchState &s)
{
    const std::pair<Axis, QString> fields[] = {
        {Axis::Latitude, job.latitude}, {Axis::Longitude, job.longitude}, {Axis::Altitude, job.elevation}};
    // The reading the check judges (checkCoordinateFields), so what is written is what passed.
    for (const auto &[axis, field] : fields) {
        // Each axis stands alone, so an altitude given without latitude or longitude is still
        // written.
        const CoordinateReading reading = readCoordinate(axis, fieldValue(field));
        if (reading.verdict != CoordinateReading::Empty)
            addCoordinate(s, axis, reading.number);
    }
}

void addCoordinate(BatchState &s, Axis axis, double number)
{
    const QString text = coordinateText(number);
    // The sign is split off into a reference letter while gpsText keeps it. For a text "-33.5",
    // latitude gives "-XMP:GPSLatitude=33.5S", "-EXIF:GPSLatitude=33.5" and
    // "-EXIF:GPSLatituderef=S".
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
        // Altitude gets no ", " after it, so calling in latitude, longitude, altitude order gives
        // "lat, lon, alt".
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
    // The list is emptied before the problem test, so a batch with a problem carries no own tag
    // arguments from before.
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
    // Only the name is trimmed. The value loses its NULs but keeps its blanks: name " Artist ", op
    // "=", value " x " gives "-Artist= x ".
    return QLatin1Char('-') + row.name.trimmed() + row.op + withoutNul(value);
}
