#include "preview/picture_fit.h"

#include <algorithm>

namespace {

// The copy's side for a side of `side` pixels in the viewer: 20 less, for the margin; a side
// with too little room for the margin keeps up to kLeastCopySide of its own pixels, and
// at least one, so that a thin picture shows as a thin strip.
int copySide(double side)
{
    constexpr int kLeastCopySide = 16;
    const int whole = int(side);
    return std::max({int(side - 20), std::min(whole, kLeastCopySide), 1});
}

} // namespace

PictureFit fitPicture(QSize picture, int viewerWidth, int listHeight, int maxWindowHeight)
{
    double scale = 1.0;
    if (viewerWidth < picture.width())
        scale = double(picture.width()) / double(viewerWidth);
    // On a screen too low for the window, the viewer gets what the list leaves.
    const int maxViewerHeight = std::max(1, maxWindowHeight - listHeight);
    if (picture.height() / scale > maxViewerHeight)
        scale = double(picture.height()) / double(maxViewerHeight);
    PictureFit fit;
    // The copy leaves a margin of 20 inside the viewer; the quotient is truncated, so some
    // widths come out one pixel narrower.
    fit.copy = QSize(copySide(picture.width() / scale), copySide(picture.height() / scale));
    fit.viewerHeight = std::max(int(picture.height() / scale), fit.copy.height());
    fit.fieldsTop = fit.viewerHeight + 32;
    fit.listTop = fit.viewerHeight + 70;
    fit.windowHeight = fit.viewerHeight + listHeight;
    return fit;
}

TopsWithoutPicture topsWithoutPicture(int noticeHeight)
{
    TopsWithoutPicture tops;
    tops.fieldsTop = noticeHeight > 0 ? std::max(42, kNoticeTop + noticeHeight + 12) : 42;
    tops.listTop = tops.fieldsTop + 38;
    return tops;
}
