#pragma once
// Every picture a preview shows is decoded in a process of its own, a tool like ffmpeg or
// dcraw: it runs under a picture tool's memory bound and the read's time limit, and it is
// stopped as a process group when its time runs out, its preview closes or the program
// quits. No decoder runs inside the program, so no picture can take the program's memory,
// keep a thread of it busy or make it read another file.
//
// The decoder is a small program beside this one (kPictureDecoderName). It reads one file
// with readPreviewPicture and writes what it found, the picture reduced and turned upright
// among it, to its standard output, which goes to a file in memory (memory_file.h): a busy
// disk never holds the window up on a picture's account, and no picture is left in a folder.
//
// Its own start (loading its libraries and readers) would take about as long as decoding a
// camera photo, so one decoder is started ahead of need, under the same bounds, and waits on
// its standard input for the path of its one picture. A preview takes that spare (its time
// limit starts then) and starts the next one; when there is none fit to take (it died, or
// none was started yet) a decoder is started for the picture as before. Quit ends the spare.

#include "platform/interactive_run.h"
#include "preview/picture_reader.h"

#include <QString>

inline constexpr char kPictureDecoderName[] = "tarvelin-picture-decoder";

// The decoder beside the running program (the application, or a test program built beside
// it).
QString pictureDecoderProgram();
// Tests put a stand-in in the decoder's place (empty: the decoder again).
void setPictureDecoderForTesting(const QString &program);

// Starts a spare decoder, unless one waits already (a preview about to open calls it, so that
// its first picture finds one).
void prepareSpareDecoder();
// Stops the spare decoder, if one waits.
void endSpareDecoder();
// The process of the spare decoder that waits, 0 when none does.
qint64 spareDecoderProcessId();

// The picture in `path` as readPreviewPicture reads it, decoded by the decoder under `runs`
// within `timeLimitMs`. A run stopped or past its time gives a picture marked `stopped`; one
// that ended at its memory bound, `tooMuchMemory`.
PreviewPicture decodePictureAside(const QString &path, const InteractiveRuns &runs, int timeLimitMs);
