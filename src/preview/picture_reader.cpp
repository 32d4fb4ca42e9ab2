#include "preview/picture_reader.h"

#include "platform/regular_file.h"

#include <QFile>

#include <QImageReader>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>

QSize previewDecodeSize(QSize own)
{
    if (own.isEmpty())
        return own;
    const double pixels = double(own.width()) * double(own.height());
    const double factor = std::min({1.0, double(kPreviewDecodeWidth) / own.width(),
                                    std::sqrt(double(kPreviewDecodePixels) / pixels)});
    if (factor >= 1.0)
        return own;
    return QSize(std::max(1, int(std::lround(own.width() * factor))),
                 std::max(1, int(std::lround(own.height() * factor))));
}

PreviewPicture readPreviewPicture(const QString &path, bool formatFromContent)
{
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(std::max(limit, kPreviewAllocationLimitMiB));
    const auto restore = qScopeGuard([limit] { QImageReader::setAllocationLimit(limit); });

    PreviewPicture picture;
    QFile file;
    if (!openRegularFile(file, path))
        return picture;
    // The name's extension is the first guess unless the content alone is to decide.
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(formatFromContent);
    reader.setAutoTransform(true);
    const QSize stored = reader.size(); // before turning upright; invalid when unknown
    if (stored.isValid()) {
        const QSize decode = previewDecodeSize(stored);
        if (decode != stored)
            reader.setScaledSize(decode);
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        picture.size = turned ? stored.transposed() : stored;
    }
    picture.image = reader.read();
    if (picture.image.isNull())
        picture.size = QSize();
    else if (!picture.size.isValid())
        picture.size = picture.image.size();
    return picture;
}
