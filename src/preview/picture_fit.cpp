#include "preview/picture_fit.h"

#include <algorithm>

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
    fit.copy = QSize(int(picture.width() / scale - 20), int(picture.height() / scale - 20));
    fit.viewerHeight = int(picture.height() / scale);
    fit.fieldsTop = fit.viewerHeight + 32;
    fit.listTop = fit.viewerHeight + 70;
    fit.windowHeight = fit.viewerHeight + listHeight;
    return fit;
}
