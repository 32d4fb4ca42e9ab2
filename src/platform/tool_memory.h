#pragma once
// The memory each kind of tool may take, set in the tool's own process before it runs, so
// that no file can make a tool fill the machine's memory.
//
// The bound is the kernel's limit on a process's data (RLIMIT_DATA): every private writable
// mapping it makes, so its heap, its anonymous mappings and its threads' stacks; past it an
// allocation fails. It is the address-space limit without what is no memory taken: the
// program's code and its libraries, and the address room that the C library reserves for
// each thread's heap and fills only as it is used, which grows with the machine's cores and
// would fail a threaded tool (ffmpeg) on a large machine before it read a byte. What a
// process keeps resident beyond the bound is its code and main stack, a few MB.
//
// A tool that meets its bound says so on its error output and ends (ExifTool's Perl prints
// "Out of memory!", ffmpeg "Cannot allocate memory", dcraw "Out of memory", a C++ tool dies of
// std::bad_alloc); that is what tells a memory death from any other.

#include <QString>
#include <QtGlobal>

// ExifTool, in a batch and out of one, and every tool that is not a picture decoder (`file`).
// ExifTool streams what it copies: it writes a caption into an 800 MB TIFF in about 32 MB,
// and a camera file's largest block (a raw photo's embedded preview, a video's index) is
// tens of MB. A file that makes it take more holds a loop or a bomb.
constexpr qint64 kToolMemoryBound = qint64(1) << 30;
// The picture decoders of the preview: ffmpeg, dcraw, simple_dcraw and raw-identify,
// heif-convert. ffmpeg decodes a picture whole before it reduces it, up to its own bound of
// 2 GB a picture (8 bytes a pixel at its largest, about 268 megapixels), beside the file's
// bytes; a raw photo decoded whole takes some hundred MB.
constexpr qint64 kPictureToolMemoryBound = qint64(4) << 30;

// In the tool's child process, before it runs: lowers the data limit to `bytes`, never
// raises it above what the program was given itself (a user's own smaller limit holds).
// Calls only the system; `bytes` <= 0 leaves the limit as it is.
void boundChildMemory(qint64 bytes);

// The memory bound a tool started now with boundChildMemory(`bytes`) runs under: `bytes`
// lowered by what the program was given itself, its data limit and its address-space limit
// (a tool inherits both). With `bytes` <= 0, this process's own bound. 0 when nothing bounds it.
qint64 memoryBoundInForce(qint64 bytes);

// Whether a tool that failed died at its memory bound: it ran under one (`bound` > 0) and its
// output says it ran out of memory.
bool diedAtMemoryBound(qint64 bound, const QString &output);
