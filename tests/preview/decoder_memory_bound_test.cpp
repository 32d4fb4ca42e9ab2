// The preview's picture decoders run under their own memory bound: each stand-in decoder
// notes the data-size limit its process really runs under.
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
    void SetUp() override
    {
        testsupport::resetApplication();
        tools.tempFolder = temp.path() + QLatin1Char('/');
    }
    void TearDown() override { testsupport::resetApplication(); }

    // A decoder named `name` that writes nothing and notes its name and its process's
    // "Max data size" line from /proc/self/limits.
    QString standIn(const QString &name) const
    {
        const QString path = bin.file(name);
        const QString script = QStringLiteral("#!/bin/sh\nprintf '%s ' '") + name + QStringLiteral("' >> '") + record
                               + QStringLiteral("'\ngrep '^Max data size' /proc/self/limits >> '") + record + QStringLiteral("'\n");
        EXPECT_TRUE(testsupport::writeFile(path, script.toUtf8()));
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // Each noted run: the decoder's name and its soft data limit in bytes (-1: unlimited).
    QList<std::pair<QString, qint64>> runs() const
    {
        QList<std::pair<QString, qint64>> noted;
        const QRegularExpression line(QStringLiteral("^(\\S+) Max data size\\s+(\\S+)"), QRegularExpression::MultilineOption);
        const QString text = QString::fromLatin1(testsupport::contentOf(record));
        for (auto match = line.globalMatch(text); match.hasNext();) {
            const QRegularExpressionMatch run = match.next();
            bool ok = false;
            const qint64 bytes = run.captured(2).toLongLong(&ok);
            noted.append({run.captured(1), ok ? bytes : -1});
        }
        return noted;
    }

    testsupport::TempDir temp, bin, files;
    const QString record = bin.file(QStringLiteral("runs.txt"));
    ThumbnailTools tools;
};

TEST_F(DecoderMemoryBound, EveryDecoderOfThePreviewRunsUnderThePicturesBound)
{
    const auto still = [this](const QString &file) {
        stillThumbnail(file, tools, [](const QString &) {});
    };
    const struct {
        const char *decoder;
        const char *file;
        QByteArray content;
        std::function<void(const QString &)> preview;
    } cases[] = {
        {"ffmpeg", "clip.mp4", "not really a video", [this](const QString &file) { videoThumbnail(file, tools); }},
        {"ffmpeg", "layers.psd", QByteArray("8BPS\0\1", 6) + QByteArray(40, '\0'), still},
        {"heif-convert", "photo.heic", QByteArray("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24) + QByteArray(40, '\0'), still},
        {"dcraw", "photo.cr2", "not really a raw photo", still},
    };
    for (const auto &c : cases) {
        const QString decoder = QString::fromLatin1(c.decoder);
        SCOPED_TRACE(c.file);
        QFile::remove(record);
        tools = ThumbnailTools();
        tools.tempFolder = temp.path() + QLatin1Char('/');
        const QString path = standIn(decoder);
        if (decoder == QLatin1String("ffmpeg"))
            tools.ffmpeg = path;
        else if (decoder == QLatin1String("heif-convert"))
            tools.heifConverter = path;
        else
            tools.rawTool = tools.dcraw = path;
        const QString file = files.file(QString::fromLatin1(c.file));
        ASSERT_TRUE(testsupport::writeFile(file, c.content));
        c.preview(file);
        const auto noted = runs();
        ASSERT_FALSE(noted.isEmpty()) << "the decoder never ran";
        for (const auto &[name, limit] : noted) {
            EXPECT_EQ(name, decoder);
            EXPECT_EQ(limit, kPictureToolMemoryBound);
        }
    }
}

} // namespace
