#pragma once
// The decoders' allocation bound while a preview reads pictures. Qt keeps one bound for the
// whole program, and decoders on every thread read it: it is set and put back on the
// window's thread only. It holds while a read holds it, and while a read that was let go (a
// worker stuck in a read of a hung disk) may still decode; the usual bound is back once
// the last of them has ended.

#include <functional>

class PictureDecodingBound {
public:
    PictureDecodingBound();
    ~PictureDecodingBound();
    PictureDecodingBound(const PictureDecodingBound &) = delete;
    PictureDecodingBound &operator=(const PictureDecodingBound &) = delete;

    // A read of this holder goes on after the holder ends: the bound stays until the
    // returned call, which the read's own thread makes when it ends at last, has reached
    // the window's thread.
    std::function<void()> letGo();
};
