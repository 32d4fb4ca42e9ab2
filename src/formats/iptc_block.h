#pragma once
// IPTC as a file stores it: a run of datasets, each the byte 0x1C, its record and dataset
// numbers, its length and its value. A length with its top bit set is the extended form: its
// low bits count the length bytes that follow. In a JPEG file the block is one resource
// (0x0404) among the Photoshop image resources of its "Photoshop 3.0" segments.

#include <QByteArray>
#include <QList>
#include <functional>

struct IptcDataset {
    int record = 0;
    int number = 0;
    QByteArray value;
    bool extended = false;  // stored in the extended length form
    // Its value, or its extended length, ends with the block before its length says, or that
    // length takes more bytes than can be read: ExifTool reads the block only up to it, keeps
    // its bytes when it rewrites the block, and the datasets it writes after them become part
    // of its value.
    bool cut = false;
};

// The datasets of an IPTC block, in order, up to the first that is not whole (included, marked
// cut).
QList<IptcDataset> iptcDatasets(const QByteArray &block);

// Whether an IPTC block is whole datasets from its first byte to its end, where only zero
// bytes may follow them (some programs pad the block so), or whole datasets up to one cut
// short by the block's end: the shapes of a block read here. A block in another shape
// (byte-swapped, broken) is for ExifTool to read.
bool isWholeIptcBlock(const QByteArray &block);
// Whether the block's last dataset is cut short: the block is damaged.
bool endsInCutDataset(const QByteArray &block);
// Whether two blocks hold the same datasets, in the same order and form (the zero bytes that
// may pad a block aside).
bool sameIptcDatasets(const QByteArray &a, const QByteArray &b);

// The id of the image resource that holds IPTC.
inline constexpr quint16 kIptcResourceId = 0x0404;

// The image resources of one Photoshop directory: the data after a "Photoshop 3.0" header,
// where ExifTool joins segments that follow each other. Each resource is a signature ("8BIM",
// or one of the rare "PHUT", "DCSR", "AgHg" and "MeSa", which ExifTool walks past), its id, a
// name padded to an even length, its size and its data, padded to an even length as well.
struct PhotoshopResource {
    qsizetype at = 0;       // where its signature begins
    qsizetype nameEnd = 0;  // where its name ends, before the pad byte an even length takes
    qsizetype sizeAt = 0;   // where its size begins; its data follows it
    qint64 size = 0;        // of its data, without the pad byte
    bool iptc = false;      // an IPTC resource ("8BIM" 0x0404)
};
struct PhotoshopResources {
    QList<QByteArray> iptc;  // the data of each IPTC resource ("8BIM" 0x0404), in order
    bool whole = false;      // every byte belongs to such a resource, the last ending with the data
    bool exif = false;       // an EXIF resource (0x0422), which ExifTool reads as EXIF, IPTC tag and all
    qsizetype end = 0;       // where the whole resources end: the bytes from there form none
};
// `each`, when given, gets every whole resource in order.
PhotoshopResources photoshopResources(const QByteArray &directory,
                                      const std::function<void(const PhotoshopResource &)> &each = {});
