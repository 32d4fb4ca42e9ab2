/*
 * Finds a media file's JSON side file, reads it within a byte bound, and turns its description,
 * photoTakenTime and geodata objects into a SideFileRecord. A missing side file gives an empty
 * record, while an unreadable or malformed one gives only an error. readSideFile first resets the
 * per-file state to the batch's own arguments and position, then lays the record over it as
 * description arguments, a date and GPS arguments. parts() tells which values a record gives, so a
 * side file that gives more than was judged before the batch can be refused.
 */
#include "batch/side_file.h"

#include "batch/number_text.h"
#include "batch/shift_values.h"
#include "batch/tag_args.h"
#include "platform/regular_file.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Candidates are tried in a fixed order and the first that exists wins: for "/a/IMG.jpg" they are
// "/a/IMG.jpg.json", "/a/IMG.json", "/a/IMG.supplemental-metadata.json", then
// "/a/IMG.jpg.supplemental-metadata.json".
QString findSideFile(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot counts as the extension's only when it follows the last slash, so for "/a.b/IMG" the
    // base stays the whole path instead of "/a".
    const QString base = dot > slash ? path.left(dot) : path;
    for (const QString &candidate : {path + QStringLiteral(".json"), base + QStringLiteral(".json"),
                                     base + QStringLiteral(".supplemental-metadata.json"),
                                     path + QStringLiteral(".supplemental-metadata.json")}) {
        const QFileInfo info(candidate);
        // A folder that carries a candidate's name is passed over, so the search goes on to the
        // next name.
        if (info.exists() && !info.isDir())
            return candidate;
    }
    return {};
}

namespace {

// Opened only as a regular file (a pipe or a device in its place is refused without waiting
// on it) and read no further than the bound, so a huge or growing file cannot flood us.
struct SideFileText {
    QByteArray bytes;
    QString error;
};

// The size check refuses a large file before any read. Reading one byte past the bound still
// catches a file that grew after that check: with a 4194304-byte bound, up to 4194305 bytes are
// read, and getting all of them means the file is refused.
SideFileText readBoundedRegularFile(const QString &path)
{
    QFile file;
    if (!openRegularFile(file, path))
        return {{}, QStringLiteral("not a readable regular file")};
    if (file.size() > kMaxSideFileBytes)
        return {{}, QStringLiteral("larger than %1 bytes").arg(kMaxSideFileBytes)};
    const QByteArray bytes = file.read(kMaxSideFileBytes + 1);
    if (bytes.size() > kMaxSideFileBytes)
        return {{}, QStringLiteral("larger than %1 bytes").arg(kMaxSideFileBytes)};
    // A read that fails partway returns the device's error, never the bytes read so far.
    if (file.error() != QFileDevice::NoError)
        return {{}, file.errorString()};
    return {bytes, {}};
}

// A number, or a text that begins with one; anything else counts as absent.
std::optional<double> numberOf(const QJsonValue &v)
{
    if (v.isDouble())
        return v.toDouble();
    if (v.isString())
        return leadingNumber(v.toString());
    return std::nullopt;
}

} // namespace

SideFileRecord readSideFileRecord(const QString &path)
{
    SideFileRecord record;
    const QString sideFile = findSideFile(path);
    if (sideFile.isEmpty())
        return record;
    const SideFileText read = readBoundedRegularFile(sideFile);
    if (!read.error.isEmpty()) {
        record.error = read.error;
        return record;
    }
    // Wrapping the text in brackets lets any top-level value parse, so every case of "no object"
    // is reported the same way at the next check. An empty file becomes "[]", an empty array. "42"
    // becomes "[42]", whose first element is not an object.
    const QByteArray text = '[' + read.bytes + ']';
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        record.error = error.errorString();
        return record;
    }
    if (doc.array().isEmpty() || !doc.array().at(0).isObject()) {
        record.error = QStringLiteral("no JSON object");
        return record;
    }
    const QJsonObject object = doc.array().at(0).toObject();
    const QJsonValue taken = object.value(QLatin1String("photoTakenTime"));
    const QJsonValue geoExif = object.value(QLatin1String("geoDataExif"));
    const QJsonValue geoPlain = object.value(QLatin1String("geoData"));
    // Each of the three may be absent or null. Any other kind of value, such as a number, refuses
    // the whole file rather than being passed over.
    for (const QJsonValue &v : {taken, geoExif, geoPlain})
        if (!v.isUndefined() && !v.isNull() && !v.isObject()) {
            record.error = QStringLiteral("not a JSON object where one is expected");
            return record;
        }

    if (object.value(QLatin1String("description")).isString())
        record.description = fieldValue(object.value(QLatin1String("description")).toString());

    if (taken.isObject()) {
        const std::optional<double> stamp = numberOf(taken.toObject().value(QLatin1String("timestamp")));
        // A timestamp of zero counts as absent, and the bound keeps the qint64 cast in range. The
        // fraction is cut off: 1600000000.9 gives second 1600000000.
        if (stamp && *stamp != 0 && std::abs(*stamp) < 2.5e11) {
            const QDateTime moment = QDateTime::fromSecsSinceEpoch(qint64(*stamp), Qt::UTC);
            const QDate d = moment.date();
            // A moment before year 1 is dropped. For example, -1e11 seconds lies about 3169 years
            // before 1970.
            if (d.isValid() && d.year() >= 1)
                record.taken = moment;
        }
    }

    // geoDataExif wins whenever it is an object, even if geoData holds more.
    const QJsonValue geo = geoExif.isObject() ? geoExif : geoPlain;
    if (geo.isObject()) {
        // geodata is set even when no coordinate passes, so the form's position is still cleared
        // for this file.
        record.geodata = true;
        const QJsonObject o = geo.toObject();
        const char *const keys[] = {"latitude", "longitude", "altitude"};
        for (std::size_t axis = 0; axis < std::size(keys); ++axis) {
            const QJsonValue v = o.value(QLatin1String(keys[axis]));
            // Only a JSON number is taken, not a text, unlike the timestamp. An axis that holds
            // 9999 stays absent, while 0 is kept.
            if (v.isDouble() && v.toDouble() != 9999)
                record.coordinates[axis] = v.toDouble();
        }
    }
    return record;
}

SideFileParts SideFileRecord::parts() const
{
    SideFileParts given;
    // An empty description counts as not given, the same test readSideFile uses before it writes
    // one.
    given.description = !description.isEmpty();
    given.date = taken.has_value();
    for (std::size_t axis = 0; axis < std::size(coordinates); ++axis)
        given.axes[axis] = coordinates[axis].has_value();
    return given;
}

QString readSideFile(BatchState &s, const QString &path, const std::optional<SideFileParts> &judged)
{
    // The reset runs before the side file is read, so even a file refused for an error holds the
    // batch's values and no date value.
    s.isStatic = 0;
    s.dateValue.clear();
    s.args = s.batchArgs;
    s.xmpGps = s.batchXmpGps;
    s.exifGps = s.batchExifGps;
    s.gpsText = s.batchGpsText;

    const SideFileRecord record = readSideFileRecord(path);
    if (!record.error.isEmpty())
        return record.error;
    // What the check before the batch judged is what the file gets: a part the side files did
    // not give then could meet another value for its tags, unseen.
    if (judged && !record.parts().within(*judged))
        return QStringLiteral("changed since the batch began: it now gives a value that no side file gave when the "
                              "batch's values were checked");

    if (!record.description.isEmpty())
        for (const char *tag : {"-caption-abstract=", "-description=", "-imagedescription=", "-title=",
                                "-xptitle=", "-xpsubject="})
            s.args << QLatin1String(tag) + record.description;

    if (record.taken) {
        // The side file's moment replaces the batch date in the state, and the date value is
        // formatted from it.
        s.batchDate = *record.taken;
        s.dateValue = dateValueOf(*s.batchDate);
    }

    if (record.geodata) {
        // All three GPS forms are emptied first, so the geodata object replaces the form's whole
        // position. An axis it lacks is then not written at all. addCoordinate is called in
        // latitude, longitude, altitude order.
        s.xmpGps.clear();
        s.exifGps.clear();
        s.gpsText.clear();
        const Axis axes[] = {Axis::Latitude, Axis::Longitude, Axis::Altitude};
        for (std::size_t axis = 0; axis < std::size(axes); ++axis)
            if (record.coordinates[axis])
                addCoordinate(s, axes[axis], *record.coordinates[axis]);
    }
    return {};
}
