// A batch file is opened once before ExifTool first runs on it: that one read tells its kind and
// where its metadata stands, and everything the batch decides before the run uses it.
#include "batch_fixture.h"
#include "exiftool_proxy.h"
#include "iptc_bytes.h"
#include "platform/format_files.h"

#include <QHash>

using namespace iptcbytes;

namespace {

// Stands in for ExifTool in a kept-open session: passes every command on to the real ExifTool,
// and first writes the command's arguments, one to a line, to the file `log`.
QString writeLoggingProxy(const QString &folder, const QString &log)
{
    QByteArray answer = R"(
sub answer {
    open(my $log, '>>', '@LOG@') or die;
    print $log map { "$_\n" } @_;
    close $log;
    return ();
}
)";
    answer.replace("@LOG@", perlQuoted(log));
    return writeExifToolProxy(folder + QStringLiteral("/exiftool-logging"), answer);
}

// Counts, for each path, the opens of the format readers before ExifTool got a command naming
// the path; watches from its making to its end.
class OpensBeforeFirstRun {
public:
    explicit OpensBeforeFirstRun(const QString &log)
    {
        watchFormatFileOpensForTesting([this, log](const QString &path) {
            if (!testsupport::contentOf(log).split('\n').contains(path.toUtf8()))
                ++m_opens[path];
        });
    }
    ~OpensBeforeFirstRun() { watchFormatFileOpensForTesting({}); }
    int of(const QString &path) const { return m_opens.value(path); }

private:
    QHash<QString, int> m_opens;
};

struct KindCase {
    const char *kind;
    QString name;
    // Makes the file, with IPTC where ExifTool writes it in files of its kind.
    std::function<bool(const QString &)> make;
};

} // namespace

TEST_F(BatchTest, EachFileIsOpenedOnceForItsKindAndMetadataPlacesBeforeItsFirstRun)
{
    const QString log = dir.file("commands");
    app().pathToExiftool = writeLoggingProxy(dir.file({}), log);
    ASSERT_FALSE(app().pathToExiftool.isEmpty());
    const QByteArray rome = city("Rome");
    const QList<KindCase> cases{
        {"JPEG", "photo 'one' $(x).jpg",
         [&](const QString &path) { return makeJpegWith(path, {photoshopSegment(iptcResource(rome))}); }},
        {"TIFF", "scan `two` \xc3\xa9.tif",
         [&](const QString &path) {
             return testsupport::writeFile(path, tiffBytes(true, {iptcLongs(rome)}, {}, {}, true));
         }},
        {"PNG", "picture \"three\".png",
         [&](const QString &path) { return testsupport::writeFile(path, pngWithIptcProfile(rome)); }},
    };
    QStringList paths;
    for (const KindCase &c : cases) {
        paths << dir.file(c.name);
        ASSERT_TRUE(c.make(paths.last())) << c.kind;
    }
    app().theFiles = paths;
    BatchJob job;
    job.overwrite = true;
    job.caption = QStringLiteral("Sunset");  // IPTC text: each file's IPTC is read before its run
    job.artist = QStringLiteral("Anna");     // EXIF: each JPEG is measured before its run
    {
        const OpensBeforeFirstRun opens(log);
        run(job);
        for (qsizetype i = 0; i < cases.size(); ++i)
            EXPECT_EQ(opens.of(paths[i]), 1) << cases[i].kind;
    }
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const QMap<QString, QString> written = tags(paths[i], {"IPTC:Caption-Abstract", "IPTC:City"});
        EXPECT_EQ(written.value("Caption-Abstract"), "Sunset") << cases[i].kind;
        EXPECT_EQ(written.value("City"), "Rome") << cases[i].kind;
    }
}
