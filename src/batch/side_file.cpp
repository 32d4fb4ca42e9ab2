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

QString findSideFile(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > slash ? path.left(dot) : path;
    for (const QString &candidate : {path + QStringLiteral(".json"), base + QStringLiteral(".json"),
                                     base + QStringLiteral(".supplemental-metadata.json"),
                                     path + QStringLiteral(".supplemental-metadata.json")}) {
        const QFileInfo info(candidate);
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

QString readSideFile(BatchState &s, const QString &path)
{
    s.isStatic = 0;
    s.dateValue.clear();
    s.args = s.batchArgs;
    s.xmpGps = s.batchXmpGps;
    s.exifGps = s.batchExifGps;
    s.gpsText = s.batchGpsText;

    const QString sideFile = findSideFile(path);
    if (sideFile.isEmpty())
        return {};
    const SideFileText read = readBoundedRegularFile(sideFile);
    if (!read.error.isEmpty())
        return read.error;
    const QByteArray text = '[' + read.bytes + ']';
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return error.errorString();
    if (doc.array().isEmpty() || !doc.array().at(0).isObject())
        return QStringLiteral("no JSON object");
    const QJsonObject record = doc.array().at(0).toObject();
    const QJsonValue taken = record.value(QLatin1String("photoTakenTime"));
    const QJsonValue geoExif = record.value(QLatin1String("geoDataExif"));
    const QJsonValue geoPlain = record.value(QLatin1String("geoData"));
    for (const QJsonValue &v : {taken, geoExif, geoPlain})
        if (!v.isUndefined() && !v.isNull() && !v.isObject())
            return QStringLiteral("not a JSON object where one is expected");

    const QString description = record.value(QLatin1String("description")).isString()
        ? fieldValue(record.value(QLatin1String("description")).toString()) : QString();
    if (!description.isEmpty())
        for (const char *tag : {"-caption-abstract=", "-description=", "-imagedescription=", "-title=",
                                "-xptitle=", "-xpsubject="})
            s.args << QLatin1String(tag) + description;

    if (taken.isObject()) {
        const std::optional<double> stamp = numberOf(taken.toObject().value(QLatin1String("timestamp")));
        if (stamp && *stamp != 0 && std::abs(*stamp) < 2.5e11) {
            s.batchDate = QDateTime::fromSecsSinceEpoch(qint64(*stamp), Qt::UTC);
            const QDate d = s.batchDate->date();
            if (d.isValid() && d.year() >= 1)
                s.dateValue = dateValueOf(*s.batchDate);
        }
    }

    const QJsonValue geo = geoExif.isObject() ? geoExif : geoPlain;
    if (geo.isObject()) {
        s.xmpGps.clear();
        s.exifGps.clear();
        s.gpsText.clear();
        const QJsonObject o = geo.toObject();
        const std::pair<const char *, Axis> keys[] = {
            {"latitude", Axis::Latitude}, {"longitude", Axis::Longitude}, {"altitude", Axis::Altitude}};
        for (const auto &[key, axis] : keys) {
            const QJsonValue v = o.value(QLatin1String(key));
            if (v.isDouble() && v.toDouble() != 9999)
                addCoordinate(s, axis, v.toDouble());
        }
    }
    return {};
}
