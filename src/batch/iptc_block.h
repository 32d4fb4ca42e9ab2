#pragma once
// IPTC as a file stores it: a run of datasets, each the byte 0x1C, its record and dataset
// numbers, its length and its value. A length with its top bit set is the extended form: its
// low bits count the length bytes that follow. In a JPEG file the block is one resource
// (0x0404) among the Photoshop image resources of its "Photoshop 3.0" segments.

#include <QByteArray>
#include <QList>

struct IptcDataset {
    int record = 0;
    int number = 0;
    QByteArray value;
    bool extended = false;  // stored in the extended length form
    bool cut = false;       // its value ends with the block, before its length
};

// The datasets of an IPTC block, in order, up to the first that is not whole (included, marked
// cut).
QList<IptcDataset> iptcDatasets(const QByteArray &block);

// The IPTC block among Photoshop image resources (a segment's data after its
// "Photoshop 3.0" header); several IPTC resources are joined in order.
QByteArray iptcOfPhotoshopResources(const QByteArray &resources);
