#include "preview/thumbnail_sources.h"

#include "app/app_texts.h"
#include "platform/background_removal.h"
#include "platform/name_text.h"
#include "platform/process_stop.h"
#include "platform/regular_file.h"
#include "platform/unlinked_file.h"
#include "preview/heif_tool.h"
#include "preview/picture_kinds.h"
#include "preview/picture_decoder.h"
#include "preview/picture_reader.h"
#include "preview/picture_reduce_tool.h"
#include "preview/raw_tool.h"
#include "preview/tag_listing.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <vector>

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

// Only regular files are read as thumbnails (a link counts by its target).
bool isRegularFile(const QString &path)
{
    return QFileInfo(path).isFile();
}

// Removes what a tool wrote into the private folder under the new name `out`: the name's
// stem ("trv-" and 32 digits) is this request's alone, so every file that begins with it
// (numbered pictures, side files) is the tool's. Off the window's thread, as every file a
// preview's tool wrote: the stem is never used again.
void removeWrittenFiles(const QString &out)
{
    const QFileInfo info(out);
    removePrivateFilesInBackground(info.path(), info.completeBaseName());
}

// A picture is decoded by the decoder, a tool run like the preview's others: closing the
// preview or quitting stops it, as does its time limit.
PreviewPicture readPictureAside(const QString &path, const ThumbnailTools &tools)
{
    return decodePictureAside(path, tools.runs, tools.pictureReadMs);
}

// The runs of a picture decoder (ffmpeg, the raw tools, libheif's), under their kind's
// memory bound.
ProcessOptions pictureToolOptions()
{
    ProcessOptions options;
    options.memoryBound = kPictureToolMemoryBound;
    return options;
}

// A picture too large to decode here, reduced by ffmpeg and turned upright; null when
// ffmpeg is missing or cannot read it.
QImage reducedByTool(const QString &file, const PreviewPicture &picture, const ThumbnailTools &tools)
{
    const QStringList reader = ffmpegPictureReader(picture.tooLargeFormat);
    if (tools.ffmpeg.isEmpty() || reader.isEmpty())
        return {};
    const QString out = temporaryThumbnailPath(tools.tempFolder, QStringLiteral(".png"));
    const ToolCommand reduce = pictureReduceCommand(tools.ffmpeg, reader, file,
                                                    previewDecodeSize(picture.storedSize), out);
    const ToolRun run = tools.runs.run(reduce.program, reduce.arguments, kPictureReduceRunMs, pictureToolOptions());
    // A run cut short may have left a picture cut short.
    const PreviewPicture reduced = run.endedEarly ? PreviewPicture() : readPictureAside(out, tools);
    removeInBackground(out);
    return turnedUpright(reduced.image, picture.transformation);
}

// The picture in `path` for the viewer: read here when that stays within the memory
// bound, else reduced by ffmpeg.
PreviewPicture readPicture(const QString &path, const ThumbnailTools &tools)
{
    PreviewPicture picture = readPictureAside(path, tools);
    if (!picture.tooLargeFormat.isEmpty())
        picture.image = reducedByTool(path, picture, tools);
    return picture;
}

// The largest preview that a raw or other camera file carries, or the thumbnail that a
// Photoshop file carries, as ExifTool extracts it. The tags go out one after the other; the
// JPEG reader stops at the end of the first.
PreviewPicture embeddedPreview(const QString &file, const ThumbnailTools &tools)
{
    if (tools.exiftool.isEmpty())
        return {};
    const QString out = temporaryThumbnailPath(tools.tempFolder, QStringLiteral(".jpg"));
    ProcessOptions options;
    options.stdoutFile = out;
    options.keepErrorOutput = false;
    QStringList arguments{QStringLiteral("-b")};
    for (const QString &tag : embeddedPictureTags())
        arguments << QLatin1Char('-') + tag;
    arguments << QStringLiteral("--") << file;
    const ToolRun run = tools.runs.run(tools.exiftool, arguments, kPictureToolRunMs, options);
    PreviewPicture picture;
    if (!run.endedEarly && QFileInfo(out).size() > 0)
        picture = readPicture(out, tools);
    removeInBackground(out);
    return picture;
}

// A HEIF or HEIC photo, converted by libheif's tool into the private folder.
PreviewPicture heifPicture(const QString &file, const ThumbnailTools &tools)
{
    if (tools.heifConverter.isEmpty() || !isHeifFile(file))
        return {};
    const QString out = temporaryThumbnailPath(tools.tempFolder, QStringLiteral(".jpg"));
    const ToolCommand convert = heifConvertCommand(tools.heifConverter, file, out);
    const ToolRun run = tools.runs.run(convert.program, convert.arguments, kPictureToolRunMs, pictureToolOptions());
    PreviewPicture picture;
    for (const QString &written : heifConvertOutputs(out))
        if (!run.endedEarly && isRegularFile(written)) {
            picture = readPicture(written, tools);
            break;
        }
    removeWrittenFiles(out);
    if (picture.image.isNull() && !run.endedEarly)
        picture.unreadable = picture.unreadable || toolSaysInputDamaged(run.result.output);
    return picture;
}

// A picture of a kind that only ffmpeg reads here (Photoshop, JPEG 2000, TGA), decoded and
// reduced by it into the private folder.
PreviewPicture ffmpegPicture(const QString &file, const ThumbnailTools &tools)
{
    PreviewPicture picture;
    const QStringList input = ffmpegOnlyInput(fileHead(file), file);
    if (input.isEmpty())
        return picture;
    if (tools.ffmpeg.isEmpty()) {
        picture.needsFfmpeg = true;
        return picture;
    }
    const QString out = temporaryThumbnailPath(tools.tempFolder, QStringLiteral(".png"));
    const ToolCommand decode = pictureDecodeCommand(tools.ffmpeg, input, file, out);
    const ToolRun run = tools.runs.run(decode.program, decode.arguments, kPictureReduceRunMs, pictureToolOptions());
    // A run cut short may have left a picture cut short.
    if (!run.endedEarly)
        picture = readPictureAside(out, tools);
    removeInBackground(out);
    picture.unreadable = picture.image.isNull() && !run.endedEarly && toolSaysInputDamaged(run.result.output);
    return picture;
}

// What a file named as a TGA is, judged from its header before any reader is asked: a
// header no TGA has, or pixels that cannot fit into the file (the header's size would be
// taken for a picture too large to read here), is damage; a picture beyond what ffmpeg
// reads is too large to show here at all (Qt's reader reads none of that size whole, nor a
// packed one of any size, and ffmpeg would refuse it only after reading the whole file).
// False for any other file, which the readers judge.
bool judgedTgaByHeader(const QString &file, PreviewPicture &picture)
{
    if (!isNamedTga(file))
        return false;
    const QByteArray head = fileHead(file, 18);
    if (tgaLayoutOf(head, QFileInfo(file).size()) == TgaLayout::Damaged) {
        picture.unreadable = true;
        return true;
    }
    const QSize size = tgaSizeOf(head);
    if (ffmpegReadsPictureOf(size))
        return false;
    picture.tooLargeFormat = "tga";
    picture.size = picture.storedSize = size;
    return true;
}

struct RawStage {
    PreviewPicture picture;
    QString madeFile;
    QString sideFile;       // the thumbnail found beside the file, read in place of any tool
    bool extracted = false; // an extraction reported no error: the decoders are not asked
    bool refused = false;   // the tool does not take the file for a raw photo it can read
};

// dcraw's extraction into the private folder, for a raw file of which LibRaw's tool wrote
// no thumbnail. Only a picture counts as done; otherwise the decoders have their turn.
RawStage dcrawExtraction(const QString &file, const ThumbnailTools &tools)
{
    RawStage stage;
    if (tools.dcraw.isEmpty())
        return stage;
    stage.madeFile = temporaryThumbnailPath(tools.tempFolder, QStringLiteral(".tiff"));
    const ToolCommand extract = rawExtractCommand(tools.dcraw, file);
    ProcessOptions options = pictureToolOptions();
    options.stdoutFile = stage.madeFile;
    if (tools.runs.run(extract.program, extract.arguments, kPictureToolRunMs, options).endedEarly)
        return stage;
    stage.picture = readPicture(stage.madeFile, tools);
    stage.extracted = !stage.picture.image.isNull();
    return stage;
}

// The side files beside the raw photo `file` that LibRaw's tool has written, one for each of
// sideThumbnailCandidates in its order: every one that is now a regular file, since none was
// before the tool ran. Each is taken out of the user's folder at once, whether the tool ended
// well, failed or was cut short, and its picture is read, if at all, from the file held open.
std::vector<UnlinkedFile> takenSideFiles(const QString &file)
{
    std::vector<UnlinkedFile> taken;
    for (const QString &candidate : sideThumbnailCandidates(file))
        taken.emplace_back(candidate);
    return taken;
}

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
        // A thumbnail left beside the raw file earlier is used as it is, and left there (one
        // that a preview had the tool write was taken away the moment the tool ended).
        const QStringList candidates = sideThumbnailCandidates(file);
        thumbnail = candidates.last();
        for (const QString &candidate : candidates)
            if (isRegularFile(candidate)) {
                thumbnail = candidate;
                break;
            }
    }
    if (isRegularFile(thumbnail)) {
        stage.picture = readPicture(thumbnail, tools);
        if (mode == RawToolMode::LibRaw)
            stage.sideFile = thumbnail;
        return stage;
    }

    const ToolCommand identify = rawIdentifyCommand(tools.rawTool, file);
    const ToolRun identifyRun = tools.runs.run(identify.program, identify.arguments, kPictureToolRunMs, pictureToolOptions());
    const QString identified = answerOf(keepThumbAndRawLines(identifyRun.result.output));
    stage.refused = !identifyRun.endedEarly && !identifyShowsRawImage(identified);
    if (!identifyShowsThumbnail(identified))
        return stage;

    const ToolCommand extract = rawExtractCommand(tools.rawTool, file);
    ProcessOptions options = pictureToolOptions();
    if (mode == RawToolMode::Dcraw)
        options.stdoutFile = thumbnail; // created even when the tool then fails
    const ToolRun run = tools.runs.run(extract.program, extract.arguments, kPictureToolRunMs, options);
    const std::vector<UnlinkedFile> written =
        mode == RawToolMode::LibRaw ? takenSideFiles(file) : std::vector<UnlinkedFile>();
    if (run.endedEarly)
        return stage; // a cut answer or thumbnail says nothing; when the window has closed, nobody is left to tell
    const QString output = run.result.output;
    if (extractionReportsError(answerOf(output))) {
        report(mode == RawToolMode::Dcraw ? AppTexts::ltErrorThumb() + QStringLiteral(" : ") + thumbnail
                                          : AppTexts::ltErrorThumb1());
        return stage;
    }
    if (mode == RawToolMode::LibRaw) {
        // Only a file the tool reports writing, under the name it gives beside the raw file,
        // and that it really wrote, is taken. In a folder it may not write in it names the
        // file and writes nothing; then dcraw extracts into the private folder.
        const qsizetype reported = sideThumbnailCandidates(file).indexOf(reportedThumbnail(output, file));
        if (reported < 0 || !written[size_t(reported)].isHeld())
            return dcrawExtraction(file, tools);
        thumbnail = written[size_t(reported)].readPath();
    }
    stage.picture = readPicture(thumbnail, tools);
    stage.extracted = true;
    return stage;
}

} // namespace

const QStringList &embeddedPictureTags()
{
    static const QStringList tags = {QStringLiteral("PreviewImage"), QStringLiteral("JpgFromRaw"),
                                     QStringLiteral("ThumbnailImage"), QStringLiteral("PhotoshopThumbnail")};
    return tags;
}

bool asksForEmbeddedPicture(const QStringList &lines, ListingEnd end)
{
    if (end != ListingEnd::Whole)
        return end == ListingEnd::InPart;
    for (const QString &line : lines)
        if (embeddedPictureTags().contains(tagRowOfLine(line).tag))
            return true;
    return false;
}

PreviewedFile previewedFileOf(const QString &path)
{
    PreviewedFile file;
    const QFileInfo info(path);
    file.empty = info.isFile() && info.size() == 0;
    // A file gone since it was listed cannot be read either; one that is no regular file is
    // never read at all.
    QFile reading;
    if (info.isFile() || !info.exists())
        openRegularFile(reading, path, &file.readError);
    file.kind = namedKindOf(path);
    return file;
}

namespace {
void say(Thumbnail &result, const QString &text)
{
    result.notice = ToolNotice::Picture;
    result.noticeText = text;
}

// The notice of a decoder run that gave no picture whatever the file holds: it ran out of
// time, or it ended at the memory bound it ran under. Returns whether it set one.
bool setDecoderEndNotice(Thumbnail &result, const PreviewPicture &picture)
{
    if (picture.stopped)
        say(result, AppTexts::ltPictureReadTooLong());
    else if (picture.tooMuchMemory)
        say(result, AppTexts::ltPictureTooMuchMemory().arg(picture.memoryBound >> 20));
    else
        return false;
    return true;
}

// The notice of a decoder that failed itself: it could not be started, was ended by a signal,
// or ended without its report. Returns whether it set one.
bool setDecoderFailureNotice(Thumbnail &result, const PreviewPicture &picture)
{
    if (!picture.decoderStartError.isEmpty())
        say(result, AppTexts::ltPictureDecoderNotStarted().arg(pictureDecoderProgram(), picture.decoderStartError));
    else if (picture.decoderSignal != 0)
        say(result, AppTexts::ltPictureDecoderCrashed()
                        .arg(picture.decoderSignal)
                        .arg(QString::fromLocal8Bit(::strsignal(picture.decoderSignal))));
    else if (picture.decoderExitCode >= 0)
        say(result, AppTexts::ltPictureDecoderFailed().arg(picture.decoderExitCode));
    else
        return false;
    return true;
}

// A thumbnail beside the file that was too large to show here: named with its size after what
// the file's own picture gave, which would otherwise be all the notice says.
void sayTooLargeSideThumbnail(Thumbnail &result, const QString &thumbnail, QSize size)
{
    say(result, AppTexts::ltPictureSideThumbnailTooLarge().arg(result.noticeText,
                                                               displayedName(QFileInfo(thumbnail).fileName()),
                                                               QString::number(size.width()),
                                                               QString::number(size.height())));
}
} // namespace

bool setFileNotice(Thumbnail &result, const PreviewedFile &file)
{
    if (file.empty)
        say(result, AppTexts::ltPictureEmpty());
    else if (!file.readError.isEmpty())
        say(result, AppTexts::ltFileCannotBeRead().arg(file.readError));
    else
        return false;
    return true;
}

void setStillNotice(Thumbnail &result, const PreviewPicture &picture, const ThumbnailTools &tools,
                    const PreviewedFile &file)
{
    if (setDecoderEndNotice(result, picture) || setFileNotice(result, file) || setDecoderFailureNotice(result, picture))
        return;
    const bool tooLarge = !picture.tooLargeFormat.isEmpty();
    if (tooLarge && tools.ffmpeg.isEmpty() && ffmpegReadsPictureOf(picture.size))
        say(result, AppTexts::ltPictureTooLargeNoFfmpeg().arg(picture.size.width()).arg(picture.size.height()));
    else if (tooLarge)
        say(result, AppTexts::ltPictureTooLarge().arg(picture.size.width()).arg(picture.size.height()));
    else if (file.kind == NamedKind::Raw && tools.rawTool.isEmpty())
        result.notice = ToolNotice::NoRawTool;
    else if (picture.unreadable)
        say(result, AppTexts::ltPictureUnreadable());
    else if (picture.needsFfmpeg)
        say(result, AppTexts::ltPictureNeedsFfmpeg());
    else if (file.kind == NamedKind::Picture && !picture.kindNotShown)
        say(result, AppTexts::ltPictureNotOfItsKind());
    else if (file.kind != NamedKind::Raw)
        say(result, AppTexts::ltPictureKindNotShown());
    else
        say(result, picture.rawToolRefused ? AppTexts::ltRawNotRead() : AppTexts::ltRawNoThumbnail());
}

void setVideoNotice(Thumbnail &result, const QString &ffmpegSaid)
{
    if (toolSaysInputDamaged(ffmpegSaid)) {
        say(result, AppTexts::ltVideoUnreadable());
        return;
    }
    if (toolSaysNoVideoStream(ffmpegSaid)) {
        say(result, AppTexts::ltVideoNoPicture());
        return;
    }
    // Any other failure in ffmpeg's own words: its last line, within reason.
    constexpr qsizetype kMostQuoted = 300;
    const QStringList lines = ffmpegSaid.trimmed().split(QLatin1Char('\n'));
    const QString last = lines.last().trimmed();
    say(result, last.isEmpty() ? AppTexts::ltVideoNoFrame()
                               : AppTexts::ltVideoNoFrameSaid().arg(last.size() > kMostQuoted
                                                                   ? last.left(kMostQuoted) + QChar(0x2026)
                                                                   : last));
}

Thumbnail stillThumbnail(const QString &file, const ThumbnailTools &tools,
                         const std::function<void(const QString &)> &report)
{
    Thumbnail result;
    PreviewPicture picture;
    bool extracted = false, rawToolRefused = false;
    QString tooLargeSideFile; // a thumbnail beside the file, too large to show here
    QSize tooLargeSideSize;
    if (!tools.rawTool.isEmpty()) {
        RawStage stage = rawToolStage(file, tools, report);
        picture = stage.picture;
        result.madeFile = stage.madeFile;
        extracted = stage.extracted;
        rawToolRefused = stage.refused;
        if (!stage.sideFile.isEmpty() && picture.image.isNull() && !picture.tooLargeFormat.isEmpty()) {
            tooLargeSideFile = stage.sideFile;
            tooLargeSideSize = picture.size;
        }
    }
    if (picture.image.isNull() && !extracted && !judgedTgaByHeader(file, picture)) {
        picture = readPicture(file, tools);
        if (!usable(picture.image)) {
            // What the system decoders cannot read: HEIF photos through libheif, the kinds
            // only ffmpeg reads here, then a camera file's embedded preview (or a Photoshop
            // file's thumbnail) through ExifTool. What each found wrong is kept for the notice.
            for (const auto source : {heifPicture, ffmpegPicture, embeddedPreview}) {
                const PreviewPicture found = source(file, tools);
                if (!found.image.isNull()) {
                    picture = found;
                    break;
                }
                picture.stopped = picture.stopped || found.stopped;
                if (!picture.tooMuchMemory && found.tooMuchMemory) {
                    picture.tooMuchMemory = true;
                    picture.memoryBound = found.memoryBound;
                }
                if (!picture.decoderFailed() && found.decoderFailed()) {
                    picture.decoderStartError = found.decoderStartError;
                    picture.decoderSignal = found.decoderSignal;
                    picture.decoderExitCode = found.decoderExitCode;
                }
                picture.unreadable = picture.unreadable || found.unreadable;
                picture.needsFfmpeg = picture.needsFfmpeg || found.needsFfmpeg;
            }
        }
    }
    result.picture = picture.image;
    result.size = picture.size;
    picture.rawToolRefused = rawToolRefused;
    if (result.picture.isNull()) {
        setStillNotice(result, picture, tools, previewedFileOf(file));
        if (!tooLargeSideFile.isEmpty())
            sayTooLargeSideThumbnail(result, tooLargeSideFile, tooLargeSideSize);
    }
    return result;
}

Thumbnail videoThumbnail(const QString &file, const ThumbnailTools &tools)
{
    Thumbnail result;
    // No tool makes a picture of a file that holds nothing or that may not be read.
    if (setFileNotice(result, previewedFileOf(file)))
        return result;
    if (tools.ffmpeg.isEmpty()) {
        result.notice = ToolNotice::NoFfmpeg;
        return result;
    }
    const QString frame = temporaryThumbnailPath(tools.tempFolder, QStringLiteral(".jpg"));
    result.madeFile = frame;
    QString said; // ffmpeg's errors, which say why no frame came
    // At 4 seconds, at half a second, then the first frame (an empty position).
    for (const char *at : {"00:00:04.000", "00:00:00.500", ""}) {
        // Its errors only ("-v error"): a short video writes no frame at 4 seconds and says
        // nothing; a damaged one, or one without pictures, says so.
        QStringList arguments{QStringLiteral("-i"), file};
        if (*at)
            arguments << QStringLiteral("-ss") << QLatin1String(at);
        arguments << QStringLiteral("-vf") << QStringLiteral("scale=800:-1") << QStringLiteral("-vframes")
                  << QStringLiteral("1") << QStringLiteral("-y") << QStringLiteral("-v") << QStringLiteral("error")
                  << frame;
        const ToolRun run = tools.runs.run(tools.ffmpeg, arguments, kPictureToolRunMs, pictureToolOptions());
        if (run.endedEarly)
            return result; // a frame cut short is no picture
        said = run.result.output;
        // No other position helps a video whose data is damaged or that has no pictures.
        if (QFileInfo::exists(frame) || toolSaysInputDamaged(said) || toolSaysNoVideoStream(said))
            break;
    }
    // A frame ffmpeg made that the decoder gave no picture of says why, as a still picture
    // does; ffmpeg's own words say why it made none.
    const PreviewPicture picture = QFileInfo::exists(frame) ? readPicture(frame, tools) : PreviewPicture();
    result.picture = picture.image;
    result.size = picture.size;
    if (result.picture.isNull() && !setDecoderEndNotice(result, picture) && !setDecoderFailureNotice(result, picture))
        setVideoNotice(result, said);
    return result;
}
