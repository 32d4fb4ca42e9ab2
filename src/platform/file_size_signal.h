#pragma once
// A write past the user's file-size limit (ulimit -f) would end the program with SIGXFSZ
// at once. Ignored, the same write fails with EFBIG instead, which every write check
// reports as an error. Child processes inherit the ignored signal, which is what we want:
// ExifTool then reports its own failed write for that file (and removes its temporary copy)
// instead of dying in the middle of it.

void ignoreFileSizeSignal();
