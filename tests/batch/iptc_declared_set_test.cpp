// IPTC that declares a character set other than UTF-8: converted by the set it declares where
// ExifTool reads each of its bytes so, declared properly where it is UTF-8 under another name,
// and otherwise left as it was, saying why; never relabelled.
#include "batch_fixture.h"
#include "iptc_bytes.h"

#include "batch/iptc_text_plan.h"

#include <QStringDecoder>

using namespace iptcbytes;

TEST_F(BatchTest, IptcInADeclaredSetIsConvertedExactlyOrLeftAsItWas)
{
    const QString unconvertible = App::ltError() + QStringLiteral(": ") + App::ltErrorIptcCharset();
    struct Case {
        const char *name;
        QByteArray block;
        QString city;  // as ExifTool reads it after the batch; empty: the file is left as it was
    } cases[] = {
        // ISO 8859-2 "Łomża": each byte means the same in ExifTool's Latin2 (Windows 1250).
        {"Łomża under ISO 8859-2", designation("\x1b-B") + city("\xa3omi\xbf" "a"), QStringLiteral("Łomiża")},
        // "Łódź": its ź (0xBC) is "Ľ" in Windows 1250.
        {"Łódź under ISO 8859-2", designation("\x1b-B") + city("\xa3\xf3" "d\xbc"), {}},
        // UTF-8 at another level, which ExifTool does not take for UTF-8: its bytes decide.
        {"Köln in UTF-8 under ESC % / I", designation("\x1b%/I") + city("K\xc3\xb6ln"), QStringLiteral("Köln")},
        {"Köln in Latin-1 under ESC % / I", designation("\x1b%/I") + city("K\xf6ln"), {}},
    };
    QStringList paths;
    QList<QByteArray> before;
    for (const Case &c : cases) {
        paths << dir.file(QStringLiteral("%1.jpg").arg(paths.size()));
        ASSERT_TRUE(makeJpegWith(paths.last(), {photoshopSegment(iptcResource(c.block))}));
        before << testsupport::contentOf(paths.last());
    }
    app().theFiles = paths;
    BatchJob job;
    job.overwrite = true;
    job.keywords = QStringLiteral("Москва");
    run(job);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        if (c.city.isEmpty()) {
            EXPECT_EQ(testsupport::contentOf(paths[i]), before[i]);
            EXPECT_EQ(recorder.notes.value(i), QStringList({unconvertible, QStringLiteral("%1 of 4: %2.jpg").arg(i + 1).arg(i)}));
            continue;
        }
        EXPECT_EQ(recorder.notes.value(i).value(0), App::ltProcessed());
        EXPECT_EQ(tags(paths[i], {"IPTC:City", "IPTC:Keywords", "IPTC:CodedCharacterSet"}),
                  (QMap<QString, QString>{{"SourceFile", paths[i]}, {"City", c.city}, {"Keywords", "Москва"},
                                          {"CodedCharacterSet", "UTF8"}}));
    }
}

TEST(IptcCharset, ADeclaredSetIsConvertedOnlyWhereExifToolReadsEachByteAsItMeans)
{
    // For each ISO set ExifTool has a counterpart for: a caption of every byte from 0xA0 up, as
    // ExifTool reads it in that counterpart. A conversion is planned for a byte only where
    // ExifTool reads it as the ISO set means it.
    testsupport::TempDir dir;
    const struct {
        char finalByte;
        const char *iso;
        const char *exiftoolName;
    } sets[] = {{'A', "ISO-8859-1", "Latin"},   {'B', "ISO-8859-2", "Latin2"},  {'F', "ISO-8859-7", "Greek"},
                {'G', "ISO-8859-6", "Arabic"},  {'H', "ISO-8859-8", "Hebrew"},  {'L', "ISO-8859-5", "Cyrillic"},
                {'M', "ISO-8859-9", "Turkish"}, {'Y', "ISO-8859-13", "Baltic"}};
    QByteArray upper;
    for (int b = 0xa0; b <= 0xff; ++b)
        upper += char(b);
    for (const auto &set : sets) {
        SCOPED_TRACE(set.iso);
        const QByteArray declared = designation(QByteArray("\x1b-") + set.finalByte);
        const QString path = dir.file(QStringLiteral("%1.jpg").arg(set.exiftoolName));
        // Between two bars, which keep the no-break space from being trimmed.
        ASSERT_TRUE(makeJpegWith(path, {photoshopSegment(iptcResource(declared + dataset(2, 120, "|" + upper + "|")))}));
        const QString read = testsupport::exiftool({"-charset", QStringLiteral("iptc=") + set.exiftoolName, "-s3",
                                                    "-IPTC:Caption-Abstract", "--", path})
                                 .mid(1, upper.size());
        const QString meant = QStringDecoder(set.iso).decode(upper);
        ASSERT_EQ(read.size(), upper.size());
        ASSERT_EQ(meant.size(), upper.size());
        int exact = 0;
        for (qsizetype i = 0; i < upper.size(); ++i) {
            const IptcPlan plan = iptcPlan({declared + city(upper.mid(i, 1))}, IptcTextNeed::BeyondLatin1);
            if (plan.step != IptcStep::Convert)
                continue;
            ++exact;
            EXPECT_EQ(plan.charset, set.exiftoolName);
            EXPECT_EQ(read.at(i), meant.at(i)) << "byte " << std::hex << int(uchar(upper.at(i)));
        }
        EXPECT_GT(exact, 0);  // Cyrillic: two bytes alike only
    }
}
