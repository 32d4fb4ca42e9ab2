#include "preview/thumbnail_sources.h"

#include "app/app.h"
#include "platform/process_runner.h"
#include "preview/raw_tool.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace {

// A picture the decoders handed back that is fit to show.
bool usable(const QImage &picture)
{
    return !picture.isNull() && picture.dotsPerMeterX() >= 0;
}

QString answerOf(const QString &output)
{
    return output.trimmed().toLower();
}

// The first image in the file, its format judged from the content alone (a file whose
// extension names another format still opens).
QImage readFirstImageByContent(const QString &path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    return reader.read();
}

// The largest preview that a raw or other camera file carries, as ExifTool extracts it.
// The tags go out one after the other; the JPEG reader stops at the end of the first.
QImage embeddedPreview(const QString &file, const ThumbnailTools &tools)
{
    if (tools.exiftool.isEmpty())
        return QImage();
    const QString out = temporaryThumbnailPath(tools.tempFolder, QStringLiteral(".jpg"));
    ProcessOptions options;
    options.stdoutFile = out;
    options.keepErrorOutput = false;
    runProgram(tools.exiftool, {QStringLiteral("-b"), QStringLiteral("-PreviewImage"),
                                QStringLiteral("-JpgFromRaw"), QStringLiteral("-ThumbnailImage"),
                                QStringLiteral("--"), file},
               options);
    QImage picture;
    if (QFileInfo(out).size() > 0)
        picture = readFirstImageByContent(out);
    QFile::remove(out);
    return picture;
}

struct RawStage {
    QImage picture;
    QString madeFile;
    bool extracted = false; // an extraction reported no error: the decoders are not asked
};

RawStage rawToolStage(const QString &file, const ThumbnailTools &tools,
                      const std::function<void(const QString &)> &report)
{
    RawStage stage;
    const RawToolMode mode = rawToolMode(tools.rawTool);
    QString thumbnail;
    if (mode == RawToolMode::Dcraw) {
        thumbnail = temporaryThumbnailPath(tools.tempFolder, QStringLiteral(".tiff"));
        stage.madeFile = thumbnail;
    } else {
        // A thumbnail left beside the raw file earlier is used as it is, and left there.
        const QStringList candidates = sideThumbnailCandidates(file);
        thumbnail = candidates.last();
        for (const QString &candidate : candidates)
            if (QFileInfo::exists(candidate)) {
                thumbnail = candidate;
                break;
            }
    }
    if (QFileInfo::exists(thumbnail)) {
        stage.picture = readPicture(thumbnail);
        return stage;
    }

    const ToolCommand identify = rawIdentifyCommand(tools.rawTool, file);
    const QString identified = answerOf(keepThumbAndRawLines(runProgram(identify.program, identify.arguments).output));
    if (!identifyShowsThumbnail(identified))
        return stage;

    const ToolCommand extract = rawExtractCommand(tools.rawTool, file);
    ProcessOptions options;
    if (mode == RawToolMode::Dcraw)
        options.stdoutFile = thumbnail; // created even when the tool then fails
    const QString output = runProgram(extract.program, extract.arguments, options).output;
    if (extractionReportsError(answerOf(output))) {
        report(mode == RawToolMode::Dcraw ? App::ltErrorThumb() + QStringLiteral(" : ") + thumbnail
                                          : App::ltErrorThumb1());
        return stage;
    }
    if (mode == RawToolMode::LibRaw) {
        // Only a file the tool reports writing, under the name it gives beside the raw file,
        // is taken; without one the decoders have their turn.
        thumbnail = reportedThumbnail(output, file);
        if (thumbnail.isEmpty())
            return stage;
        stage.madeFile = thumbnail;
    }
    stage.picture = readPicture(thumbnail);
    stage.extracted = true;
    return stage;
}

} // namespace

QImage readPicture(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return reader.read();
}

Thumbnail stillThumbnail(const QString &file, const ThumbnailTools &tools,
                         const std::function<void(const QString &)> &report)
{
    Thumbnail result;
    bool extracted = false;
    if (!tools.rawTool.isEmpty()) {
        RawStage stage = rawToolStage(file, tools, report);
        result.picture = stage.picture;
        result.madeFile = stage.madeFile;
        extracted = stage.extracted;
    }
    if (result.picture.isNull() && !extracted) {
        result.picture = readPicture(file);
        if (!usable(result.picture)) {
            if (QImage preview = embeddedPreview(file, tools); !preview.isNull())
                result.picture = preview;
            else if (result.picture.isNull())
                result.picture = readFirstImageByContent(file);
        }
    }
    result.noToolNotice = result.picture.isNull() && tools.rawTool.isEmpty();
    return result;
}

Thumbnail videoThumbnail(const QString &file, const ThumbnailTools &tools)
{
    Thumbnail result;
    if (tools.ffmpeg.isEmpty()) {
        result.noToolNotice = true;
        return result;
    }
    const QString frame = temporaryThumbnailPath(tools.tempFolder, QStringLiteral(".jpg"));
    result.madeFile = frame;
    for (const char *at : {"00:00:04.000", "00:00:00.500"}) {
        runProgram(tools.ffmpeg, {QStringLiteral("-i"), file, QStringLiteral("-ss"), QLatin1String(at),
                                  QStringLiteral("-vf"), QStringLiteral("scale=800:-1"),
                                  QStringLiteral("-vframes"), QStringLiteral("1"), QStringLiteral("-y"),
                                  QStringLiteral("-v"), QStringLiteral("0"), frame});
        if (QFileInfo::exists(frame))
            break;
    }
    result.picture = readPicture(frame);
    return result;
}
