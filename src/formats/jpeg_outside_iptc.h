#pragma once
// What a JPEG file holds outside its IPTC: every marker segment ahead of its picture data, the
// "Photoshop 3.0" segments but for their IPTC resources ("8BIM" 0x0404), the stray bytes
// between segments, and the picture data, from the first scan to the file's end. ExifTool,
// when it rewrites a file's IPTC alone, keeps all of that as it was and only tidies its form:
// it drops the fill bytes (0xFF) ahead of a marker, joins the Photoshop segments that follow
// each other into one directory and cuts that again where a segment is full, and pads each
// resource to an even length; where the IPTC stood inside EXIF alone, it adds a Photoshop
// segment for it. Those are not compared. So a file at the path after such a run
// that holds anything else outside its IPTC than the file the run began with was not made
// from it by the run, whichever program put it there.

#include <QByteArray>
#include <optional>

// A digest (SHA-256) of what the JPEG file open as `fd` holds outside its IPTC, in the form
// above; two files with the same digest hold the same bytes there. None when the file is no
// regular JPEG file, cannot be read, its segments do not lead to a scan, or its Photoshop
// directories are larger than IPTC ever makes them: it cannot be compared.
std::optional<QByteArray> jpegDigestOutsideIptc(int fd);
