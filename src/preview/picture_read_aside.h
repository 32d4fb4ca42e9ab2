#pragma once
// A picture is decoded on a thread of its own while the calling thread keeps its turns: a
// large picture takes seconds to read, and the window must not freeze meanwhile.

#include "preview/picture_reader.h"

#include <atomic>
#include <functional>

// `path` read as readPreviewPicture reads it, on a worker thread, under the decoders' bound.
// While it waits, the calling thread calls `whileWaiting` about every `turnMs` milliseconds;
// when that answers false, or once `timeLimitMs` have passed, the read is stopped (its
// result then has no picture and is marked `stopped`). Returns once the worker has ended,
// or once a stopped worker has failed to end within a second (stuck in a read of a hung
// disk): it is then let go, and the bound stays until it ends.
PreviewPicture readPreviewPictureAside(const QString &path, int timeLimitMs, int turnMs,
                                       const std::function<bool()> &whileWaiting);

// Tests make each read begin in `hook` (on the worker, with the path and the read's stop
// flag), to stand for a read that is slow or stuck; an empty hook for none.
using PictureReadHook = std::function<void(const QString &path, const std::atomic<bool> &stop)>;
void setPictureReadHookForTesting(PictureReadHook hook);
