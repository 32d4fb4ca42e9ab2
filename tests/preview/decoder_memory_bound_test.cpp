// The preview's picture decoders run under their own memory bound: each stand-in decoder
// notes its command and the data-size limit its process really runs under. The stand-ins
// of the raw tools answer as a raw photo with a thumbnail would, so every later run (the
// extraction, dcraw's after LibRaw's) is reached; the others write nothing.
#include "huge_pictures.h"
#include "platform/tool_memory.h"
#include "preview/thumbnail_sources.h"
#include "test_support.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <functional>

namespace {

class DecoderMemoryBound : public ::testing::Test {
protected:
    void SetUp() override { testsupport::resetApplication(); }
    void TearDown() override { testsupport::resetApplication(); }

    // A decoder named `name` that notes its name and arguments, then its process's "Max
    // data size" line from /proc/self/limits, and prints `answer`.
    QString standIn(const QString &name, const QByteArray &answer = {}) const
    {
        const QString path = bin.file(name);
        const QString script = QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"") + name + QStringLiteral(" $*\" >> '") + record
                               + QStringLiteral("'\ngrep '^Max data size' /proc/self/limits >> '") + record
                               + QStringLiteral("'\nprintf '") + QString::fromLatin1(answer) + QStringLiteral("'\n");
        EXPECT_TRUE(testsupport::writeFile(path, script.toUtf8()));
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // Each noted run: the decoder's command line and its soft data limit in bytes (-1:
    // unlimited).
    QList<std::pair<QString, qint64>> runs() const
    {
        QList<std::pair<QString, qint64>> noted;
        const QRegularExpression run(QStringLiteral("^(.*)\\nMax data size\\s+(\\S+)"), QRegularExpression::MultilineOption);
        const QString text = QString::fromLatin1(testsupport::contentOf(record));
        for (auto match = run.globalMatch(text); match.hasNext();) {
            const QRegularExpressionMatch m = match.next();
            bool ok = false;
            const qint64 bytes = m.captured(2).toLongLong(&ok);
            noted.append({m.captured(1), ok ? bytes : -1});
        }
        return noted;
    }

    testsupport::TempDir temp, bin, files;
    const QString record = bin.file(QStringLiteral("runs.txt"));
};

TEST_F(DecoderMemoryBound, EveryDecoderOfThePreviewRunsUnderThePicturesBound)
{
    const QByteArray rawAnswer("Raw colors: 3\\nThumb size: 160 x 120\\n");
    const QString ffmpeg = standIn(QStringLiteral("ffmpeg"));
    const QString heif = standIn(QStringLiteral("heif-convert"));
    const QString dcraw = standIn(QStringLiteral("dcraw"), rawAnswer);
    const QString libRaw = standIn(QStringLiteral("simple_dcraw"));
    standIn(QStringLiteral("raw-identify"), rawAnswer);
    const auto content = [](const QByteArray &bytes) {
        return [bytes](const QString &path) { return testsupport::writeFile(path, bytes); };
    };
    const struct {
        const char *file;
        std::function<bool(const QString &)> make;
        std::function<void(ThumbnailTools &)> give; // the stand-ins the preview is given
        QStringList starts;                         // a piece of the command line of each run that must come
    } cases[] = {
        {"clip.mp4", content("not really a video"), [&](ThumbnailTools &t) { t.ffmpeg = ffmpeg; },
         {"ffmpeg -i"}},
        {"layers.psd", content(QByteArray("8BPS\0\1", 6) + QByteArray(40, '\0')),
         [&](ThumbnailTools &t) { t.ffmpeg = ffmpeg; }, {"ffmpeg -v error"}},
        // Too large to decode here: ffmpeg reduces it.
        {"scan.tif", [](const QString &path) { return makeHugeTiff(path, QSize(15000, 10000), Qt::red, Qt::blue); },
         [&](ThumbnailTools &t) { t.ffmpeg = ffmpeg; }, {"tiff_pipe"}},
        {"photo.heic",
         content(QByteArray("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24) + QByteArray(40, '\0')),
         [&](ThumbnailTools &t) { t.heifConverter = heif; }, {"heif-convert --quiet"}},
        {"photo.cr2", content("not really a raw photo"), [&](ThumbnailTools &t) { t.rawTool = t.dcraw = dcraw; },
         {"dcraw -i -v", "dcraw -e -T -c"}},
        // LibRaw's tool names no thumbnail it wrote: dcraw extracts one.
        {"photo.nef", content("not really a raw photo"),
         [&](ThumbnailTools &t) {
             t.rawTool = libRaw;
             t.dcraw = dcraw;
         },
         {"raw-identify -v", "simple_dcraw -e -v", "dcraw -e -T -c"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        QFile::remove(record);
        ThumbnailTools tools;
        tools.tempFolder = temp.path() + QLatin1Char('/');
        c.give(tools);
        const QString file = files.file(QString::fromLatin1(c.file));
        ASSERT_TRUE(c.make(file));
        if (file.endsWith(QLatin1String(".mp4")))
            videoThumbnail(file, tools);
        else
            stillThumbnail(file, tools, [](const QString &) {});
        const auto noted = runs();
        for (const QString &start : c.starts)
            EXPECT_TRUE(std::any_of(noted.begin(), noted.end(), [&](const auto &run) { return run.first.contains(start); }))
                << "never ran: " << start.toStdString();
        for (const auto &[command, limit] : noted)
            EXPECT_EQ(limit, kPictureToolMemoryBound) << command.toStdString();
        QFile::remove(file);
    }
}

} // namespace
