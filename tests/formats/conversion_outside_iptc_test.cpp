// Without "overwrite", the file at the path after a conversion of a file's IPTC is taken for
// ExifTool's own new file only when it holds everything outside its IPTC as the file the run
// began with. These cases hold that comparison against what ExifTool's conversion run really
// changes in camera files and in JPEG shapes it tidies, and against what another program's edit
// of the same photo changes.
#include "batch/iptc_text_plan.h"
#include "formats/jpeg_outside_iptc.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::contentOf;
using testsupport::writeFile;

std::optional<QByteArray> digestOf(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const std::optional<QByteArray> digest = jpegDigestOutsideIptc(fd);
    ::close(fd);
    return digest;
}

// The batch's conversion run of Latin-1 IPTC, here in place, which writes the same bytes as the
// new file it writes without "overwrite".
void convert(const QString &path)
{
    QStringList arguments{"-m", "-q", "-q", "-wm", "wcg", "-overwrite_original"};
    arguments << convertToUtf8IptcArguments(QStringLiteral("Latin"), {}) << "-api" << "NoMultiExif=1" << "--" << path;
    testsupport::exiftool(arguments);
}

QByteArray segment(int marker, const QByteArray &data)
{
    const int length = int(data.size()) + 2;
    return QByteArray("\xFF") + char(marker) + char(length >> 8) + char(length & 0xFF) + data;
}

// An image resource of a Photoshop directory, padded as the format asks.
QByteArray resource(int id, const QByteArray &data, const QByteArray &name = {})
{
    QByteArray bytes = QByteArray("8BIM") + char(id >> 8) + char(id & 0xFF) + char(name.size()) + name;
    if (bytes.size() % 2)
        bytes += '\0';
    const quint32 size = quint32(data.size());
    bytes += char(size >> 24);
    bytes += char((size >> 16) & 0xFF);
    bytes += char((size >> 8) & 0xFF);
    bytes += char(size & 0xFF);
    bytes += data;
    if (data.size() % 2)
        bytes += '\0';
    return bytes;
}

QByteArray photoshop(const QByteArray &resources)
{
    return segment(0xED, QByteArray("Photoshop 3.0\0", 14) + resources);
}

// Latin-1 IPTC: City "Köln!", Caption "Lodz".
const QByteArray kIptc = QByteArray("\x1C\x02\x5A\x00\x05K\xF6ln!", 10) + QByteArray("\x1C\x02\x78\x00\x04Lodz", 9);

// A small JPEG made here: its metadata segments (JFIF, EXIF, XMP), the segments after them
// (tables, frame header), its picture data.
struct JpegParts {
    QByteArray exif;
    QByteArray tables; // quantization and Huffman tables, frame header
    QByteArray picture;
};

JpegParts partsOf(const QByteArray &file)
{
    JpegParts parts;
    qsizetype at = 2;
    while (at + 4 <= file.size()) {
        const int marker = uchar(file.at(at + 1));
        if (marker == 0xDA) {
            parts.picture = file.mid(at);
            break;
        }
        const qsizetype length = (uchar(file.at(at + 2)) << 8 | uchar(file.at(at + 3))) + 2;
        if (marker >= 0xE0 && marker <= 0xEF)
            parts.exif += file.mid(at, length);
        else
            parts.tables += file.mid(at, length);
        at += length;
    }
    return parts;
}

QByteArray jpegOf(const QList<QByteArray> &pieces) { return QByteArray("\xFF\xD8") + pieces.join(); }

// An EXIF segment whose first directory holds the maker's name and a copy of IPTC (0x83BB), as
// some cameras keep it.
QByteArray exifWithIptc(const QByteArray &iptc)
{
    const auto le = [](quint32 value, int size) {
        QByteArray bytes;
        for (int i = 0; i < size; ++i)
            bytes += char((value >> (8 * i)) & 0xFF);
        return bytes;
    };
    const QByteArray tiff = QByteArray("II*\0", 4) + le(8, 4) + le(2, 2) + le(0x010F, 2) + le(2, 2) + le(4, 4)
        + QByteArray("Cam\0", 4) + le(0x83BB, 2) + le(7, 2) + le(quint32(iptc.size()), 4) + le(38, 4) + le(0, 4)
        + iptc;
    return segment(0xE1, QByteArray("Exif\0\0", 6) + tiff);
}

} // namespace

TEST(ConversionOutsideIptc, ExifToolsConversionKeepsEverythingOutsideTheIptcAsItWas)
{
    const testsupport::TempDir dir;
    const QString base = dir.file(QStringLiteral("base.jpg"));
    ASSERT_TRUE(testsupport::makeJpeg(base));
    testsupport::exiftool({"-m", "-q", "-overwrite_original", "-EXIF:Artist=Ann", "--", base});
    const JpegParts p = partsOf(contentOf(base));
    ASSERT_FALSE(p.exif.isEmpty());
    ASSERT_FALSE(p.picture.isEmpty());

    // Shapes ExifTool tidies as it rewrites the IPTC.
    const QList<std::pair<const char *, QByteArray>> shapes = {
        {"one Photoshop segment", jpegOf({p.exif, photoshop(resource(0x404, kIptc)), p.tables, p.picture})},
        {"fill bytes ahead of a marker", jpegOf({p.exif, photoshop(resource(0x404, kIptc)), "\xFF\xFF", p.tables, p.picture})},
        {"stray bytes between segments", jpegOf({p.exif, photoshop(resource(0x404, kIptc)), "ab", p.tables, p.picture})},
        {"a directory over two segments",
         jpegOf({p.exif, photoshop(resource(0x3ED, QByteArray(16, 'x'))),
                 photoshop(resource(0x404, kIptc) + resource(0x40B, "yyyyy")), p.tables, p.picture})},
        {"two directories, IPTC in the first",
         jpegOf({p.exif, photoshop(resource(0x404, kIptc)), segment(0xFE, "comment"),
                 photoshop(resource(0x40B, "zzzzzzz")), p.tables, p.picture})},
        {"named resources", jpegOf({p.exif, photoshop(resource(0x404, kIptc, "nm") + resource(0x40B, "yyyyy", "abc")),
                                    p.tables, p.picture})},
        {"the last resource's pad byte missing",
         jpegOf({p.exif, photoshop(resource(0x404, kIptc) + resource(0x40B, "qqq").chopped(1)), p.tables, p.picture})},
        {"Photoshop ahead of EXIF", jpegOf({photoshop(resource(0x404, kIptc)), p.exif, p.tables, p.picture})},
        {"IPTC inside EXIF alone", jpegOf({exifWithIptc(kIptc), p.tables, p.picture})},
        {"data after the end marker", jpegOf({p.exif, photoshop(resource(0x404, kIptc)), p.tables, p.picture + "TRAILER"})},
    };
    QStringList files;
    for (const auto &[name, content] : shapes) {
        files << dir.file(QString::fromLatin1(name) + QStringLiteral(".jpg"));
        ASSERT_TRUE(writeFile(files.last(), content));
    }
    // Camera files, their IPTC written in Latin-1 first.
    const QString samples = testsupport::samplesDir();
    if (!samples.isEmpty()) {
        for (const QString &name : QStringList{"Canon.jpg", "Nikon.jpg", "ExifTool.jpg", "GPS.jpg", "IPTC.jpg", "XMP.jpg"}) {
            files << dir.file(name);
            ASSERT_TRUE(QFile::copy(samples + QLatin1Char('/') + name, files.last()));
            testsupport::exiftool({"-m", "-q", "-overwrite_original", "-charset", "iptc=Latin", "-IPTC:City=Köln",
                                   "-IPTC:Caption-Abstract=Lodz", "--", files.last()});
        }
    }
    for (const QString &file : files) {
        SCOPED_TRACE(QFileInfo(file).fileName().toStdString());
        const QByteArray before = contentOf(file);
        const std::optional<QByteArray> digest = digestOf(file);
        ASSERT_TRUE(digest);
        convert(file);
        ASSERT_NE(contentOf(file), before); // converted
        EXPECT_EQ(digestOf(file), digest);
    }
    if (samples.isEmpty())
        GTEST_SKIP() << "no camera samples beside the project: only the made files were compared";
}

// What another program changes of the same photo, its picture data kept, and files that cannot
// be compared.
TEST(ConversionOutsideIptc, AnyOtherChangeTellsTheFilesApart)
{
    const testsupport::TempDir dir;
    const QString base = dir.file(QStringLiteral("base.jpg"));
    ASSERT_TRUE(testsupport::makeJpeg(base));
    testsupport::exiftool({"-m", "-q", "-overwrite_original", "-EXIF:Artist=Ann", "-XMP:Rating=1", "--", base});
    const JpegParts p = partsOf(contentOf(base));
    const QByteArray resources = resource(0x404, kIptc) + resource(0x40B, "yyyyy");
    const QString original = dir.file(QStringLiteral("original.jpg"));
    ASSERT_TRUE(writeFile(original, jpegOf({p.exif, photoshop(resources), "ab", p.tables, p.picture})));
    const std::optional<QByteArray> digest = digestOf(original);
    ASSERT_TRUE(digest);

    const auto edited = [&](const char *name, const QStringList &arguments) {
        const QString path = dir.file(QString::fromLatin1(name));
        EXPECT_TRUE(QFile::copy(original, path));
        testsupport::exiftool(QStringList{"-m", "-q", "-overwrite_original"} << arguments << "--" << path);
        return path;
    };
    const auto made = [&](const char *name, const QByteArray &content) {
        const QString path = dir.file(QString::fromLatin1(name));
        EXPECT_TRUE(writeFile(path, content));
        return path;
    };
    QByteArray otherPicture = p.picture;
    otherPicture[otherPicture.size() - 3] = char(otherPicture.at(otherPicture.size() - 3) ^ 1);
    const QStringList others = {
        edited("artist.jpg", {"-EXIF:Artist=Other Program"}),
        edited("rating.jpg", {"-XMP:Rating=3"}),
        made("resource.jpg", jpegOf({p.exif, photoshop(resource(0x404, kIptc) + resource(0x40B, "yyyyz")), "ab",
                                     p.tables, p.picture})),
        made("stray.jpg", jpegOf({p.exif, photoshop(resources), "ac", p.tables, p.picture})),
        made("order.jpg", jpegOf({photoshop(resources), p.exif, "ab", p.tables, p.picture})),
        made("comment.jpg", jpegOf({p.exif, photoshop(resources), segment(0xFE, "c"), "ab", p.tables, p.picture})),
        made("picture.jpg", jpegOf({p.exif, photoshop(resources), "ab", p.tables, otherPicture})),
    };
    for (const QString &other : others) {
        SCOPED_TRACE(QFileInfo(other).fileName().toStdString());
        ASSERT_TRUE(digestOf(other));
        EXPECT_NE(digestOf(other), digest);
    }

    // Resources end at a signature no reader walks past: IPTC behind it is not read as IPTC, so
    // a change there is a change outside the IPTC.
    QByteArray unknown = resource(0x40B, "yyyyy");
    unknown.replace(0, 4, "XXXX");
    QByteArray otherIptc = kIptc;
    otherIptc[5] = 'k';
    const auto behindUnknown = [&](const char *name, const QByteArray &iptc) {
        return made(name, jpegOf({p.exif, photoshop(unknown + resource(0x404, iptc)), p.tables, p.picture}));
    };
    const QString behind = behindUnknown("behind.jpg", kIptc), behindOther = behindUnknown("behind other.jpg", otherIptc);
    ASSERT_TRUE(digestOf(behind));
    EXPECT_NE(digestOf(behindOther), digestOf(behind));

    // Nothing to compare: no JPEG file, no scan, cut short, no regular file.
    const QByteArray whole = contentOf(original);
    const QStringList uncomparable = {
        made("text.jpg", "not a picture"),
        made("no scan.jpg", QByteArray("\xFF\xD8") + p.exif + "\xFF\xD9"),
        made("cut.jpg", whole.left(p.exif.size() + 20)),
        dir.path(),
    };
    for (const QString &path : uncomparable) {
        SCOPED_TRACE(QFileInfo(path).fileName().toStdString());
        EXPECT_FALSE(digestOf(path));
    }
}
