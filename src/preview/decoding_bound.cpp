/*
 * Keeps one shared count of holders and of reads that were let go. The first of them saves Qt's
 * current allocation bound and sets the preview's. putBackWhenUnheld restores the saved bound once
 * both counts are back to zero.
 */
#include "preview/decoding_bound.h"

#include "preview/picture_reader.h"

#include <QCoreApplication>
#include <QImageReader>

namespace {

// Kept on the window's thread only.
struct BoundState {
    int holders = 0;
    int readsLetGo = 0;
    int usual = 0; // the bound before the first holder
};

BoundState &state()
{
    static BoundState s;
    return s;
}

void putBackWhenUnheld()
{
    const BoundState &s = state();
    if (s.holders == 0 && s.readsLetGo == 0)
        QImageReader::setAllocationLimit(s.usual);
}

} // namespace

PictureDecodingBound::PictureDecodingBound()
{
    BoundState &s = state();
    if (s.holders == 0 && s.readsLetGo == 0) {
        s.usual = QImageReader::allocationLimit();
        QImageReader::setAllocationLimit(kPreviewAllocationLimitMiB);
    }
    ++s.holders;
}

PictureDecodingBound::~PictureDecodingBound()
{
    --state().holders;
    putBackWhenUnheld();
}

std::function<void()> PictureDecodingBound::letGo()
{
    ++state().readsLetGo;
    // The returned call only queues the decrement onto the application object's thread, so the
    // counts change on the window's thread alone. With no application left, nothing is counted
    // down.
    return [] {
        if (QCoreApplication *application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application,
                [] {
                    --state().readsLetGo;
                    putBackWhenUnheld();
                },
                Qt::QueuedConnection);
    };
}
