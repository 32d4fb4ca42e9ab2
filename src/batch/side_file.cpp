#include "batch/side_file.h"

#include "batch/number_text.h"
#include "batch/shift_values.h"
#include "batch/tag_args.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Opened without waiting (a pipe would block the open itself) and judged by what the open
// reached, so nothing can be swapped in between a check and the read.
struct SideFileText {
    QByteArray bytes;
    QString error;
};

SideFileText readBoundedRegularFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return {{}, QString::fromLocal8Bit(std::strerror(errno))};
    struct Close {
        int fd;
        ~Close() { ::close(fd); }
    } closeFd{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return {{}, QString::fromLocal8Bit(std::strerror(errno))};
    if (!S_ISREG(st.st_mode))
        return {{}, QStringLiteral("not a regular file")};
    if (st.st_size > kMaxSideFileBytes)
        return {{}, QStringLiteral("larger than %1 bytes").arg(kMaxSideFileBytes)};
    QByteArray bytes;
    bytes.resize(qsizetype(st.st_size));
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {{}, QString::fromLocal8Bit(std::strerror(errno))};
        if (n == 0)
            break;
        got += n;
    }
    // A file that grew after the size was taken is read only as far as that size.
    bytes.truncate(got);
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
        ? record.value(QLatin1String("description")).toString().trimmed() : QString();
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
