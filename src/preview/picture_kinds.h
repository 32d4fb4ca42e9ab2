#pragma once
// What a file's name and first bytes say of the picture it should hold: which pictures only
// ffmpeg reads here, and, when no picture could be made, what the preview's notice can
// truly say about the file.

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

// The kind of file a name says: a picture kind the preview reads (by itself or with a tool),
// a raw photo (which needs the raw tool or an embedded preview), or anything else (side-car
// files, profiles, PostScript, names the program does not know).
enum class NamedKind { Other, Picture, Raw };
NamedKind namedKindOf(const QString &path);

// The reader format of a picture kind the preview decodes itself, told by the signature at
// the start of `head` (the file's first bytes): "jpeg", "png", "gif", "tiff" (BigTIFF too),
// "pbm", "pgm" or "ppm", "mng" (MNG and JNG), "webp" or "bmp". Empty for any other content:
// no other decoder ever sees a previewed file.
QByteArray decodedPictureFormatOf(const QByteArray &head);

// Whether `head` begins as a picture kind that the preview does not show, whatever the
// file's name: vector drawings (SVG, and any gzip stream, which is how SVGZ comes), icon and
// cursor files (ICO, CUR, ICNS), X bitmaps (XPM, XBM).
bool isPictureKindNotShown(const QByteArray &head);

// A file's first bytes (up to `count`): read only when it is a regular file.
QByteArray fileHead(const QString &path, int count = 64);

// Whether the name says TGA. The format has no signature, so only the name tells it apart:
// judged from its content, a TGA can pass for another format (an uncompressed one starts
// as a cursor file does).
bool isNamedTga(const QString &path);

// How a file named as a TGA is laid out, as its 18-byte header says: the uncompressed
// layout, which Qt's reader reads (some of it: the rest goes to ffmpeg), the run-length
// packed one, which only ffmpeg reads here, or a header no TGA has (no image type the format
// knows, no pixels, an odd pixel depth) or one whose pixels cannot fit into the file's
// `fileSize` bytes: a damaged file, or another kind of file under a TGA name.
enum class TgaLayout { Damaged, Plain, Packed };
TgaLayout tgaLayoutOf(const QByteArray &head, qint64 fileSize);

// The picture's size as a TGA's 18-byte header gives it; invalid when the header is shorter.
// A TGA is never stored turned, so this is also its upright size.
QSize tgaSizeOf(const QByteArray &head);

// ffmpeg's input arguments for a picture that Qt's readers do not read here and ffmpeg
// does: Photoshop and JPEG 2000 pictures by their signature, TGA pictures (compressed ones
// too) by their name. Empty for any other file.
QStringList ffmpegOnlyInput(const QByteArray &head, const QString &path);

// Whether a picture or video tool's error output says that its input's data is damaged:
// ffmpeg's and libheif's own words for data they cannot parse (a file cut short among
// them), and a video whose header ffmpeg finds broken. A tool that failed for any other
// reason (no video stream, a missing codec, no room to write) is not taken to say so.
bool toolSaysInputDamaged(const QString &output);

// Whether ffmpeg's error output says that the file holds no stream it can make a picture
// of: a recording of sound only, for instance.
bool toolSaysNoVideoStream(const QString &output);
