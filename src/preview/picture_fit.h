#pragma once
// Where a preview window's viewer, search fields and tag list go once its picture is
// known. A picture wider than the viewer is scaled down to it; none is ever enlarged.

#include <QSize>
#include <climits>

struct PictureFit {
    QSize copy;           // the reduced copy shown in the viewer: never empty
    int viewerHeight = 0; // the viewer's new height
    int fieldsTop = 0;    // both search fields
    int listTop = 0;
    int windowHeight = 0; // the height asked of the window (it may keep its minimum)
};

// `picture` is the picture's size, `viewerWidth` the viewer's width and `listHeight` the
// tag list's height before the fit. `maxWindowHeight` is the most the screen has room for:
// a picture that would make the window higher is reduced further, to the height that
// leaves the list its room. A side too short for the copy's margin of 20 (a thin panorama,
// a tiny thumbnail) keeps what it has, up to 16 pixels and at least one, and the viewer is
// as high as the copy at least.
PictureFit fitPicture(QSize picture, int viewerWidth, int listHeight, int maxWindowHeight = INT_MAX);

// A notice shown in place of the picture stands here, at least as high as laid out.
constexpr int kNoticeLeft = 96, kNoticeTop = 20, kNoticeLeastHeight = 58;

// Without a picture the fields and the list move up under the hidden viewer: the fields to
// 42 and the list to 80, or, under a notice `noticeHeight` high (0: none), so much lower
// that the notice's every line shows, 12 above the fields as the viewer would be.
struct TopsWithoutPicture {
    int fieldsTop = 0;
    int listTop = 0;
};
TopsWithoutPicture topsWithoutPicture(int noticeHeight);

// The list ends 20 above the window's bottom edge, whatever height the window took.
inline int listHeightFor(int windowHeight, int listTop) { return windowHeight - listTop - 20; }
