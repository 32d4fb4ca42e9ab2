#pragma once
// Every picture a preview shows is decoded in a process of its own, a tool like ffmpeg or
// dcraw: it runs under a picture tool's memory bound and the read's time limit, and it is
// stopped as a process group when its time runs out, its preview closes or the program
// quits. No decoder runs inside the program, so no picture can take the program's memory,
// keep a thread of it busy or make it read another file.
//
// The decoder is a small program beside this one (kPictureDecoderName). It reads one file
// with readPreviewPicture and writes what it found, the picture reduced and turned upright
// among it, to its standard output, which goes to a file in the private folder.

#include "platform/interactive_run.h"
#include "preview/picture_reader.h"

#include <QString>

inline constexpr char kPictureDecoderName[] = "tarvelin-picture-decoder";

// The decoder beside the running program (the application, or a test program built beside
// it).
QString pictureDecoderProgram();
// Tests put a stand-in in the decoder's place (empty: the decoder again).
void setPictureDecoderForTesting(const QString &program);

// The picture in `path` as readPreviewPicture reads it, decoded by the decoder under `runs`
// within `timeLimitMs`; its report goes through a new file in `tempFolder` (ending with a
// slash), removed before this returns. A run stopped or past its time gives a picture marked
// `stopped`; one that ended at its memory bound, `tooMuchMemory`.
PreviewPicture decodePictureAside(const QString &path, const InteractiveRuns &runs, int timeLimitMs,
                                  const QString &tempFolder);
