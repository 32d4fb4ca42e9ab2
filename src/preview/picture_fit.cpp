#include "preview/picture_fit.h"

PictureFit fitPicture(QSize picture, int viewerWidth, int listHeight)
{
    double scale = 1.0;
    if (viewerWidth < picture.width())
        scale = double(picture.width()) / double(viewerWidth);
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
