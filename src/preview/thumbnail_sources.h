#pragma once
// The picture a preview window shows: a still image's thumbnail (the raw tool's embedded
// thumbnail, else the image decoders) or one frame of a video made by ffmpeg. Each source
// reports the thumbnail file it had a tool write into the private folder, which the caller
// removes once the picture is shown; a thumbnail that LibRaw's tool writes beside the raw
// photo is taken out of the user's folder as soon as the tool has ended (unlinked_file.h).

#include "platform/interactive_run.h"
#include "preview/picture_kinds.h"
#include "preview/picture_reader.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

// How long each job may hold a preview: a tool stuck on a hung disk, or a picture beyond
// what a preview should wait for, ends there.
constexpr int kPictureToolRunMs = 60'000;    // a raw tool, heif-convert, an embedded preview, a video frame
constexpr int kPictureReduceRunMs = 120'000; // ffmpeg reducing a huge picture
constexpr int kPictureReadMs = 60'000;       // decoding a picture: a PNG of four gigapixels takes about half that

struct ThumbnailTools {
    QString rawTool;       // dcraw or simple_dcraw; empty when none is known
    QString dcraw;         // dcraw, for raw files that LibRaw's tool leaves without a thumbnail
    QString heifConverter; // libheif's converter, for HEIF and HEIC photos
    QString ffmpeg;        // empty when none is known
    QString exiftool;      // reads a raw file's embedded preview when the decoders cannot
    QString tempFolder;    // ends with a slash
    InteractiveRuns runs;  // every tool runs for the preview window: ended when it closes
    int pictureReadMs = kPictureReadMs; // the time limit of each picture read
};

// The pictures a file may carry that ExifTool extracts for a preview (a raw or camera
// file's previews, a Photoshop file's thumbnail), largest first: tag names as ExifTool's
// short listing names them.
const QStringList &embeddedPictureTags();

// How the file's tag listing by ExifTool ended: shown whole, shown in part (too large, or
// rows left out) or not at all, cut short at its time limit, or ended at ExifTool's memory
// bound.
enum class ListingEnd { Whole, InPart, RanOutOfTime, RanOutOfMemory };

// Whether ExifTool is asked for the picture the file carries, judged from the same
// ExifTool's listing of it (`lines`): when a whole listing names one of those pictures, or
// when the listing may name one unseen. Never after the listing ran out of time: ExifTool
// reads the whole file again for the picture, so a file that held the preview up to the
// listing's limit would hold it as long again; nor after it ended at the memory bound, which
// a second read would meet again.
bool asksForEmbeddedPicture(const QStringList &lines, ListingEnd end);

// The notice a preview window shows in place of a picture that a missing tool would make,
// or that says why the picture itself is not shown.
enum class ToolNotice { None, NoRawTool, NoFfmpeg, Picture };

struct Thumbnail {
    QImage picture;         // null when no source gave one; a large picture comes reduced
    QSize size;             // the picture's own size, which the viewer's fit goes by
    QString madeFile;       // the file a tool wrote for this preview into the private folder, or empty
    ToolNotice notice = ToolNotice::None; // no picture: the missing tool, or why the picture is not shown
    QString noticeText;     // with ToolNotice::Picture: the reason, in the user's language
};

// What a previewed file says of itself, for the notice when no picture could be made of
// it: whether it holds no byte, why the user may not read it (the system's reason; empty
// when it can be read), and the kind its name says.
struct PreviewedFile {
    bool empty = false;
    QString readError;
    NamedKind kind = NamedKind::Other;
};
PreviewedFile previewedFileOf(const QString &path);

// The notice for a file of any kind that holds nothing, or that the user may not read:
// no tool can make a picture of it. Returns whether it set one.
bool setFileNotice(Thumbnail &result, const PreviewedFile &file);

// The notice of a still image for which no source gave a picture, `picture` being what the
// sources made of it. It names what really stopped the picture: a read that ran out of time,
// an empty or unreadable file, a picture too large to read here (with ffmpeg missing, which
// is named only for a picture it reads, or beyond what it reduces), a raw photo with no raw
// tool, damaged data, a kind only ffmpeg reads here with ffmpeg missing, a file whose
// content is not the picture its name says, a kind of file that cannot be pictured here, or
// a raw photo that the raw tool cannot read or takes no thumbnail from. A missing tool is
// named only for a file that needs it.
void setStillNotice(Thumbnail &result, const PreviewPicture &picture, const ThumbnailTools &tools,
                    const PreviewedFile &file);

// The notice of a video of which ffmpeg made no frame, from what ffmpeg said: damaged
// data, no picture track, or else ffmpeg's own last words.
void setVideoNotice(Thumbnail &result, const QString &ffmpegSaid);

// The thumbnail of a still image at `file`. `report` shows an extraction error. A thumbnail
// beside the file that is too large to show here is named in the notice, with its size,
// after what the file's own picture gave.
Thumbnail stillThumbnail(const QString &file, const ThumbnailTools &tools,
                         const std::function<void(const QString &)> &report);

// One frame of the video at `file`: at 4 seconds, at half a second when the video is
// shorter, or its first frame when it is shorter still. A video of which no frame comes
// gets a notice that says why: what ffmpeg said, or, for a frame it made, what stopped the
// picture decoder.
Thumbnail videoThumbnail(const QString &file, const ThumbnailTools &tools);
